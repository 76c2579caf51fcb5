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

}  // namespace
}  // namespace cendro
