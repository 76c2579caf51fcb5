/*
 * Holds the common state of a lens focus driver and converts between its position scales; most
 * hardware-facing operations here are empty bodies or fixed answers. Two kinds of travel range are
 * kept: the DAC limits (minPosition and maxPosition) and the signed top and bottom ends of the
 * linear modes, and the conversions pick one by mode. Relative moves update currentPosition first
 * and then hand the new target to MoveToPosition. The bus controller given at construction is kept
 * separately, so that a temporary replacement can be undone. Optional outputs go through a helper
 * that skips null pointers.
 */
#include "q6isp/bases/CAutoFocusDevice.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"

namespace {
constexpr char kLogSource[] = "q6isp/bases/CAutoFocusDevice";
constexpr uint32_t kNeutralLowest = 5120;    ///< 20 um, Q8.
constexpr uint32_t kNeutralHighest = 40960;  ///< 160 um, Q8.
constexpr int kGravityOverrideLimit = 256;   ///< 1 g, in 1/256 g.
// Divisor that turns a Q16 fixed-point integer into a float: 98304 becomes 1.5.
constexpr float kQ16 = 65536.0F;
constexpr unsigned kNativeDacUnits = 10;
constexpr uint32_t kSettlingTime = 25000;
constexpr int kControllerVersion = 23;

/// Modes in which the lens controller works in DAC codes.
bool IsDacMode(uint32_t mode) { return mode == 0 || mode == 2 || mode == 4 || mode == 9; }
// The two linear modes are compared by number after a cast. A mode that is neither of these nor a
// DAC mode is treated differently by each user: the logical position becomes 0, while the
// sensitivity falls back to the linear ends.
constexpr uint32_t kModeLinear = 1;
constexpr uint32_t kModeGcol = 6;

// Writes an output that the caller may decline by passing null. T is deduced from both arguments,
// so the value must have exactly the pointed-to type; that is why callers write 0U, 0.0F or a
// cast.
template <typename T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}
}  // namespace

// The base constructor is not given the controller, so it is stored here. Of the copies,
// constructionBusController is the one that SMBusControllerSet leaves alone, and
// SMBusControllerRestore depends on that.
CAutoFocusDevice::CAutoFocusDevice(const char* name, CObject* parent, CSMBusController* controller,
                                   unsigned long address)
    : CDeviceDriverPeripheral(name, parent, address), focusBusController(controller) {
  busController = controller;
  constructionBusController = controller;
  // Every byte of the rail table is 0xFF until PowerRailUpdate copies real records over it.
  std::memset(powerRails, 0xFF, sizeof powerRails);
}

CAutoFocusDevice::~CAutoFocusDevice() = default;

// Both bounds are inclusive: 5120 is returned as it is, 5119 gives the default. A stored value of
// 0 is below the range and so gives the default too. The flag has no effect.
uint32_t CAutoFocusDevice::ApsGetNeutralPositionValue(bool) const {
  if (apsNeutralPosition < kNeutralLowest || apsNeutralPosition > kNeutralHighest) {
    return kDefaultNeutralPosition;
  }
  return apsNeutralPosition;
}

// Works in two steps: the distance is inverted and turned into a lens position z, then z is placed
// on a scale where the bottom end is 0 and the top end 255. The inversion saturates because a
// distance of 1 gives 2^32, which does not fit an int. The result is not clamped to 0..255, so a z
// beyond an end gives a value outside that range.
void CAutoFocusDevice::APSGetZLogicalFocusPosFromObjectDist(int objectDistance,
                                                            eLCAbsolutePositionSystemMode mode,
                                                            int* logicalPosition) {
  if (logicalPosition == nullptr) {
    VRN_ERROR("%s: %s: Invalid NULL param", NameGet(), "APSGetZLogicalFocusPosFromObjectDist");
    return;
  }
  // 2^24 / (distance / 256) is 2^32 / distance, the inverse distance in 2^24 / cm; distance 0
  // has none and gives 0.
  const int z = APSGetPositionFromObjectDistance(
      base::SaturateCast<int>(base::DivideOrZero(int64_t{1} << 32, int64_t{objectDistance})));
  int top = 0;
  int bottom = 0;
  if (static_cast<uint32_t>(mode) == kModeLinear) {
    top = linearTop;
    bottom = linearBottom;
  } else if (static_cast<uint32_t>(mode) == kModeGcol) {
    top = linearGcolTop;
    bottom = linearGcolBottom;
  } else {
    *logicalPosition = 0;
    return;
  }
  // Widening to 64 bits before the subtraction keeps both it and the multiplication by 255 from
  // overflowing. With bottom 200, top 1000 and z 520 this is 320 * 255 / 800 = 102. Ends in
  // reverse order work as well, since both signs flip, and equal ends give 0 instead of a division
  // by zero.
  const int64_t scaled = (int64_t{z} - bottom) * 255;
  *logicalPosition = base::SaturateCast<int>(base::DivideOrZero(scaled, int64_t{top} - bottom));
}

// These are the ends used for mode 6. ClosedLoopFocusSearchLimitsSet changes only the other pair.
void CAutoFocusDevice::APSGetGCOLLinearEnds(int* top, int* bottom) const {
  Put(top, static_cast<int>(linearGcolTop));
  Put(bottom, static_cast<int>(linearGcolBottom));
}

// Spreads the travel over 256 steps. In a DAC mode the code span is scaled by both sensitivity
// factors and divided by 256: factors of 1 and a span of 512 give 2.0. In the linear modes the
// span of the ends is divided by 65536, so 5120 gives 0.078125.
void CAutoFocusDevice::GetAFSensitivityUmPerFwDac(eLCAbsolutePositionSystemMode mode,
                                                  float* out) const {
  if (out == nullptr) return;
  const uint32_t m = static_cast<uint32_t>(mode);
  // Modes 0, 2, 4 and 9 take this branch and mode 6 the next; every other value, not just mode 1,
  // uses linearTop and linearBottom.
  if (IsDacMode(m)) {
    *out = sensitivityFactor[0] * sensitivityFactor[1] *
           static_cast<float>(int{maxPosition} - int{minPosition}) / 256;
  } else if (m == kModeGcol) {
    *out = static_cast<float>(linearGcolTop - linearGcolBottom) / kQ16;
  } else {
    *out = static_cast<float>(linearTop - linearBottom) / kQ16;
  }
}

// Computes two unrelated things, each skipped when its pointer is null: a displacement from the
// lens equation, and the two default positions on a 0..255 scale. The object distance is Q16 here,
// unlike the Q8 distance that APSGetZLogicalFocusPosFromObjectDist takes.
void CAutoFocusDevice::GetDefaultFocusPositionInfo(int objectDistance, float a, float b,
                                                   float* displacement, float* position1,
                                                   float* position2) const {
  if (displacement != nullptr) {
    const float d = static_cast<float>(objectDistance) / kQ16;
    float shift = 0;
    // A zero distance leaves the displacement at 0, as does a v of 0, which a zero focal length
    // produces. v is the negative of the thin-lens image distance, so subtracting it adds that
    // distance: d = 12 and focalLength = 4 give v = -6, and with a = 0 and b = 1000 the shift is
    // 18.
    if (d != 0) {
      const float v = d * focalLength / (focalLength - d);
      if (v != 0) shift = (d + a - v) * 1000 / b;
    }
    *displacement = shift;
  }
  // Equal limits make the span 0, and both positions then come out as 0.
  const int span = int{maxPosition} - int{minPosition};
  float* const outputs[2] = {position1, position2};
  for (int k = 0; k < 2; ++k) {
    if (outputs[k] == nullptr) continue;
    // Limits of 100 and 612 put a default of 356 at 256 * 256 / 512 = 128. A default equal to the
    // maximum gives 256, which the clamp lowers to 255; one below the minimum is raised to 0.
    const int position = base::DivideOrZero((int{defaultPosition[k]} - minPosition) * 256, span);
    *outputs[k] = static_cast<float>(std::clamp(position, 0, 255));
  }
}

// Refers a value measured at temperature t to 25 degrees. With a coefficient of 2 and t = 35, 100
// becomes 80.
float CAutoFocusDevice::CorrectForTempTo25(double value, double t) const {
  return static_cast<float>(value - (t - 25) * eflTemperatureCoefficient);
}

// The inverse of CorrectForTempTo25: with the same coefficient and t, 80 becomes 100 again. The
// signs of the two must stay opposite.
float CAutoFocusDevice::CorrectForTempFrom25(double value, double t) const {
  return static_cast<float>(value + (t - 25) * eflTemperatureCoefficient);
}

// Adds up what the base class and each InfoPrint call return, so a new line must be added to the
// sum as well.
int CAutoFocusDevice::Info() const {
  int printed = CDeviceDriverPeripheral::Info();
  printed +=
      InfoPrint("  Min position = %d, Max = %d, Step = %d\n", minPosition, maxPosition, stepSize);
  printed += InfoPrint("  Slew Rate Control = %s\n", slewRateControl != 0 ? "YES" : "NO");
  printed += InfoPrint("  Reset position = %d\n", resetPosition);
  printed += InfoPrint("  Current position = %d\n", currentPosition);
  printed += InfoPrint("  Current DAC = %d\n", currentDAC);
  return printed;
}

uint32_t CAutoFocusDevice::Reset() { return 0; }
uint32_t CAutoFocusDevice::Standby(bool) { return 0; }

// The focus code has its own pointer beside the base class's, and both must change together or the
// two would use different controllers. The construction-time controller is deliberately not
// touched.
void CAutoFocusDevice::SMBusControllerSet(CSMBusController* controller) {
  CDeviceDriverPeripheral::SMBusControllerSet(controller);
  focusBusController = controller;
}

// Goes back to the controller given at construction, not to the previous one, however many times
// SMBusControllerSet was called in between.
void CAutoFocusDevice::SMBusControllerRestore() {
  CDeviceDriverPeripheral::SMBusControllerRestore();
  focusBusController = constructionBusController;
}

// Copies the whole table, so rails must point to as many records as powerRails holds, not to a
// single one. Null keeps the present contents.
void CAutoFocusDevice::PowerRailUpdate(const sPowerRailInfo* rails) {
  if (rails != nullptr) std::memcpy(powerRails, rails, sizeof powerRails);
}

void CAutoFocusDevice::ApsGetZOffsetEstBesc(float* a, float* b, float* c) const {
  Put(a, 0.0F);
  Put(b, 0.0F);
  Put(c, 0.0F);
}

int CAutoFocusDevice::Start() { return 0; }
int CAutoFocusDevice::ControlRegSet() { return 0; }
// The record is not written, so a caller must initialise it before reading it.
int CAutoFocusDevice::GetThermalShutdownStatus(sAFTSDDetectionVar*) { return 0; }
int CAutoFocusDevice::IsDeviceActive() { return 0; }
void CAutoFocusDevice::ThermalShutdownEnableSet(bool) {}
// 25 is the reference of the temperature corrections, so passing this value to them leaves their
// input unchanged.
float CAutoFocusDevice::GetLensTemperture() { return 25.0F; }
int CAutoFocusDevice::ApsControllerVersionGet() { return kControllerVersion; }
int CAutoFocusDevice::ApsControllerVersionILGet() { return kControllerVersion; }
int CAutoFocusDevice::ApsControllerVersionIDOLGet() { return kControllerVersion; }
uint16_t CAutoFocusDevice::CurrentPositionGet() { return currentPosition; }
// Changes only the record and moves nothing; the next relative move counts from this value.
void CAutoFocusDevice::CurrentPositionSet(unsigned short position) { currentPosition = position; }
int CAutoFocusDevice::GetLogicalOLPosFromCurrentDAC() { return 0; }
int CAutoFocusDevice::DoZtoOLMapping(unsigned short z) { return z; }
// Does not touch currentPosition or currentDAC; the relative moves record their target themselves
// before calling it.
void CAutoFocusDevice::MoveToPosition(unsigned short, unsigned short) {}
void CAutoFocusDevice::MoveToPositionVelOL(unsigned short) {}
void CAutoFocusDevice::GetOLTargetPosition(short, int*, float) {}
int CAutoFocusDevice::GetZGCOLTarget() { return 0; }
// The distance of one MoveForward or MoveBackward. A step of 0 makes them request the present
// position again.
void CAutoFocusDevice::StepSizeSet(unsigned short step) { stepSize = step; }
uint16_t CAutoFocusDevice::StepSizeGet() const { return stepSize; }

void CAutoFocusDevice::FocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  minPosition = minimum;
  maxPosition = maximum;
}

void CAutoFocusDevice::FocusLimitsGet(unsigned short* minimum, unsigned short* maximum) {
  Put(minimum, minPosition);
  Put(maximum, maxPosition);
}

// Native and ordinary limits are the same pair of fields here, so setting either changes what both
// getters return.
void CAutoFocusDevice::NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  FocusLimitsSet(minimum, maximum);
}

// The order is top then bottom, the reverse of FocusLimitsSet's minimum then maximum. The unsigned
// arguments carry signed values: 0xFFFFFF00 is stored as -256.
void CAutoFocusDevice::ClosedLoopFocusSearchLimitsSet(unsigned int top, unsigned int bottom) {
  linearTop = static_cast<int32_t>(top);
  linearBottom = static_cast<int32_t>(bottom);
}

void CAutoFocusDevice::NativeFocusLimitsGet(unsigned short* minimum, unsigned short* maximum,
                                            unsigned short* units) {
  Put(minimum, minPosition);
  Put(maximum, maxPosition);
  Put(units, static_cast<unsigned short>(kNativeDacUnits));
}

int CAutoFocusDevice::NativeDacUnitsGet() { return kNativeDacUnits; }

// An undetermined position is a marker, not a place to count from; adding a step to it would yield
// an ordinary-looking number, so no move is made.
void CAutoFocusDevice::MoveForward() {
  if (currentPosition == kPositionUndetermined) return;
  currentPosition = static_cast<uint16_t>(currentPosition + stepSize);
  MoveToPosition(currentPosition);
}

void CAutoFocusDevice::MoveBackward() {
  if (currentPosition == 0) return;
  // Comparing before subtracting stops the unsigned position from wrapping: from 20 with a step of
  // 8 it goes to 12, from 5 it stops at 0.
  currentPosition = currentPosition > stepSize ? currentPosition - stepSize : 0;
  MoveToPosition(currentPosition);
}

uint32_t CAutoFocusDevice::SettlingTimeGet() { return kSettlingTime; }
void CAutoFocusDevice::SlewRateControlSet(bool enable) { slewRateControl = enable; }

// Replaces the whole record. Only softLandingLimit and slewLimit depend on the direction: 255 and
// 80 toward infinity, 0 and 200 the other way.
void CAutoFocusDevice::SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                                        bool towardInfinity) {
  if (record == nullptr) return;
  *record = {.softLandingLimit = static_cast<uint16_t>(towardInfinity ? 255 : 0),
             .softLandingStepSize = 3,
             .softLandingStepDelay = 1000,
             .slewLimit = static_cast<uint16_t>(towardInfinity ? 80 : 200),
             .slewStepSize = 1,
             .slewStepDelay = 1000,
             .stepControl = 0,
             .rate = 1,
             .maximumStep = 3,
             .buffer = 0};
}

// Reports no delay, requests standby and returns 1 whatever Standby returned.
int CAutoFocusDevice::InfinityToStandby(unsigned int* delay) {
  Put(delay, 0U);
  (void)Standby(true);
  return 1;
}

uint32_t CAutoFocusDevice::InfinityToStandbyDelayGet() { return 0; }

// Unlike InfinityToStandby, this calls nothing; it only reports a zero delay.
int CAutoFocusDevice::StandbyToInfinity(unsigned int* delay) {
  Put(delay, 0U);
  return 1;
}

uint32_t CAutoFocusDevice::StandbyToInfinityDelayGet() { return 0; }
uint16_t CAutoFocusDevice::DeviceErrorGet() { return deviceError; }

// Clears the pending mark that FocusGravityZOverride sets; neither argument is used.
int CAutoFocusDevice::UpdateZGravity(float, bool) {
  gravityPending = 0;
  return 0;
}

void CAutoFocusDevice::FocusDACLimitingEnable(bool enable) { dacLimiting = enable; }
uint16_t CAutoFocusDevice::FocusDACPositionGet() { return currentDAC; }
float CAutoFocusDevice::OisInterOffsetGet() { return oisInterOffset; }
void CAutoFocusDevice::OisInterOffsetSet(float offset) { oisInterOffset = offset; }
int CAutoFocusDevice::FocusARCControlSet(unsigned int) { return 1; }
int CAutoFocusDevice::FocusISRCEnableSet(bool) { return 1; }
int CAutoFocusDevice::ARCOnOff(bool) { return 1; }
int CAutoFocusDevice::ARCModeSet(unsigned int) { return 1; }
int CAutoFocusDevice::FocusEnable(bool, unsigned short) { return 1; }

// Takes a value in 1/256 g, both limits included: 128 is stored as 0.5 and -256 as -1.0. Here 1
// means refused, with no state changed, and 0 means accepted.
int CAutoFocusDevice::FocusGravityZOverride(bool enable, short value) {
  if (value < -kGravityOverrideLimit || value > kGravityOverrideLimit) return 1;
  gravityOverride = enable;
  gravityOverrideValue = static_cast<float>(value) / 256;
  // Turning the override off does not withdraw a mark that is already pending; UpdateZGravity
  // clears it.
  if (enable) gravityPending = 1;
  return 0;
}

void CAutoFocusDevice::SetPWM(signed char, signed char) {}
void CAutoFocusDevice::SetOISBias(bool) {}
void CAutoFocusDevice::SetAPSBias(bool) {}
// The outputs are left unwritten, whereas ApsGetZOffsetEst stores zeros in its own.
void CAutoFocusDevice::ApsGetRawSensorMeasurement(short*, short*, int*, bool) {}
void CAutoFocusDevice::ApsGetCoilTemp(int*, int*) {}
void CAutoFocusDevice::ApsGetValueAtStops(short*, short*, short*, short*) {}
void CAutoFocusDevice::ApsGetGravitySag() {}
void CAutoFocusDevice::ApsSetZOffsetEst(float) {}

void CAutoFocusDevice::ApsGetZOffsetEst(float* a, float* b, float* c) const {
  Put(a, 0.0F);
  Put(b, 0.0F);
  Put(c, 0.0F);
}

float CAutoFocusDevice::ApsRawOffsetGet() { return apsRawOffset; }
int CAutoFocusDevice::ApsGetBzNearEndStop(short*, short*, bool) { return 0; }
void CAutoFocusDevice::APSGetRawActuatorValue(short*) {}
void CAutoFocusDevice::APSGetLastDriveValue(int*) {}
uint32_t CAutoFocusDevice::ApsZGet() { return apsZ; }
uint32_t CAutoFocusDevice::ApsDeltaStateGet() { return apsDeltaState; }
uint32_t CAutoFocusDevice::OLZEstimateGet() { return olZEstimate; }
int16_t CAutoFocusDevice::OLTargetGet() { return olTarget; }
int16_t CAutoFocusDevice::ApsDeltaOffsetGet() { return apsDeltaOffset; }
uint32_t CAutoFocusDevice::ApsLinearZGet() { return linearZ; }
// Answers from the same field as ApsLinearZGet, so the two agree.
uint32_t CAutoFocusDevice::APSGetLastZFeedbackValue() { return linearZ; }
void CAutoFocusDevice::APSGetPosition(int*, int, int, float, bool) {}
void CAutoFocusDevice::APSDeltaGetPosition(int*, int, int, float, bool, bool) {}

float CAutoFocusDevice::APSGetOisInterOffset(sApsTilvarCalData, sApsTilvarCalData, float, float,
                                             float, float) {
  return 0.0F;
}

void CAutoFocusDevice::APSSetB1B2(short, short) {}
void CAutoFocusDevice::APSTriggerPositionRead() {}
void CAutoFocusDevice::APSMoveToPosition(int, int*) {}
// Drops the third argument and forwards to the two-argument overload, so both forms act alike.
void CAutoFocusDevice::APSMoveToPosition(int z, int* out, int) { APSMoveToPosition(z, out); }
void CAutoFocusDevice::APSPositionToDAC(int, int, short*) {}
void CAutoFocusDevice::APSMoveToPositionOL(int, int*) {}
void CAutoFocusDevice::APSMoveToPositionVelOL(int, int*) {}
void CAutoFocusDevice::APSMaintainDACVelOL() {}
void CAutoFocusDevice::ApsSetRawActuatorValue(short) {}
int CAutoFocusDevice::APSGetOpticalFocusPosition(int) { return 0; }
int CAutoFocusDevice::APSGetZEstimateFromDi(int) { return 0; }
int CAutoFocusDevice::APSGetObjectDistance(int) { return 0; }
// With this result, APSGetZLogicalFocusPosFromObjectDist scales z = 0 whatever the distance: ends
// of 300 and -200 give 200 * 255 / 500 = 102.
int CAutoFocusDevice::APSGetPositionFromObjectDistance(int) { return 0; }
void CAutoFocusDevice::ApsSetZOffsetBottomStop(float) {}

// Hands out a copy of the record, so later changes to deviceInfo do not reach the caller's.
void CAutoFocusDevice::AFDeviceInfoGet(CAutoFocusDeviceInfoGet* info) {
  if (info != nullptr) *info = deviceInfo;
}

float CAutoFocusDevice::GetNominalEFL() { return 0; }
void CAutoFocusDevice::GetHyperFocalObjectDistance(int, float*, int*) {}
float CAutoFocusDevice::ApsGetEFL() { return 0; }
float CAutoFocusDevice::ApsGetDDF() { return 0; }
// Only the pointer is kept, and nothing here frees it; the caller remains responsible for what it
// points to.
void CAutoFocusDevice::ApsContextSet(void* context) { apsContext = context; }
void CAutoFocusDevice::APSCalibrationDataSet(const sApsCalData*) {}
void CAutoFocusDevice::APSInternalDataGet(CAutoFocusApsMetaDataSample*) const {}
uint32_t CAutoFocusDevice::ZOffsetGet() { return zOffset; }
void CAutoFocusDevice::ZOffsetEstEnableSet(bool enable) { zOffsetEstEnable = enable; }
void CAutoFocusDevice::APSGetFocusOffset() {}
// Only recorded: the correction functions take their temperature as an argument and do not read
// this field.
void CAutoFocusDevice::TemperatureSet(float value) { temperature = value; }
void CAutoFocusDevice::SetRecalibratedBetaValues(short, short) {}
void CAutoFocusDevice::SetAPSRaw(short, short, float) {}
void CAutoFocusDevice::ApsSetRawActuatorValueManual(short) {}
void CAutoFocusDevice::SetRecalibratedOffsetValue(int, bool) {}
void CAutoFocusDevice::SetEFLTemperatureCoe(float) {}
void CAutoFocusDevice::UseNominalEFL() {}
void CAutoFocusDevice::SetRecalibratedApsRawOffsetValue(short, short, float, short, int, int,
                                                        bool) {}
void CAutoFocusDevice::SetOisNeutralPosition(float, float) {}
float CAutoFocusDevice::GetAFCurrent(int) { return 0.0F; }
void CAutoFocusDevice::FocusMacroLimitingMode(unsigned int) {}
void CAutoFocusDevice::ApsFeatureFlagSet(bool set) { apsFeatureFlag = set; }
void CAutoFocusDevice::APSEndStopClampCompute(int, int, int*) {}
void CAutoFocusDevice::setEndStopClampFlag(int) {}
uint32_t CAutoFocusDevice::EndStopClampFlagGet() { return endStopClampFlag; }
int CAutoFocusDevice::ApsBottomEndStopClampGet() { return 0; }
int CAutoFocusDevice::ApsTopEndStopClampGet() { return 0; }
float CAutoFocusDevice::ApsBzCorrection(float) { return 0.0F; }
void CAutoFocusDevice::OISGetAFInterOffset(float*, float*) {}
void CAutoFocusDevice::APSDeltaGetTempCorrZ(int*) {}
void CAutoFocusDevice::APSCalibrationDataGet(sApsCalData*) {}
void CAutoFocusDevice::APSTlrCalibrationDataGet(float*, float*) {}
void CAutoFocusDevice::APSGainGet(float* gain) { Put(gain, 0.0F); }
void CAutoFocusDevice::ApsInnerLoopParamSet(const sInnerLoopParams*) {}
void CAutoFocusDevice::ApsInnerLoopGainSet(float) {}
int CAutoFocusDevice::ApsInnerLoopEnable(bool) { return 1; }
int CAutoFocusDevice::ApsInnerLoopSettled(unsigned int) { return 1; }
int CAutoFocusDevice::ApsInnerLoopClose(bool) { return 1; }
int CAutoFocusDevice::EnableAFRingingControlSet(unsigned char) { return 1; }

// Reports 0 whatever was passed to EnableAFRingingControlSet, which stores nothing.
int CAutoFocusDevice::EnableAFRingingControlGet(unsigned char* enable) {
  Put(enable, static_cast<unsigned char>(0));
  return 1;
}

void CAutoFocusDevice::PowerDeviceIdSet(unsigned long id) { powerDeviceId = id; }
uint64_t CAutoFocusDevice::PowerDeviceIdGet() { return powerDeviceId; }
