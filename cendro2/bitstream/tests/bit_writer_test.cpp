/*
 * Checks the bit writer, the copying of bit runs between words and the bit reversal against
 * results worked out by hand or by a compiler builtin. Each test has its own writer or buffers, so
 * their order is free.
 */
#include <gmock/gmock.h>

#include "cendro2/bitstream/WriteBits.h"

namespace cendro {
namespace {

using testing::ElementsAre;

// Of the six zero bytes, each pair followed by another zero gets a 3 behind it. The final 4 needs
// none, since only values up to 3 are escaped. The start code's 32 bits and the two inserted bytes
// make up the overhead.
TEST(WriteBits, EscapesOnlyWhatLooksLikeAStartCode) {
  WriteBits bits(/*emulation_prevention=*/true);
  bits.hevc_nal_header(32, 0, 1);
  bits.putbits(0, 40);
  bits.putbits(0x00'04, 16);
  EXPECT_THAT(bits.bytes(), ElementsAre(0, 0, 0, 1, 0x40, 1, 0, 0, 3, 0, 0, 3, 0, 0, 4));
  EXPECT_EQ(bits.overhead_bits(), 32 + 16);
}

// The largest code is 31 zeros and then 32 ones, 63 bits; the single 1 bit for value 0 fills the
// eighth byte.
TEST(WriteBits, CodesTheExtremesOfExpGolomb) {
  WriteBits bits;
  EXPECT_EQ(bits.write_ue(UINT32_MAX - 1), 63);
  EXPECT_EQ(bits.write_ue(0), 1);
  EXPECT_THAT(bits.bytes(), ElementsAre(0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF));
}

TEST(WriteBits, RefusesToHandOutAHeaderThatDidNotFit) {
  WriteBits bits;
  std::vector<uint8_t> out(2 * WriteBits::kCapacity);
  bits.putbits(0, 16);
  EXPECT_EQ(bits.CopyTo(std::span(out).first(1)).error(), HeaderError::kTooLong);
  // Two bytes are already in, so the last of these overflow the writer although the output has
  // room.
  for (uint32_t i = 0; i < WriteBits::kCapacity; ++i) bits.putbits(i, 8);
  EXPECT_EQ(bits.CopyTo(out).error(), HeaderError::kTooLong);
}

TEST(InsertBitsLsb, JoinsRunsAcrossWordsAndStaysWithinItsTarget) {
  uint32_t target[3] = {0xFFFF'FFF5};
  const uint32_t source[] = {0x8765'4321};
  ASSERT_TRUE(insertBitsLsb(target, 4, source, 32));
  ASSERT_TRUE(insertBitsLsb(target, 36, source, 8));
  // Target bits 36 to 43 are bits 4 to 11 of the second word, so 0x21 lands above the 8 left by
  // the first run.
  EXPECT_EQ(target[0], 0x7654'3215);
  EXPECT_EQ(target[1] & 0xFFF, 0x218);
  EXPECT_FALSE(insertBitsLsb(target, 64, source, 8));
}

// Against the compiler's own reversal of a word.
TEST(BitReverse, ReversesAllThirtyTwoBitsThroughTheByteTable) {
  for (const uint32_t word : {0u, 1u, 0x80000000u, 0x12345678u, 0xFFFF0000u, 0xDEADBEEFu})
    EXPECT_EQ(bitReverse(word), __builtin_bitreverse32(word)) << std::hex << word;
  // The builtin leaves a reversed byte at the top of the word, hence the shift.
  for (unsigned n = 0; n < 256; ++n)
    EXPECT_EQ(BitReverseTable256[n], __builtin_bitreverse32(n) >> 24) << n;
}

}  // namespace
}  // namespace cendro
