// The lambda words and inverse weights of the low-resolution motion search.
#include <gmock/gmock.h>

#include "cendro2/hevc/hevc_lrme_words.h"

namespace cendro {
namespace {

using testing::ElementsAre;

TEST(HevcLrmeWords, LambdaWordsOfAQpAtUnitScale) {
  EXPECT_THAT(LrmeLambdaWords(1024, 26), ElementsAre(0x20305u, 0x3F000u, 0x29000u, 0x13000u));
  // QPs below 12 count as 12.
  EXPECT_THAT(LrmeLambdaWords(1024, 3), ElementsAre(0x101u, 0x13000u, 0x13000u, 0x8000u));
  EXPECT_EQ(LrmeLambdaWords(1024, 3), LrmeLambdaWords(1024, 12));
  EXPECT_EQ(LrmeLambdaWords(1024, 60), LrmeLambdaWords(1024, 51));
}

TEST(HevcLrmeWords, InverseLumaWeights) {
  EXPECT_EQ(InverseLumaWeight(0, 6), 1024);
  EXPECT_EQ(InverseLumaWeight(-1, 6), -(1024 << 6));
  EXPECT_EQ(InverseLumaWeight(64, 6), 1024);  // A weight of one.
  EXPECT_EQ(InverseLumaWeight(32, 6), 2048);
  EXPECT_EQ(0x40000 / InverseLumaWeight(0, 0), 256);
}

// The words that undo a weight, for the motion search (the negated offset over the inverse's
// low 14 bits) and ModeDecision (0x40000 over the inverse as a signed 16-bit number).
TEST(HevcLrmeWords, WordsThatUndoAWeight) {
  struct Case {
    int32_t weight, offset;
    uint32_t log2_denominator, search_word, satd_scale;
  };
  constexpr Case kCases[] = {
      {32, 5, 6, 0xFB0800, 0x80},        // Half: f = 2,048.
      {64, 0, 6, 0x400, 0x100},          // One.
      {0, -3, 6, 0x030400, 0x100},       // No weight: f = 1,024.
      {-1, 0, 6, 0, 0},                  // f = -65,536, 0 in 16 bits.
      {-1, 1, 5, 0xFF0000, 0xFFFFFFF8},  // f = -32,768: 0x40000 / -32,768 = -8.
      {3, 0, 0, 341, 0x40000 / 341},     // A weight that does not divide evenly.
  };
  for (const Case& c : kCases) {
    const int32_t f = InverseLumaWeight(c.weight, c.log2_denominator);
    EXPECT_EQ(InverseWeightWord(f, c.offset), c.search_word) << c.weight << "/" << c.offset;
    EXPECT_EQ(SatdScale(f), c.satd_scale) << c.weight << "/" << c.offset;
  }
}

}  // namespace
}  // namespace cendro
