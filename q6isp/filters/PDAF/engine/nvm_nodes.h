// Reading the calibration blocks of a module's memory: packed fields, and the node grids that
// their values lie on, resampled onto a calibration lattice. Shared by the unit decoders and the
// infrared module's PDP preset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDAF::nvm {

/// The `width`-bit field that starts `bit` bits into `bytes`, most significant bit first.
uint32_t BitsAt(const uint8_t* bytes, size_t bit, unsigned width);
/// As BitsAt, sign-extended.
int32_t SignedBitsAt(const uint8_t* bytes, size_t bit, unsigned width);
/// Value k (0 to 7) of a group of eight 13-bit values in 13 bytes.
inline uint32_t Value13(const uint8_t* group, unsigned k) { return BitsAt(group, 13 * k, 13); }
/// The first and second 12-bit value of a 3-byte pair b0 b1 b2.
inline uint32_t First12(const uint8_t* pair) { return pair[0] * 16u + (pair[1] >> 4); }
inline uint32_t Second12(const uint8_t* pair) { return (pair[1] & 15u) * 256u + pair[2]; }

/// Positions of the nodes along one axis, ascending.
struct NodeAxis {
  static constexpr int kMaxNodes = 16;
  int32_t position[kMaxNodes];
  int count;

  static constexpr NodeAxis Regular(int32_t first, int32_t step, int count) {
    NodeAxis axis{};
    axis.count = count;
    for (int i = 0; i < count; ++i) axis.position[i] = first + step * i;
    return axis;
  }
};

/// Resamples `values` (x.count per row, y.count rows) onto the points (stepX·c, stepY·r) of a
/// countX × countY lattice, row by row into `out`: linear across x within the node interval, then
/// across y, each division truncating. Points before the first node take its value, after the last
/// the last one's.
void ResampleNodes(const int32_t* values, const NodeAxis& x, const NodeAxis& y, int32_t stepX,
                   int32_t stepY, int countX, int countY, int32_t* out);

}  // namespace PDAF::nvm
