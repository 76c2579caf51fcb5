// The focus-pixel calibration of a camera module's memory as its maker lays it down: a gain block
// (per phase a node grid of gain values) and a crosstalk block (per phase and neighbour direction a
// node grid of crosstalk values), in one of four families of layouts. The encoders take the values
// that a decoder reads back from the blocks before it resamples them, in node order, and place them
// as each family stores them:
//   1: gain 312 bytes, 24 groups of 13 bytes of eight 13-bit values (most significant bit first;
//      values 0, 2, 4, 6 of a group H1, 1, 3, 5, 7 H0); crosstalk 384 bytes, 8 blocks of 48 signed
//      bytes (H0 RIGHT, LEFT, ABOVE, BELOW, H1 LEFT, RIGHT, ABOVE, BELOW).
//   2: gain 576 bytes, H then V, 12-bit pairs of 3 bytes (first H0 or V0, second H1 or V1);
//      crosstalk 120 bytes, 16 blocks of twelve 5-bit values packed from a start slot.
//   3: gain 624 bytes, H then V, each as family 1 but 0, 2, 4, 6 H0 (V0) and in reverse node
//      order; crosstalk 768 bytes, 16 blocks of 48 signed bytes in reverse grid order.
//   4: gain 384 bytes, four sub-blocks H0, H1, V0, V1 of 64 signed 12-bit values in pairs;
//      crosstalk 72 bytes: seven used sub-blocks of sixteen signed nibbles, the phases' gain bases
//      and the 4-bit exponents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rig::camera::calibration::pdaf {

enum Phase : int { H0 = 0, H1 = 1, V0 = 2, V1 = 3 };
enum Direction : int { ABOVE = 0, LEFT = 1, RIGHT = 2, BELOW = 3 };
inline constexpr int kPhases = 4, kDirections = 4;

struct BlockSizes {
  size_t gain;
  size_t xtalk;
};
/// The sizes a family's decoder reads.
BlockSizes SizesOf(int family);

/// What the blocks hold, in stored units and node order (grid order for crosstalk). A phase or
/// direction that a family does not store is ignored; one that it stores and is left empty is
/// written as zeros.
struct Calibration {
  std::array<std::vector<int32_t>, kPhases> gain;
  std::array<std::array<std::vector<int32_t>, kDirections>, kPhases> xtalk;
  /// Family 4: the gain base of each phase and the eight 4-bit exponents (bytes 68 to 71, high
  /// nibble first).
  std::array<uint8_t, kPhases> gainBase{};
  std::array<uint8_t, 8> exponents{};
};

struct Blocks {
  std::vector<uint8_t> gain;
  std::vector<uint8_t> xtalk;
};

/// The blocks of family `family` (1 to 4); empty blocks for any other.
Blocks Encode(int family, const Calibration& calibration);

/// Bit packing shared by the families, most significant bit first from bit `firstBit` of `bytes`.
void PutBits(std::vector<uint8_t>& bytes, size_t firstBit, unsigned width, int32_t value);

}  // namespace rig::camera::calibration::pdaf
