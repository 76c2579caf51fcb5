// One frame: the effective lens position, the zoom's share of the readout, the gravity sag, the
// frame's motion into the ring, the capture times, then the smoothing of the virtual camera (its
// fraction adapting to steadiness, panning and stillness) and the warps from the corrections.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/drivers/VIS/gvs_core.h"

namespace {

constexpr _sQuaternion kIdentity{1.0, 0.0, 0.0, 0.0};
// Limits on half-angles in radians, the acos of a quaternion's w: kStillA bounds Motion::a and
// kStillB bounds Motion::b.
constexpr double kStillA = 0.00447213968, kStillB = 0.01095450592;
constexpr float kPanningMean = 0.75f;
constexpr double kNearlyStill = 0.0002;
constexpr float kHistoryFraction = 0.05f;
constexpr uint32_t kStillnessRing = 60, kTranslationRing = 10;

/// How many attitudes a frame carries: n samples and the mid-readout one (one without samples).
uint32_t AttitudeCount(uint32_t n) { return n == 0 ? 1 : n + 1; }

// Finds the current position in the lens list, then walks back to the earliest entry of the run
// whose values stay near the matched one. Each value is compared with the match, not with its
// neighbour, so a slow drift ends the run. With values 100, 100.4, 100.2 and the match last, the
// band is about 99.5 to 100.8 and entry 0 is taken. Without a match the position itself stays.
void EffectiveLensPosition(_sGVSPicInData& p) {
  const uint32_t position = p.meta.lensPosition;
  p.meta.effectiveLensPosition = position;
  const _sGVSLensList list = p.lensList;
  const uint32_t count = std::min(list.count, kGVSMaxLensList);
  // Entry 0 is skipped because nothing precedes it: a match there gives the default set above.
  for (uint32_t i = 1; i < count; ++i) {
    if (list.position[i] != position) continue;
    const double v = list.value[i];
    const auto inBand = [&](uint32_t j) {
      return list.value[j] > 0.993 * v && list.value[j] < 1.006 * v;
    };
    uint32_t earliest = i;
    while (earliest > 0 && inBand(earliest - 1)) --earliest;
    p.meta.effectiveLensPosition = list.position[earliest];
    return;
  }
}

// Changes the picture's frame and readout times in place, so it must run once per filled picture
// and before GVSUpdateCaptureTimes reads them.
void ApplyZoom(const _sGVSStorageCore& c, _sGVSPicInData& p) {
  float z = p.meta.zoom;
  const double w = c.transform.inputWidth, h = c.transform.inputHeight;
  if (z > 0.0f && z < 1.0f) {
    // The smallest zoom the margins can cover on both axes. A width of 1920 with marginX 88 gives
    // 1743 / 1917.5, about 0.909.
    const double least =
        std::max((w - 1 - 2.0 * c.marginX) / (w - 2.5), (h - 1 - 2.0 * c.marginY) / (h - 2.5));
    z = std::max(z, static_cast<float>(least));
    p.meta.zoom = z;
  }
  if (z > 0.0f) {
    // The zoomed image uses the middle 1/z of the rows, so its readout starts later and is
    // shorter. At zoom 2 a 30 ms readout starts 7.5 ms later and lasts 15 ms. The start needs the
    // full readout time, so it is moved before the division.
    p.meta.frameTime += p.meta.readoutTime * (1.0 - 1.0 / z) / 2;
    p.meta.readoutTime /= z;
  }
}

// Replaces the lens position that EffectiveLensPosition looks up in the list, so it has to follow
// that call. A coefficient of 2 and gravity of 1.5 turn an effective position of 100 into 97.
void ApplySag(const _sGVSStorageCore& c, _sGVSPicInData& p) {
  const double k = c.characterization.sagCoefficient;
  if (!(k > 0.0) || std::fabs(p.gravityDisable[0]) >= 1e-10 ||
      std::fabs(p.gravityDisable[1]) >= 1e-10) {
    return;
  }
  const double corrected = p.meta.effectiveLensPosition - k * p.gravity;
  p.meta.lensPosition = !(corrected > 0.0)  ? 0
                        : corrected > 255.0 ? 255
                                            : static_cast<uint32_t>(std::lround(corrected));
}

// Must run before GVSUpdateCaptureTimes, which looks the attitudes up in this ring. The write
// index names the next slot, so the oldest record is overwritten once the ring is full.
void AppendMotion(_sGVSStorageCore& c, const _sGVSPicInData& p) {
  const uint32_t count = std::min(p.motionCount, kGVSMaxMotionRecords);
  for (uint32_t i = 0; i < count; ++i) {
    const _sGVSMotionRecord record = p.motion[i];
    const uint32_t at = c.motion.writeIndex % kGVSMotionRing;
    c.motion.time[at] = record.time;
    c.motion.attitude[at] = record.attitude;
    c.motion.writeIndex = (at + 1) % kGVSMotionRing;
  }
}

// Puts the virtual camera and the history on the real attitudes, so the next differences start
// from no turn. It needs the attitudes as measured, before UpdateVirtualCamera replaces them with
// corrections.
void Seed(_sGVSStorageCore& c, const _sGVSPicInData& p, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    c.virtualAttitude[k] = p.attitude[k];
    c.history[k] = p.attitude[k];
  }
}

void Warps(_sGVSStorageCore& c, const _sGVSPicInData& p, GVSWarp* out) {
  _sQuaternion corrections[kGVSSampleSlots];
  for (uint32_t k = 0; k < kGVSSampleSlots; ++k) corrections[k] = c.correction[k];
  const _sTransformContext transform = c.transform;
  GVSComputeTransforms(&transform, corrections, out, &c, &p);
}

struct Motion {
  double a, b;  ///< Against the history, against the virtual camera.
  float shift[2];
};

// Must run before UpdateVirtualCamera moves the two references it measures against.
Motion Statistics(const _sGVSStorageCore& c, const _sGVSPicInData& p, uint32_t n, double r) {
  double virtualW = 1.0, historyW = 1.0, sx = 0.0, sy = 0.0;
  const _sCameraCharacterizationData characterization = c.characterization;
  const _sPicMetadata meta = p.meta;
  const uint32_t samples = std::max(n, 1u);
  for (uint32_t k = 0; k < samples; ++k) {
    const _sQuaternion real = p.attitude[k], virt = c.virtualAttitude[k], hist = c.history[k];
    const _sQuaternion toVirtual = GVSMultiplyByInverseOfQuaternion(&real, &virt);
    const _sQuaternion toHistory = GVSMultiplyByInverseOfQuaternion(&real, &hist);
    // The smallest |w| belongs to the largest turn, so the worst sample decides. The absolute
    // value is taken because q and -q are the same rotation.
    virtualW = std::min(virtualW, std::fabs(toVirtual.w));
    historyW = std::min(historyW, std::fabs(toHistory.w));
    float shift[2] = {0.0f, 0.0f};
    GVSComputeTranslationFromCameraMotion(&toHistory, &characterization, &meta, shift);
    sx += shift[0];
    sy += shift[1];
  }
  // Rounding can push w above 1, where acos yields NaN, hence the clamp. The factors r and sqrt(r)
  // scale the angles to a 30 frames per second basis.
  return {std::acos(std::min(historyW, 1.0)) * r,
          std::acos(std::min(virtualW, 1.0)) * std::sqrt(r),
          {static_cast<float>(sx / samples), static_cast<float>(sy / samples)}};
}

/// The larger mean of the ten translations on an axis that all share a sign; 0 without panning.
float PanningMagnitude(const _sGVSStorageCore& c) {
  // A partly filled ring reports no panning, so the first nine frames cannot trigger it.
  if (c.translationCount < kTranslationRing) return 0.0f;
  float magnitude = 0.0f;
  for (int axis = 0; axis < 2; ++axis) {
    float sum = 0.0f;
    bool positive = true, negative = true;
    for (uint32_t e = 0; e < kTranslationRing; ++e) {
      const _sPosition t = c.translation[e];
      const float v = axis == 0 ? t.x : t.y;
      sum += v;
      // Zero counts as positive. Ten shifts of 1.2 give 1.2, while a single -0.1 among them rules
      // the axis out.
      if (v < 0.0f) positive = false;
      if (v >= 0.0f) negative = false;
    }
    const float mean = std::fabs(sum) / kTranslationRing;
    if ((positive || negative) && mean >= kPanningMean) magnitude = std::max(magnitude, mean);
  }
  return magnitude;
}

// Moves the adaptive fraction between lo and hi: up while steady, down by a reduced step while
// steadily panning, down by the full step otherwise. This frame enters both rings before they are
// judged.
float AdaptiveFraction(_sGVSStorageCore& c, const Motion& m, double r, double lo, double hi) {
  // Crossing the whole range takes 30·r frames upwards and 10·r downwards, one second and a third
  // of a second at any frame rate. With r = 1, lo = 0.8 and hi = 0.95 the steps are 0.005 and
  // 0.015.
  const double up = (hi - lo) / (30 * r), down = (hi - lo) / (10 * r);
  const bool still = m.a <= kStillA && m.b <= kStillB;
  c.translation[c.translationIndex % kTranslationRing] = {m.shift[0], m.shift[1]};
  c.translationCount = std::min(c.translationCount + 1, kTranslationRing);
  c.stillness[c.stillnessIndex % kStillnessRing] = still;
  c.stillnessCount = std::min(c.stillnessCount + 1, kStillnessRing);
  bool steady = true;
  // One unsteady frame holds this false until it leaves the ring, 60 frames later.
  for (uint32_t e = 0; e < c.stillnessCount; ++e) steady = steady && c.stillness[e] != 0;
  const float magnitude = PanningMagnitude(c);
  c.steady = steady;
  c.panning = magnitude > 0.0f;
  double fraction = c.smoothing.adaptiveFraction;
  if (steady && !c.panning) {
    fraction = std::min(fraction + up, hi);
  } else if (steady) {
    // The cube keeps slow pans gentle: at half the panning scale the step is an eighth of the full
    // one.
    const double k = std::min(1.0, magnitude / double{c.smoothing.panningScale});
    fraction = std::max(lo, fraction - down * k * k * k);
  } else {
    fraction = std::max(lo, fraction - down);
  }
  c.smoothing.adaptiveFraction = static_cast<float>(fraction);
  c.translationIndex = (c.translationIndex + 1) % kTranslationRing;
  c.stillnessIndex = (c.stillnessIndex + 1) % kStillnessRing;
  return c.smoothing.adaptiveFraction;
}

// A larger fraction keeps the virtual camera nearer its old attitude. Motion lets the fraction
// climb towards the candidate; lasting stillness lowers it to the floor, so the virtual camera
// drifts back to the real one.
void SmoothingFraction(_sGVSStorageCore& c, double a, double r, double candidate) {
  _sGVSSmoothing s = c.smoothing;
  if (a >= c.motionLimit) {
    s.counter = 0;
    s.fraction = static_cast<float>(std::min(candidate, s.fraction + 0.08 / r));
    s.step = static_cast<float>(0.005 / r);
  } else {
    const long rounded = std::lround(r);
    const uint32_t settle = rounded < 1 ? 1 : static_cast<uint32_t>(rounded);
    // The step grows by 1.3 per still frame, so recentring starts softly. With r = 1, 0.8 goes to
    // 0.7935 and then 0.78505.
    if (s.counter >= settle && a < kNearlyStill) {
      s.step = std::min(1.0f, 1.3f * s.step);
      s.fraction = static_cast<float>(std::max(double{s.floor}, s.fraction - s.step / r));
    } else if (s.counter < settle) {
      s.fraction = static_cast<float>(std::min(candidate, double{s.fraction}));
    }
    ++s.counter;
  }
  c.smoothing = s;
  c.lastFraction = s.fraction;
}

/// The fraction that keeps every sample's turn toward the virtual camera within the limit.
double LimitedFraction(const _sQuaternion& real, const _sQuaternion& virt, double fraction,
                       double cosineLimit) {
  const _sQuaternion between = GVSMultiplyByInverseOfQuaternion(&real, &virt);
  const double w = std::fabs(between.w);
  if (w >= cosineLimit) return fraction;
  // Leaves half the permitted angle between the real and the new virtual attitude. For a limit of
  // 0.99 and w = 0.98 this is 0.1415 / 0.4007, about 0.35. The early return keeps w = 1, and so a
  // zero divisor, away from here.
  return std::min(fraction, std::acos(cosineLimit) / (2.0 * std::acos(w)));
}

void UpdateVirtualCamera(_sGVSStorageCore& c, _sGVSPicInData& p, uint32_t n) {
  const uint32_t count = AttitudeCount(n);
  double f = 1.0;
  const double fraction = c.smoothing.fraction;
  if (c.lockedMode != 0) {
    // With a locked camera the mid-readout attitude, stored after the n samples, steers one target
    // shared by the whole frame.
    const _sQuaternion mid = p.attitude[std::min(n, count - 1)];
    f = std::min(f, LimitedFraction(mid, c.lockedVirtual, c.baseSmoothing, c.angleLimitCosine));
    const _sQuaternion locked = c.lockedVirtual;
    c.lockedVirtual = GVSInterpolateQuaternionsByAngle(&mid, &locked, static_cast<float>(f), 0.0);
  } else {
    for (uint32_t k = 0; k < count; ++k) {
      // One fraction, the smallest any sample needs, serves all samples, so the rows of a frame
      // are smoothed alike.
      f = std::min(
          f, LimitedFraction(p.attitude[k], c.virtualAttitude[k], fraction, c.angleLimitCosine));
    }
  }
  for (uint32_t k = 0; k < count; ++k) {
    const _sQuaternion real = p.attitude[k];
    const _sQuaternion virt = c.virtualAttitude[k], hist = c.history[k];
    c.virtualAttitude[k] =
        GVSInterpolateQuaternionsByAngle(&real, &virt, static_cast<float>(f), 0.0);
    // Just 5 % of the old history survives, so it follows the real attitude closely and Statistics
    // in effect measures the turn since the previous frame.
    c.history[k] = GVSInterpolateQuaternionsByAngle(&real, &hist, kHistoryFraction, 0.0);
    const _sQuaternion target = c.lockedMode != 0 ? c.lockedVirtual : c.virtualAttitude[k];
    const _sQuaternion correction = GVSMultiplyByInverseOfQuaternion(&target, &real);
    c.correction[k] = correction;
    // From here on the picture carries corrections instead of measured attitudes.
    p.attitude[k] = correction;
  }
  // SampleWarps takes a running minimum, so the scale has to start at 1 for each frame.
  c.transform.minScale = 1.0f;
}

void SampleWarps(_sGVSStorageCore& c, const _sGVSPicInData& p, uint32_t n) {
  const uint32_t count = AttitudeCount(n);
  const uint32_t mode = c.transform.warpMode;
  const _sGvsRect valid = c.transform.validInput;
  for (uint32_t k = 0; k < count && k < kGVSSampleSlots; ++k) {
    const _sQuaternion correction = c.correction[k];
    const _sPosition shift = p.lensShift[std::min(k, kGVSFrameAttitudes - 1)];
    float warp[9];
    GVSComputeTransformFromCameraMotion(&correction, &c, &p, &shift, warp);
    if (c.transform.marginLimiting != 0) {
      float t = 1.0f;
      const int result =
          GVSFindBestPerspectiveTransform(warp, c.transform.inputWidth, c.transform.inputHeight,
                                          static_cast<float>(p.extraMarginX + c.marginX),
                                          static_cast<float>(p.extraMarginY + c.marginY), &valid,
                                          mode != 1 && mode != 5, p.meta.zoom, &t);
      if (result == 0) {
        c.transform.minScale = std::min(c.transform.minScale, t);
      } else {
        // One sample without a fitting transform flags the fallback for the whole frame.
        c.transform.fallback = 1;
      }
    }
    std::memcpy(c.sampleWarp[k], warp, sizeof warp);
  }
}

}  // namespace

// Corrects the picture's metadata, fills the rings, samples the attitudes, then smooths and builds
// the warps. The picture is modified, so it must be filled again before the next call.
int GVSProcessOneFrame(_sGVSStorageCore* core, _sGVSPicInData* picture, GVSWarp* out) {
  _sGVSStorageCore& c = *core;
  _sGVSPicInData& p = *picture;
  const uint32_t n = std::min(c.transform.samplesPerFrame, kGVSMaxSamplesPerFrame);
  ++c.frameCounter;
  EffectiveLensPosition(p);
  ApplyZoom(c, p);
  ApplySag(c, p);
  AppendMotion(c, p);
  GVSAddRawHallDataIntoRing(&c, &p);
  GVSUpdateCaptureTimes(&c, &p);
  // Reflects the last attitude lookup in GVSUpdateCaptureTimes, the one at mid-readout.
  const bool found = c.motion.found != 0;
  c.transform.fallback = !found || c.forceFallback != 0;
  const double elapsed = p.meta.frameTime - c.previousFrameTime;
  // The frame rate relative to 30 per second: 1/60 s between frames gives 2. A repeated or
  // backward time counts as 1.
  const double r = elapsed > 0.0 ? (1.0 / 30.0) / elapsed : 1.0;
  c.frameRateRatio = r;
  c.previousFrameTime = p.meta.frameTime;

  // The first frame has no earlier attitude to smooth against, so it gets identity corrections and
  // the fallback flag, and seeds the state for the second.
  if (c.firstFrame != 0) {
    c.firstFrame = 0;
    for (uint32_t k = 0; k < kGVSSampleSlots; ++k) {
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      std::memcpy(c.sampleWarp[k], identity, sizeof identity);
      c.correction[k] = kIdentity;
    }
    c.transform.fallback = 1;
    const _sQuaternion identity = kIdentity;
    float fallback[9];
    GVSComputeTransformFromCameraMotion(&identity, &c, &p, nullptr, fallback);
    std::memcpy(c.fallbackWarp, fallback, sizeof fallback);
    Warps(c, p, out);
    Seed(c, p, AttitudeCount(n));
    c.previousFound = found;
    return 0;
  }
  // After a gap the stored attitudes are stale; reseeding avoids a swing from them to the current
  // one.
  if (found && c.previousFound == 0) Seed(c, p, AttitudeCount(n));
  c.previousFound = found;
  // Without an attitude the smoothing state and the corrections keep their last values.
  if (found) {
    double candidate = c.baseSmoothing;
    const Motion motion = Statistics(c, p, n, r);
    if (c.adaptiveSmoothing != 0) {
      const double lo = std::min(0.999, 0.0192 * r + 0.7808),
                   hi = std::min(0.999, 0.005 * r + 0.945);
      // True until the first call of AdaptiveFraction, so smoothing starts at the low end of the
      // range.
      if (c.stillnessCount == 0) {
        c.smoothing.adaptiveFraction = static_cast<float>(lo);
        c.smoothing.fraction = static_cast<float>(lo);
      }
      c.smoothing.upperFraction = static_cast<float>(hi);
      candidate = AdaptiveFraction(c, motion, r, lo, hi);
    }
    SmoothingFraction(c, motion.a, r, candidate);
    UpdateVirtualCamera(c, p, n);
    SampleWarps(c, p, n);
  }
  Warps(c, p, out);
  return 0;
}
