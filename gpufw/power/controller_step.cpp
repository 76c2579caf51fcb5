#include "gpufw/power/controller_step.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "gpufw/power/power_settings.h"

namespace gpufw {

float orvAlphaPower(float alpha, int32_t n) {
  float result = 1;
  for (int32_t i = 0; i < n; ++i) result *= alpha;
  return result;
}

float orvFilterSteps(float value, float alpha, float gain, float x, int32_t n) {
  if (n == 1) return gain * x + alpha * value;
  const float alpha_n = orvAlphaPower(alpha, n);
  if (x == 0) return alpha_n * value;
  // The geometric sum; with alpha 1 it is n terms of the same weight.
  const float sum = alpha == 1 ? static_cast<float>(std::max(n, 0)) : (1 - alpha_n) / (1 - alpha);
  return gain * x * sum + alpha_n * value;
}

uint32_t orvTableLimit(std::span<const uint32_t> table, uint32_t states, float value) {
  const uint32_t top = std::min<uint32_t>(states, static_cast<uint32_t>(table.size()) - 1);
  for (int32_t f = static_cast<int32_t>(top) - 1; f >= 0; --f) {
    const uint32_t low = table[f], high = table[f + 1];
    if (static_cast<float>(low) > value) continue;
    const uint32_t fraction =
        low == high ? 0 : base::SaturateCast<uint32_t>((value - low) * 100 / (high - low));
    return 100 * static_cast<uint32_t>(f) + fraction;
  }
  return 0;
}

uint32_t orvControllerLimit(const wire::GfxControllerBlock& block, LimitMapping mapping) {
  if (block.fixed_limit != 0) return block.fixed_limit;
  int64_t limit = 0;
  if (mapping == LimitMapping::kPowerTable) {
    const uint32_t p =
        block.maximum != 0 ? base::SaturateCast<uint32_t>(block.output * 100 / block.maximum) : 0;
    const float headroom = 100.0f - static_cast<float>(std::min<uint32_t>(p, 100));
    uint32_t table[16];
    for (uint32_t s = 0; s < 16; ++s) table[s] = orvPower.power_table[s];
    limit = orvTableLimit(table, orvPower.states, headroom);
    limit = std::min<int64_t>(std::max<int64_t>(limit, block.floor), block.ceiling);
  } else {
    const int64_t scaled = base::SaturateCast<int32_t>(block.output * block.output_scale);
    limit = block.base + std::min<int64_t>(std::max<int64_t>(scaled, block.floor), block.ceiling);
  }
  return static_cast<uint32_t>(std::max<int64_t>(limit, 0));
}

void orvControllerStep(wire::GfxControllerBlock& block, uint32_t steps, float x,
                       LimitMapping mapping) {
  const bool alternate =
      block.alternate_enable != 0 && x < block.filtered && x >= block.alternate_threshold;
  const float alpha = alternate ? block.alternate_alpha : block.alpha;
  const float gain = alternate ? block.alternate_gain : block.gain;
  const float integral = alternate ? block.alternate_integral_gain : block.integral_gain;
  const float proportional =
      alternate ? block.alternate_proportional_gain : block.proportional_gain;
  block.in_use[0] = alpha;
  block.in_use[1] = gain;
  block.in_use[2] = integral;
  block.in_use[3] = proportional;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(std::min<uint32_t>(steps, INT32_MAX)),
                                      block.max_steps);
  block.filtered = orvFilterSteps(block.filtered, alpha, gain, x, n);
  block.last_input = base::SaturateCast<uint32_t>(x);
  const float target = static_cast<float>(block.target);
  block.error = block.filtered - target;
  const auto clamp = [&](float v) { return std::min(std::max(v, block.minimum), block.maximum); };
  block.integrator = clamp(block.integrator + integral * block.error);
  block.output =
      clamp(block.integrator +
            proportional * (block.filtered - (target - static_cast<float>(block.target_offset))));
  if (block.override_output != 0) block.output = block.override_output;
  block.limit = orvControllerLimit(block, mapping);
}

}  // namespace gpufw
