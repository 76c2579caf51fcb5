// The time-weighted mean focus position of a channel over [start, end], from its Z history: a
// record at rest holds its start position; a move runs linearly from start to target over its
// duration and holds the target after it. Single precision throughout.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/service_lock.h"

namespace {

constexpr int kNotFound = -1;
constexpr int kEmptyInterval = -8;

}  // namespace

int CLensService::ZIndexAtOrBefore(const CHistoryRing<_sLenPositionZ>& history, uint64_t ts,
                                   uint64_t& index) {
  uint64_t upper = 0;
  bool latest = true;
  return ZLookUp(history, ts, index, upper, latest);
}

float CLensService::ZArea(const _sLenPositionZ& r, uint64_t a, uint64_t b, float ticksPerUs) {
  const float start = r.startPosition;
  const float target = r.targetPosition;
  const float span = static_cast<float>(b - a);
  if (r.moveKind == _sLenPositionZ::kAtRest) return span * start;
  const float d = static_cast<float>(r.moveDurationUs) * ticksPerUs;
  const float tr = static_cast<float>(r.timestamp);
  const float m = std::trunc(d + tr);
  const float fa = static_cast<float>(a);
  const float fb = static_cast<float>(b);
  if (fa >= m) return span * target;  // The move has ended.
  const float slope = base::DivideOrZero(target - start, d);
  const auto positionAt = [&](float t) { return start + slope * (t - tr); };
  if (fb <= m) return (positionAt(fa) + positionAt(fb)) / 2.0f * span;
  return (positionAt(fa) + target) / 2.0f * (m - fa) + (fb - m) * target;
}

int CLensService::GetAvgZPos(uint64_t start, uint64_t end, uint32_t channel, float& position) {
  service_lock::ServiceGuard guard(lock_);
  const CHistoryRing<_sLenPositionZ>& history = *channels_[channel].zHistory;
  if (history.Empty()) return kNotFound;
  uint64_t first = 0, last = 0;
  if (ZIndexAtOrBefore(history, start, first) != 0) return kNotFound;
  if (ZIndexAtOrBefore(history, end, last) != 0) return kNotFound;
  if (!history.IsReadable(first)) return kNotFound;
  if (first > last) return kEmptyInterval;
  // D = duration × (f × 10^-6), in single precision.
  const float ticksPerUs = static_cast<float>(IspTimestampFrequency()) * 1e-6f;
  // No append can come under the lock: every record from `first` to the newest stays readable.
  const uint64_t written = history.WriteCount();
  float sum = 0.0f;
  float weight = 0.0f;
  for (uint64_t k = first; k <= last; ++k) {
    const _sLenPositionZ& r = history.At(k);
    if (r.timestamp >= end) return kNotFound;
    const uint64_t a = std::max(r.timestamp, start);
    uint64_t b = end;
    if (k + 1 < written) {
      const uint64_t next = history.At(k + 1).timestamp;
      if (next <= a) return kNotFound;
      b = std::min(next, end);
    }
    sum += ZArea(r, a, b, ticksPerUs);
    weight += static_cast<float>(b - a);
  }
  if (weight == 0.0f) return kEmptyInterval;
  position = sum / weight;
  return 0;
}
