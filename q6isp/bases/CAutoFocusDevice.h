// The base of every focus-actuator driver. The lens controllers and capture filters hold an
// actuator only as this class and call it through its virtual operations, whose order is the
// contract with them: new operations go at the end. A driver overrides what its chip supports.
//
// Units: positions and limits are DAC codes unless named APS; APS positions are micrometres in
// Q8 (value / 256); temperatures are degrees Celsius.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/NVMParser/aps_tilvar_calibration.h"
#include "q6isp/filters/LensController/lens_driver_records.h"

class CSMBusController;
struct sPowerRailInfo;
namespace q6isp {
struct sApsCalData;
}
using q6isp::sApsCalData;

/// How a driver steps the lens for one direction of travel (toward infinity or toward macro).
struct CAutoFocusSoftwareSlewRateConfigGet {
  uint16_t softLandingLimit;
  uint16_t softLandingStepSize;
  uint32_t softLandingStepDelay;  ///< Microseconds.
  uint16_t slewLimit;
  uint16_t slewStepSize;
  uint32_t slewStepDelay;  ///< Microseconds.
  uint8_t stepControl;
  uint16_t rate;
  uint16_t maximumStep;
  uint32_t buffer;
};
static_assert(sizeof(CAutoFocusSoftwareSlewRateConfigGet) == 28 &&
              offsetof(CAutoFocusSoftwareSlewRateConfigGet, slewStepDelay) == 12 &&
              offsetof(CAutoFocusSoftwareSlewRateConfigGet, rate) == 18 &&
              offsetof(CAutoFocusSoftwareSlewRateConfigGet, buffer) == 24);

/// The two bytes of device information a driver reports.
struct CAutoFocusDeviceInfoGet {
  uint8_t info[2];
};
static_assert(sizeof(CAutoFocusDeviceInfoGet) == 2);

class CAutoFocusDevice : public CDeviceDriverPeripheral {
 public:
  static constexpr uint16_t kPositionUndetermined = 0xFFFF;
  static constexpr uint32_t kDefaultNeutralPosition = 21760;  ///< 85 um, Q8.
  /// Power rails stay "none" (all bytes 0xFF) until `PowerRailUpdate`.
  static constexpr size_t kPowerRailBytes = 20;

  CAutoFocusDevice(const char* name, CObject* parent, CSMBusController* controller,
                   unsigned long address);
  ~CAutoFocusDevice() override;

  // Not virtual.
  [[nodiscard]] uint32_t ApsGetNeutralPositionValue(bool unused = false) const;
  void APSGetZLogicalFocusPosFromObjectDist(int objectDistance, eLCAbsolutePositionSystemMode mode,
                                            int* logicalPosition);
  void APSGetGCOLLinearEnds(int* top, int* bottom) const;
  void GetAFSensitivityUmPerFwDac(eLCAbsolutePositionSystemMode mode, float* out) const;
  void GetDefaultFocusPositionInfo(int objectDistance, float a, float b, float* displacement,
                                   float* position1, float* position2) const;
  [[nodiscard]] float CorrectForTempTo25(double value, double temperature) const;
  [[nodiscard]] float CorrectForTempFrom25(double value, double temperature) const;

  // What the lens control driver reads and sets of its focus device; not virtual.
  /// The device has an absolute position sensor (closed-loop capable).
  [[nodiscard]] bool HasPositionSensor() const { return apsPresent != 0; }
  /// Its sensors are read without a completion: the lens control signals itself every tick.
  [[nodiscard]] bool IsPolled() const { return polled != 0; }
  /// The semaphore that a completed position read signals; 0 leaves the device's own.
  void I2CEventSemaphoreSet(long semaphore) { i2cEventSemaphore = semaphore; }
  [[nodiscard]] long I2CEventSemaphoreGet() const { return i2cEventSemaphore; }
  /// The position the host last asked for, before any mapping (0 to 255).
  void RequestedPositionSet(uint16_t position) { requestedPosition = position; }
  [[nodiscard]] uint16_t RequestedPositionGet() const { return requestedPosition; }
  /// The final-move value a stepped move gives the actuator with its next step (1: the step
  /// lands on the target).
  void FinalMoveSet(uint8_t final) { finalMove = final; }
  [[nodiscard]] uint8_t FinalMoveGet() const { return finalMove; }
  /// The closed-loop range ends, APS units.
  void APSGetLinearEnds(int* top, int* bottom) const {
    if (top != nullptr) *top = linearTop;
    if (bottom != nullptr) *bottom = linearBottom;
  }
  /// 1: the second focus Hall value counts negatively.
  [[nodiscard]] uint8_t SensorPolarityGet() const { return sensorPolarity; }
  /// The two reference focus positions, 1/256 units.
  [[nodiscard]] int32_t ReferencePositionGet(size_t index) const {
    return index < 2 ? referencePosition[index] : 0;
  }
  void OpticalOffsetSet(int32_t offset) { opticalOffset = offset; }
  [[nodiscard]] int32_t OpticalOffsetGet() const { return opticalOffset; }
  /// The closed-loop actuator's open-loop settings that the capture filter's properties write.
  struct ApsOpenLoopSettings {
    float velocity[2] = {};  ///< The two velocity parameters.
    uint8_t ringingControl = 0;
    float positionDelta = 0.0f;  ///< Factor.
  } apsOpenLoop;
  // The position system's switches: closed loop (APS) and gravity-compensated open loop.
  void ApsAvailableSet(bool on) { apsPresent = on ? 1 : 0; }
  void GcolAvailableSet(bool on) { gcolPresent = on ? 1 : 0; }
  [[nodiscard]] bool HasGcol() const { return gcolPresent != 0; }
  /// The device runs an inner loop of its own that the position system programs.
  [[nodiscard]] bool SupportsInnerLoop() const { return innerLoopPresent != 0; }
  void InnerLoopAvailableSet(bool on) { innerLoopPresent = on ? 1 : 0; }

  // Slots 3-24 keep the order of the peripheral base.
  int Info() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void SMBusControllerSet(CSMBusController* controller) override;
  void SMBusControllerRestore() override;
  void PowerRailUpdate(const sPowerRailInfo* rails) override;

  // Slots 25-152.
  virtual void ApsGetZOffsetEstBesc(float* a, float* b, float* c) const;
  virtual int Start();
  virtual int ControlRegSet();
  virtual int GetThermalShutdownStatus(sAFTSDDetectionVar* detection);
  virtual int IsDeviceActive();
  virtual void ThermalShutdownEnableSet(bool enable);
  virtual float GetLensTemperture();
  virtual int ApsControllerVersionGet();
  virtual int ApsControllerVersionILGet();
  virtual int ApsControllerVersionIDOLGet();
  virtual uint16_t CurrentPositionGet();
  virtual void CurrentPositionSet(unsigned short position);
  virtual int MoveToPosition(unsigned short position) = 0;
  virtual int GetLogicalOLPosFromCurrentDAC();
  virtual int DoZtoOLMapping(unsigned short z);
  virtual void MoveToPosition(unsigned short position, unsigned short mode);
  virtual void MoveToPositionVelOL(unsigned short position);
  virtual void GetOLTargetPosition(short target, int* out, float gravity);
  virtual int GetZGCOLTarget();
  virtual void StepSizeSet(unsigned short step);
  virtual uint16_t StepSizeGet() const;
  virtual void FocusLimitsSet(unsigned short minimum, unsigned short maximum);
  virtual void FocusLimitsGet(unsigned short* minimum, unsigned short* maximum);
  virtual void NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum);
  virtual void ClosedLoopFocusSearchLimitsSet(unsigned int top, unsigned int bottom);
  virtual void NativeFocusLimitsGet(unsigned short* minimum, unsigned short* maximum,
                                    unsigned short* units);
  virtual int NativeDacUnitsGet();
  virtual void MoveForward();
  virtual void MoveBackward();
  virtual uint32_t SettlingTimeGet();
  virtual void SlewRateControlSet(bool enable);
  virtual void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                                bool towardInfinity);
  virtual int InfinityToStandby(unsigned int* delay);
  virtual uint32_t InfinityToStandbyDelayGet();
  virtual int StandbyToInfinity(unsigned int* delay);
  virtual uint32_t StandbyToInfinityDelayGet();
  virtual uint16_t DeviceErrorGet();
  virtual int UpdateZGravity(float gravity, bool force);
  virtual void FocusDACLimitingEnable(bool enable);
  virtual uint16_t FocusDACPositionGet();
  virtual float OisInterOffsetGet();
  virtual void OisInterOffsetSet(float offset);
  virtual int FocusARCControlSet(unsigned int control);
  virtual int FocusISRCEnableSet(bool enable);
  virtual int ARCOnOff(bool on);
  virtual int ARCModeSet(unsigned int mode);
  virtual int FocusEnable(bool enable, unsigned short position);
  virtual int FocusGravityZOverride(bool enable, short value);
  virtual void SetPWM(signed char a, signed char b);
  virtual void SetOISBias(bool on);
  virtual void SetAPSBias(bool on);
  virtual void ApsGetRawSensorMeasurement(short* a, short* b, int* c, bool d);
  virtual void ApsGetCoilTemp(int* a, int* b);
  virtual void ApsGetValueAtStops(short* a, short* b, short* c, short* d);
  virtual void ApsGetGravitySag();
  virtual void ApsSetZOffsetEst(float offset);
  virtual void ApsGetZOffsetEst(float* a, float* b, float* c) const;
  virtual float ApsRawOffsetGet();
  virtual int ApsGetBzNearEndStop(short* a, short* b, bool c);
  virtual void APSGetRawActuatorValue(short* value);
  virtual void APSGetLastDriveValue(int* value);
  virtual uint32_t ApsZGet();
  virtual uint32_t ApsDeltaStateGet();
  virtual uint32_t OLZEstimateGet();
  virtual int16_t OLTargetGet();
  virtual int16_t ApsDeltaOffsetGet();
  virtual uint32_t ApsLinearZGet();
  virtual uint32_t APSGetLastZFeedbackValue();
  virtual void APSGetPosition(int* z, int a, int b, float c, bool d);
  virtual void APSDeltaGetPosition(int* z, int a, int b, float c, bool d, bool e);
  virtual float APSGetOisInterOffset(sApsTilvarCalData wide, sApsTilvarCalData tele, float a,
                                     float b, float c, float d);
  virtual void APSSetB1B2(short b1, short b2);
  virtual void APSTriggerPositionRead();
  virtual void APSMoveToPosition(int z, int* out);
  virtual void APSMoveToPosition(int z, int* out, int mode);
  virtual void APSPositionToDAC(int z, int a, short* dac);
  virtual void APSMoveToPositionOL(int z, int* out);
  virtual void APSMoveToPositionVelOL(int z, int* out);
  virtual void APSMaintainDACVelOL();
  virtual void ApsSetRawActuatorValue(short value);
  virtual int APSGetOpticalFocusPosition(int z);
  virtual int APSGetZEstimateFromDi(int di);
  virtual int APSGetObjectDistance(int z);
  virtual int APSGetPositionFromObjectDistance(int distance);
  virtual void ApsSetZOffsetBottomStop(float offset);
  virtual void AFDeviceInfoGet(CAutoFocusDeviceInfoGet* info);
  virtual float GetNominalEFL();
  virtual void GetHyperFocalObjectDistance(int a, float* b, int* c);
  virtual float ApsGetEFL();
  virtual float ApsGetDDF();
  virtual void ApsContextSet(void* context);
  virtual void APSCalibrationDataSet(const sApsCalData* data);
  virtual void APSInternalDataGet(CAutoFocusApsMetaDataSample* sample) const;
  virtual uint32_t ZOffsetGet();
  virtual void ZOffsetEstEnableSet(bool enable);
  virtual void APSGetFocusOffset();
  virtual void TemperatureSet(float temperature);
  virtual void SetRecalibratedBetaValues(short a, short b);
  virtual void SetAPSRaw(short a, short b, float c);
  virtual void ApsSetRawActuatorValueManual(short value);
  virtual void SetRecalibratedOffsetValue(int offset, bool apply);
  virtual void SetEFLTemperatureCoe(float coefficient);
  virtual void UseNominalEFL();
  virtual void SetRecalibratedApsRawOffsetValue(short a, short b, float c, short d, int e, int f,
                                                bool g);
  virtual void SetOisNeutralPosition(float x, float y);
  virtual float GetAFCurrent(int dac);
  virtual void FocusMacroLimitingMode(unsigned int mode);
  virtual void ApsFeatureFlagSet(bool set);
  virtual void APSEndStopClampCompute(int a, int b, int* c);
  virtual void setEndStopClampFlag(int flag);
  virtual uint32_t EndStopClampFlagGet();
  virtual int ApsBottomEndStopClampGet();
  virtual int ApsTopEndStopClampGet();
  virtual float ApsBzCorrection(float value);
  virtual void OISGetAFInterOffset(float* a, float* b);
  virtual void APSDeltaGetTempCorrZ(int* z);
  virtual void APSCalibrationDataGet(sApsCalData* data);
  virtual void APSTlrCalibrationDataGet(float* a, float* b);
  virtual void APSGainGet(float* gain);
  virtual void ApsInnerLoopParamSet(const sInnerLoopParams* params);
  virtual void ApsInnerLoopGainSet(float gain);
  virtual int ApsInnerLoopEnable(bool enable);
  virtual int ApsInnerLoopSettled(unsigned int threshold);
  virtual int ApsInnerLoopClose(bool close);
  virtual int EnableAFRingingControlSet(unsigned char enable);
  virtual int EnableAFRingingControlGet(unsigned char* enable);
  virtual void PowerDeviceIdSet(unsigned long id);
  virtual uint64_t PowerDeviceIdGet();

 protected:
  CSMBusController* focusBusController;
  uint8_t slewRateControl = 1;
  uint16_t deviceError = 0;
  uint8_t finalMove = 0;
  uint16_t currentPosition = 0;
  uint16_t resetPosition = 0;
  uint16_t stepSize = 10;
  uint16_t minPosition = 0;
  uint16_t maxPosition = 0;
  uint16_t currentDAC = 0;
  uint16_t actuatorSetting = 3;
  uint8_t dacLimiting = 0;
  float gravityOverrideValue = 0;  ///< g along the optical axis.
  uint8_t gravityOverride = 0;
  uint8_t gravityPending = 0;
  uint8_t apsFeatureFlag = 0;
  uint8_t zOffsetEstEnable = 0;
  float temperature = 0;
  void* apsContext = nullptr;
  uint32_t zOffset = 0;
  uint32_t apsNeutralPosition = kDefaultNeutralPosition;
  uint32_t apsZ = 0;
  uint32_t linearZ = 0;
  uint32_t olZEstimate = 0;
  int16_t olTarget = 0;
  int16_t apsDeltaOffset = 0;
  uint32_t apsDeltaState = 0;
  uint32_t gravitySag = 12800;  ///< 50 um, Q8.
  int32_t linearTop = 0;
  int32_t linearBottom = 0;
  int32_t linearGcolTop = 0;
  int32_t linearGcolBottom = 0;
  float sensitivityFactor[2] = {0, 0};
  float focalLength = 0;
  uint16_t defaultPosition[2] = {0, 0};
  float eflTemperatureCoefficient = 0;
  float oisInterOffset = 0;
  uint8_t flag = 1;
  uint32_t bottomEndStop = 0;
  uint32_t endStopClampFlag = 0;
  float gain[2] = {1.0F, -1.5F};
  float scaleFactor[2] = {1.0F, 1.0F};
  float apsRawOffset = 0;
  uint8_t powerRails[kPowerRailBytes];
  CAutoFocusDeviceInfoGet deviceInfo = {};
  uint64_t powerDeviceId = ~uint64_t{0};
  // Lens control's view.
  uint8_t apsPresent = 0;
  uint8_t gcolPresent = 0;
  uint8_t innerLoopPresent = 0;
  uint8_t polled = 0;
  uint8_t sensorPolarity = 1;
  uint16_t requestedPosition = 0;
  long i2cEventSemaphore = 0;
  int32_t referencePosition[2] = {0, 0};
  int32_t opticalOffset = 0;
};
