// One step of a performance controller: the filter, the integrator, the output and its mapping
// onto a limit in hundredths of a performance state.
#pragma once

#include <cstdint>
#include <span>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {

/// How a controller's output becomes a limit.
enum class LimitMapping { kPowerTable, kLinear };

/// `steps` filter steps at once with input `x` (at most the block's maximum).
void orvControllerStep(wire::GfxControllerBlock& block, uint32_t steps, float x,
                       LimitMapping mapping);
/// The limit of the block's current output.
uint32_t orvControllerLimit(const wire::GfxControllerBlock& block, LimitMapping mapping);
/// The state whose table value `value` reaches, scanning down from N - 1, with the fraction up
/// to the next state; in hundredths. 0 when no state's value is at or below it.
uint32_t orvTableLimit(std::span<const uint32_t> table, uint32_t states, float value);
/// alpha^n by repeated multiplication.
float orvAlphaPower(float alpha, int32_t n);
/// n steps of value := gain x x + alpha x value, in closed form.
float orvFilterSteps(float value, float alpha, float gain, float x, int32_t n);

}  // namespace gpufw
