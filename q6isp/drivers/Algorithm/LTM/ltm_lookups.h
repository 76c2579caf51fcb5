// The lookups that the engine's stages share. Every one keeps its index inside its table, whatever
// its input.
#pragma once

#include <cstddef>
#include <span>

namespace q6isp::ltm {

/// L: the value at x of the table over increasing knots, linear between them; at or below the
/// first knot the first value, at or above the last the last.
float Lookup(std::span<const float> knots, std::span<const float> values, float x);

/// G over a 257-point table at the global inputs' spacing: index ceil(256.0164 x) − 1; x ≤ 0
/// gives the first entry, x ≥ 0.999936 the last.
float Grid257(std::span<const float, 257> table, float x);

/// The x at which the increasing `table` over `knots` reaches y; at or below its first entry the
/// first knot, at or above its last the last.
float InverseLookup(std::span<const float> knots, std::span<const float> table, float y);

}  // namespace q6isp::ltm
