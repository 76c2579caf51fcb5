// The ROHM64305 at 0x0C: an 11-bit voice-coil current driver with a lens position sensor (two
// magnetic sensors at 0x0D whose half-difference tracks the lens). Chip kinds 5 and 9 differ in a
// few register values, given by a table. The lens controller closes the focus loop around the
// position this driver estimates; the driver also predicts the lens from its current (the
// gravity-compensated open-loop model), moves it open loop, velocity-damped or by a closed-loop
// drive, and learns the end stops.
//
// One class, one file a concern: CAutoFocusROHM64305.cpp (probe, registers, power, ramps),
// rohm64305_calibration.cpp (the record and the optics), rohm64305_estimate.cpp (the position
// estimate), rohm64305_moves.cpp (moves, limits and the end-stop clamp), rohm64305_info.cpp (the
// dump); focus enable and parking come from CAutoFocusRohmAps, shared with the ROHM64303. Codes are
// 11-bit (1024 = no current); positions Q8 µm; focal lengths Q16 mm.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FOCUS/closed_loop/end_stop_clamp.h"
#include "q6isp/drivers/FOCUS/closed_loop/polynomial.h"
#include "q6isp/drivers/FOCUS/closed_loop/velocity_filter.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusRohmAps.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

struct sCImageSensorInfo;

namespace rohm_aps {
/// The register values that set kind 5 and kind 9 apart.
struct Rohm64305Kind {
  uint8_t kind;
  bool ringingAtReset;       ///< Register 0x02 written at reset and parked at standby.
  bool extraSetup;           ///< Register 0x3D = 0x0400 at reset.
  bool standbySetupAtReset;  ///< Register 0x3E = 0 at reset.
  uint16_t frontEnd14, frontEnd15, frontEnd16;
  uint16_t setup40, setup41;
};
}  // namespace rohm_aps

class CAutoFocusROHM64305 : public CAutoFocusRohmAps {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long unused);

  CAutoFocusROHM64305(const char* name, CObject* parent, CSMBusController* bus,
                      unsigned long address, uint16_t chipKind);
  ~CAutoFocusROHM64305() override;

  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  void ApsGetZOffsetEstBesc(float* a, float* b, float* c) const override;
  int MoveToPosition(unsigned short position) override;
  int GetLogicalOLPosFromCurrentDAC() override;
  int DoZtoOLMapping(unsigned short position) override;
  void MoveToPosition(unsigned short position, unsigned short fraction) override;
  void MoveToPositionVelOL(unsigned short position) override;
  void GetOLTargetPosition(short code, int* z, float gz) override;
  void FocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void FocusLimitsGet(unsigned short* minimum, unsigned short* maximum) override;
  void NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void NativeFocusLimitsGet(unsigned short* minimum, unsigned short* maximum,
                            unsigned short* bits) override;
  int NativeDacUnitsGet() override;
  uint32_t SettlingTimeGet() override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int StandbyToInfinity(unsigned int* delay) override;
  int UpdateZGravity(float gz, bool move) override;
  void FocusDACLimitingEnable(bool enable) override;
  int FocusISRCEnableSet(bool enable) override;
  void ApsGetRawSensorMeasurement(short* a, short* b, int* coil, bool force) override;
  void ApsGetCoilTemp(int* resistance, int* temperature) override;
  void ApsGetGravitySag() override;
  void ApsSetZOffsetEst(float value) override;
  void ApsGetZOffsetEst(float* a, float* b, float* c) const override;
  void APSGetRawActuatorValue(short* value) override;
  void APSGetLastDriveValue(int* value) override;
  void APSGetPosition(int* z, int a, int b, float c, bool d) override;
  void APSDeltaGetPosition(int* z, int oisX, int oisY, float u, bool force, bool unused) override;
  float APSGetOisInterOffset(sApsTilvarCalData first, sApsTilvarCalData second, float x, float y,
                             float, float) override;
  void APSSetB1B2(short b1, short b2) override;
  void APSTriggerPositionRead() override;
  void APSMoveToPosition(int z, int* drive) override;
  using CAutoFocusDevice::APSMoveToPosition;
  void APSMoveToPositionOL(int z, int* drive) override;
  void APSMoveToPositionVelOL(int z, int* drive) override;
  void APSMaintainDACVelOL() override;
  void ApsSetRawActuatorValue(short code) override;
  int APSGetOpticalFocusPosition(int z) override;
  int APSGetZEstimateFromDi(int di) override;
  int APSGetObjectDistance(int di) override;
  int APSGetPositionFromObjectDistance(int inverseDistance) override;
  float GetNominalEFL() override;
  void GetHyperFocalObjectDistance(int efl, float* nc, int* distance) override;
  float ApsGetEFL() override;
  float ApsGetDDF() override;
  void APSCalibrationDataSet(const sApsCalData* cal) override;
  void APSInternalDataGet(CAutoFocusApsMetaDataSample* sample) const override;
  void APSGetFocusOffset() override;
  void SetAPSRaw(short a, short b, float temperature) override;
  void ApsSetRawActuatorValueManual(short code) override;
  void SetRecalibratedOffsetValue(int value, bool direct) override;
  void SetEFLTemperatureCoe(float coefficient) override;
  void UseNominalEFL() override;
  void SetRecalibratedApsRawOffsetValue(short rawA, short rawB, float temperature, short drive,
                                        int oisX, int oisY, bool keep) override;
  void SetOisNeutralPosition(float x, float y) override;
  void FocusMacroLimitingMode(unsigned int mode) override;
  void APSEndStopClampCompute(int target, int measured, int* out) override;
  void setEndStopClampFlag(int mode) override;
  int ApsBottomEndStopClampGet() override;
  int ApsTopEndStopClampGet() override;
  float ApsBzCorrection(float code) override;
  void APSCalibrationDataGet(sApsCalData* out) override;
  void APSGainGet(float* gain) override;
  int EnableAFRingingControlSet(unsigned char enable) override;
  int EnableAFRingingControlGet(unsigned char* enable) override;

  /// The OIS interaction offset of the calibration's own sets (sensor counts).
  [[nodiscard]] float APSDeltaGetOisInterOffset(float x, float y);
  /// The macro-side limit as the limit update leaves it.
  uint16_t LimitedUpperLimitGet() const { return limitedUpper; }
  void GravityLimitsGet(uint16_t* lower, uint16_t* upper) const;
  void DeltaLimitsGet(uint16_t* infinity, uint16_t* macro) const;
  uint32_t ChipVersionGet() const { return chipVersion; }

 private:
  // Device side.
  uint32_t WriteDac(uint16_t code) override;
  void ParkingWrites() override;
  void Queue(uint8_t reg, uint16_t value);
  uint32_t TriggerQueued();
  void QueueSupportedSetup();
  uint16_t BiasRegister() const;
  uint16_t RingingFilterRegister() const;

  // Calibration.
  void TakeRecordSettings();
  void CalculateLinearCurrentRange();
  void CalculateGcolRange();
  void ApsCalculateLinearRange();
  void LimitLinearRange();
  void ApsGetNeutralPosition();
  void CalculateSagInCodes();
  struct Evaluation {
    int32_t polynomial;
    int32_t linear;
  };
  /// `SetAPSRaw` (reading, 0, t) and an estimate: sensor A reads `reading`, B reads 0.
  Evaluation Evaluate(int16_t reading, float temperature);
  int32_t FocalLengthAt() const;  ///< Temperature-corrected, Q16 mm.

  // Estimate.
  void CoilRead(int* coil);
  [[nodiscard]] float CouplingGain(float code, bool strict) const;

  // Moves.
  void updateAFDACLimits();
  [[nodiscard]] int32_t LimitToEndStops(int32_t z) const;
  [[nodiscard]] int32_t GravityOffset(float gz) const;  ///< Sag at gz plus the neutral position.
  [[nodiscard]] uint16_t LimitToGravity(uint16_t code) const;
  void OpenLoopTo(int32_t z, int* drive, bool always);
  void SendDrive(uint16_t code, bool always);
  [[nodiscard]] float GravityNow() const { return currentGravity; }

  // Device state.
  const rohm_aps::Rohm64305Kind* kindTable;
  uint16_t chipKind;
  uint16_t chipVersion = 0;
  uint8_t hwSupported = 0;
  uint8_t rawSensor[6] = {};
  uint32_t coilReadCounter = 0;
  uint16_t lastWrittenDAC = 1024;
  uint16_t velocityTargetDAC = 1024;
  uint8_t isrcState = 1;
  uint8_t ringingControl = 1;
  uint8_t lastIsrcRequest = 1;
  uint16_t currentBiasReg = 0, offsetReg = 0, offsetRegC = 0, gainReg = 0;
  int32_t coilResistance = 0;
  int32_t coilTemperature = 0;

  // Calibration and model.
  sApsCalData calibration{};
  float codesPerMa = 2047.0F / 280.0F;
  float maPerCode = 280.0F / 2047.0F;
  float sensitivity = 2.3F;  ///< µm per mA.
  float sfrChart[2] = {7800.0F, 400.0F};
  uint16_t peakInfDown = 0, peakMacroUp = 0;      ///< "infdPeak", "mcupPeak".
  uint16_t infDown = 0, macroUp = 0;              ///< The two limit codes.
  closed_loop::Cubic<float> currentOfPosition{};  ///< P: µm to mA.
  closed_loop::Cubic<float> positionOfCurrent{};  ///< Q: mA to µm.
  int16_t linearTopCode = 0, linearBottomCode = 0;
  float zAtLinearTop = 0, zAtLinearBottom = 0;  ///< Q8.
  int32_t zLinBottomLin = 0, zLinTopLin = 0, zApsBottomLin = 0, zApsTopLin = 0;
  int32_t zThirdPoint = 0, zFourthPoint = 0;
  float bottomSlope = 1.0F, topSlope = 1.0F;
  int32_t dualHeightN = 0, dualHeightM = 0;
  float sagInCodes = 0;
  float endStopOffset = 0, keptEndStopOffset = 0;
  int32_t pflOffset = 0, focusOffset = 0, pflOffsetNvm = 0, infinityFocusPosition = 0;
  int32_t zOffsetSys = 0, pflCorrection = 0;
  uint8_t usingNewFocusOffset = 0;
  int16_t sysOffsetW = 0, sysOffsetE = 0;
  float sysSensorTemp = 0;
  uint8_t usingApsRawOffset = 0;
  uint8_t option2Flag = 0;
  uint8_t lensControlFlags[2] = {0, 0};
  int32_t opticalFocusPosition = 0, objectDistance = 0;

  // Estimator.
  uint8_t couplingEnabled = 0, oisInteractionEnabled = 0;
  float couplingWindow[2] = {660.0F, 1900.0F};
  float zOffsetEst = 0;
  int16_t b1 = 0, b2 = 0;
  float oisNeutral[2] = {0, 0};
  int32_t linearZCopy = 0, olPrediction = 0, olPredictionCopy = 0;
  float correctedSensor = 0;
  int32_t metaOis = 0, metaOisCoupling = 0, metaBz = 0, metaUt = 0, metaH = 0, metaZOffset = 0;

  // Moves and limits.
  uint16_t limitedUpper = 2047;
  uint16_t infDeltaLimit = 0, macDeltaLimit = 2047;
  uint16_t gravityLower = 0, gravityUpper = 2047;
  float currentGravity = -1.0F;
  uint32_t macroLimitingMode = 0;
  int32_t lastDriveValue = 0;
  closed_loop::CVelocityFilter velocity;
  closed_loop::CEndStopClamp clamp{closed_loop::kROHM64305EndStops};
};
