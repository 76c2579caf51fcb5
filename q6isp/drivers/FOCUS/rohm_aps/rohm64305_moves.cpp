// The ROHM64305's moves: logical positions over the focus range, the gravity-compensated open-loop
// model that predicts the lens for a code, open-loop, velocity-damped and closed-loop moves to a
// lens position, the focus limits with their gravity travel and macro limiting, and the learnt
// end-stop clamp. Codes are limited to 0..2047; a limited code reports the position it reaches.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "vrn/core/CLogger.h"

using namespace rohm_aps;

namespace {

// Lens positions are integers in 1/256 µm: multiply micrometres by this to get them, divide to go
// back.
constexpr float kQ8 = 256.0F;
constexpr int kHighestCode = 2047;
constexpr uint16_t kNativeLimitMask = 0x7FFF;
constexpr unsigned kNativeBits = 11;
constexpr int kEndStepMargin = 60;
constexpr float kTopStopMarginUm = 10.0F;
constexpr float kLaserBottomMarginUm = 25.0F;
constexpr float kDefaultFocalMm = 6.6F;

/// The focal length the limits assume for a module with no calibrated one, mm.
float ModuleFocalMm(uint8_t module) {
  switch (module) {
    case 23:
    case 25:
      return 4.0F;
    default:
      return kDefaultFocalMm;
  }
}

// Takes 64 bits so that a saturated int32 plus 1024 is limited before it is narrowed: -5 gives 0
// and 3000 gives 2047.
int16_t LimitCode(int64_t code) {
  return static_cast<int16_t>(std::clamp<int64_t>(code, 0, kHighestCode));
}

/// truncate(x) + 1024 without overflow: a calibration's zero or NaN sensitivity saturates.
int64_t CodeOf(float x) { return int64_t{base::SaturateCast<int32_t>(x)} + 1024; }

}  // namespace

// Logical moves.

int CAutoFocusROHM64305::MoveToPosition(unsigned short position) {
  MoveToPosition(position, 0);
  return 0;
}

// The lower limit is tested first, so if the limits cross, a code below both still has a defined
// answer, gravityLower.
uint16_t CAutoFocusROHM64305::LimitToGravity(uint16_t code) const {
  if (code < gravityLower) return gravityLower;
  if (code > gravityUpper) return gravityUpper;
  return code;
}

// A position counts 256ths of the codes from minPosition to limitedUpper, and fraction adds
// 65536ths of one position. With limits 200 and 800, position 128 gives 601 * 128 / 256 = 300.5,
// cut to 300, so code 500.
void CAutoFocusROHM64305::MoveToPosition(unsigned short position, unsigned short fraction) {
  const float span = static_cast<float>(int{limitedUpper} - int{minPosition} + 1);
  const float logical = static_cast<float>(fraction) / 65536.0F + static_cast<float>(position);
  const auto code =
      static_cast<uint16_t>(minPosition + base::SaturateCast<int32_t>(logical * span / 256.0F));
  // Kept as it was before the gravity limits, so that UpdateZGravity can limit the same request
  // again for a new pose.
  olTargetDAC = code;
  const uint16_t sent = focusEnabled == 0 ? fixedDAC : LimitToGravity(code);
  currentDAC = sent;
  (void)WriteDac(sent);
  currentPosition = position;
}

// Sends nothing: the limited code waits in velocityTargetDAC for APSMaintainDACVelOL to smooth and
// drive.
void CAutoFocusROHM64305::MoveToPositionVelOL(unsigned short position) {
  const int span = int{limitedUpper} - int{minPosition} + 1;
  const auto code = static_cast<uint16_t>(minPosition + ((span * position) >> 8));
  olTargetDAC = code;
  const uint16_t held = focusEnabled == 0 ? fixedDAC : LimitToGravity(code);
  currentDAC = held;
  velocityTargetDAC = held;
  currentPosition = position;
}

// Inverts the logical mapping for the last recorded code. The division truncates, so a move can
// read back one lower: with limits 200 and 800, code 500 gives 300 * 256 / 601 = 127, not 128.
int CAutoFocusROHM64305::GetLogicalOLPosFromCurrentDAC() {
  const int c = std::min<int>(std::max<int>(lastWrittenDAC, minPosition), limitedUpper);
  const int span = int{limitedUpper} - int{minPosition} + 1;
  return static_cast<uint16_t>(base::DivideOrZero((c - minPosition) * 256, span));
}

// Gravity weights how much of the infinity share is cut off as a. Positions up to a give 0, those
// from b upwards give 255, and the rest lose a. At gravity 1 with pi = 40, a = 2 * 40 * 0.5 = 40,
// so position 100 gives 60 as long as b is above 100.
int CAutoFocusROHM64305::DoZtoOLMapping(unsigned short position) {
  const int span = int{limitedUpper} - int{minPosition} + 1;
  const auto share = [&](int code) {
    if (span == 0) return 0;
    return base::SaturateCast<int>(static_cast<float>((code - minPosition) * 256) /
                                   static_cast<float>(span));
  };
  const int pi = share(infDeltaLimit);
  const int pm = share(macDeltaLimit);
  const float g = currentGravity + 1.0F;
  const int a = base::SaturateCast<int>(g * static_cast<float>(pi) * 0.5F);
  if (a >= position) return 0;
  const int b =
      base::SaturateCast<int>(g * static_cast<float>(255 - pi) * 0.5F + static_cast<float>(pm));
  return b > position ? position - a : 255;
}

// The open-loop model.

void CAutoFocusROHM64305::GetOLTargetPosition(short code, int* z, float gz) {
  const float k = codesPerMa;
  const float d = code;
  const float lb = linearBottomCode;
  const float lt = linearTopCode;
  float zq = 0;
  // Between the linear ends the curve itself gives the position. Beyond them a straight line runs
  // on from the end's stored position with the curve's slope there; the slope is per mA, so the
  // code distance is divided by k first.
  if (d >= lb && d <= lt) {
    zq = positionOfCurrent((d - 1024.0F) / k) * kQ8;
  } else if (d > lt) {
    zq = zAtLinearTop + ((d - lt) / k) * positionOfCurrent.Slope((lt - 1024.0F) / k) * kQ8;
  } else {
    zq = zAtLinearBottom + ((d - lb) / k) * positionOfCurrent.Slope((lb - 1024.0F) / k) * kQ8;
  }
  // The factor (1 - gz) is 0 at gz = 1 and 2 at gz = -1, so gravitySag is half the travel between
  // those two poses.
  const float sag = static_cast<float>(static_cast<int32_t>(gravitySag));
  int32_t position = base::WrappingAdd(base::SaturateCast<int32_t>((1.0F - gz) * sag),
                                       base::SaturateCast<int32_t>(zq));
  if (calibration.aps_topEndStop_zPos != 0) position = LimitToEndStops(position);

  olTarget = 0;
  const float shifted = d + (1.0F - gz) * -0.5F * sagInCodes;
  const float laserMean = (static_cast<float>(int32_t{calibration.linear_zLaser_BottomLin}) +
                           static_cast<float>(int32_t{calibration.linear_zLaser_TopLin})) /
                          2;
  // olTarget stays 0 unless the sag-shifted code is in the linear range and the position is no
  // higher than the midpoint of the two laser ends; the pose then picks 1 or 2.
  if (shifted >= lb && shifted <= lt && static_cast<float>(position) <= laserMean) {
    olTarget = gz >= -0.25F ? 1 : 2;
  }
  if (z != nullptr) *z = position;
}

int32_t CAutoFocusROHM64305::LimitToEndStops(int32_t z) const {
  // A top stop of zero means that no stops are recorded, and z passes unchanged.
  if (calibration.aps_topEndStop_zPos == 0) return z;
  const int32_t bottom = base::SaturateCast<int32_t>(calibration.aps_bottomEndStop_zPos * kQ8);
  const int32_t top = base::SaturateCast<int32_t>(calibration.aps_topEndStop_zPos * kQ8);
  return std::min(std::max(z, bottom), top);
}

int32_t CAutoFocusROHM64305::GravityOffset(float gz) const {
  const float sag = static_cast<float>(static_cast<int32_t>(gravitySag));
  const float neutral = static_cast<float>(static_cast<int32_t>(apsNeutralPosition));
  return base::SaturateCast<int32_t>((1.0F - gz) * sag + neutral);
}

// Moves to a lens position.

void CAutoFocusROHM64305::SendDrive(uint16_t code, bool always) {
  if (always || code != lastWrittenDAC) {
    Queue(reg::kDrive, code);
    (void)TriggerQueued();
  }
  lastWrittenDAC = code;
}

// Divides the distance from the gravity offset by the sensitivity to get mA, then scales it to
// codes around 1024. At 0.9 µm/mA and 2047/280 codes per mA, 10 µm above the offset is 81.2 codes,
// so 1105 is sent.
void CAutoFocusROHM64305::OpenLoopTo(int32_t z, int* drive, bool always) {
  z = LimitToEndStops(z);
  const float k = codesPerMa;
  const float s = sensitivity;
  const int32_t offset = GravityOffset(currentGravity);
  const float distance = static_cast<float>(int64_t{z} - offset);
  const int64_t code = CodeOf((k / s) * distance / kQ8);
  const int16_t c = LimitCode(code);
  int32_t value = z;
  // Only a limited code is turned back into a position, by the inverse formula; otherwise the
  // end-stop-limited z is reported exactly, without the code's rounding.
  if (c != code) {
    value = base::WrappingAdd(
        base::SaturateCast<int32_t>(static_cast<float>(c - 1024) * kQ8 * s / k), offset);
  }
  olTargetDAC = static_cast<uint16_t>(c);
  currentDAC = static_cast<uint16_t>(c);
  lastDriveValue = value;
  if (drive != nullptr) *drive = value;
  SendDrive(static_cast<uint16_t>(c), always);
}

void CAutoFocusROHM64305::APSMoveToPositionOL(int z, int* drive) { OpenLoopTo(z, drive, false); }

void CAutoFocusROHM64305::APSMoveToPositionVelOL(int z, int* drive) {
  // Limited before smoothing so that the filter follows a target within the stops; OpenLoopTo
  // limits again because the decay term can carry y past them.
  const int32_t limited = LimitToEndStops(z);
  float y = velocity.SmoothTarget(static_cast<float>(limited));
  if (!velocity.WarmingUp()) y += velocity.Decay();
  velocity.TakeMeasured(static_cast<float>(static_cast<int32_t>(linearZ)));
  OpenLoopTo(base::SaturateCast<int32_t>(y), drive, true);
}

void CAutoFocusROHM64305::APSMaintainDACVelOL() {
  const float y = velocity.SmoothTarget(static_cast<float>(velocityTargetDAC));
  const float zp = static_cast<float>(olPrediction) / kQ8;
  const sApsCalData& c = calibration;
  // The gain is a quadratic in the predicted position in µm, scaled by gain[0] and then held
  // within 20 % of the calibrated mA per µm: for 0.5 it stays between 0.4 and 0.6.
  float g = (c.velocityGain[0] + c.velocityGain[1] * zp + c.velocityGain[2] * zp * zp) * gain[0];
  const float maPerUm = c.vcmSensitivityMaPerUm;
  g = std::min(std::max(g, 0.8F * maPerUm), 1.2F * maPerUm);

  const auto linear = static_cast<float>(static_cast<int32_t>(linearZ));
  float dz = 0;
  if (velocity.WarmingUp()) {
    velocity.TakeMeasured(linear);
  } else {
    dz = velocity.VelocityOf(linear);
  }
  const float w = velocity.Damp(gain[1], dz);
  // During the warm-up steps the coil gets zero current whatever the target; after them the
  // damping term, converted from position units to codes, is added to the smoothed code.
  const int32_t code = velocity.steps() < closed_loop::CVelocityFilter::kWarmUpSteps
                           ? kZeroCurrent
                           : base::SaturateCast<int32_t>(y + w * g * codesPerMa / kQ8);
  const auto sent = static_cast<uint16_t>(code);
  if (sent != lastWrittenDAC) {
    Queue(reg::kDrive, sent);
    (void)TriggerQueued();
  }
  lastWrittenDAC = sent;
}

// Here z is counted from the zero-current position, so 0 gives code 1024; neither the gravity
// offset nor the end stops apply. olTargetDAC keeps the last open-loop request.
void CAutoFocusROHM64305::APSMoveToPosition(int z, int* drive) {
  const float k = codesPerMa;
  const float s = sensitivity;
  const int64_t code = CodeOf((k / s) * static_cast<float>(z) / kQ8);
  const int16_t c = LimitCode(code);
  const int32_t value =
      c != code ? base::SaturateCast<int32_t>(static_cast<float>(c - 1024) * kQ8 * s / k) : z;
  currentDAC = static_cast<uint16_t>(c);
  lastDriveValue = value;
  if (drive != nullptr) *drive = value;
  SendDrive(static_cast<uint16_t>(c), false);
}

// Sends even an unchanged code, and moves velocityTargetDAC along so that APSMaintainDACVelOL goes
// on holding this code instead of an older target.
void CAutoFocusROHM64305::ApsSetRawActuatorValue(short code) {
  const auto c = static_cast<uint16_t>(LimitCode(code));
  lastWrittenDAC = c;
  velocityTargetDAC = c;
  Queue(reg::kDrive, c);
  (void)TriggerQueued();
}

// Records the code without sending it, so a following SendDrive of the same code is skipped unless
// it is forced.
void CAutoFocusROHM64305::ApsSetRawActuatorValueManual(short code) {
  lastWrittenDAC = static_cast<uint16_t>(LimitCode(code));
}

// Limits.

void CAutoFocusROHM64305::FocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  // These limits count in steps of two codes. Masking the top bit keeps the doubled value within
  // 16 bits: 0x7FFF * 2 = 65534.
  NativeFocusLimitsSet(static_cast<unsigned short>((minimum & kNativeLimitMask) * 2),
                       static_cast<unsigned short>((maximum & kNativeLimitMask) * 2));
  updateAFDACLimits();
}

void CAutoFocusROHM64305::FocusLimitsGet(unsigned short* minimum, unsigned short* maximum) {
  if (minimum != nullptr) *minimum = minPosition >> 1;
  if (maximum != nullptr) *maximum = maxPosition >> 1;
}

void CAutoFocusROHM64305::NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  minPosition = minimum;
  maxPosition = maximum;
  // Starts again from the full range. The update below may lower limitedUpper, while the gravity
  // limits stay full until UpdateZGravity next recomputes them.
  limitedUpper = maximum;
  gravityLower = minimum;
  gravityUpper = maximum;
  updateAFDACLimits();
}

void CAutoFocusROHM64305::NativeFocusLimitsGet(unsigned short* minimum, unsigned short* maximum,
                                               unsigned short* bits) {
  if (minimum != nullptr) *minimum = minPosition;
  if (maximum != nullptr) *maximum = maxPosition;
  if (bits != nullptr) *bits = kNativeBits;
}

void CAutoFocusROHM64305::FocusDACLimitingEnable(bool enable) {
  dacLimiting = enable;
  updateAFDACLimits();
}

void CAutoFocusROHM64305::FocusMacroLimitingMode(unsigned int mode) {
  macroLimitingMode = mode;
  updateAFDACLimits();
}

void CAutoFocusROHM64305::updateAFDACLimits() {
  const sApsCalData& c = calibration;
  const float distance = c.macroLimitDistance;
  // With both delta limits on the ends of the range, UpdateZGravity's blend has nothing to cut and
  // each pose keeps the full travel.
  if (dacLimiting == 0 || distance == 0) {
    infDeltaLimit = minPosition;
    macDeltaLimit = limitedUpper;
    return;
  }
  const float k = codesPerMa;
  const float s = sensitivity;
  const int32_t efl = c.EFL;
  const float f = efl != 0 ? static_cast<float>(efl) / 65536.0F : ModuleFocalMm(c.cameraModule);
  // The thin-lens image distance; its excess over f is the lens extension for an object at the
  // macro distance. For 1000 mm and f = 4 mm, v - f = 16 / 996 = 0.016 mm, or 16 µm.
  const float v = distance * f / (distance - f);
  const float extension = std::fabs(v - f);

  // Mode 1 stays 10 µm short of the top stop, expressed in codes: at 0.9 µm/mA and 2047/280 codes
  // per mA that is 81 codes.
  if (macroLimitingMode == 1) {
    const int32_t margin = base::SaturateCast<int32_t>(k * kTopStopMarginUm / s + 0.5F);
    const auto top = static_cast<uint16_t>(int64_t{c.topEndStopZDAC} - margin);
    limitedUpper = std::min(top, maxPosition);
  } else if (c.vcmEndStepValid != 0) {
    const int margin = c.vcmEndStepFlag != 0 ? 0 : kEndStepMargin;
    const int end = int{c.vcmEndStepDAC} - margin;
    limitedUpper = static_cast<uint16_t>(std::min(end, int{maxPosition}));
  } else {
    limitedUpper = maxPosition;
  }

  const int32_t laserBottom = c.linear_zLaser_BottomLin;
  const float zb = static_cast<float>(laserBottom != 0 ? laserBottom : linearBottom) / kQ8 -
                   kLaserBottomMarginUm;
  // o counts codes from zero current, which is why 1024 is taken off the recorded bottom here and
  // added back below.
  float o = k * currentOfPosition(zb);
  if (c.linear_Bottom_Delta_DAC != 0) {
    o = std::min(o, static_cast<float>(c.linear_Bottom_Delta_DAC - 1024));
  }
  const int64_t above = int64_t{base::SaturateCast<int32_t>(o + 0.5F + 1024.0F)} - minPosition;
  infDeltaLimit = static_cast<uint16_t>(minPosition + std::max<int64_t>(0, above));
  // Codes between the two recorded peaks, less the lens extension at s / k µm per code. Peaks 500
  // codes apart and an extension worth 130 give 370.5, cut to 370, so a limitedUpper of 1840 puts
  // macDeltaLimit at 1470.
  const float travel =
      static_cast<float>(c.mcupPeak) - extension * 1000.0F / (s / k) - c.infdPeak + 0.5F;
  macDeltaLimit =
      static_cast<uint16_t>(int64_t{limitedUpper} - base::SaturateCast<int32_t>(travel));
}

void CAutoFocusROHM64305::GravityLimitsGet(uint16_t* lower, uint16_t* upper) const {
  if (lower != nullptr) *lower = gravityLower;
  if (upper != nullptr) *upper = gravityUpper;
}

void CAutoFocusROHM64305::DeltaLimitsGet(uint16_t* infinity, uint16_t* macro) const {
  if (infinity != nullptr) *infinity = infDeltaLimit;
  if (macro != nullptr) *macro = macDeltaLimit;
}

int CAutoFocusROHM64305::UpdateZGravity(float gz, bool move) {
  if (gravityOverride != 0) gz = gravityOverrideValue;
  if (focusEnabled == 0) return 0;
  // An unchanged pose is skipped unless gravityPending asks for a recomputation. The disabled
  // return above leaves currentGravity alone, so the pose is still taken up once focus is enabled.
  if (gz == currentGravity && gravityPending == 0) return 0;
  gravityPending = 0;

  const float lower = minPosition;
  const float limited = limitedUpper;
  const float inf = infDeltaLimit;
  const float mac = macDeltaLimit;
  // A linear blend over gz: the lower limit is infDeltaLimit at 1, minPosition at -1 and their
  // mean at 0, while the upper runs from limitedUpper at 1 to macDeltaLimit at -1.
  gravityLower = minPosition <= infDeltaLimit
                     ? base::SaturateCast<uint16_t>((inf + lower) / 2 + gz * (inf - lower) / 2)
                     : minPosition;
  gravityUpper = macDeltaLimit <= limitedUpper
                     ? base::SaturateCast<uint16_t>((mac + limited) / 2 + gz * (limited - mac) / 2)
                     : limitedUpper;

  // Limits the original request, not the code now held, so travel given back by a new pose is
  // used: a target of 1900 held at 1800 returns to 1900 once the upper limit passes it.
  const uint16_t c = LimitToGravity(olTargetDAC);
  if (move && c != currentDAC && powerState == kPowerActive && hwSupported != 0) {
    (void)WriteDac(c);
    currentDAC = c;
  }
  currentGravity = gz;
  return 0;
}

// The end-stop clamp.

void CAutoFocusROHM64305::setEndStopClampFlag(int mode) {
  clamp.SetMode(mode);
  endStopClampFlag = static_cast<uint32_t>(mode);
  CLogger::Print("the new clamping mode is %d \n", mode);
}

void CAutoFocusROHM64305::APSEndStopClampCompute(int target, int measured, int* out) {
  // The measured position feeds the clamp's learning as well, so a call counts even when out is
  // null.
  const int32_t limited = clamp.Compute(target, measured).target;
  if (out != nullptr) *out = limited;
}

int CAutoFocusROHM64305::ApsBottomEndStopClampGet() { return clamp.bottomEndStop(); }
int CAutoFocusROHM64305::ApsTopEndStopClampGet() { return clamp.topEndStop(); }
