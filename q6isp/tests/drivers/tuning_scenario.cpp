// The sensor tuning base and the chip classes, through the driver test image's steps, against
// the values worked out by hand from the classes' tables (board 174: platform 174).
#include <cstdint>
#include <initializer_list>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

/// Chip indices of the steps.
enum Chip : uint64_t {
  kBase,
  kIMX229,
  kOV9762,
  kIMX303,
  kIMX314,
  kIMX343,
  kIMX353,
  kIMX354,
  kIMX356,
  kIMX372,
  kIMX403,
  kIMX405,
  kIMX414,
  kIMX503,
  kIMX505,
  kIMX514,
  kIMX590,
  kVD56G0,
};

// Packs the first value into the lowest byte, so {32, 1} gives 0x0120. Values are not masked: one
// above 255 would spill into its neighbour, and more than eight would shift past the 64 bits.
uint64_t Bytes(std::initializer_list<uint64_t> bytes) {
  uint64_t packed = 0;
  unsigned shift = 0;
  for (uint64_t byte : bytes) {
    packed |= byte << shift;
    shift += 8;
  }
  return packed;
}

/// Bits of the "towntab" step, in its order.
enum Table : unsigned {
  // The enumerators are bit numbers, so inserting or moving one shifts the meaning of the bits
  // after it and has to be matched in the step's answer.
  kLux,
  kShading,
  kLuxShading,
  kTone,
  kAwb,
  kSnf,
  kDpcQ3,
  kDemosaic,
  kCnr,
  kLuxAdaptation,
  kTnr,
  kDpcQ9,
  kFscl,
  kHrd,
  kRvf,
  kBcf,
  kPeak,
  kAfStats,
  kPolynomial,
};
// Turns a list of tables into a bit set: shading, AWB and polynomial are bits 1, 4 and 18, which
// gives 0x40012. A table named twice changes nothing.
uint64_t Own(std::initializer_list<Table> tables) {
  uint64_t bits = 0;
  for (Table t : tables) bits |= uint64_t{1} << t;
  return bits;
}

// Boots the image before each test, so that the tests can send steps at once. A step answers with
// one 64-bit word, and the small packing helpers here build the expected word in the same layout,
// so a helper and its step have to change together.
class Tuning : public drv_test::DriverScenario {
 protected:
  void SetUp() override { Boot(); }
};

TEST_F(Tuning, EachClassHasItsChipIdAndItsOwnTables) {
  struct Case {
    Chip chip;
    uint64_t id;
    uint64_t own;
  };
  // The set that several classes share; those with a lux shading table of their own add that bit
  // below. The 354 set lacks the lux, peak and AF statistics tables.
  const uint64_t k343 = Own({kLux, kShading, kAwb, kHrd, kRvf, kBcf, kPeak, kAfStats, kPolynomial});
  const uint64_t k354 = Own({kShading, kAwb, kHrd, kRvf, kBcf, kPolynomial});
  const Case cases[] = {
      {kBase, 0, 0},
      {kIMX229, 0x229, Own({kLux, kShading, kAwb, kTnr, kDpcQ9, kFscl, kPeak, kAfStats})},
      {kOV9762, 0x9762,
       Own({kLux, kShading, kTone, kAwb, kSnf, kDpcQ3, kDemosaic, kCnr, kLuxAdaptation, kTnr})},
      {kIMX303, 0x303, Own({kLux, kShading, kAwb, kBcf, kPeak, kPolynomial})},
      {kIMX314, 0x314, Own({kShading, kAwb, kPolynomial})},
      {kIMX343, 0x343, k343},
      {kIMX353, 0x353, k343},
      {kIMX354, 0x354, k354},
      {kIMX356, 0x356, k343},
      {kIMX372, 0x372, k343 | Own({kLuxShading})},
      {kIMX403, 0x403, k343},
      {kIMX405, 0x405, k343 | Own({kLuxShading})},
      {kIMX414, 0x414, k354},
      {kIMX503, 0x503, k343 | Own({kLuxShading})},
      {kIMX505, 0x505, k343 | Own({kLuxShading})},
      {kIMX514, 0x514, k354 | Own({kLuxShading})},
      {kIMX590, 0x590, 0},
      {kVD56G0, 0xD56, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("tid", c.chip), c.id) << c.chip;
    // Compares the whole set, so a table too many fails as well as a missing one.
    EXPECT_EQ(Step("towntab", c.chip), c.own) << c.chip;
  }
}

TEST_F(Tuning, ValuesFollowTheSensorConfiguration) {
  struct Case {
    Chip chip;
    uint64_t configuration;
    uint64_t flag;
    // Max gain / 256, SBS, FHS, dynamic BLC, decimation h and v, AF skipping, algo decimation.
    uint64_t expected;
  };
  // The first byte is the gain limit divided by 256, so 16 stands for 4096 and 80 for 20480. The
  // flag can change the answer for one configuration: IMX303's number 4 has decimation 1 and 1
  // with it, and 0 and 0 without.
  const Case cases[] = {
      {kBase, 0, 1, Bytes({16, 0, 0, 0, 0, 0, 0, 0})},
      {kIMX229, 5, 0, Bytes({32, 1, 0, 0, 0, 0, 0, 0})},
      {kVD56G0, 0, 0, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
      {kIMX303, 4, 1, Bytes({16, 0, 0, 1, 1, 1, 0, 0})},
      {kIMX303, 4, 0, Bytes({16, 0, 0, 1, 0, 0, 0, 0})},
      {kIMX303, 7, 1, Bytes({80, 0, 0, 0, 0, 0, 0, 0})},
      {kIMX303, 6, 0, Bytes({16, 1, 0, 1, 0, 0, 0, 0})},
      {kIMX303, 3, 0, Bytes({16, 1, 0, 0, 0, 0, 0, 1})},
      {kIMX314, 4, 1, Bytes({96, 1, 0, 0, 1, 0, 0, 0})},
      {kIMX343, 1, 0, Bytes({80, 1, 0, 1, 0, 0, 1, 0})},
      {kIMX343, 4, 0, Bytes({16, 1, 1, 1, 0, 0, 0, 0})},  // dynamic on platform 174
      {kIMX343, 9, 1, Bytes({16, 1, 0, 0, 1, 1, 0, 0})},
      {kIMX353, 0, 0, Bytes({64, 1, 0, 1, 0, 0, 0, 0})},
      {kIMX353, 5, 0, Bytes({16, 1, 1, 0, 0, 0, 0, 0})},
      {kIMX353, 8, 0, Bytes({16, 1, 0, 1, 1, 1, 0, 0})},
      {kIMX356, 5, 0, Bytes({16, 1, 1, 1, 0, 0, 0, 0})},
      {kIMX372, 3, 0, Bytes({16, 1, 0, 0, 1, 1, 0, 1})},
      {kIMX372, 11, 0, Bytes({16, 1, 0, 1, 0, 0, 0, 0})},
      {kIMX354, 4, 0, Bytes({96, 1, 0, 0, 1, 0, 0, 0})},
      {kIMX403, 7, 0, Bytes({80, 1, 0, 1, 0, 0, 1, 0})},
      {kIMX403, 4, 1, Bytes({16, 1, 0, 0, 1, 1, 0, 1})},
      {kIMX403, 5, 0, Bytes({16, 1, 1, 1, 0, 0, 0, 0})},
      {kIMX405, 8, 0, Bytes({80, 1, 0, 1, 0, 0, 0, 0})},
      {kIMX405, 6, 0, Bytes({16, 1, 0, 0, 1, 1, 0, 1})},
      {kIMX414, 2, 1, Bytes({96, 0, 0, 0, 0, 0, 0, 0})},
      {kIMX414, 3, 0, Bytes({96, 1, 0, 0, 0, 0, 0, 0})},
      {kIMX503, 25, 0, Bytes({16, 1, 0, 1, 1, 1, 0, 0})},
      {kIMX503, 7, 0, Bytes({16, 1, 0, 0, 1, 1, 0, 1})},
      {kIMX503, 11, 0, Bytes({16, 1, 1, 1, 0, 0, 0, 0})},
      {kIMX503, 12, 1, Bytes({80, 1, 0, 1, 1, 1, 1, 0})},
      {kIMX505, 3, 0, Bytes({16, 1, 0, 0, 1, 1, 0, 1})},
      {kIMX505, 2, 0, Bytes({80, 1, 0, 1, 0, 0, 0, 0})},
      {kIMX514, 7, 1, Bytes({96, 0, 0, 1, 0, 0, 0, 0})},
      // A negative index is no configuration of a list (the others see 0xFFFF).
      {kIMX303, 0xFFFF'FFFF, 0, Bytes({16, 0, 0, 0, 0, 0, 0, 0})},
      {kIMX503, 0xFFFF'FFFF, 0, Bytes({16, 1, 0, 1, 1, 1, 0, 0})},
  };
  for (const Case& c : cases) {
    // The two rows with 0xFFFF'FFFF pass -1 as 32 bits. IMX303 then answers as for none of its
    // listed configurations, while IMX503 gives the same values as for its configuration 25.
    EXPECT_EQ(Step("tconfig", c.chip, c.configuration, c.flag), c.expected)
        << c.chip << " configuration " << c.configuration;
  }
}

/// The "tbin" step's packing.
uint64_t Binning(uint64_t flags, uint64_t mode, bool first, bool second,
                 std::initializer_list<uint64_t> values) {
  // The flags go in twice, in bits 0-3 and 4-7, the mode in bits 8-11 and the two booleans in bits
  // 12 and 13. The four values take 12 bits each from bit 16 up to bit 63, so there is no room for
  // a fifth. IMX303's configuration 1 gives 0x0080'0001'0000'3111.
  uint64_t packed = flags | flags << 4 | mode << 8 | uint64_t{first} << 12 | uint64_t{second} << 13;
  unsigned shift = 16;
  for (uint64_t v : values) {
    packed |= v << shift;
    shift += 12;
  }
  return packed;
}

TEST_F(Tuning, BinningAndCropOptionsFollowTheConfiguration) {
  struct Case {
    Chip chip;
    uint64_t configuration;
    uint64_t expected;
  };
  // Flags and booleans are separate answers: IMX503's configuration 21 has both booleans without
  // the flags, and IMX414's configuration 8 has the flags without the booleans. IMX303's
  // configuration 9 gives the same word as the base class.
  const Case cases[] = {
      {kBase, 0, Binning(0, 1, false, false, {0, 0, 0, 0})},
      {kIMX303, 1, Binning(1, 1, true, true, {0, 16, 0, 8})},
      {kIMX303, 3, Binning(0, 3, false, true, {0, 0, 0, 8})},
      {kIMX303, 9, Binning(0, 1, false, false, {0, 0, 0, 0})},
      {kIMX343, 6, Binning(1, 1, true, true, {0, 16, 0, 8})},  // platform 174
      {kIMX343, 3, Binning(0, 3, false, true, {0, 0, 8, 8})},
      {kIMX343, 9, Binning(0, 3, false, false, {0, 0, 0, 0})},
      {kIMX353, 8, Binning(0, 3, false, true, {0, 0, 8, 8})},
      {kIMX353, 9, Binning(1, 1, true, true, {0, 16, 16, 0})},
      {kIMX353, 4, Binning(1, 1, true, true, {0, 16, 8, 8})},
      {kIMX372, 10, Binning(1, 1, true, true, {0, 16, 16, 0})},
      {kIMX372, 9, Binning(1, 1, true, true, {0, 16, 8, 8})},
      {kIMX403, 0, Binning(1, 1, true, true, {0, 16, 8, 8})},
      {kIMX403, 4, Binning(0, 3, false, true, {0, 0, 8, 8})},
      {kIMX403, 9, Binning(0, 3, false, false, {0, 0, 0, 0})},
      {kIMX503, 16, Binning(0, 3, false, true, {0, 0, 8, 8})},
      {kIMX503, 21, Binning(0, 1, true, true, {0, 16, 8, 8})},
      {kIMX514, 5, Binning(1, 1, true, true, {0, 8, 16, 0})},
      {kIMX514, 8, Binning(1, 1, true, true, {0, 8, 8, 8})},
      {kIMX590, 2, Binning(0, 3, false, false, {0, 0, 0, 0})},
      {kIMX314, 4, Binning(0, 1, false, false, {0, 0, 0, 0})},
      {kIMX314, 5, Binning(0, 3, false, false, {0, 0, 0, 0})},
      {kIMX414, 2, Binning(0, 1, false, false, {0, 0, 0, 0})},
      {kIMX414, 8, Binning(1, 1, false, false, {0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("tbin", c.chip, c.configuration), c.expected)
        << c.chip << " configuration " << c.configuration;
  }
}

TEST_F(Tuning, FixedValuesLimitsAndTheFocusEstimator) {
  // EVMinusGet of types 0-4 above 256, the noise scale / 64, static CLUT, crop use case.
  EXPECT_EQ(Step("tfixed", kBase), Bytes({0, 0, 0, 0, 0, 4, 0, 0}));
  // 106 above 256 is an EVMinusGet result of 362, and the 4 in the sixth byte is a noise scale of
  // 256.
  EXPECT_EQ(Step("tfixed", kIMX229), Bytes({0, 0, 0, 106, 0, 4, 0, 0}));
  EXPECT_EQ(Step("tfixed", kIMX303), Bytes({0, 106, 0, 106, 106, 4, 0, 0}));
  EXPECT_EQ(Step("tfixed", kIMX514), Bytes({0, 106, 0, 106, 106, 4, 0, 1}));
  // ExposureLimit, ZeroBiasGet.
  const auto limits = [](uint64_t result, uint64_t min, uint64_t max, uint64_t bias,
                         uint64_t range) {
    // The result has 8 bits, the two limits and the bias 12 each, and the range the rest from bit
    // 44. A failing call's -1 therefore shows as 0xFF, and the 7s beside it show that the limits
    // were not written.
    return result | min << 8 | max << 20 | bias << 32 | range << 44;
  };
  EXPECT_EQ(Step("tlimits", kBase), limits(0xFF, 7, 7, 512, 0x1FE00)) << "-1, untouched";
  // In these three rows the range is 2^17 less the bias: 131,072 - 512 = 0x1FE00, and 131,072 -
  // 1024 = 0x1FC00 for OV9762.
  EXPECT_EQ(Step("tlimits", kIMX303), limits(0, 256, 1024, 512, 0x1FE00));
  EXPECT_EQ(Step("tlimits", kOV9762), limits(0xFF, 7, 7, 1024, 0x1FC00));
  // Slope, offset (x 100), slave range (x 100), re-initialisation window.
  const auto estimator = [](uint64_t results, int slope, int offset, int min, int max,
                            uint64_t window) {
    // The masks cut negative numbers to 12 bits before they are widened; without them the sign
    // would fill all the higher fields. An offset of -420 is packed as 0xE5C. Each field holds
    // -2048 to 2047 at most.
    return results | uint64_t(slope & 0xFFF) << 4 | uint64_t(offset & 0xFFF) << 16 |
           uint64_t(min & 0xFFF) << 28 | uint64_t(max & 0xFFF) << 40 | window << 52;
  };
  EXPECT_EQ(Step("testim", kBase), 0u);
  EXPECT_EQ(Step("testim", kIMX303), estimator(7, 272, -420, 651, 675, 3));
  EXPECT_EQ(Step("testim", kIMX343), estimator(7, 272, -420, 651, 675, 3)) << "not 162";
  EXPECT_EQ(Step("testim", kIMX354), 0u);
}

TEST_F(Tuning, CropLimitsAndFusionPaddingOverTheZoom) {
  // Configuration, frame width and frame height in 16 bits each. The zoom is the step's next
  // argument, with 1024 for 1.0x, so 1792 is 1.75x.
  const auto args = [](uint64_t configuration) {
    return configuration | uint64_t{4032} << 16 | uint64_t{3024} << 32;
  };
  const auto limits = [](uint64_t x, uint64_t y, uint64_t px, uint64_t py) {
    return x | y << 16 | px << 32 | py << 48;
  };
  // 1.75x: trunc(4032 / 1.75) = 2304 < 2486, x = (4032 - 2486) / 2; t = 648 > 521, h = 2082.
  EXPECT_EQ(Step("tcrop", kIMX303, args(1), 1792), limits(773, 471, 2486, 2082));
  // 2.0x: (4032 - trunc(2016 x 1.3)) / 2 and (3024 - trunc(1512 x 1.5)) / 2.
  EXPECT_EQ(Step("tcrop", kIMX303, args(1), 2048), limits(706, 378, 2620, 2268));
  // 1.0x: no crop; padding 4502 x 3594 widened to the 4:3 aspect (4792), then the frame.
  EXPECT_EQ(Step("tcrop", kIMX303, args(1), 1024), limits(0, 0, 4032, 3024));
  EXPECT_EQ(Step("tcrop", kIMX303, args(0), 1792), limits(0xFFFF, 0xFFFF, 0, 0));
  // IMX343 does in configuration 0 what IMX303 does in configuration 1; IMX303's configuration 0
  // above has no such limits.
  EXPECT_EQ(Step("tcrop", kIMX343, args(0), 1792), limits(773, 471, 2486, 2082));
  // At 3.0x the limits are a quarter of the frame, 4032 / 4 = 1008 and 3024 / 4 = 756. At 2.0x the
  // same configuration writes none, so the 1 and 1 they held before the call come back.
  EXPECT_EQ(Step("tcrop", kIMX372, args(0), 3072), limits(1008, 756, 0, 0));
  EXPECT_EQ(Step("tcrop", kIMX372, args(0), 2048), limits(1, 1, 0, 0)) << "left unchanged";
  EXPECT_EQ(Step("tcrop", kIMX372, args(2), 3072), limits(0xFFFF, 0xFFFF, 0, 0));
  EXPECT_EQ(Step("tcrop", kIMX403, args(0), 3072), limits(0xFFFF, 0xFFFF, 0, 0));
}

// Converting an infinity, a NaN or a value out of range to an integer is undefined in C++ and
// differs between processors. The expected numbers hold only while the conversion saturates
// explicitly.
TEST_F(Tuning, AZeroZoomGivesTheSameLimitsOnEveryPort) {
  const auto limits = [](uint64_t x, uint64_t y, uint64_t px, uint64_t py) {
    return x | y << 16 | px << 32 | py << 48;
  };
  // Below 1.5x: no crop. The padding's width / 0 is infinite, saturated to 2^31 - 1: with 470
  // and 570 added, as 16-bit values, 469 and 569; then widened to the 4:3 aspect,
  // trunc(569 x 4 / 3) = 758.
  const uint64_t frame = 1 | uint64_t{4032} << 16 | uint64_t{3024} << 32;
  // The low 16 bits of 2^31 - 1 are 0xFFFF, and adding 470 wraps to 469, adding 570 to 569. The
  // width of 469 is then too narrow for 4:3 and becomes 758.
  EXPECT_EQ(Step("tcrop", kIMX303, frame, 0), limits(0, 0, 758, 569));
  EXPECT_EQ(Step("tcrop", kIMX343, frame, 0), limits(0, 0, 758, 569));
  // An empty frame: 0 / 0 is NaN, saturated to 0; the padding is limited to the frame.
  EXPECT_EQ(Step("tcrop", kIMX303, 1, 0), limits(0, 0, 0, 0));
}

TEST_F(Tuning, SharpeningOverrides) {
  // Pairs 3, 9, 10, 11, 14, 15 as written (0 where not).
  EXPECT_EQ(Step("tsharp", kIMX343, 1 << 8, 0), Bytes({166, 217, 0, 0, 153, 249}));
  // The second byte of the first argument chooses between two sets of values: 1 gives the row
  // above, 0 this one. Any pair the class does not write reads as 0.
  EXPECT_EQ(Step("tsharp", kIMX343, 0, 0), Bytes({0, 179, 0, 0, 0, 144}));
  EXPECT_EQ(Step("tsharp", kIMX343, 1, 0), 0u) << "a flag set";
  // k = ((f - 0.55) x -0.33 / 0.45 + 1) x 128: 128 at 0.55, 85.76 at 1.0.
  EXPECT_EQ(Step("tsharp", kIMX354, 0, 550), Bytes({0, 218, 128, 128, 0, 96}));
  // The factor is passed in thousandths. At 1.0, k is 85.76: pairs 10 and 11 round to 86, and pair
  // 9 is 218 x 85.76 / 128 = 146. Pair 15 does not follow k and stays 96.
  EXPECT_EQ(Step("tsharp", kIMX354, 0, 1000), Bytes({0, 146, 86, 86, 0, 96}));
  EXPECT_EQ(Step("tsharp", kIMX354, 1 << 8, 1000), 0u);
  // IMX514 uses the same k for pairs 10 and 11 but leaves pair 9 alone.
  EXPECT_EQ(Step("tsharp", kIMX514, 0, 1000), Bytes({0, 0, 86, 86, 0, 96}));
  EXPECT_EQ(Step("tsharp", kIMX372, 1 << 8, 0), Bytes({0, 0, 0, 0, 0, 88}));
  EXPECT_EQ(Step("tsharp", kIMX372, 1 << 8 | uint64_t{1} << 32, 0), 0u) << "both values";
  EXPECT_EQ(Step("tsharp", kIMX353, 0, 0), 0u);
}

TEST_F(Tuning, SharpeningGainsSaturateOverAnyNoiseFactor) {
  // Steps take integers, so the factors are passed as the bit patterns of 32-bit floats.
  constexpr uint64_t kNaN = 0x7FC0'0000, kInfinity = 0x7F80'0000, kMinusInfinity = 0xFF80'0000;
  constexpr uint64_t kMinus1000 = 0xC47A'0000;  // -1000.0f: k = 94,046.3
  // Pairs 3, 9, 10, 11, 14, 15: a NaN gain writes 0, a gain beyond a byte 255, one below it 0.
  EXPECT_EQ(Step("tsharpf", kIMX354, 0, kNaN), Bytes({0, 0, 0, 0, 0, 96}));
  // The slope is negative, so a factor of plus infinity makes k minus infinity and the gains 0,
  // while minus infinity, next, makes them 255.
  EXPECT_EQ(Step("tsharpf", kIMX354, 0, kInfinity), Bytes({0, 0, 0, 0, 0, 96}));
  EXPECT_EQ(Step("tsharpf", kIMX354, 0, kMinusInfinity), Bytes({0, 255, 255, 255, 0, 96}));
  EXPECT_EQ(Step("tsharpf", kIMX514, 0, kMinus1000), Bytes({0, 0, 255, 255, 0, 96}));
}

TEST_F(Tuning, TheHostsBlackLevelCurveReplacesTheBuiltInOneOnceSwitchedOn) {
  constexpr uint64_t kOverride = 0xC00, kCount = 0xC01, kData = 0xC02;
  // The step's answer is unsigned; the cast brings back the sign of the offset.
  const auto offset = [&](uint64_t gain, uint64_t divisor) {
    return static_cast<int32_t>(Step("tblc", kIMX229, gain, divisor));
  };
  // The write is accepted, but the switch stays off because there is no curve to use yet.
  EXPECT_EQ(Step("tpropw", kIMX229, kOverride, 1), 0u);
  EXPECT_EQ(Step("tpropr", kIMX229, kOverride), 0u) << "no points yet";
  // Two points take four values, each a gain followed by its offset: 256 gives 0, and 1024 gives
  // 0xFFC0, which is -64 in 16 bits. The points have to be in place before the override is
  // switched on.
  Step("tpropw", kIMX229, kCount, 2);
  for (uint64_t value : {256u, 0u, 1024u, 0xFFC0u}) Step("tpropw", kIMX229, kData, value);
  Step("tpropw", kIMX229, kData, 77);  // a fifth: ignored
  Step("tpropw", kIMX229, kOverride, 1);
  EXPECT_EQ(Step("tpropr", kIMX229, kOverride), 1u);
  // The gain word x 256 / divisor: 640, 200, 2000.
  EXPECT_EQ(offset(640, 256), -32);
  EXPECT_EQ(offset(200, 256), 0);
  EXPECT_EQ(offset(2000, 256), -64);
  // No divisor yet: gain 0, the first offset; a gain word above 2^24 does not wrap.
  EXPECT_EQ(offset(640, 0), 0);
  // 2^25 x 256 is 2^33, which in 32 bits would be 0 and give the first offset instead of the last.
  EXPECT_EQ(offset(0x200'0000, 1), -64);
  // While on, the curve is not rewritten.
  Step("tpropw", kIMX229, kCount, 5);
  EXPECT_EQ(Step("tpropr", kIMX229, kCount), 2u);
  // The last offset went in as 0xFFC0 and comes back sign-extended to 32 bits.
  for (uint64_t value : {256u, 0u, 1024u, 0xFFFF'FFC0u}) {
    EXPECT_EQ(Step("tpropr", kIMX229, kData), value);
  }
  EXPECT_EQ(Step("tpropr", kIMX229, kData), 0xDEADu) << "past the end";
  Step("tpropw", kIMX229, kOverride, 0);
  EXPECT_EQ(Step("tpropr", kIMX229, kOverride), 0u);
  // 640 / 256 is 2.5x, halfway from 1x to 4x, hence half of -16.
  EXPECT_EQ(offset(640, 256), -8) << "the built-in curve: 0 at 1x, -16 at 4x";
  EXPECT_EQ(Step("tblc", kBase, 640, 256), 0u) << "the base has no curve";
}

TEST_F(Tuning, DefectPixelModeAndColourTransferScale) {
  const auto gains = [](uint64_t a, uint64_t b, uint64_t c, uint64_t lux) {
    return a | b << 16 | c << 32 | lux << 48;
  };
  EXPECT_EQ(Step("tdpc", gains(1536, 1, 1, 5), 100), 2u);
  // With the same gains, 66667 still gives 1 and 66668 gives 2, which pins the limit to the exact
  // unit. The later rows give 2 with only 100, because of the lux index or the gains.
  EXPECT_EQ(Step("tdpc", gains(1000, 100, 100, 5), 66667), 1u);
  EXPECT_EQ(Step("tdpc", gains(1000, 100, 100, 5), 66668), 2u);
  EXPECT_EQ(Step("tdpc", gains(1000, 100, 100, 4), 100), 2u);
  // 1024 x 256 x 16384 would be 0 in 32 bits and pass for a very low gain.
  EXPECT_EQ(Step("tdpc", gains(1024, 256, 16384, 5), 100), 2u) << "a product of 2^32";
  EXPECT_EQ(Step("tctf", 1000), Bytes({48, 36, 48, 36}));
  EXPECT_EQ(Step("tctf", 80), Bytes({10, 7, 10, 7}));
}

TEST_F(Tuning, NoiseFilterSettingsAndCurve) {
  // entry | level << 16 | scale << 24 | first threshold << 40.
  const auto nf = [](uint64_t entry, uint64_t level, uint64_t scale, uint64_t t0) {
    return entry | level << 16 | scale << 24 | t0 << 40;
  };
  constexpr uint64_t kEnable = 1, kFixed = 2;
  // At gain 256 the entry falls in a straight line from 3277 at index 0 to 0 at index 32, with
  // 1638 halfway, and stays 0 after that.
  EXPECT_EQ(Step("tnf", 256, kEnable, 0), nf(3277, 0, 716, 716));
  EXPECT_EQ(Step("tnf", 256, kEnable, 16), nf(1638, 0, 716, 716));
  EXPECT_EQ(Step("tnf", 256, kEnable, 32), nf(0, 0, 716, 716));
  EXPECT_EQ(Step("tnf", 256, kEnable, 64), nf(0, 0, 716, 716));
  // Four times the gain doubles the scale to 1432 and raises the level to 2. The curve now stays
  // level up to index 32 and reaches 0 at 48, with half of 3276 at index 40.
  EXPECT_EQ(Step("tnf", 1024, kEnable, 12), nf(3277, 2, 1432, 1432));
  EXPECT_EQ(Step("tnf", 1024, kEnable, 13), nf(3276, 2, 1432, 1432));
  EXPECT_EQ(Step("tnf", 1024, kEnable, 32), nf(3276, 2, 1432, 1432));
  EXPECT_EQ(Step("tnf", 1024, kEnable, 40), nf(1638, 2, 1432, 1432));
  EXPECT_EQ(Step("tnf", 1024, kEnable, 48), nf(0, 2, 1432, 1432));
  // Below 256 the scale shrinks with the gain: 716 x 100 / 256 = 279.7, cut to 279.
  EXPECT_EQ(Step("tnf", 100, kEnable, 0), nf(3277, 0, 279, 279));
  EXPECT_EQ(Step("tnf", 1024, 0, 8), nf(2048, 0, 716, 716)) << "built in";
  // Without the enable bit the gain has no effect on the scale, and the entry loses 256 per index
  // after 8: 2048, 1792, down to 0 at 16.
  EXPECT_EQ(Step("tnf", 1024, 0, 9), nf(1792, 0, 716, 716));
  EXPECT_EQ(Step("tnf", 1024, 0, 15), nf(256, 0, 716, 716));
  EXPECT_EQ(Step("tnf", 1024, 0, 16), nf(0, 0, 716, 716));
  // The one row in which the first threshold differs from the scale.
  EXPECT_EQ(Step("tnf", 1024, kEnable | kFixed, 0), nf(2048, 0, 1024, 1536));
}

TEST_F(Tuning, TheIMX353FamilysKnobFollowsTheFrameGain) {
  constexpr uint64_t kOverride = 1, kGainMarker = 4, kFlag = 8;
  const auto gains = [](uint64_t a, uint64_t b, uint64_t c) { return a | b << 16 | c << 32; };
  const uint64_t unity = gains(256, 256, 256);  // 2^24 >> 16 = 256
  // The low byte holds the flags and the next one the mode. A result of 100 further down means
  // that the knob was left as it was.
  EXPECT_EQ(Step("tknob", kIMX353, kOverride | 2 << 8, unity), 128u);
  EXPECT_EQ(Step("tknob", kIMX353, 2 | 8 << 8, unity), 128u) << "the second marker";
  EXPECT_EQ(Step("tknob", kIMX353, kOverride | 4 << 8, unity), 100u) << "mode 4: left";
  EXPECT_EQ(Step("tknob", kIMX353, kGainMarker, unity), 140u);
  // G is the product of the three gains shifted right by 16: 4096 x 256 x 768 gives 12288.
  EXPECT_EQ(Step("tknob", kIMX353, kFlag, gains(4096, 256, 768)), 160u) << "G 12288";
  EXPECT_EQ(Step("tknob", kIMX356, kFlag, gains(4096, 256, 1024)), 180u) << "G 16384";
  EXPECT_EQ(Step("tknob", kIMX372, kFlag, gains(0xFFFF, 0xFFFF, 0xFFFF)), 180u);
  // The value stops rising at 180, which G 16384 already reaches. The product needs 64 bits: 2^36
  // would be 0 in 32 and look like no gain at all.
  EXPECT_EQ(Step("tknob", kIMX353, kFlag, gains(4096, 4096, 4096)), 180u) << "2^36";
  EXPECT_EQ(Step("tknob", kIMX353, 0, unity), 100u);
  EXPECT_EQ(Step("tknob", kIMX343, kFlag, unity), 100u) << "not the family";
}

TEST_F(Tuning, FocusStatisticsCoefficientsAreSharedByTheClass) {
  const auto coefficients = [](uint64_t r) { return r | (r + 1) << 16 | (r + 2) << 32; };
  // Stores r, r + 1 and r + 2 through the first chip's class, then reads them back through the
  // last argument's.
  EXPECT_EQ(Step("tafcoef", kIMX353, 7, kIMX372), coefficients(7)) << "one record a family";
  EXPECT_EQ(Step("tafcoef", kIMX343, 40, kIMX343), coefficients(40));
  // Relies on the 7 stored two steps earlier: the records outlast a step, so the order of these
  // checks matters.
  EXPECT_EQ(Step("tafcoef", kBase, 90, kIMX353), coefficients(7)) << "the base's is its own";
  EXPECT_EQ(Step("tafcoef", kIMX590, 91, kBase), coefficients(91)) << "no record: the base's";
}

TEST_F(Tuning, LensShadingPolynomialsPerConfiguration) {
  struct Case {
    Chip chip;
    uint64_t configuration;
    uint64_t table;
  };
  // A configuration past a class's last table takes that last table: IMX303 gives 8 for 20, IMX503
  // gives 21 for 30, and IMX354 gives 4 for 7.
  const Case cases[] = {
      {kBase, 5, 0},     {kIMX303, 3, 3}, {kIMX303, 8, 8},   {kIMX303, 20, 8},
      {kIMX314, 1, 1},   {kIMX314, 9, 2}, {kIMX503, 20, 20}, {kIMX503, 30, 21},
      {kIMX372, 10, 10}, {kIMX354, 4, 4}, {kIMX354, 7, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("tpoly", c.chip, c.configuration), c.table) << c.chip << " " << c.configuration;
  }
  EXPECT_EQ(Step("tslow", kIMX343), 0u) << "no metadata, no sensor";
}

}  // namespace
