// The focus-pixel calibration blocks read back as the decoders' documentation reads them: the
// 13-bit groups by their worked example, the 12-bit pairs, the 5-bit crosstalk values from their
// byte offsets and start slots, the reversed orders and the family-4 nibbles.
#include "rig/devices/camera/calibration/nvm/pdaf_blocks.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace rig::camera::calibration::pdaf {
namespace {

std::vector<int32_t> Ramp(int32_t first, size_t count, int32_t step = 1) {
  std::vector<int32_t> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = first + step * static_cast<int32_t>(i);
  return values;
}

/// `width` bits from bit `bit` of `bytes`, most significant first, sign-extended when asked.
int32_t Bits(const std::vector<uint8_t>& bytes, size_t bit, unsigned width, bool sign = false) {
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i, ++bit)
    value = value << 1 | (bytes.at(bit / 8) >> (7 - bit % 8) & 1);
  if (sign && (value >> (width - 1) & 1) != 0) return static_cast<int32_t>(value) - (1 << width);
  return static_cast<int32_t>(value);
}

TEST(PdafBlocksTest, EachFamilyHasTheSizesItsDecoderReads) {
  const BlockSizes sizes[] = {{312, 384}, {576, 120}, {624, 768}, {384, 72}};
  for (int family = 1; family <= 4; ++family) {
    const Blocks blocks = Encode(family, {});
    EXPECT_EQ(blocks.gain.size(), sizes[family - 1].gain) << family;
    EXPECT_EQ(blocks.xtalk.size(), sizes[family - 1].xtalk) << family;
    EXPECT_EQ(SizesOf(family).gain, sizes[family - 1].gain);
  }
  EXPECT_TRUE(Encode(5, {}).gain.empty());
}

TEST(PdafBlocksTest, ThirteenBitGroupsFollowTheWorkedExampleInNodeOrderOrReversed) {
  Calibration c;
  c.gain[H0] = Ramp(1000, 96);
  c.gain[H1] = Ramp(5000, 96, 3);
  c.gain[V0] = Ramp(200, 96, 7);
  c.gain[V1] = Ramp(8000, 96, -2);
  const Blocks one = Encode(1, c);
  for (size_t g = 0; g < 24; ++g) {
    const uint8_t* b = one.gain.data() + 13 * g;
    EXPECT_EQ(b[0] * 32 + (b[1] >> 3), c.gain[H1][4 * g]) << "value 0 is H1's";
    EXPECT_EQ((b[1] & 7) * 1024 + b[2] * 4 + (b[3] >> 6), c.gain[H0][4 * g]) << "value 1 H0's";
    EXPECT_EQ((b[11] & 31) * 256 + b[12], c.gain[H0][4 * g + 3]) << "value 7 H0's";
  }
  // Family 3: values 0, 2, 4, 6 of a group are H0 (V0), and the first value is the last node's.
  const Blocks three = Encode(3, c);
  EXPECT_EQ(Bits(three.gain, 0, 13), c.gain[H0][95]);
  EXPECT_EQ(Bits(three.gain, 13, 13), c.gain[H1][95]);
  EXPECT_EQ(Bits(three.gain, (13 * 23) * 8 + 13 * 7, 13), c.gain[H1][0]);
  EXPECT_EQ(Bits(three.gain, 312 * 8, 13), c.gain[V0][95]);
  EXPECT_EQ(Bits(three.gain, 312 * 8 + 13, 13), c.gain[V1][95]);
}

TEST(PdafBlocksTest, TwelveBitPairsHoldTheFirstAndSecondPhasesOfEachHalf) {
  Calibration c;
  c.gain[H0] = Ramp(100, 96, 11);
  c.gain[H1] = Ramp(4000, 96, -13);
  c.gain[V0] = Ramp(7, 96, 5);
  c.gain[V1] = Ramp(3000, 96, 9);
  const Blocks two = Encode(2, c);
  for (size_t k = 0; k < 96; ++k) {
    for (const auto& [offset, first, second] :
         {std::tuple{size_t{0}, H0, H1}, std::tuple{size_t{288}, V0, V1}}) {
      const uint8_t* b = two.gain.data() + offset + 3 * k;
      EXPECT_EQ(b[0] * 16 + (b[1] >> 4), c.gain[first][k]) << k;
      EXPECT_EQ((b[1] & 15) * 256 + b[2], c.gain[second][k]) << k;
    }
  }
  // Family 4: four 96-byte sub-blocks of signed pairs, H0, H1, V0, V1.
  Calibration four;
  for (int p = 0; p < kPhases; ++p) four.gain[p] = Ramp(-2048 + 60 * p, 64, 61);
  const Blocks packed = Encode(4, four);
  for (int p = 0; p < kPhases; ++p) {
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(Bits(packed.gain, (96 * p + 3 * (i / 2)) * 8 + 12 * (i % 2), 12, true),
                four.gain[p][i]);
    }
  }
}

TEST(PdafBlocksTest, CrosstalkValuesLieAtTheirBlocksOffsetsSlotsAndOrders) {
  Calibration c;
  for (int p = 0; p < kPhases; ++p) {
    for (int d = 0; d < kDirections; ++d) c.xtalk[p][d] = Ramp(-16 + 2 * p + d, 48);
  }
  // Family 2: twelve 5-bit values a block; slot 4 starts 20 bits into its 5-byte group.
  const struct {
    Phase phase;
    Direction direction;
    size_t offset;
    unsigned slot;
  } packed[] = {{H1, RIGHT, 0, 0}, {H1, LEFT, 7, 4}, {H0, BELOW, 52, 4}, {V0, BELOW, 112, 4}};
  const Blocks two = Encode(2, c);
  for (const auto& block : packed) {
    const size_t first = block.offset * 8 + (5 * block.slot) % 8;
    for (size_t i = 0; i < 12; ++i) {
      const int32_t expected = ((c.xtalk[block.phase][block.direction][i] + 16) & 31) - 16;
      EXPECT_EQ(Bits(two.xtalk, first + 5 * i, 5, true), expected) << block.offset << " " << i;
    }
  }
  // Family 1: signed bytes in grid order, block 1 H0 LEFT; family 3 reversed, block 3 H1 ABOVE.
  EXPECT_EQ(static_cast<int8_t>(Encode(1, c).xtalk[48 + 5]), c.xtalk[H0][LEFT][5]);
  EXPECT_EQ(static_cast<int8_t>(Encode(3, c).xtalk[3 * 48]), c.xtalk[H1][ABOVE][47]);
  // Family 4: H0 BELOW's sixteen nibbles at byte 24, high nibble first; the bases and exponents.
  Calibration four;
  four.xtalk[H0][BELOW] = Ramp(-8, 16);
  four.gainBase = {1, 2, 3, 250};
  four.exponents = {1, 2, 3, 4, 5, 6, 7, 15};
  const Blocks f4 = Encode(4, four);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(Bits(f4.xtalk, 24 * 8 + 4 * i, 4, true), -8 + static_cast<int32_t>(i));
  EXPECT_EQ(f4.xtalk[64 + 3], 250);
  EXPECT_EQ(f4.xtalk[70] >> 4, 5) << "the high nibble of byte 70: H0 ABOVE's exponent";
  EXPECT_EQ(f4.xtalk[71] & 15, 15);
}

}  // namespace
}  // namespace rig::camera::calibration::pdaf
