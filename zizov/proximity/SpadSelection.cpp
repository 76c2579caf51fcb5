/*
 * Chooses the mask of SPAD groups for a scan, either by feedback from the signal or by filling a
 * target count. Run() moves a step through a table of masks, predicting the signal at another step
 * from the ratio of their weights, and keeps that prediction so the next call can correct its
 * lower limit.
 */
#include "zizov/proximity/SpadSelection.h"

#include <algorithm>

namespace proximity {

void AdaptiveSpadSelection::Restart() {
  step_ = kRestartStep;
  factor_ = 1;
  skip_ = true;
  recompute_ = false;
}

uint8_t AdaptiveSpadSelection::Run(std::span<const float, 19> weighted,
                                   std::span<const uint8_t, 19> masks, float first_rate,
                                   float second_rate) {
  unchanged_ = true;
  if (skip_) {
    skip_ = false;
    return masks[step_];
  }
  const float signal = 3 * first_rate * 1000 + second_rate * 1000;
  if (recompute_) {
    // After a step down, the measured signal over the predicted one scales the lower limit; 12000
    // against 20000 gives 0.6.
    factor_ = expected_ == 0 ? 1 : std::clamp(signal / expected_, 0.09f, 1.0f);
    recompute_ = false;
  }
  const unsigned c = step_;
  auto ratio = [&](unsigned a, unsigned b) {
    return weighted[b] == 0 ? 0 : weighted[a] / weighted[b];
  };
  lower_ = factor_ * kLowerBase;
  if (c <= kLastStep - 1) lower_ *= ratio(c, c + 1);
  if (signal > kUpper) {
    expected_ = signal;
    if (c < 3) return masks[step_];
    unsigned next = c - 1;
    // With weights 10, 9 and 8 a signal of 30000 predicts 27000, then 24000, which is no longer
    // above the limit.
    float predicted = ratio(next, c) * signal;
    while (predicted > kUpper && next > kFirstStep) {
      --next;
      predicted = ratio(next, c) * signal;
    }
    step_ = static_cast<uint8_t>(next);
    expected_ = predicted;
    recompute_ = true;
    unchanged_ = false;
  } else if (signal < lower_ && c <= kLastStep - 1) {
    unsigned o = c;
    float predicted = 0;
    for (;;) {
      predicted = ratio(o + 1, c) * signal;
      if (o + 1 == kLastStep) {
        factor_ = 1;
        break;
      }
      // The test above leaves o + 2 at kLastStep at most, so the index stays inside the table.
      lower_ = factor_ * kLowerBase * ratio(c, o + 2);
      factor_ = 1;
      if (!(predicted < lower_)) break;
      ++o;
    }
    step_ = static_cast<uint8_t>(o + 1);
    expected_ = predicted;
    unchanged_ = false;
  } else {
    expected_ = signal;
  }
  return masks[step_];
}

uint8_t SelectGroups(std::span<const float, 8> effective, uint8_t target, bool all_groups,
                     uint8_t smallest_group) {
  const unsigned groups = all_groups ? 8 : 5;
  float remaining = target;
  uint8_t mask = 0;
  for (unsigned g = 0; g < groups; ++g) {
    // Effective counts 4, 3, 2 and target 6 take the first and third groups.
    if (effective[g] > 0 && effective[g] <= remaining) {
      mask |= static_cast<uint8_t>(1u << g);
      remaining -= effective[g];
    }
  }
  // The mask is never empty.
  if (mask == 0) mask = all_groups ? static_cast<uint8_t>(1u << smallest_group) : 16;
  return mask;
}

}  // namespace proximity
