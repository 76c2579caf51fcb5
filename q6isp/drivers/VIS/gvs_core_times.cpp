// The attitude and the lens shift at a time, from the rings of samples, and the capture times of a
// frame with its per-sample attitudes and lens shifts.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/arithmetic.h"
#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/drivers/VIS/gvs_core.h"

namespace {

constexpr _sQuaternion kIdentity{1.0, 0.0, 0.0, 0.0};
constexpr float kSearchWindow = 1.0f;  // s.
// The farthest, in seconds, that either neighbour may lie from the requested time for
// interpolation; beyond it the nearest sample is used.
constexpr double kAttitudeBracket = 0.011, kHallBracket = 0.002;
constexpr double kDegenerate = 1e-6;
constexpr double kHallDelay = 0.003, kCaptureDelay = 0.003;
// Slow running mean: a sample contributes 0.6 %, so the mean follows drift and hardly reacts to
// quick lens movement.
constexpr float kMeanWeight = 0.006f;

// Ring slots, not times; nearest equals either lower or upper.
struct Bracket {
  uint32_t nearest, lower, upper;
};

/// The slot nearest `time` within the window (the first of equals), and its bracketing pair.
template <typename Context>
std::optional<Bracket> Find(const Context& ring, double time) {
  constexpr uint32_t N = kGVSMotionRing;
  // One search serves both rings, so their lengths must agree.
  static_assert(kGVSHallRing == N);
  std::optional<uint32_t> best;
  float bestDistance = kSearchWindow;
  for (uint32_t i = 0; i < N; ++i) {
    const auto distance = static_cast<float>(std::fabs(ring.time[i] - time));
    // The strict comparison excludes a distance of exactly 1 s. Unwritten slots hold time 0 and
    // are out of reach for times of 1 s or later.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  if (!best) return std::nullopt;
  const uint32_t i = *best;
  // The partner is the next slot when the nearest sample lies before the time, else the previous
  // one. This relies on samples being written in time order. Adding N - 1 steps back without an
  // unsigned wrap.
  if (ring.time[i] < time) return Bracket{i, i, (i + 1) % N};
  return Bracket{i, (i + N - 1) % N, i};
}

// Also rejects the pair at the ring's seam, where the newest and the oldest sample are neighbours.
bool Inside(double lower, double upper, double time, double tolerance) {
  return upper >= time && lower <= time && time - lower <= tolerance && upper - time <= tolerance;
}

}  // namespace

void GVSComputeQuaternionForTimeStamp(_sMotionDataContext* context, double time,
                                      _sQuaternion* out) {
  *out = kIdentity;
  const std::optional<Bracket> b = Find(*context, time);
  if (!b) {
    context->found = 0;
    return;
  }
  context->found = 1;
  const double lower = context->time[b->lower], upper = context->time[b->upper];
  if (!Inside(lower, upper, time, kAttitudeBracket)) {
    *out = context->attitude[b->nearest];
    return;
  }
  const _sQuaternion from = context->attitude[b->lower];
  // Two samples at practically the same time would make the fraction's divisor vanish.
  if (upper - lower <= kDegenerate) {
    *out = from;
    return;
  }
  const _sQuaternion to = context->attitude[b->upper];
  *out = GVSInterpolateQuaternionsByAngle(
      &from, &to, static_cast<float>((time - lower) / (upper - lower)), 0.0);
}

// Same lookup as for the attitude, but interpolated linearly and with a tighter bracket. With no
// sample within the window the shift is zero, and no flag reports it.
void GVSComputeLensMovementForTimeStamp(_sHallDataContext* context, double time, _sPosition* out) {
  *out = {0.0f, 0.0f};
  const std::optional<Bracket> b = Find(*context, time);
  if (!b) return;
  const double lower = context->time[b->lower], upper = context->time[b->upper];
  if (!Inside(lower, upper, time, kHallBracket)) {
    *out = context->position[b->nearest];
    return;
  }
  const _sPosition from = context->position[b->lower];
  if (upper - lower <= kDegenerate) {
    *out = from;
    return;
  }
  const _sPosition to = context->position[b->upper];
  const double f = (time - lower) / (upper - lower);
  *out = {static_cast<float>((1.0 - f) * from.x + f * to.x),
          static_cast<float>((1.0 - f) * from.y + f * to.y)};
}

// Must run before GVSUpdateCaptureTimes reads the ring. Unless raw is set, positions are stored
// relative to the running mean.
void GVSAddRawHallDataIntoRing(_sGVSStorageCore* core, const _sGVSPicInData* picture) {
  _sHallDataContext& h = core->hall;
  const uint32_t count = std::min(picture->hallCount, kGVSMaxHallSamples);
  for (uint32_t i = 0; i < count; ++i) {
    const _sGVSHallSample sample = picture->hall[i];
    const uint32_t at = h.writeIndex % kGVSHallRing;
    h.writeIndex = (at + 1) % kGVSHallRing;
    h.time[at] = sample.time + kHallDelay + h.timeOffset;
    if (h.resetMean != 0) {
      // The first sample becomes the mean, so its stored position is 0. In raw mode the reset is
      // used up without touching the mean.
      if (h.raw == 0) {
        h.meanX = sample.x;
        h.meanY = sample.y;
      }
      h.resetMean = 0;
    }
    if (h.raw != 0) {
      h.position[at] = {sample.x, sample.y};
    } else {
      // Uses the mean from before this sample, then updates it: with a mean of 100 and a sample of
      // 110, 10 is stored and the mean becomes 100.06.
      h.position[at] = {sample.x - h.meanX, sample.y - h.meanY};
      h.meanX = kMeanWeight * sample.x + (1.0f - kMeanWeight) * h.meanX;
      h.meanY = kMeanWeight * sample.y + (1.0f - kMeanWeight) * h.meanY;
    }
  }
}

namespace {

// Returns the times from three calls ago. The first call fills all three slots, so calls one to
// four return the first frame's times and the fifth returns the second's.
_sGVSCaptureTimes ThroughDelayLine(_sGVSStorageCore& c, const _sGVSCaptureTimes& now) {
  if (c.noDelayLine != 0) return now;
  if (c.delayInitialised == 0) {
    for (_sGVSCaptureTimes& slot : c.delayLine) slot = now;
    c.delayInitialised = 1;
  }
  const uint32_t slot = c.delaySlot % 3;
  // Read before the slot is overwritten with the current times.
  const _sGVSCaptureTimes earlier = c.delayLine[slot];
  c.delayLine[slot] = now;
  c.delaySlot = (slot + 1) % 3;
  return earlier;
}

_sQuaternion AttitudeAt(_sGVSStorageCore& c, double time) {
  _sMotionDataContext& motion = c.motion;
  _sQuaternion q;
  GVSComputeQuaternionForTimeStamp(&motion, time, &q);
  return q;
}

_sPosition ShiftAt(_sGVSStorageCore& c, double time) {
  _sPosition p;
  GVSComputeLensMovementForTimeStamp(&c.hall, time, &p);
  return p;
}

}  // namespace

// Turns the frame time into readout times, then samples the attitudes and lens shifts there. Both
// rings must already hold this frame's samples, and the zoom must have been applied.
void GVSUpdateCaptureTimes(_sGVSStorageCore* core, _sGVSPicInData* picture) {
  _sGVSStorageCore& c = *core;
  _sGVSPicInData& p = *picture;
  // The middle of the first row's exposure. Frame time 10.000, no offset and 10 ms exposure give
  // 9.998; a 30 ms readout then puts the middle at 10.013 and the end at 10.028.
  const double start0 = c.timeOffset + p.meta.frameTime + kCaptureDelay - p.meta.exposureTime / 2;
  const _sGVSCaptureTimes times = ThroughDelayLine(
      c, {p.meta.frameTime, start0 + p.meta.readoutTime / 2, start0, start0 + p.meta.readoutTime});
  p.meta.midReadoutTime = times.mid;
  p.meta.readoutStartTime = times.start;

  const uint32_t n = std::min(c.transform.samplesPerFrame, kGVSMaxSamplesPerFrame);
  if (n >= 2) {
    for (uint32_t k = 0; k < n; ++k) {
      // Spaced evenly with both ends included, so n = 3 samples the start, middle and end.
      // Dividing by n - 1 is why this branch needs two samples.
      p.attitude[k] = AttitudeAt(c, times.start + k * (times.end - times.start) / (n - 1));
    }
    // Looked up last, so the found flag describes the mid-readout time.
    p.attitude[n] = AttitudeAt(c, times.mid);
  } else {
    p.attitude[0] = AttitudeAt(c, times.mid);
    // AttitudeCount gives two slots for one sample, so both are filled.
    if (n == 1) p.attitude[1] = p.attitude[0];
  }

  if (c.lensShiftEnabled == 0) return;
  const double readout = times.end - times.start;
  const uint32_t h = c.transform.inputHeight, my = c.transform.marginY;
  if (n != 1) {
    uint32_t bands = 0;
    // Visits the output rows between the vertical margins, one per band. The step is at least 1 so
    // that the loop ends.
    for (uint32_t row = my; row + my < h && bands < kGVSMaxBandShifts;
         row += std::max(c.transform.rowStep, 1u)) {
      const auto t = static_cast<float>(times.start + readout * row / std::max(h - 1, 1u));
      c.bandShift[bands++] = ShiftAt(c, t);
    }
    c.bandShiftCount = bands;
  } else {
    p.lensShift[0] = ShiftAt(c, times.mid);
    c.bandShift[0] = p.lensShift[0];
    c.bandShiftCount = 1;
  }
  // The mean is taken on the first frame and then kept, so later shifts are measured from the
  // lens's starting place. GVSProcessOneFrame clears firstFrame after this call.
  if (c.firstFrame != 0 && c.bandShiftCount > 0) {
    double sx = 0, sy = 0;
    for (uint32_t b = 0; b < c.bandShiftCount; ++b) {
      sx += c.bandShift[b].x;
      sy += c.bandShift[b].y;
    }
    c.meanLensShift = {static_cast<float>(sx / c.bandShiftCount),
                       static_cast<float>(sy / c.bandShiftCount)};
  }
  for (uint32_t b = 0; b < c.bandShiftCount; ++b) {
    c.bandShift[b] = {c.bandShift[b].x - c.meanLensShift.x, c.bandShift[b].y - c.meanLensShift.y};
  }
  // This copy was taken before the band shifts were centred, so it needs its own subtraction.
  if (n < 2) {
    p.lensShift[0] = {p.lensShift[0].x - c.meanLensShift.x, p.lensShift[0].y - c.meanLensShift.y};
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      // Spreads the samples over the bands from first to last: 31 bands and n = 4 pick bands 0,
      // 10, 20 and 30.
      p.lensShift[k] = c.bandShift[base::DivideOrZero((c.bandShiftCount - 1) * k, n - 1)];
    }
  }
}
