// Packed fields and node-grid resampling of the calibration blocks.
#include "q6isp/filters/PDAF/engine/nvm_nodes.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace PDAF::nvm {

namespace {

/// The node interval (1 to count − 1) that holds `v`, and v's offset into it.
struct Interval {
  int index;
  int32_t offset;  ///< Clamped to [0, width].
  int32_t width;
};

Interval IntervalOf(const NodeAxis& axis, int32_t v) {
  // Stops at the last interval, so a position beyond the last node is clamped to that interval's
  // end. With nodes 0, 100 and 200, v = 100 gives interval 2 at offset 0, and v = 250 gives
  // interval 2 at offset 100.
  int k = 1;
  while (k < axis.count - 1 && axis.position[k] <= v) ++k;
  const int32_t a = axis.position[k - 1], b = axis.position[k];
  // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
  return {k, std::clamp(v - a, 0, std::max(b - a, 0)), b - a};
}

int32_t Blend(int32_t before, int32_t after, const Interval& at) {
  // Values 10 and 20 at offset 25 of 100 give 1250 / 100 = 12. The weighted sum must fit 32 bits.
  return base::DivideOrZero(at.offset * after + (at.width - at.offset) * before, at.width);
}

}  // namespace

uint32_t BitsAt(const uint8_t* bytes, size_t bit, unsigned width) {
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    const size_t at = bit + i;
    // Going bit by bit lets a field straddle bytes.
    value = value << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1u);
  }
  return value;
}

int32_t SignedBitsAt(const uint8_t* bytes, size_t bit, unsigned width) {
  const uint32_t raw = BitsAt(bytes, bit, width);
  const uint32_t sign = 1u << (width - 1);
  // For width 4, raw 13 becomes 13 ^ 8 = 5, then 5 - 8 = -3. The width must be 1 to 32.
  return static_cast<int32_t>(raw ^ sign) - static_cast<int32_t>(sign);
}

void ResampleNodes(const int32_t* values, const NodeAxis& x, const NodeAxis& y, int32_t stepX,
                   int32_t stepY, int countX, int countY, int32_t* out) {
  // Fewer than two nodes make no interval; `out` is then left untouched.
  if (x.count < 2 || y.count < 2) return;
  for (int r = 0; r < countY; ++r) {
    const Interval iy = IntervalOf(y, stepY * r);
    const int32_t* above = values + (iy.index - 1) * x.count;
    const int32_t* below = values + iy.index * x.count;
    for (int c = 0; c < countX; ++c) {
      const Interval ix = IntervalOf(x, stepX * c);
      const int32_t top = Blend(above[ix.index - 1], above[ix.index], ix);
      const int32_t bottom = Blend(below[ix.index - 1], below[ix.index], ix);
      out[r * countX + c] = Blend(top, bottom, iy);
    }
  }
}

}  // namespace PDAF::nvm
