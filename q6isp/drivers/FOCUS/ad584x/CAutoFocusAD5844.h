// The AD584x closed-loop focus-and-stabiliser drivers. One chip per camera module drives the
// focus coil and the two stabiliser coils and reads their Hall sensors and the focus position
// sensor. `CAutoFocusAD5844` is the implementation; the AD5843 and AD5842 are rows of
// `AD584xChipRow` over it, with a few operations of their own.
//
// The class is spread over one file a concern: ad5844_device.cpp (bus, probe, reset, control
// register, standby), ad5844_stabiliser.cpp (stabiliser calibration, position and drive),
// ad5844_inner_loop.cpp (the chip's inner loops and notch filters), ad5844_calibration.cpp (the
// focus model from the calibration), ad5844_drive.cpp (the focus drive write, ringing, limits,
// logical moves), ad5844_estimate.cpp (the position estimate and end-stop clamp),
// ad5844_moves.cpp (model moves and optics), ad5844_info.cpp (the dump), ad5843_ad5842.cpp (what
// the two smaller chips do differently).
//
// Units: lens and stabiliser positions Q8 µm, drives signed codes (-1023..+1023, 1024 = zero
// current in DAC codes), focal lengths Q16 mm, object distances 1/256 cm, temperatures °C.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/FOCUS/ad584x/ad5842_table_model.h"
#include "q6isp/drivers/FOCUS/ad584x/ad5844_records.h"
#include "q6isp/drivers/FOCUS/ad584x/aps_delta_estimate.h"
#include "q6isp/drivers/FOCUS/ad584x/aps_inner_loop.h"
#include "q6isp/drivers/FOCUS/ad584x/focus_moves.h"
#include "q6isp/drivers/FOCUS/ad584x/stabiliser_model.h"
#include "q6isp/drivers/FOCUS/closed_loop/end_stop_clamp.h"
#include "q6isp/drivers/FOCUS/closed_loop/velocity_filter.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

struct sCImageSensorInfo;
struct sPowerRailInfo;

/// What sets the three chips apart on the device side.
struct AD584xChipRow {
  const char* name;
  uint32_t id;                        ///< `IDGet`.
  uint8_t identityLow, identityHigh;  ///< Accepted range of the identity byte.
  bool fixedAlternate;                ///< Always at 0x1C / 0x1D.
  uint8_t frameLength;
  uint16_t oisBiasBits, apsBiasBits;
  uint16_t oisBiasOffMask, apsBiasOffMask;  ///< Reset's masks when a bias stays off.
  int16_t focusMid;                         ///< 1024, or 512 on the 10-bit AD5842.
  bool innerLoop;                           ///< Registers 0x1B-0x56 exist.
  bool biasFlagsAfterConstruction;
  float (*lensTemperature)(uint16_t code);
  uint8_t ringRegister;  ///< The ringing-control register: 0x12, or 0x0F on the smaller chips.
  std::span<const uint8_t> wideModules, teleModules;  ///< The per-module constant sets.
  const closed_loop::EndStopRules* endStops;
  bool loopGainFromRecord;  ///< The calibration's loop-gain value is taken.
  /// A calibrated current-of-position cubic also sets the neutral position.
  bool neutralFromCurrentCubic;
  /// A stop drive of 0 clears use-stop-drives in the calibration.
  bool stopDriveZeroClearsFlag;
  /// The calibration option bit that, clear, takes the bottom-stop reading with its drive.
  uint8_t stopDriveOptionBit;
};

class CAutoFocusAD5844 : public COisDevice {
 public:
  static const AD584xChipRow kAD5844Row;

  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long powerDeviceId);

  CAutoFocusAD5844(const char* name, CObject* parent, CSMBusController* bus,
                   unsigned long registerAddress, bool alternate);
  ~CAutoFocusAD5844() override;

  /// The semaphore that `OisTriggerPositionRead`'s frame signals.
  long AsyncSemaphoreGet() const { return asyncSemaphore_; }
  uint16_t RegisterAddressGet() const { return registerAddress_; }
  uint16_t FrameAddressGet() const { return frameAddress_; }

  // CDeviceDriver and CAutoFocusDevice slots, in slot order.
  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;
  void ApsGetZOffsetEstBesc(float* total, float* stopOnly, float* sysCfgRelative) const override;
  int Start() override;
  int ControlRegSet() override;
  int GetThermalShutdownStatus(sAFTSDDetectionVar* detection) override;
  int IsDeviceActive() override;
  void ThermalShutdownEnableSet(bool enable) override;
  float GetLensTemperture() override;
  int ApsControllerVersionGet() override;
  int ApsControllerVersionILGet() override;
  int ApsControllerVersionIDOLGet() override;
  int MoveToPosition(unsigned short position) override;
  int GetLogicalOLPosFromCurrentDAC() override;
  int DoZtoOLMapping(unsigned short z) override;
  void MoveToPosition(unsigned short position, unsigned short fraction) override;
  void MoveToPositionVelOL(unsigned short position) override;
  void GetOLTargetPosition(short drive, int* z, float g) override;
  int GetZGCOLTarget() override;
  void FocusLimitsSet(unsigned short inf, unsigned short mac) override;
  void FocusLimitsGet(unsigned short* inf, unsigned short* mac) override;
  void NativeFocusLimitsSet(unsigned short inf, unsigned short mac) override;
  void NativeFocusLimitsGet(unsigned short* inf, unsigned short* mac,
                            unsigned short* bits) override;
  int NativeDacUnitsGet() override;
  uint32_t SettlingTimeGet() override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* cfg,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;
  int UpdateZGravity(float g, bool write) override;
  void FocusDACLimitingEnable(bool enable) override;
  int FocusARCControlSet(unsigned int value) override;
  int ARCOnOff(bool on) override;
  int ARCModeSet(unsigned int mode) override;
  int FocusEnable(bool enable, unsigned short position) override;
  void SetPWM(signed char oisMode, signed char focusMode) override;
  void SetOISBias(bool on) override;
  void SetAPSBias(bool on) override;
  void ApsGetRawSensorMeasurement(short* a, short* b, int* coilTemperature, bool read) override;
  void ApsGetCoilTemp(int* a, int* b) override;
  void ApsGetValueAtStops(short* a, short* b, short* c, short* d) override;
  void ApsGetGravitySag() override;
  void ApsSetZOffsetEst(float z) override;
  void ApsGetZOffsetEst(float* a, float* b, float* c) const override;
  int ApsGetBzNearEndStop(short* nearDrive, short* stopDrive, bool swap) override;
  void APSGetRawActuatorValue(short* out) override;
  void APSGetLastDriveValue(int* out) override;
  uint32_t APSGetLastZFeedbackValue() override;
  /// The linear and the open-loop position estimates of the last sample (µm × 256).
  uint32_t ApsLinearZGet() override { return static_cast<uint32_t>(estimate_.linearPosition()); }
  uint32_t OLZEstimateGet() override { return static_cast<uint32_t>(focus_.olEstimate); }
  void APSDeltaGetPosition(int* out, int stabX, int stabY, float, bool read, bool model) override;
  void APSMoveToPosition(int effort, int* out) override;
  void APSMoveToPosition(int effort, int* out, int zff) override;
  void APSPositionToDAC(int z, int z0, short* drive) override;
  void APSMoveToPositionOL(int z, int* out) override;
  void APSMoveToPositionVelOL(int z, int* out) override;
  void APSMaintainDACVelOL() override;
  void ApsSetRawActuatorValue(short drive) override;
  int APSGetOpticalFocusPosition(int z) override;
  int APSGetZEstimateFromDi(int di) override;
  int APSGetObjectDistance(int di) override;
  int APSGetPositionFromObjectDistance(int q) override;
  void ApsSetZOffsetBottomStop(float z) override;
  float GetNominalEFL() override;
  void GetHyperFocalObjectDistance(int focal, float* k, int* h) override;
  float ApsGetEFL() override;
  float ApsGetDDF() override;
  void APSCalibrationDataSet(const sApsCalData* data) override;
  void APSInternalDataGet(CAutoFocusApsMetaDataSample* out) const override;
  void APSGetFocusOffset() override;
  void SetAPSRaw(short a, short b, float temperature) override;
  void ApsSetRawActuatorValueManual(short drive) override;
  void SetRecalibratedOffsetValue(int v, bool relative) override;
  void SetEFLTemperatureCoe(float c) override;
  void UseNominalEFL() override;
  void SetRecalibratedApsRawOffsetValue(short a, short b, float temperature, short drive, int stabX,
                                        int stabY, bool keepSysCfg) override;
  float GetAFCurrent(int) override;
  void FocusMacroLimitingMode(unsigned int mode) override;
  void APSEndStopClampCompute(int target, int measured, int* out) override;
  void setEndStopClampFlag(int mode) override;
  int ApsBottomEndStopClampGet() override;
  int ApsTopEndStopClampGet() override;
  float ApsBzCorrection(float drive) override;
  void OISGetAFInterOffset(float* x, float* y) override;
  void APSDeltaGetTempCorrZ(int* out) override;
  void APSCalibrationDataGet(sApsCalData* out) override;
  void APSTlrCalibrationDataGet(float* first, float* second) override;
  void APSGainGet(float* out) override;
  void ApsInnerLoopParamSet(const sInnerLoopParams* params) override;
  void ApsInnerLoopGainSet(float gain) override;
  int ApsInnerLoopEnable(bool on) override;
  int ApsInnerLoopSettled(unsigned int n) override;
  int ApsInnerLoopClose(bool close) override;
  int EnableAFRingingControlSet(unsigned char enable) override;
  int EnableAFRingingControlGet(unsigned char* out) override;

  // COisDevice slots.
  int OisControllerVersionGet() override;
  int OisControllerVersionILGet() override;
  int OisMoveToPosition(int x, int y, int* lastX, int* lastY) override;
  int OisTriggerPositionRead() override;
  int OisGetPosition(int* x, int* y, bool read) override;
  void OisGetLastDriveValue(int* x, int* y) override;
  void OisGetLastPositionWoFudge(int* x, int* y) override;
  void OisGetPositionWoFudge(int x, int y, int* outX, int* outY) override;
  void OisGetRawActuatorValue(short* x, short* y) override;
  bool OisGetActuatorIsSaturated() override;
  int OisGetMeanTilvarCurrent() override;
  int OisStandby() override;
  int OisSetRawActuatorValue(short x, short y) override;
  int OisGetRawSensorMeasurement(short* wx, short* wy, bool read, short* aps1,
                                 short* aps2) override;
  int OisTemperatureGet(unsigned short* out) override;
  void OisCalibrationDataGet(sOisCalData* out) override;
  int OisCalibrationDataSet(const sOisCalData* data) override;
  int OisPositionConstrained(int&, int&) override { return 0; }
  void TilvarBoostEnable(bool enable) override;
  void GetNeutralOisPosition(float* x, float* y) override;
  void OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY, bool inner,
                          bool unlimited) override;
  void OisInternalDataGet(COisMetaDataSample* sample) const override;
  void OisInnerLoopParamSet(const sInnerLoopParams* x, const sInnerLoopParams* y) override;
  int OisInnerLoopEnable(bool on) override;
  int OisInnerLoopSettled(unsigned int n) override;
  int OisInnerLoopClose(bool close) override;
  int OisGetCurrentValue(float* x, float* y) override;

  // Not virtual.
  [[nodiscard]] uint32_t InitInnerLoop();
  void OisCalibrationInnerLoopDataSet();
  /// The stabiliser position (µm) at the neutral Hall reading, through H.
  void CalculateOisNeutralPosition();
  [[nodiscard]] uint32_t NotchParamWrite(uint16_t first, const ad584x::AD5844NotchConfig& notch);
  [[nodiscard]] uint32_t OisDacWrite(int16_t codeX, int16_t codeY, bool force);
  [[nodiscard]] int ApsDACWrite(int16_t drive, bool force);
  [[nodiscard]] float ApsDeltaGetOisPositionInterOffset(float x, float y, bool write);
  float ApsDeltaGetSelfAFInterOffset(float drive, float lower, float upper, bool write);
  void UpdateBzLimits(float* lower, float* upper) const;
  [[nodiscard]] uint16_t checkBzClampLimits(uint16_t code, float g) const;
  [[nodiscard]] uint16_t UpdateARCControl(int16_t last, int16_t next, uint16_t value);
  void ApsGetNeutralPosition();
  virtual void updateAFDACLimits();
  void ApsCalculateSearchRange();
  virtual void ApsCalculateLinearRange();

 protected:
  CAutoFocusAD5844(const char* name, CObject* parent, CSMBusController* bus,
                   unsigned long registerAddress, bool alternate, const AD584xChipRow& row);
  /// The construction reset and the defaults after it. Each chip's constructor ends with it, so
  /// that the reset is that chip's own.
  void FinishConstruction();

  /// The module's power GPIO for the identity read, switched on; 0xFFFF when there is none.
  static uint16_t PowerForProbe(unsigned long powerDeviceId, sPowerRailInfo* rails);
  /// Switches the probe's power GPIO off again after a failed probe.
  static void PowerAfterFailedProbe(uint16_t gpio);

  // The bus, as the chip's two faces take it.
  uint32_t Stage(uint8_t reg, uint16_t value);
  uint32_t Send();
  uint32_t WriteNow(uint8_t reg, uint16_t value);
  uint32_t ReadNow(uint8_t reg, uint16_t* value);
  uint32_t ReadFrame();

  // Steps of `Reset` and the calibration, chip by chip.
  virtual uint32_t ResetRegisters();
  void WriteDisabledFocus();
  [[nodiscard]] uint32_t ApplyBiasFlags(uint32_t result);
  void RunModelReading(int16_t a, float temperature, bool withStopDrive);
  /// `RunModelReading` of a calibrated half-sum, injected in both samples (the second with the
  /// sign the model gives it) so that half-sums beyond ±1023 keep their 12-bit samples.
  void RunHalfSumReading(int16_t halfSum, float temperature, bool withStopDrive);
  /// Whether the position estimate adds the second sensor sample (else subtracts it).
  [[nodiscard]] virtual bool SensorChannelsAdd() const { return estimate_.model().channelsAdd; }
  virtual void BottomStopFaces();
  /// Ranges a chip derives once its model is complete (the AD5843's drives, search and linear
  /// range); none on the AD5844, whose limits derive them.
  virtual void CalibrationRanges() {}
  /// The module whose focus offset comes from its chart reading.
  [[nodiscard]] virtual bool ChartFocusModule() const;
  /// The DAC search limits from the macro distance's cut (focal length in mm).
  void DacLimitsFromMacroCut(float focalMm, bool macroLimited);
  /// The stabiliser drives as the 3-byte fast frame, every time, with the current trackers.
  int FastFrameDrive(short x, short y);
  void TrackCurrents();
  void InnerLoopFromCalibration();
  /// Writes a focus drive (signed counts) the way the chip takes it.
  virtual void FocusDrive(int16_t drive);
  [[nodiscard]] int16_t DriveForCode(int32_t code) const;
  [[nodiscard]] uint16_t GravityLimited(uint16_t code) const;
  /// The gravity limits for orientation g, and the focus moved into them when asked; false when
  /// nothing changed.
  bool GravityLimits(float g, bool write);
  /// The stop position (µm) that a measured bottom-stop position is compared with: the stop
  /// reading's linear position (the top's when asked), or the faces' for the gravity.
  [[nodiscard]] float BottomStopReference(bool top) const;
  void SetBottomStopOffset(float z, float reference);
  [[nodiscard]] bool WideModule() const;
  /// The bottom-stop reading is taken with the recorded stop drive.
  [[nodiscard]] bool StopReadingWithDrive() const;
  [[nodiscard]] bool TeleModule() const;
  [[nodiscard]] const q6isp::sApsOisInteraction* ModuleInteraction() const;
  [[nodiscard]] ad584x::FocusMoveModel MoveModel() const;
  void StoreMoveResult(int16_t drive, float slope, int* out, float clampGravity = 0.0f);
  [[nodiscard]] float Slope(float delta) const;
  void RecomputeStabiliserMatrices();
  void QuadraticGainUpdate(float u, float v, bool withDrive);
  [[nodiscard]] ad584x::StabiliserPosition HallToPosition(float px, float py) const;
  /// The estimate's view of the calibration.
  [[nodiscard]] virtual ad584x::ApsDeltaModel DeltaModel() const;
  /// The position once the gain model (when one is on) has moved H and B with it.
  virtual ad584x::StabiliserPosition GainModelPosition(ad584x::StabiliserPosition first, float px,
                                                       float py);
  // The dump, group by group.
  /// One dump line, a kernel tick after the last so that the log ring is not flooded.
  template <typename... Arguments>
  int Line(const char* format, Arguments... arguments) const {
    InfoTick();
    return InfoPrint(format, arguments...);
  }
  static void InfoTick();
  int InfoFocusLimits() const;
  int InfoOisCalibration() const;
  int InfoOisInnerLoop() const;
  int InfoApsCalibration() const;
  int InfoDeltaCalibration() const;
  int InfoOisInteraction(const char* header, const q6isp::sApsOisInteraction& set) const;
  int InfoAfInteraction() const;
  int InfoDistortion() const;
  int InfoEndstopClamp() const;
  [[nodiscard]] bool HallSwapped() const {
    return (ois_.flags & ad584x::ois_flags::kHallSwap) != 0;
  }

  const AD584xChipRow& row_;

  // Device side.
  uint16_t registerAddress_;
  uint16_t frameAddress_;
  uint16_t chipRevision = 0;
  bool oisBiasOn = false;
  bool apsBiasOn = false;
  bool thermalShutdownEnable = false;
  uint16_t oisPwmMode = 2;
  uint16_t afPwmMode = 2;
  bool forceApsDacWrite = true;
  bool forceOisDacWrite = true;
  bool innerLoopEnabled = false;
  bool innerLoopClosed = false;
  long asyncSemaphore_ = 0;
  std::array<uint8_t, 14> frame_{};
  uint16_t powerGpio_ = 0xFFFF;
  ad584x::ChipWords words_{};

  // Stabiliser side.
  ad584x::sAD584xOisCalData ois_{};
  std::array<int16_t, 2> micronsToBScaled_{};
  ad584x::CStabiliserModel stabiliser_;
  ad584x::Matrix2 nominalHall_{}, nominalDrive_{};
  std::array<int32_t, 4> rawLimits_{25600, -25600, 25600, -25600};
  std::array<int32_t, 4> innerLimits_{25600, -25600, 25600, -25600};
  std::array<float, 2> oisNeutral_{};
  std::array<int32_t, 2> focusInteraction_{};
  std::array<int32_t, 2> positionWoFudge_{};
  std::array<int32_t, 2> oisLastDriveValue_{};
  std::array<int16_t, 2> oisRaw_{};
  std::array<int16_t, 2> oisLastCodes_{};
  std::array<int32_t, 2> oisTrackers_{};
  bool tilvarBoost = false;
  int32_t tilvarDriveLimit = 2046;
  int32_t stabiliserPositionInteraction_ = 0;
  float interactionT_ = 0.0f;

  // Inner loop.
  ad584x::InnerLoopWords loopWords_{};
  ad584x::CApsInnerLoopParams loopX_, loopY_, loopFocus_;
  uint8_t spinHigh_ = 0, spinLow_ = 0;
  bool focusLoopEnabled_ = false;
  bool focusLoopClosed_ = false;

  // Focus side.
  sApsCalData aps_{};
  ad584x::FocusState focus_{};
  ad584x::CApsDeltaEstimate estimate_;
  closed_loop::CEndStopClamp clamp_{*row_.endStops};
  closed_loop::CVelocityFilter velocity_;
  CAutoFocusApsMetaDataSample sample_{};
};

/// The AD5843: the AD5844's device with a 9-byte frame, no inner loop, its focus drive written
/// inline with the ringing register 0x0F, module-chosen Hall axes and a nonlinear gain model.
class CAutoFocusAD5843 final : public CAutoFocusAD5844 {
 public:
  static const AD584xChipRow kRow;
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long powerDeviceId);
  CAutoFocusAD5843(const char* name, CObject* parent, CSMBusController* bus,
                   unsigned long registerAddress, bool alternate);
  /// Parks the focus with the chip's own drive write before the base's destruction.
  ~CAutoFocusAD5843() override { (void)Standby(true); }

  /// Writes a DAC code: drive = code - 1024, with the ringing update, unconditionally.
  void sendBiDirPosition(unsigned short code);
  /// The stabiliser position's pull on the focus sensor, with the stabiliser drive's (counts).
  float APSDeltaGetOisInterOffset(float x, float y);
  /// Moves the cross terms of H and B with the position (µm without fudge).
  void OisUpdateNonlinGains(float u, float v);

  int Start() override;
  int ControlRegSet() override;
  int GetThermalShutdownStatus(sAFTSDDetectionVar* detection) override;
  int IsDeviceActive() override { return 0; }
  int ApsControllerVersionGet() override { return 23; }
  int ApsControllerVersionILGet() override { return 23; }
  int ApsControllerVersionIDOLGet() override { return 23; }
  void ApsSetRawActuatorValue(short drive) override;
  uint32_t APSGetLastZFeedbackValue() override {
    return CAutoFocusDevice::APSGetLastZFeedbackValue();
  }
  void APSDeltaGetPosition(int* out, int stabX, int stabY, float cross, bool read,
                           bool model) override;
  void APSMoveToPosition(int effort, int* out) override;
  void APSMoveToPosition(int effort, int* out, int zff) override {
    CAutoFocusDevice::APSMoveToPosition(effort, out, zff);
  }
  void APSMoveToPositionOL(int z, int* out) override;
  void APSMoveToPositionVelOL(int z, int* out) override;
  float GetNominalEFL() override;
  float ApsGetEFL() override;
  int APSGetObjectDistance(int di) override;
  void GetHyperFocalObjectDistance(int focal, float* k, int* h) override;
  void APSGetFocusOffset() override;
  float ApsBzCorrection(float drive) override;
  int UpdateZGravity(float g, bool write) override;
  void updateAFDACLimits() override;
  void ApsCalculateLinearRange() override;
  int ApsGetBzNearEndStop(short* nearDrive, short* stopDrive, bool swap) override;
  void ApsSetZOffsetBottomStop(float z) override;
  void ApsInnerLoopParamSet(const sInnerLoopParams* p) override {
    CAutoFocusDevice::ApsInnerLoopParamSet(p);
  }
  void ApsInnerLoopGainSet(float g) override { CAutoFocusDevice::ApsInnerLoopGainSet(g); }
  int ApsInnerLoopEnable(bool on) override { return CAutoFocusDevice::ApsInnerLoopEnable(on); }
  int ApsInnerLoopSettled(unsigned int n) override {
    return CAutoFocusDevice::ApsInnerLoopSettled(n);
  }
  int ApsInnerLoopClose(bool c) override { return CAutoFocusDevice::ApsInnerLoopClose(c); }
  int OisControllerVersionGet() override { return 26; }
  int OisControllerVersionILGet() override { return 26; }
  int OisGetRawSensorMeasurement(short* wx, short* wy, bool read, short* aps1,
                                 short* aps2) override;
  int OisSetRawActuatorValue(short x, short y) override { return FastFrameDrive(x, y); }
  void OisInternalDataGet(COisMetaDataSample* sample) const override {
    COisDevice::OisInternalDataGet(sample);
  }
  int OisGetCurrentValue(float* x, float* y) override {
    return COisDevice::OisGetCurrentValue(x, y);
  }
  void OisInnerLoopParamSet(const sInnerLoopParams* x, const sInnerLoopParams* y) override {
    COisDevice::OisInnerLoopParamSet(x, y);
  }
  int OisInnerLoopEnable(bool on) override { return COisDevice::OisInnerLoopEnable(on); }
  int OisInnerLoopSettled(unsigned int n) override { return COisDevice::OisInnerLoopSettled(n); }
  int OisInnerLoopClose(bool c) override { return COisDevice::OisInnerLoopClose(c); }

 private:
  uint32_t ResetRegisters() override;
  void FocusDrive(int16_t drive) override;
  void BottomStopFaces() override;
  void CalibrationRanges() override;
  [[nodiscard]] bool ChartFocusModule() const override;
  [[nodiscard]] ad584x::ApsDeltaModel DeltaModel() const override;
  ad584x::StabiliserPosition GainModelPosition(ad584x::StabiliserPosition first, float px,
                                               float py) override;
  [[nodiscard]] bool NonlinearModule() const;
  unsigned thermalPolls_ = 0;
};

/// The AD5842: always at 0x1C, a 6-byte frame with the coil read from register 0x1D, 10-bit
/// focus codes, the half-difference delta model beside the older two-channel table model.
class CAutoFocusAD5842 final : public CAutoFocusAD5844 {
 public:
  static const AD584xChipRow kRow;
  /// The chip's test-mode access code (a chip value, from the board's settings).
  static uint16_t testModeAccessCode;
  /// Calls without a read after which the coil is read again.
  static constexpr unsigned kCoilReadPeriod = 1000;

  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long powerDeviceId);
  CAutoFocusAD5842(const char* name, CObject* parent, CSMBusController* bus);
  ~CAutoFocusAD5842() override { (void)Standby(true); }

  /// Corrects eight interaction coefficients of the calibration copy for the stabiliser's
  /// measured geometry.
  void APSInteractionEMCoefficientReconstruct();
  /// The stabiliser's pull on the focus sensor, position and drive (counts).
  float APSDeltaGetOisInterOffset(float x, float y);

  int Start() override;
  int Info() const override;
  int ControlRegSet() override { return 0; }
  int IsDeviceActive() override { return 0; }
  int GetThermalShutdownStatus(sAFTSDDetectionVar*) override { return 0; }
  float GetLensTemperture() override { return 25.0f; }
  void SetOISBias(bool on) override;
  void SetAPSBias(bool on) override;
  void PowerOn() override {}
  void PowerOff() override {}
  int ApsControllerVersionGet() override { return 23; }
  int ApsControllerVersionILGet() override { return 23; }
  int ApsControllerVersionIDOLGet() override { return 23; }
  int MoveToPosition(unsigned short position) override;
  void FocusLimitsSet(unsigned short inf, unsigned short mac) override;
  void FocusDACLimitingEnable(bool enable) override;
  void updateAFDACLimits() override;
  int UpdateZGravity(float g, bool write) override;
  int ARCOnOff(bool on) override;
  int FocusEnable(bool enable, unsigned short position) override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* cfg,
                                        bool towardInfinity) override;
  uint32_t APSGetLastZFeedbackValue() override {
    return CAutoFocusDevice::APSGetLastZFeedbackValue();
  }
  void APSGetPosition(int* out, int stabX, int stabY, float, bool read) override;
  float APSGetOisInterOffset(sApsTilvarCalData first, sApsTilvarCalData second, float x, float y,
                             float, float) override;
  void APSDeltaGetPosition(int* out, int stabX, int stabY, float, bool read, bool model) override;
  /// The half-difference of the two samples, whatever the sensor-sign byte.
  [[nodiscard]] bool SensorChannelsAdd() const override { return false; }
  void APSMoveToPositionOL(int z, int* out) override;
  void APSMoveToPositionVelOL(int z, int* out) override;
  void APSMoveToPosition(int effort, int* out) override;
  void ApsSetRawActuatorValue(short drive) override;
  void APSCalibrationDataSet(const sApsCalData* data) override;
  // What the AD5842 leaves to the focus base.
  int GetLogicalOLPosFromCurrentDAC() override {
    return CAutoFocusDevice::GetLogicalOLPosFromCurrentDAC();
  }
  int DoZtoOLMapping(unsigned short z) override { return CAutoFocusDevice::DoZtoOLMapping(z); }
  void MoveToPosition(unsigned short p, unsigned short fraction) override {
    CAutoFocusDevice::MoveToPosition(p, fraction);
  }
  void MoveToPositionVelOL(unsigned short p) override { CAutoFocusDevice::MoveToPositionVelOL(p); }
  void GetOLTargetPosition(short drive, int* z, float g) override {
    CAutoFocusDevice::GetOLTargetPosition(drive, z, g);
  }
  int GetZGCOLTarget() override { return CAutoFocusDevice::GetZGCOLTarget(); }
  void FocusLimitsGet(unsigned short* inf, unsigned short* mac) override {
    CAutoFocusDevice::FocusLimitsGet(inf, mac);
  }
  void NativeFocusLimitsSet(unsigned short inf, unsigned short mac) override {
    CAutoFocusDevice::NativeFocusLimitsSet(inf, mac);
  }
  void NativeFocusLimitsGet(unsigned short* inf, unsigned short* mac,
                            unsigned short* bits) override {
    CAutoFocusDevice::NativeFocusLimitsGet(inf, mac, bits);
  }
  int NativeDacUnitsGet() override { return CAutoFocusDevice::NativeDacUnitsGet(); }
  int ARCModeSet(unsigned int mode) override { return CAutoFocusDevice::ARCModeSet(mode); }
  void ApsGetValueAtStops(short* a, short* b, short* c, short* d) override {
    CAutoFocusDevice::ApsGetValueAtStops(a, b, c, d);
  }
  void ApsSetZOffsetEst(float z) override { CAutoFocusDevice::ApsSetZOffsetEst(z); }
  void ApsGetZOffsetEst(float* a, float* b, float* c) const override {
    CAutoFocusDevice::ApsGetZOffsetEst(a, b, c);
  }
  int ApsGetBzNearEndStop(short* nearDrive, short* stopDrive, bool swap) override {
    return CAutoFocusDevice::ApsGetBzNearEndStop(nearDrive, stopDrive, swap);
  }
  void APSMoveToPosition(int effort, int* out, int zff) override {
    CAutoFocusDevice::APSMoveToPosition(effort, out, zff);
  }
  void APSPositionToDAC(int z, int z0, short* drive) override {
    CAutoFocusDevice::APSPositionToDAC(z, z0, drive);
  }
  void APSMaintainDACVelOL() override { CAutoFocusDevice::APSMaintainDACVelOL(); }
  void ApsSetZOffsetBottomStop(float z) override { CAutoFocusDevice::ApsSetZOffsetBottomStop(z); }
  void FocusMacroLimitingMode(unsigned int mode) override {
    CAutoFocusDevice::FocusMacroLimitingMode(mode);
  }
  float ApsBzCorrection(float drive) override { return CAutoFocusDevice::ApsBzCorrection(drive); }
  void APSDeltaGetTempCorrZ(int* out) override { CAutoFocusDevice::APSDeltaGetTempCorrZ(out); }
  void APSCalibrationDataGet(sApsCalData* out) override {
    CAutoFocusDevice::APSCalibrationDataGet(out);
  }
  void APSTlrCalibrationDataGet(float* first, float* second) override {
    CAutoFocusDevice::APSTlrCalibrationDataGet(first, second);
  }
  void APSGainGet(float* out) override { CAutoFocusDevice::APSGainGet(out); }
  int EnableAFRingingControlSet(unsigned char enable) override {
    return CAutoFocusDevice::EnableAFRingingControlSet(enable);
  }
  int EnableAFRingingControlGet(unsigned char* out) override {
    return CAutoFocusDevice::EnableAFRingingControlGet(out);
  }
  void SetRecalibratedBetaValues(short w, short e) override { table_.SetBeta(w, e); }
  void SetRecalibratedApsRawOffsetValue(short a, short b, float temperature, short drive, int stabX,
                                        int stabY, bool keepSysCfg) override;
  float GetNominalEFL() override;
  float ApsGetEFL() override;
  int APSGetObjectDistance(int di) override;
  void GetHyperFocalObjectDistance(int focal, float* k, int* h) override;
  float ApsGetDDF() override;
  void APSGetFocusOffset() override;
  void SetRecalibratedOffsetValue(int v, bool relative) override;
  int OisCalibrationDataSet(const sOisCalData* data) override;
  float GetAFCurrent(int) override { return focus_.lastDrive * 0.11235955f; }
  void ApsInnerLoopParamSet(const sInnerLoopParams* p) override {
    CAutoFocusDevice::ApsInnerLoopParamSet(p);
  }
  void ApsInnerLoopGainSet(float g) override { CAutoFocusDevice::ApsInnerLoopGainSet(g); }
  int ApsInnerLoopEnable(bool on) override { return CAutoFocusDevice::ApsInnerLoopEnable(on); }
  int ApsInnerLoopSettled(unsigned int n) override {
    return CAutoFocusDevice::ApsInnerLoopSettled(n);
  }
  int ApsInnerLoopClose(bool c) override { return CAutoFocusDevice::ApsInnerLoopClose(c); }
  int OisControllerVersionGet() override { return 26; }
  int OisControllerVersionILGet() override { return 26; }
  int OisGetRawSensorMeasurement(short* wx, short* wy, bool read, short* aps1,
                                 short* aps2) override;
  int OisGetPosition(int* x, int* y, bool read) override;
  int OisMoveToPosition(int x, int y, int* lastX, int* lastY) override;
  int OisSetRawActuatorValue(short x, short y) override { return FastFrameDrive(x, y); }
  void OisInternalDataGet(COisMetaDataSample* sample) const override {
    COisDevice::OisInternalDataGet(sample);
  }
  int OisGetCurrentValue(float* x, float* y) override {
    return COisDevice::OisGetCurrentValue(x, y);
  }
  void OisGetLastPositionWoFudge(int* x, int* y) override {
    COisDevice::OisGetLastPositionWoFudge(x, y);
  }
  void OisGetPositionWoFudge(int x, int y, int* outX, int* outY) override {
    COisDevice::OisGetPositionWoFudge(x, y, outX, outY);
  }
  void OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY, bool inner,
                          bool unlimited) override;
  void OisInnerLoopParamSet(const sInnerLoopParams* x, const sInnerLoopParams* y) override {
    COisDevice::OisInnerLoopParamSet(x, y);
  }
  int OisInnerLoopEnable(bool on) override { return COisDevice::OisInnerLoopEnable(on); }
  int OisInnerLoopSettled(unsigned int n) override { return COisDevice::OisInnerLoopSettled(n); }
  int OisInnerLoopClose(bool c) override { return COisDevice::OisInnerLoopClose(c); }

 private:
  uint32_t ResetRegisters() override;
  void FocusDrive(int16_t drive) override;
  void SwitchBias(bool on, bool& flag, uint16_t onBits, uint16_t offMask);
  void ReadCoil();
  [[nodiscard]] float SelfCoupling(float drive) const;
  /// The DAC codes that the macro distance cuts off each end of the focus range; 0 without
  /// limiting.
  [[nodiscard]] int32_t MacroCut() const;
  void WriteLinearDrive(int16_t drive, bool always, int* out);
  /// The register 0x0F word of the focus actuator type; 0 for an unknown one.
  [[nodiscard]] uint16_t ActuatorWord();

  ad584x::CAd5842TableModel table_;
  unsigned coilCalls_ = 0;
  int InfoTableModel() const;
  /// One channel of the table model as the calibration copy carries it.
  [[nodiscard]] ad584x::sAD5842TableChannel RecordChannel(size_t channel) const;
  /// One of the four tilvar records: W at the neutral and the macro height, then E.
  [[nodiscard]] sApsTilvarCalData RecordTilvar(size_t index) const;
  /// The table model's chart position (Q8 µm) from its raw chart reading.
  [[nodiscard]] int32_t TableChartPosition();
  /// The position of one injected reading through the table model (Q8 µm).
  int32_t TablePositionOf(int16_t w, int16_t e, float temperature);
  void UseModelOffset() { focus_.focusOffset = modelOffset_[deltaOptics_ ? 1 : 0]; }

  uint16_t actuatorWord_ = 0;             ///< The actuator type's register 0x0F word.
  bool deltaOptics_ = false;              ///< The optical quantities follow the delta model.
  std::array<int32_t, 2> modelOffset_{};  ///< Focus offsets of the table and the delta model.
  std::array<float, 2> oldFactors_{};     ///< The old calculation's cross-coupling factors.
};
