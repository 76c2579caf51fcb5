// The thumbnail fields' arithmetic: a zero gain leaves the frame without a thumbnail; the gain
// ratio without a reduced readout, the clip level and the knee.
#include "q6isp/filters/IC/hardware/thumbnail_fields.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(ThumbnailFields, SpreadIsLargestOverSmallestAndNoneWithAZeroGain) {
  struct Case {
    const char* what;
    uint32_t a, b, c;
    std::optional<uint32_t> spread;
  };
  const Case cases[] = {
      {"equal gains", 4096, 4096, 4096, 4096},
      {"red twice green", 8192, 4096, 6144, 8192},
      {"largest 16-bit over unity", 65535, 4096, 4096, 65535},
      {"zero red", 0, 4096, 4096, std::nullopt},
      {"zero blue", 4096, 4096, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(thumbnail::GainSpread(c.a, c.b, c.c), c.spread) << c.what;
}

TEST(ThumbnailFields, GainRatioIs63WithoutAReducedExposureOrGain) {
  EXPECT_FLOAT_EQ(thumbnail::GainRatio(10'000, 512, 0, 256), 63.0F);
  EXPECT_FLOAT_EQ(thumbnail::GainRatio(10'000, 512, 2'500, 0), 63.0F);
  EXPECT_FLOAT_EQ(thumbnail::GainRatio(10'000, 512, 2'500, 256), 8.0F);
}

TEST(ThumbnailFields, ClipLevelIsBoundedBySpreadAnd16Bits) {
  // r = 62 (ratio 63), factor 1: (62 + 1) × 4096 = 258,048, over 16 bits.
  EXPECT_EQ(thumbnail::ClipLevel(62.0F, 1.0F, 70'000), 65535);
  EXPECT_EQ(thumbnail::ClipLevel(62.0F, 1.0F, 8192), 8192);
  // A ratio below 1 counts as none: (0 + 1) × 4096.
  EXPECT_EQ(thumbnail::ClipLevel(-0.5F, 3.0F, 65535), 4096);
  EXPECT_EQ(thumbnail::ClipLevel(0.5F, 1.0F, 65535), 6144);
  EXPECT_EQ(thumbnail::ClipLevel(0.5F, std::numeric_limits<float>::quiet_NaN(), 65535), 0)
      << "a NaN factor saturates to 0";
}

TEST(ThumbnailFields, KneeIs0999AtUnitSpreadElseLimited) {
  EXPECT_FLOAT_EQ(thumbnail::Knee(4096, 4096), 0.999F);
  // w = 2, l = 1: (2 − 1) / 1 × 0.399 + 0.6.
  EXPECT_FLOAT_EQ(thumbnail::Knee(8192, 4096), static_cast<float>(0.999));
  // w = 2, l = 1.5: 0.5 × 0.399 + 0.6.
  EXPECT_FLOAT_EQ(thumbnail::Knee(8192, 6144), static_cast<float>(0.5 * 0.399 + 0.6));
  EXPECT_FLOAT_EQ(thumbnail::Knee(8192, 8192), 0.6F) << "clip at the spread: the lower limit";
  EXPECT_FLOAT_EQ(thumbnail::Knee(8192, 0), 0.999F) << "above 0.999: limited";
}

}  // namespace
