/*
 * Turns what the units reported into small integer QP adjustments. Both functions are pure and
 * keep no state: the caller stores the returned step, or takes the returned decrease off its own
 * offset.
 */
#include "cendro2/avc/adaptive_qp_rules.h"

#include <algorithm>

namespace cendro {
namespace {

constexpr int32_t kMaxStaticStep = 12;
constexpr float kFineThreshold = 10.8f;

}  // namespace

uint32_t NextStaticStep(uint32_t step, uint32_t s, uint32_t c) {
  // Cross-multiplied in 64 bits, so nothing is divided by s. With s and c both 0 no branch
  // applies, and the step stays as it was.
  const uint64_t share = uint64_t{c} * 100, of = s;
  int32_t next = static_cast<int32_t>(std::min<uint32_t>(step, kMaxStaticStep));
  if (share < of * 15) {
    next += 4;
  } else if (share < of * 25) {
    next += 3;
  } else if (share < of * 50) {
    next += 2;
  } else if (share < of * 75) {
    next += 1;
  } else if (share > of * 95) {
    next -= 1;
  }
  return static_cast<uint32_t>(std::clamp(next, 0, kMaxStaticStep));
}

int32_t FlatAreaDecrease(float threshold, double avgDeltaQps) {
  // Written as negations so that a NaN average or threshold returns 0 as well.
  if (!(avgDeltaQps > threshold) || !(threshold > 0)) return 0;
  const double above = (avgDeltaQps - threshold) / threshold * 100.0;
  if (threshold < kFineThreshold) return above > 40 ? 4 : above > 20 ? 2 : 1;
  return above > 30 ? 4 : above > 20 ? 2 : above > 10 ? 1 : 0;
}

}  // namespace cendro
