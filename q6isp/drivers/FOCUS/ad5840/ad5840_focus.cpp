// The AD5840 and AD5841 focus: a coil driven both ways from DAC codes 0-1023 (512 no current),
// with travel that gives way to gravity. With DAC limiting on, a margin of the travel is kept
// free at both ends while the lens is level; gravity along the axis then moves each end toward the
// end it pulls to. The AD5841's focus can be disabled, holding one position through every focus
// operation and reset.
#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"
#include "q6isp/drivers/FOCUS/ad5840/ad5840_variant.h"
#include "q6isp/drivers/FOCUS/ad5840/wire/ad5840.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"

namespace {
namespace reg = ad5840::reg;

constexpr uint16_t kMidScale = 512;
constexpr int kMinimumCode = -1024, kMaximumCode = 1023;
constexpr int kAD5841CodeLimit = 1022;  ///< Beyond it the AD5841 takes ±1023.
constexpr uint16_t kAD5840FirstWideRevision = 2;
constexpr uint16_t kAD5841FirstUnsignedRevision = 2;
constexpr uint16_t kLargeStep = 99;  ///< DAC codes; a longer move takes the fast mode.
constexpr uint16_t kModeSlow = 0x0200, kModeFast = 0x0300;
constexpr int16_t kDriveLimitCeiling = 2046;
constexpr uint32_t kSettling = 30000;
constexpr uint32_t kRampDelay = 33333000;

/// The signed code of a DAC: twice its distance from mid-scale.
int CodeOf(uint16_t dac) { return int{dac} * 2 - 1024; }

/// The stabiliser's drive budget as the focus current grows: 2046 up to |code| 795.
int16_t DriveBudget(int code) {
  const float budget = (static_cast<float>(std::abs(code)) * -0.07820137F + 262.0F) * 10.24F;
  const int16_t limit = base::SaturateCast<int16_t>(budget);
  return limit > kDriveLimitCeiling - 1 ? kDriveLimitCeiling : limit;
}

/// One end of the gravity-compensated travel: halfway between the focus limit and the neutral
/// limit when level, at either of them at ±1 g. Single precision, truncated last.
uint16_t GravityEnd(uint16_t neutral, uint16_t limit, float gz, bool lowerEnd) {
  const auto n = static_cast<float>(neutral);
  const auto l = static_cast<float>(limit);
  const float span = lowerEnd ? n - l : l - n;
  return base::SaturateCast<uint16_t>((n + l) * 0.5F + gz * span * 0.5F);
}
}  // namespace

using namespace q6isp::focus;

uint32_t CAutoFocusAD5840Family::SendBiDir(uint16_t dac) {
  const int code = std::clamp(CodeOf(dac), kMinimumCode, kMaximumCode);
  driveLimit = DriveBudget(code);
  const bool large = std::abs(int{dac} - int{currentDAC}) > kLargeStep;
  focusModeWord = static_cast<uint16_t>((large ? kModeFast : kModeSlow) | (focusModeWord & 0xFF));
  (void)Stage(reg::kFocusMode, focusModeWord);
  if (chipRevision < kAD5840FirstWideRevision) {
    (void)Stage(reg::kFocusSign, code < 0 ? ad5840::kFocusNegative : 0);
    (void)Stage(reg::kFocusDrive, static_cast<uint16_t>(code & ad5840::kFocusCodeBitsEarly));
  } else {
    (void)Stage(reg::kFocusDrive, static_cast<uint16_t>(code & ad5840::kFocusCodeBits));
  }
  return TriggerStaged();
}

uint32_t CAutoFocusAD5840Family::DriveFocus(uint16_t dac) {
  if (!is5841()) return SendBiDir(dac);
  int code = CodeOf(dac);
  if (code > kAD5841CodeLimit) code = kMaximumCode;
  if (chipRevision < kAD5841FirstUnsignedRevision) {
    if (code < -kAD5841CodeLimit) code = -kMaximumCode;
    (void)Stage(reg::kFocusDrive41, static_cast<uint16_t>(code & ad5840::kFocusCodeBits));
  }
  return TriggerStaged();
}

uint16_t CAutoFocusAD5840Family::GravityLimited(uint16_t dac) const {
  if (dac < gravityLower) return gravityLower;
  if (dac > gravityUpper) return gravityUpper;
  return dac;
}

int CAutoFocusAD5840Family::MoveToPosition(unsigned short position) {
  targetDAC = LogicalToDac(minPosition, maxPosition, position);
  uint16_t dac = GravityLimited(targetDAC);
  if (is5841() && focusEnabled == 0) dac = disabledPosition;
  // The drive measures its step from the DAC in force until now.
  const uint32_t result = DriveFocus(dac);
  currentDAC = dac;
  currentPosition = position;
  return static_cast<int>(result);
}

void CAutoFocusAD5840Family::NeutralLimitsRecompute() {
  if (dacLimiting == 0) {
    neutralLower = minPosition;
    neutralUpper = maxPosition;
    return;
  }
  // A sensitivity that is not positive, or was never written, keeps no margin.
  const float sensitivity = calibration.vcmSensitivity;
  const auto margin = [&](float codes) {
    return sensitivity > 0 ? base::SaturateCast<int32_t>(codes / sensitivity) >> 1 : 0;
  };
  // A margin wider than the travel leaves the neutral ends at its far ends, not wrapped.
  const int32_t m = margin(512.0F);
  const int64_t lower = calibration.vcmStartStepValid != 0
                            ? int64_t{calibration.vcmStartStepDAC} + margin(128.0F)
                            : int64_t{minPosition} + m;
  neutralUpper = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{maxPosition} - m, minPosition,
                                                           std::max(minPosition, maxPosition)));
  neutralLower = static_cast<uint16_t>(
      std::clamp<int64_t>(lower, minPosition, std::max(minPosition, maxPosition)));
}

void CAutoFocusAD5840Family::FocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  minPosition = gravityLower = minimum;
  maxPosition = gravityUpper = maximum;
  NeutralLimitsRecompute();
}

void CAutoFocusAD5840Family::FocusDACLimitingEnable(bool enable) {
  dacLimiting = enable ? 1 : 0;
  NeutralLimitsRecompute();
}

int CAutoFocusAD5840Family::UpdateZGravity(float gz, bool move) {
  // The power state is not consulted: the limits follow gravity in standby too.
  if (gravityOverride != 0) gz = gravityOverrideValue;
  if (is5841() && focusEnabled == 0) return 0;
  if (gz == lastGravity) return 0;
  gravityLower =
      neutralLower >= minPosition ? GravityEnd(neutralLower, minPosition, gz, true) : minPosition;
  gravityUpper =
      maxPosition >= neutralUpper ? GravityEnd(neutralUpper, maxPosition, gz, false) : maxPosition;
  const uint16_t dac = GravityLimited(targetDAC);
  if (move && dac != currentDAC) {
    (void)DriveFocus(dac);
    currentDAC = dac;
  }
  lastGravity = gz;
  return 0;
}

uint32_t CAutoFocusAD5840Family::Standby(bool enter) {
  if (!enter) {
    powerState = kPowerActive;
    return 0;
  }
  if (PowerStateGet() == kPowerStandby) return 0;
  if (!is5841() || focusEnabled != 0) {
    if (currentDAC != kMidScale) (void)DriveFocus(kMidScale);
    currentDAC = kMidScale;
  }
  powerState = kPowerStandby;
  return 0;
}

int CAutoFocusAD5840Family::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = kRampDelay;
  if (is5841() && focusEnabled == 0) {
    (void)DriveFocus(disabledPosition);
    (void)Standby(true);
    return 1;
  }
  if (currentDAC == kMidScale) {
    (void)Standby(true);
  } else {
    (void)DriveFocus(kMidScale);
  }
  currentDAC = targetDAC = kMidScale;
  return 1;
}

int CAutoFocusAD5840Family::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kRampDelay;
  if (is5841() && focusEnabled == 0) {
    (void)DriveFocus(disabledPosition);
    return 1;
  }
  if (targetDAC == minPosition) return 1;
  targetDAC = minPosition;
  const uint16_t dac = GravityLimited(minPosition);
  (void)DriveFocus(dac);
  currentDAC = dac;
  return 0;
}

uint32_t CAutoFocusAD5840Family::SettlingTimeGet() { return kSettling; }
uint32_t CAutoFocusAD5840Family::InfinityToStandbyDelayGet() { return kRampDelay; }
uint32_t CAutoFocusAD5840Family::StandbyToInfinityDelayGet() { return kRampDelay; }

void CAutoFocusAD5840Family::SoftwareSlewRateControlConfigGet(
    CAutoFocusSoftwareSlewRateConfigGet* record, bool towardInfinity) {
  if (record == nullptr) return;
  uint16_t maximumStep = 255;
  if (is5841()) {
    const uint8_t type = calibration.focusActuatorId >> 4;
    maximumStep = type == 1 ? 230 : type == 2 ? 170 : 255;
  }
  // The fine landing, with the AD5841's step following its actuator type.
  *record = FineLandingRecord(towardInfinity);
  record->maximumStep = maximumStep;
}

int CAutoFocusAD5840Family::FocusEnableSet(bool enable, unsigned short position) {
  focusEnabled = enable ? 1 : 0;
  disabledPosition = position;
  if (!enable) {
    currentDAC = position;
    if (PowerStateGet() != kPowerStandby) (void)DriveFocus(position);
  }
  return 0;
}

void CAutoFocusAD5840Family::ArcWordSet(unsigned int word) {
  focusArcWord = static_cast<uint16_t>(word);
}

void CAutoFocusAD5840Family::BoostSet(bool enable) { boost = enable ? 1 : 0; }

int CAutoFocusAD5841::FocusEnable(bool enable, unsigned short position) {
  return FocusEnableSet(enable, position);
}

int CAutoFocusAD5841::FocusARCControlSet(unsigned int word) {
  // Written by the next reset.
  ArcWordSet(word);
  return 0;
}

void CAutoFocusAD5841::TilvarBoostEnable(bool enable) { BoostSet(enable); }
