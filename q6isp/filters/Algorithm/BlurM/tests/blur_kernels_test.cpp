// The tile kernels against values worked out by hand from their definitions.
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace q6isp::BlurM {
namespace {

struct Bands {
  explicit Bands(size_t count)
      : a(count), h(count), v(count), d(count), low(4 * count), high(4 * count) {}
  std::vector<int16_t> a, h, v, d, low, high;
};

TEST(BlurKernels, OneTransformOfTwoByTwo) {
  // low_r = x_r0 + ((x_r1 - x_r0) >> 1), high_r = (x_r1 - x_r0) >> 1, then the vertical lifts.
  struct Case {
    int16_t x00, x01, x10, x11;
    int16_t a, h, v, d;
  };
  const Case cases[] = {
      // Lows 13, 24; highs 1, 4 -> a 37, h 11, v 1 + (3 >> 1) = 2, d 1.
      {12, 15, 20, 28, 37, 11, 2, 1},
      // Negative differences shift arithmetically: highs -4 and -2 (-3 >> 1), lows 16, 3 ->
      // a 19, h -13, v -4 + (2 >> 1) = -3, d 1.
      {20, 12, 5, 2, 19, -13, -3, 1},
      // A flat image: no detail, and the low band is twice the value.
      {160, 160, 160, 160, 320, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int16_t image[4] = {c.x00, c.x01, c.x10, c.x11};
    Bands bands(1);
    hlwt2(image, 2, 2, bands.a.data(), bands.h.data(), bands.v.data(), bands.d.data(),
          bands.low.data(), bands.high.data(), 0);
    EXPECT_EQ(bands.a[0], c.a);
    EXPECT_EQ(bands.h[0], c.h);
    EXPECT_EQ(bands.v[0], c.v);
    EXPECT_EQ(bands.d[0], c.d);
  }
}

TEST(BlurKernels, FlatImageHasNoEdges) {
  constexpr int kSide = 16;
  const std::vector<int16_t> image(kSide * kSide, 7 * 16);
  Bands bands(kSide * kSide / 4);
  hlwt2(image.data(), kSide, kSide, bands.a.data(), bands.h.data(), bands.v.data(), bands.d.data(),
        bands.low.data(), bands.high.data(), 0);
  std::vector<int16_t> emap(kSide * kSide / 4, -1);
  calcEmap(bands.h.data(), bands.v.data(), bands.d.data(), kSide / 2, kSide / 2, emap.data(), 0);
  for (size_t i = 0; i < emap.size(); ++i) {
    ASSERT_EQ(bands.a[i], 2 * 7 * 16);
    ASSERT_EQ(emap[i], 0);
  }
}

TEST(BlurKernels, EstimatedRootFollowsTheProcessorsEstimate) {
  // The estimate of 1/sqrt(1) is 511/512 (0x3F7F8000); refined once and multiplied back it stays
  // below 1, so the root of 1 truncates to 0, one below the exact root, as the documented vector
  // divergence says of perfect squares.
  EXPECT_EQ(EstimatedRoot(1), 0);
  EXPECT_EQ(EstimatedRoot(0), 0);  // x times an infinite estimate is NaN, which converts to 0.
  EXPECT_EQ(EstimatedRoot(-5), 0);
  // Elsewhere it is the exact truncated root or one below it.
  int below = 0;
  for (int32_t x = 2; x < (1 << 26); x += 9973) {
    const auto exact = static_cast<int>(std::sqrt(static_cast<double>(x)));
    const int root = EstimatedRoot(x);
    ASSERT_TRUE(root == exact || root == exact - 1) << x;
    below += root != exact;
  }
  EXPECT_GT(below, 0);
}

TEST(BlurKernels, EdgeMapTakesTheExactRootAfterWholeLanes) {
  // Nine positions of sqrt(9 + 16 + 0) = 5: eight in lanes, the ninth exact. In the lanes the
  // estimate of 1/5 is 409/2048; one step gives 8400887/2^23, the product rounds to
  // 13421730/2^26, and 25 times that is just below 5.
  const std::vector<int16_t> h(9, 3), v(9, 4), d(9, 0);
  std::vector<int16_t> emap(9);
  calcEmap(h.data(), v.data(), d.data(), 3, 3, emap.data(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(emap[i], 4) << i;
  EXPECT_EQ(emap[8], 5);
}

TEST(BlurKernels, NoiseOfABand) {
  int16_t mad = -1, sigma = -1;
  const int16_t zero = 0;
  int16_t scratch[8];
  calcNoiseMAD_Mean(nullptr, 0, 0, &zero, &mad, &sigma, scratch, 0);
  EXPECT_EQ(mad, 0);
  EXPECT_EQ(sigma, 0);
  // |x - 10| = 6, 2, 5, 9 -> 22 / 4 = 5; sigma (5 x 5) >> 2 = 6.
  const int16_t x[4] = {4, 12, 15, 1};
  const int16_t mean = 10;
  calcNoiseMAD_Mean(x, 2, 2, &mean, &mad, &sigma, scratch, 0);
  EXPECT_EQ(mad, 5);
  EXPECT_EQ(sigma, 6);
  EXPECT_EQ(scratch[3], 9);
}

TEST(BlurKernels, SoftThresholdLeavesOnlyWhatRisesAbove) {
  const int16_t one = 1;
  int16_t threshold = 0;
  int16_t out[4];
  // Equal to its mean with no noise: nothing is left.
  const int16_t flat[4] = {30, 30, 30, 30};
  const int16_t flatMean = 30, noSigma = 0;
  calcNoiseFilter(flat, 2, 2, &flatMean, &one, &threshold, &noSigma, out, 0);
  EXPECT_EQ(threshold, 30);
  for (int16_t value : out) EXPECT_EQ(value, 0);
  // T = 20 + (9 >> 1) = 24.
  const int16_t x[4] = {24, 25, 40, -3};
  const int16_t median = 20, sigma = 9;
  calcNoiseFilter(x, 4, 1, &median, &one, &threshold, &sigma, out, 0);
  EXPECT_EQ(threshold, 24);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 16);
  EXPECT_EQ(out[3], 0);
}

TEST(BlurKernels, MaximaOnlyOverWholeSquares) {
  const int window = 2;
  int16_t scratch[4];
  // A 1 x 1 map has no whole 2 x 2 square: nothing is read or written.
  const int16_t single = 5;
  int16_t out[4] = {-7, -7, -7, -7};
  calcEmax(&single, 1, 1, &window, out, 1, scratch, 0);
  EXPECT_EQ(out[0], -7);
  // 5 x 3: two squares along the first two rows; the last row and column are left out.
  const int16_t map[15] = {1,  9,  2,  3,  99,  //
                           4,  0,  8,  -1, 99,  //
                           99, 99, 99, 99, 99};
  calcEmax(map, 5, 3, &window, out, 2, scratch, 0);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], -7);
}

TEST(BlurKernels, EdgeClasses) {
  struct Case {
    int16_t fine, coarse;  // Maxima, scaled by 16.
    float threshold;
    float blurConf, blurExtent;
  };
  const Case cases[] = {
      {15, 15, 0.4F, 0.0F, 1.0F},          // No edge point at all.
      {5 * 16, 9 * 16, 6.0F, 0.0F, 1.0F},  // Gradual and weak at the fine level: blurred.
      {5 * 16, 9 * 16, 4.0F, 0.0F, 0.0F},  // Gradual but strong enough: not blurred.
      {9 * 16, 5 * 16, 4.9F, 1.0F, 1.0F},  // Sharp; no gradual edge, so the extent is 1.
      {7 * 16, 7 * 16, 3.0F, 0.0F, 1.0F},  // Equal levels count as edge points only.
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> fine(64, c.fine), coarse(64, c.coarse);
    float blurConf = -1, blurExtent = -1;
    detectBlur(fine.data(), coarse.data(), 8, 8, &c.threshold, &blurConf, &blurExtent, 0);
    EXPECT_EQ(blurConf, c.blurConf) << c.fine << " " << c.coarse << " " << c.threshold;
    EXPECT_EQ(blurExtent, c.blurExtent) << c.fine << " " << c.coarse << " " << c.threshold;
  }
  // Mixed: 3 sharp, 1 blurred gradual, 1 gradual that is not blurred -> 3/5 and 1/2.
  const int16_t fine[5] = {160, 160, 160, 16, 112};
  const int16_t coarse[5] = {0, 0, 0, 96, 144};
  const float threshold = 4.5F;  // Truncated to 4.
  float blurConf = 0, blurExtent = 0;
  detectBlur(fine, coarse, 5, 1, &threshold, &blurConf, &blurExtent, 0);
  EXPECT_EQ(blurConf, 3.0F / 5.0F);
  EXPECT_EQ(blurExtent, 0.5F);
}

}  // namespace
}  // namespace q6isp::BlurM
