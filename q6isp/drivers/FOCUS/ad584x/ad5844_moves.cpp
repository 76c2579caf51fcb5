// The AD5844's model moves (open loop, velocity open loop, closed loop, the open-loop prediction)
// over the calibrated current-of-position cubic, and its optics: focal length, focus offset,
// object and image distances, hyperfocal distance and distortion factor.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/closed_loop/thin_lens.h"
#include "vrn/core/CLogger.h"

namespace {
// Turns a wanted lens position or a control effort into a signed focus drive, and converts between
// lens positions and optical distances. Each model-based move takes a fresh snapshot from
// MoveModel, gets a drive and slope from it, and hands them to StoreMoveResult, which limits,
// writes and reports. APSMaintainDACVelOL goes to FocusDrive directly. The distance conversions
// rest on focus_.focusOffset, which APSGetFocusOffset derives from the calibration, so that has to
// run first and again whenever the focal length changes.
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/ad584x/ad5844_moves";
// Drive codes per mA, the inverse of the stabiliser file's 0.14655593 mA per code: 150 mA is about
// 1023 codes.
constexpr float kCountsPerMa = 6.8233333f;
constexpr uint8_t kChartModule = 0x23, kChartVersion = 0x1B;
}  // namespace

// Returned by value, so each move sees the present calibration and state, and a caller may alter
// its copy without touching either.
ad584x::FocusMoveModel CAutoFocusAD5844::MoveModel() const {
  ad584x::FocusMoveModel model;
  model.currentOfPosition = {aps_.aps_vcm_d0_Delta, aps_.aps_vcm_d1_Delta, aps_.aps_vcm_d2_Delta,
                             aps_.aps_vcm_d3_Delta};
  model.positionOfCurrent = {aps_.aps_vcm_c0_ummA, aps_.aps_vcm_c1_ummA, aps_.aps_vcm_c2_ummA,
                             aps_.aps_vcm_c3_ummA};
  model.neutral = focus_.neutral;
  model.gravitySag = focus_.gravitySag;
  model.gravityDriveSpan = focus_.gravityDriveSpan;
  model.bottomLinearDrive = focus_.bottomLinearDrive;
  model.topLinearDrive = focus_.topLinearDrive;
  model.bottomLinearPosition = base::SaturateCast<int32_t>(focus_.bottomLinearPosition);
  model.topLinearPosition = base::SaturateCast<int32_t>(focus_.topLinearPosition);
  model.zLaserBottom = aps_.linear_zLaser_BottomLin;
  model.zLaserTop = aps_.linear_zLaser_TopLin;
  model.bottomStop = aps_.aps_bottomEndStop_zPos;
  model.topStop = aps_.aps_topEndStop_zPos;
  model.loopGain = focus_.loopGain;
  model.nominalSlope = aps_.vcmSensitivityMaPerUm;
  model.slopeLow = aps_.slopeClampLow;
  model.slopeHigh = aps_.slopeClampHigh;
  model.linearBottom = focus_.linearBottom;
  model.linearTop = focus_.linearTop;
  return model;
}

// The secant slope of the cubic, not its derivative: multiplied by delta (µm from neutral) it
// gives the current above d0. With d1 = 0.5, d2 = 0.001, d3 = 0 and delta = 100 it is 0.6 mA/µm,
// hence 60 mA.
float CAutoFocusAD5844::Slope(float delta) const {
  return aps_.aps_vcm_d1_Delta + aps_.aps_vcm_d2_Delta * delta +
         aps_.aps_vcm_d3_Delta * delta * delta;
}

/// Writes a move's drive (through the gravity-limit clamp at `clampGravity` when it is on: 0 for
/// the open loops, the plain gravity limits; 1 for the closed loops, up to twice the macro limit)
/// and reports it.
void CAutoFocusAD5844::StoreMoveResult(int16_t drive, float slope, int* out, float clampGravity) {
  // Limits work on codes with 1024 as zero drive, so a drive of -200 is checked as 824 and shifted
  // back afterwards.
  if (focus_.clampToGravityLimits) {
    const uint16_t c = checkBzClampLimits(static_cast<uint16_t>(drive + 1024), clampGravity);
    if (c - 1024 != drive) drive = static_cast<int16_t>(c - 1024);
  }
  focus_.commandedCode = static_cast<uint16_t>(drive + 1024);
  FocusDrive(drive);
  // Has to follow FocusDrive: it is worked out from focus_.lastDrive, not from the argument.
  focus_.lastDriveValue = ad584x::DriveValue(focus_.lastDrive, slope);
  if (out != nullptr) *out = focus_.lastDriveValue;
}

// The region is stored even when z is null; GetZGCOLTarget therefore leaves the region of its last
// iteration in olRegion.
void CAutoFocusAD5844::GetOLTargetPosition(short drive, int* z, float g) {
  const ad584x::OpenLoopPrediction prediction = ad584x::PredictOpenLoop(MoveModel(), drive, g);
  focus_.olRegion = static_cast<int16_t>(prediction.region);
  if (z != nullptr) *z = prediction.z;
}

// Searches for the request whose predicted open-loop position lands on olEstimate. Each round adds
// the remaining miss: target 25600 with a prediction of 25000 moves the request from 25600 to
// 26200. It runs ten rounds without a convergence test.
int CAutoFocusAD5844::GetZGCOLTarget() {
  const int32_t target = focus_.olEstimate;
  float zi = static_cast<float>(target);
  for (int i = 0; i < 10; ++i) {
    const float g = focus_.currentGravityZ;
    const ad584x::FocusMoveModel model = MoveModel();
    const float delta = (zi - static_cast<float>(focus_.neutral)) / 256.0f;
    const int32_t rest = ad584x::RestPosition(model, g);
    // Slope times distance from the gravity rest position, in codes: 0.5 mA/µm over 25600 (100 µm)
    // gives 341. The bounds are those of int16_t, so the cast can't wrap; they are wider than the
    // ±1023 used for written drives.
    const int16_t drive = static_cast<int16_t>(
        std::clamp(base::SaturateCast<int32_t>(Slope(delta) * kCountsPerMa * (zi - rest) / 256.0f),
                   -32768, 32767));
    int p = 0;
    GetOLTargetPosition(drive, &p, g);
    const float next = zi + static_cast<float>(target - p);
    VRN_LOG_AT(DbgLevelGet(), 25, "", "%s: %s Iter %d: zDesired: %f, zIter %f, zTmp %f, delta %f\n",
               NameGet(), "GetZGCOLTarget", i, static_cast<double>(target), static_cast<double>(zi),
               static_cast<double>(p), static_cast<double>(target - p));
    zi = next;
  }
  return base::SaturateCast<int32_t>(zi);
}

void CAutoFocusAD5844::APSMoveToPositionOL(int z, int* out) {
  const ad584x::Drive drive = ad584x::OpenLoopDrive(MoveModel(), z, focus_.currentGravityZ);
  StoreMoveResult(drive.drive, drive.slope, out);
}

// velocity_ is the same filter that APSMaintainDACVelOL uses, so both methods act on one history.
void CAutoFocusAD5844::APSMoveToPositionVelOL(int z, int* out) {
  const ad584x::Drive drive =
      ad584x::VelocityOpenLoopStep(MoveModel(), velocity_, focus_.velocityGain, z,
                                   estimate_.linearPosition(), focus_.currentGravityZ);
  StoreMoveResult(drive.drive, drive.slope, out);
}

// Holds the smoothed velocityTarget, already in drive codes, and adds a damping term from the
// measured velocity. It bypasses StoreMoveResult, so no gravity clamp is applied here and no drive
// value is reported.
void CAutoFocusAD5844::APSMaintainDACVelOL() {
  const float f = velocity_.SmoothTarget(focus_.velocityTarget);
  const float e = static_cast<float>(focus_.olEstimate) / 256.0f;
  const float u = aps_.vcmSensitivityMaPerUm;
  // Keeps the working slope within 20 % of the nominal sensitivity: for 0.5 mA/µm, between 0.4 and
  // 0.6.
  const float sigma = std::clamp(focus_.loopGain * Slope(e), 0.8f * u, 1.2f * u);
  const float measured = static_cast<float>(estimate_.linearPosition());
  if (velocity_.WarmingUp()) velocity_.TakeMeasured(measured);
  const float v = velocity_.Damp(focus_.velocityGain, velocity_.VelocityOf(measured));
  // The drive is 0 while the filter's step count is 3 or less. After that, sigma 0.4, v 256 and f
  // 100 give about 2.7 + 100 codes.
  const int16_t drive =
      velocity_.steps() <= 3
          ? 0
          : static_cast<int16_t>(std::clamp(
                base::SaturateCast<int32_t>(sigma * kCountsPerMa * v / 256.0f + f), -1023, 1023));
  FocusDrive(drive);
}

void CAutoFocusAD5844::APSPositionToDAC(int z, int z0, short* drive) {
  *drive = ad584x::PositionToDrive(MoveModel(), z, z0);
}

// With clampTargetFlag set, the model is evaluated at the last clamp target instead of the
// measured position.
void CAutoFocusAD5844::APSMoveToPosition(int effort, int* out) {
  const int32_t p =
      aps_.clampTargetFlag != 0 ? clamp_.lastClampTarget() : estimate_.linearPosition();
  const ad584x::Drive drive = ad584x::ClosedLoopDrive(MoveModel(), effort, p);
  StoreMoveResult(drive.drive, drive.slope, out, 1.0f);
}

// Adds a feed-forward to the effort: the current that holds zff against gravity. Unlike the
// two-argument form, it uses the last clamp target whatever clampTargetFlag says.
void CAutoFocusAD5844::APSMoveToPosition(int effort, int* out, int zff) {
  ad584x::FocusMoveModel model = MoveModel();
  // Opens the linear range of the local copy to all positions; focus_ keeps its own limits.
  model.linearBottom = INT32_MIN;
  model.linearTop = INT32_MAX;
  // Only the slope is taken from this result; the drive is built below.
  const ad584x::Drive closed = ad584x::ClosedLoopDrive(model, effort, clamp_.lastClampTarget());
  const float sigma = closed.slope;
  const float deltaF = static_cast<float>(zff - focus_.neutral) / 256.0f;
  // Both terms are mA with 8 fraction bits, removed in the next step. Slope 0.5 at 5120 from rest
  // plus sigma 0.5 times effort 256 makes 2688, or 10.5 mA, which becomes 71 codes.
  const float current =
      Slope(deltaF) *
          static_cast<float>(zff - ad584x::RestPosition(model, focus_.currentGravityZ)) +
      sigma * static_cast<float>(effort);
  const int16_t drive = static_cast<int16_t>(
      std::clamp(base::SaturateCast<int32_t>(current * kCountsPerMa / 256.0f), -1023, 1023));
  // Null is passed because the value reported here is adjusted afterwards.
  StoreMoveResult(drive, sigma, nullptr, 1.0f);
  if (out != nullptr) {
    *out = base::SaturateCast<int32_t>(focus_.lastDriveValue -
                                       ad584x::QuotientOrZero(current, sigma) + effort);
  }
}

// --- Optics -------------------------------------------------------------------------------------

float CAutoFocusAD5844::GetNominalEFL() {
  // Focal lengths are mm with 16 fraction bits, and 0 means none is calibrated. The fallbacks are
  // 6.25, about 6.6 and 4.25 mm.
  if (aps_.EFL != 0) return static_cast<float>(aps_.EFL);
  if (aps_.cameraModule == 0x36) return 409600.0f;
  if (aps_.cameraModule == 0x24) return 432537.0f;
  return 278528.0f;
}

// The coefficient is in µm per degree: 1.07 at 10 degrees above the reference adds about 701 to
// EFL. There is no fallback to the nominal length when EFL is 0.
float CAutoFocusAD5844::ApsGetEFL() {
  return static_cast<float>(
      base::SaturateCast<int32_t>((temperature - aps_.EFL_Temp_Delta - aps_.EFL_Temp_Delta_Offset) *
                                      focus_.eflTemperatureCoefficient * 65536.0f / 1000.0f +
                                  static_cast<float>(aps_.EFL)));
}

bool CAutoFocusAD5844::ChartFocusModule() const {
  return aps_.cameraModule == kChartModule && aps_.cameraVer == kChartVersion;
}

void CAutoFocusAD5844::APSGetFocusOffset() {
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = false;
  focus_.infinityFocusPosition = aps_.chartFocusPosition;
  if (ChartFocusModule()) {
    // Thin lens equation, with both distances in mm and used as divisors. A pfl of 5 and a chart
    // at 95 give 4.75 mm, stored as 311296.
    const double pfl = aps_.singleModulePFL, chart = aps_.PFL_chart_distance;
    aps_.EFL = base::SaturateCast<int32_t>(65536.0 / (1.0 / pfl + 1.0 / chart));
    // Worked back from the stored integer, so the offset agrees with the rounded EFL.
    const double v = 1.0 / (1.0 / (aps_.EFL / 65536.0) - 1.0 / chart);
    focus_.chartImageDistance = static_cast<float>(v);
    focus_.selfCouplingOn = focus_.stabiliserInteractionOn = true;
    // Image distance goes from mm to µm with 8 fraction bits: 5 mm is 1280000, and a chart
    // position of 25600 leaves 1254400.
    focus_.focusOffset = focus_.focusOffsetCopy =
        base::SaturateCast<int32_t>(v * 1000.0 * 256.0 - aps_.chartFocusPosition);
    return;
  }
  focus_.focusOffsetCopy = 0;
  // Exactly 0 means no override, and the offset then comes from four calibrated position and
  // distance pairs. An override is in mm: 4.5 becomes 1152000.
  if (aps_.focusOffsetOverride == 0.0f) {
    closed_loop::FocusPoint points[4];
    for (size_t i = 0; i < 4; ++i) {
      points[i] = {aps_.focusPointPosition[i], aps_.focusPointDistance[i]};
    }
    focus_.focusOffset = closed_loop::FocusOffsetFromPoints(aps_.EFL, points);
  } else {
    focus_.focusOffset = base::SaturateCast<int32_t>(aps_.focusOffsetOverride * 256.0f * 1000.0f);
  }
}

int CAutoFocusAD5844::APSGetOpticalFocusPosition(int z) {
  const int32_t di = closed_loop::ImageDistanceOfPosition(focus_.focusOffset, z);
  sample_.word[3] = di;
  return di;
}

// Adding 0.5 before the cast rounds non-negative positions to the nearest step: 100.6 gives 101.
int CAutoFocusAD5844::APSGetZEstimateFromDi(int di) {
  return base::SaturateCast<int32_t>(closed_loop::PositionOfImageDistance(focus_.focusOffset, di) +
                                     0.5);
}

int CAutoFocusAD5844::APSGetObjectDistance(int di) {
  const int32_t focal = base::SaturateCast<int32_t>(ApsGetEFL());
  const int32_t distance = closed_loop::ObjectDistance(
      closed_loop::InverseObjectDistance(focal, di), closed_loop::NearLimit::kWithinTenThousandth);
  sample_.word[2] = distance;
  return distance;
}

// q is an inverse object distance, not a distance.
int CAutoFocusAD5844::APSGetPositionFromObjectDistance(int q) {
  return closed_loop::PositionOfInverseObjectDistance(base::SaturateCast<int32_t>(ApsGetEFL()), q,
                                                      focus_.focusOffset);
}

void CAutoFocusAD5844::GetHyperFocalObjectDistance(int focal, float* k, int* h) {
  const float factor = aps_.cameraModule == 0x36   ? 0.004f
                       : aps_.cameraModule == 0x24 ? 0.0048f
                                                   : 0.00504f;
  if (k != nullptr) *k = factor;
  if (h != nullptr) *h = closed_loop::HyperfocalDistance(focal, factor);
}

// The result is the factor times 256000: m = 0.01 at 100 µm with b = 1 gives 512000, that is 2.0.
float CAutoFocusAD5844::ApsGetDDF() {
  return static_cast<float>(base::SaturateCast<int32_t>(
      aps_.dynamicDistortionFactor_m * static_cast<float>(estimate_.apsPosition()) * 1000.0f +
      aps_.dynamicDistortionFactor_b * 1000.0f * 256.0f));
}

// A relative value leaves focusOffset alone and keeps only the difference in zOffset. Otherwise
// size decides: beyond ±256000 (1 mm) v replaces the offset, while up to and including that it is
// a correction added on top. Repeating a correction adds it again.
void CAutoFocusAD5844::SetRecalibratedOffsetValue(int v, bool relative) {
  focus_.usingNewFocusOffset = true;
  if (relative) {
    focus_.zOffset = v - focus_.focusOffset;
  } else if (v > 256000 || v < -256000) {
    focus_.focusOffset = v;
    focus_.zOffset = 0;
  } else {
    focus_.focusOffset += v;
    focus_.pflCorrection = v;
    focus_.zOffset = 0;
  }
}

void CAutoFocusAD5844::SetEFLTemperatureCoe(float c) { focus_.eflTemperatureCoefficient = c; }

// Sets 4.0 mm and rederives the offset, which depends on EFL. On the chart module that call
// computes EFL afresh, so the 4.0 does not last there.
void CAutoFocusAD5844::UseNominalEFL() {
  aps_.EFL = 0x40000;
  APSGetFocusOffset();
}
