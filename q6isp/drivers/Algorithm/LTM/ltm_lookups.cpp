// The shared lookups of the engine's stages.
#include "q6isp/drivers/Algorithm/LTM/ltm_lookups.h"

#include <algorithm>
#include <cmath>

namespace q6isp::ltm {

namespace {

// Linear interpolation in tables: Lookup searches its knots from the front, Grid257 computes the
// index directly from x, and InverseLookup is Lookup with the two tables exchanged.
constexpr float kGridScale = 256.0164f;  ///< The reciprocal of 0.003906.
constexpr float kGridTop = 0.999936f;    ///< 256 × 0.003906.

}  // namespace

float Lookup(std::span<const float> knots, std::span<const float> values, float x) {
  const size_t last = knots.size() - 1;
  // The negated test also sends a NaN to the first value.
  if (!(x > knots[0])) return values[0];
  if (x >= knots[last]) return values[last];
  size_t j = 1;
  while (j < last && knots[j] < x) ++j;
  const float span = knots[j] - knots[j - 1];
  const float t = span != 0 ? (x - knots[j - 1]) / span : 0.0f;
  return values[j - 1] + t * (values[j] - values[j - 1]);
}

float Grid257(std::span<const float, 257> table, float x) {
  if (!(x > 0)) return table[0];
  if (x >= kGridTop) return table[256];
  const float p = kGridScale * x;
  // For x = 0.5, p is 128.0082, so j = 128 and t = 0.0082. The clamp keeps j + 1 within the table.
  const int j = std::clamp(static_cast<int>(std::ceil(p)) - 1, 0, 255);
  const float t = p - static_cast<float>(j);
  return table[j] + t * (table[j + 1] - table[j]);
}

float InverseLookup(std::span<const float> knots, std::span<const float> table, float y) {
  return Lookup(table, knots, y);
}

}  // namespace q6isp::ltm
