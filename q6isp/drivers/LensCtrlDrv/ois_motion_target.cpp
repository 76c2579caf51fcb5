// Stabiliser targets from motion: each motion sample's attitude, taken against a held reference
// (modes 1, 8) or an adaptively smoothed one (5, 9), is projected through the lens's focal length
// onto the image plane; the offset that follows the external disturbance is added and the result
// is bounded by the end stops. The other modes feed the degraded mode with target rates.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr uint32_t kPackOlder = 1;
constexpr uint32_t kPackDecoded = 2;
/// Longer than this between samples is a gap in the motion stream: the references are re-taken.
constexpr double kMotionGapSeconds = 0.03;
constexpr double kAxisInPlane = 1e-8;
/// Below this time step the degraded rates take the displacement x 200.
constexpr double kShortStep = 0.001;
constexpr float kShortStepRate = 200.0F;
constexpr int32_t kHardStop = 25600;
constexpr int32_t kGravityMargin = 18688;
// 25600 - 18688 = 6912 counts, or 27 µm at 256 counts per µm. Holding the offset to this leaves
// the other 73 µm of the 100 µm stop for motion correction.
constexpr int32_t kOffsetBound = kHardStop - kGravityMargin;
// Focal lengths by module (um x 256) when the device gives none.
constexpr int64_t kShortFocal = 3960 * 256;
constexpr int64_t kLongFocal = 6600 * 256;
constexpr uint32_t kShortFocalProjects[] = {13, 23, 25, 35, 44, 49, 57, 88};
/// `verbose` bit that prints each motion sample.
constexpr uint32_t kVerboseMotion = 1u << 1;

bool TakesReference(uint32_t mode) {
  return mode == kOisModeMotion || mode == kOisModeMotionDegraded;
}
bool TakesFilter(uint32_t mode) { return mode == kOisModeAdaptive || mode == kOisModePreview; }

/// Seconds from `since` to `now`. The difference is taken in 64 bits: a pause longer than the
/// 32-bit converter's range is the long gap it is, not what its low word says.
double SecondsBetween(uint64_t since, uint64_t now) {
  const uint64_t elapsed = now - since;
  if (elapsed > UINT32_MAX) {
    return static_cast<double>(elapsed) / static_cast<double>(IspTimestampFrequency());
  }
  return ClockToMicroSecondConvert(static_cast<uint32_t>(elapsed)) / 1000000.0;
}
}  // namespace

// A sensor that reports a focal length of 0 falls through to the table as if it were absent. A
// reading of 3.96 mm gives 3960 * 256 = 1013760, the same value as the short fallback. Without an
// image sensor the project is 0, which the table does not hold, so the long focal length applies.
int64_t CLensCtrlDrv::FocalLength() const {
  if (oisDevice != nullptr && oisDevice->HasPositionSensor()) {
    // mm x 2^16 -> um x 256.
    const double efl = static_cast<double>(oisDevice->ApsGetEFL());
    const int64_t focal = static_cast<int64_t>(efl / 65536.0 * 1000.0 * 256.0);
    if (focal != 0) return focal;
  }
  const uint32_t project = imageSensor != nullptr ? imageSensor->GetProjectID() : 0;
  for (uint32_t id : kShortFocalProjects) {
    if (id == project) return kShortFocal;
  }
  return kLongFocal;
}

bool CLensCtrlDrv::ProjectRotation(const _sQuaternion& q, double& dx, double& dy) const {
  double r[9];
  GVSRotationMatrixFromQuaternion(r, q);
  // With r[8] near 0 the division below would blow up, so the displacement is set to zero. Callers
  // may therefore ignore the result and still use dx and dy.
  if (std::fabs(r[8]) < kAxisInPlane) {
    dx = dy = 0;
    return false;
  }
  const double f = static_cast<double>(FocalLength());
  // Displacement is focal length times the tangent of the tilt, in 1/256 µm. With f = 1013760, a
  // tilt of 0.001 rad moves the image by about 1014 counts, or 4 µm.
  dx = -f * r[5] / r[8];
  dy = -f * r[2] / r[8];
  return true;
}

void CLensCtrlDrv::OisMotionDataToTarget(const sLCCameraAlignmentCalInfo*, const _sQuaternion& q,
                                         int* tx, int* ty, float) {
  double dx = 0;
  double dy = 0;
  (void)ProjectRotation(q, dx, dy);
  // Just above the kAxisInPlane limit the quotient can far exceed an int, so the conversion
  // saturates instead of overflowing.
  if (tx != nullptr) *tx = base::SaturateCast<int>(dx);
  if (ty != nullptr) *ty = base::SaturateCast<int>(dy);
}

void CLensCtrlDrv::DegOisMotionDataToTargetRates(const sLCCameraAlignmentCalInfo*,
                                                 const _sQuaternion& q, float* rx, float* ry, float,
                                                 double dt) {
  const _sQuaternion d = GVSMultiplyByInverseOfQuaternion(&q, &degradedQuat);
  // Each call moves the reference on, so a rate covers just the change since the previous call.
  // Repeating a call with the same q yields zero.
  degradedQuat = q;
  double dx = 0;
  double dy = 0;
  (void)ProjectRotation(d, dx, dy);
  const float fx = static_cast<float>(dx);
  const float fy = static_cast<float>(dy);
  // Dividing by a tiny or zero dt would give huge or infinite rates. The fixed factor of 200 acts
  // as if 5 ms had passed: 10 counts become 2000 per second, as they would with dt = 0.005.
  const bool longStep = std::fabs(dt) > kShortStep;
  if (rx != nullptr) *rx = longStep ? static_cast<float>(fx / dt) : fx * kShortStepRate;
  if (ry != nullptr) *ry = longStep ? static_cast<float>(fy / dt) : fy * kShortStepRate;
}

// Runs once per motion sample, and the order matters: the projection and offsets use the
// references and offset left by the previous sample, and only then are these refreshed. Early
// returns leave all state untouched, so a skipped sample also counts towards the next dt.
void CLensCtrlDrv::OisMotionDataProcess(const sMotionDataMeta* sample) {
  if (oisDevice == nullptr || sample == nullptr) return;
  if (sample->packType == kMotionPackRaw) return;
  // The decoded attitude, the older layout's (its seven doubles from the attitude on, the
  // attitude the last four), or none for any other layout.
  _sQuaternion q{1, 0, 0, 0};
  if (sample->packType == kPackDecoded) {
    q = sample->predictedAttitude;
  } else if (sample->packType == kPackOlder) {
    double values[7];
    std::memcpy(values, &sample->attitude, sizeof(values));
    q = {values[3], values[4], values[5], values[6]};
  }
  const uint64_t now = IspTimeCodeGet();
  const double dt = SecondsBetween(lastMotionTime, now);
  // With the references equal to q, the relative rotation is the identity and the projection
  // restarts from zero, so movement during the gap does not appear as a jump.
  if (dt > kMotionGapSeconds) refQuat = prevQuat = smoothQuat = q;
  // Modes that project nothing keep the last bounded target.
  int tx = target[0];
  int ty = target[1];
  ProjectByMode(q, dt, tx, ty);
  AddOffsets(q, tx, ty);
  // Outside the reference modes the offset and reference follow each sample, so entering mode 1 or
  // 8 starts from the latest values, which then stay held. smoothQuat is left alone in the filter
  // modes because the bandwidth controller works on it, and it follows q elsewhere so that
  // filtering starts from the current attitude.
  if (!TakesReference(oisMode)) {
    gravityOffset[0] = disturbanceEst[0];
    gravityOffset[1] = disturbanceEst[1];
    refQuat = q;
    if (!TakesFilter(oisMode)) smoothQuat = q;
  } else {
    smoothQuat = q;
  }
  const bool clamp = TakesReference(oisMode) || oisMode == kOisMode7 ||
                     (oisMode == kOisMode2 && hostPositionSet == 0);
  int xMax = 0, xMin = 0, yMax = 0, yMin = 0;
  OisHardStopPosGet(&xMax, &xMin, &yMax, &yMin, clamp);
  // This must come after the offsets and before the bounds, since in the degraded motion mode it
  // replaces tx and ty.
  if (oisMode != kOisModeOff && !TakesFilter(oisMode)) FeedDegraded(*sample, q, tx, ty);
  targetUnclamped[0] = tx;
  targetUnclamped[1] = ty;
  // std::clamp requires its low bound not to exceed its high one. The inner max ensures this if
  // the limits cross: xMin = 100 and xMax = 50 give 100.
  target[0] = std::clamp(tx, xMin, std::max(xMin, xMax));
  target[1] = std::clamp(ty, yMin, std::max(yMin, yMax));
  if ((verbose & kVerboseMotion) != 0) {
    CLogger::Print("MotionDataProcess:  %8.8f, qx, %8.8f, %8.8f, %8.8f, %8.8f \n",
                   SecondsBetween(0, now), q.w, q.x, q.y, q.z);
  }
  // Both stamps are stored last because the steps above measure their intervals from the old
  // values.
  lastMotionTime = now;
  lastAopTime = sample->aopTimeStamp;
}

void CLensCtrlDrv::ProjectByMode(const _sQuaternion& q, double dt, int& tx, int& ty) {
  if (TakesReference(oisMode)) {
    const _sQuaternion relative = GVSMultiplyByInverseOfQuaternion(&q, &refQuat);
    OisMotionDataToTarget(&cameraAlignment, relative, &tx, &ty, 0);
  } else if (TakesFilter(oisMode)) {
    perAxisAdaptiveBandwidthController(&q, &smoothQuat, dt, &abwcWorkers, &filteredQuat);
    OisMotionDataToTarget(&cameraAlignment, filteredQuat, &tx, &ty, 0);
  }
}

// Bounds the offset before adding it, except in the preview mode, where the sum is bounded as
// well. Other modes return with tx and ty unchanged.
void CLensCtrlDrv::AddOffsets(const _sQuaternion& q, int& tx, int& ty) {
  if (!TakesReference(oisMode) && !TakesFilter(oisMode)) return;
  int limits[4] = {kHardStop, -kHardStop, kHardStop, -kHardStop};
  oisDevice->OisTravelLimitsGet(&limits[0], &limits[1], &limits[2], &limits[3],
                                oisMode == kOisModeAdaptive, hostLimitFlag != 0);
  ShrinkByContactStop(limits[0], limits[1], limits[2], limits[3]);
  const int xMax = std::min(limits[0], kOffsetBound);
  const int xMin = std::max(limits[1], -kOffsetBound);
  const int yMax = std::min(limits[2], kOffsetBound);
  const int yMin = std::max(limits[3], -kOffsetBound);
  const auto clampOffset = [&] {
    gravityOffset[0] = std::clamp(gravityOffset[0], xMin, std::max(xMin, xMax));
    gravityOffset[1] = std::clamp(gravityOffset[1], yMin, std::max(yMin, yMax));
  };
  if (TakesReference(oisMode)) {
    clampOffset();
    // tx and ty are still the bare motion projection here, so the estimate starts without the
    // offset in them.
    if (settleStartRequest != 0 && settleActive == 0) StartSettlingEstimate(tx, ty);
    // While the estimate runs, the lens is commanded to the centre and the reference is re-taken
    // on each sample, so that motion correction later resumes from zero.
    if (settleActive != 0 && settleDone == 0) {
      tx = ty = 0;
      gravityOffset[0] = gravityOffset[1] = 0;
      previewTarget[0] = previewTarget[1] = 0;
      refQuat = q;
      return;
    }
    // Coming from preview, the position it last commanded serves as the offset, so the lens
    // carries on from there without a jump.
    const int32_t* offset = prevMode == kOisModePreview ? previewTarget : gravityOffset;
    tx += offset[0];
    ty += offset[1];
  } else if (oisMode == kOisModeAdaptive) {
    if (boostMode == 1) {
      clampOffset();
    } else {
      OisGravityOffsetConstrainedVideo(gravityOffset[0], gravityOffset[1], false);
    }
    tx += gravityOffset[0];
    ty += gravityOffset[1];
  } else {
    clampOffset();
    tx = std::clamp(tx + gravityOffset[0], -activePreviewLimit, activePreviewLimit);
    ty = std::clamp(ty + gravityOffset[1], -activePreviewLimit, activePreviewLimit);
    previewTarget[0] = tx;
    previewTarget[1] = ty;
  }
}

// Clearing the request makes one request start one estimate. The windows open at ±640 counts,
// which is ±2.5 µm.
void CLensCtrlDrv::StartSettlingEstimate(int tx, int ty) {
  settleFirstX = settleFirstY = -1;
  settleWindowX[0] = settleWindowY[0] = -640;
  settleWindowX[1] = settleWindowY[1] = 640;
  settleSamples = 0;
  settleActive = 1;
  settleDone = 0;
  stepX = static_cast<uint32_t>(std::abs(tx));
  stepY = static_cast<uint32_t>(std::abs(ty));
  settleStartRequest = 0;
}

void CLensCtrlDrv::FeedDegraded(const sMotionDataMeta& sample, const _sQuaternion& q, int& tx,
                                int& ty) {
  if (degraded == nullptr) return;
  // Without a previous always-on time stamp there is no rate yet: the degraded mode runs on 0.
  float rx = 0;
  float ry = 0;
  if (lastAopTime != 0) {
    const _sQuaternion d2 = GVSMultiplyByInverseOfQuaternion(&q, &prevQuat);
    const double dt2 = static_cast<double>(sample.aopTimeStamp - lastAopTime) * 1e-6;
    DegOisMotionDataToTargetRates(&cameraAlignment, d2, &rx, &ry, 0, dt2);
  }
  // The degraded mode works in µm, so counts are divided by 256 on the way in and multiplied back
  // on the way out.
  const DegradedOISModeInputs inputs{.phase = oisMode,
                                     .inputX = rx / 256.0F,
                                     .inputY = ry / 256.0F,
                                     .baseX = static_cast<float>(gravityOffset[0]) / 256.0F,
                                     .baseY = static_cast<float>(gravityOffset[1]) / 256.0F};
  float outX = 0;
  float outY = 0;
  degraded->update(&inputs, &outX, &outY);
  // The update above also runs in the other modes that reach this method, but there its output is
  // dropped and the caller's target stands.
  if (oisMode == kOisModeMotionDegraded) {
    tx = base::SaturateCast<int>(outX * 256.0F);
    ty = base::SaturateCast<int>(outY * 256.0F);
  }
}

// Bandwidths are stored times 256, so 1.5 becomes 384. An axis without a worker keeps what the
// record already held.
void CLensCtrlDrv::StoreBandwidths(q6isp::wire::sOisLogCompanion& companion) const {
  for (size_t axis = 0; axis < 3; ++axis) {
    const ABWC_Worker* worker = abwcWorkers.workers[axis];
    if (worker != nullptr)
      companion.bandwidth[axis] = base::SaturateCast<int32_t>(worker->bandwidth * 256.0F);
  }
}
