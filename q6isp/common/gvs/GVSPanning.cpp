#include "q6isp/common/gvs/GVSPanning.h"

#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/gvs/gvs_math.h"

namespace {

/// Mean drift of `count` entries walking back from `newest`, when all share one sign (0 counts
/// as positive) and the mean reaches the threshold.
bool Drifts(const _sPanningRingBuffer& ring, uint32_t newest, uint32_t axis, float thresholdPx) {
  float sum = 0.0f;
  bool positive = true, negative = true;
  for (uint32_t k = 0; k < ring.count; ++k) {
    const float t = ring.translation[(newest + _sPanningRingBuffer::kEntries - k) %
                                     _sPanningRingBuffer::kEntries][axis];
    sum += t;
    if (t < 0.0f) positive = false;
    if (t >= 0.0f) negative = false;
  }
  return (positive || negative) && std::fabs(sum) / static_cast<float>(ring.count) >= thresholdPx;
}

}  // namespace

bool GVSDetectPanningSimple(_sPanningRingBuffer* ring, const _sQuaternion* previous,
                            const _sQuaternion* current, float focalLengthPx, float thresholdPx) {
  const _sQuaternion r = GVSMultiplyByInverseOfQuaternion(current, previous);
  // The products of the rotation matrix, each rounded to single precision as that matrix takes
  // them.
  const auto x2 = static_cast<float>(2.0 * r.x), y2 = static_cast<float>(2.0 * r.y),
             z2 = static_cast<float>(2.0 * r.z);
  const auto xx = static_cast<float>(r.x * x2), yy = static_cast<float>(r.y * y2);
  const auto xz = static_cast<float>(r.x * z2), yz = static_cast<float>(r.y * z2);
  const auto wx = static_cast<float>(r.w * x2), wy = static_cast<float>(r.w * y2);
  const float d = 1.0f - yy - xx;
  const uint32_t at = ring->index % _sPanningRingBuffer::kEntries;
  ring->translation[at][0] = base::DivideOrZero(focalLengthPx * (yz - wx), d);
  ring->translation[at][1] = base::DivideOrZero(focalLengthPx * (xz + wy), d);
  if (ring->count < _sPanningRingBuffer::kEntries) ring->count++;
  if (ring->count < _sPanningRingBuffer::kEntries) return false;
  return Drifts(*ring, at, 0, thresholdPx) || Drifts(*ring, at, 1, thresholdPx);
}
