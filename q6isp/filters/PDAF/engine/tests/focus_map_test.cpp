// The focus-map correlation on profiles of one texture displaced between the two phases: the sums
// against sums formed here in double precision, the disparity against the displacement, and the
// vector block against the scalar one.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"

namespace {

using PDAF::PixelEngine::BandLayout;
using PDAF::PixelEngine::CorrelationRecord;
using PDAF::PixelEngine::Params;

/// A smooth texture, sampled anywhere.
double Texture(double x) {
  return 2000 + 600 * std::sin(x * 0.37) + 400 * std::sin(x * 0.11 + 1) + 250 * std::cos(x * 0.83);
}

/// Profiles of `units` entries, already at step 1: the right one displaced so that the disparity
/// (-2 x the peak's shift) is `disparity`.
struct Profiles {
  std::vector<uint16_t> left, right, resampledLeft, resampledRight;
  Profiles(uint32_t units, double disparity)
      : left(units + 32), right(units + 32), resampledLeft(units + 32), resampledRight(units + 32) {
    for (uint32_t i = 0; i < units; ++i) {
      left[i] = static_cast<uint16_t>(std::lround(Texture(i)));
      right[i] = static_cast<uint16_t>(std::lround(Texture(i + disparity / 2)));
    }
  }
};

BandLayout Layout(uint32_t units) {
  BandLayout layout{};
  layout.unitsAlong = units;
  layout.step = 1;
  layout.marginSamples = 8;
  layout.usableSamples = units - 9;
  layout.tileSamples = 64;
  layout.tileColumns = layout.usableSamples / 64;
  return layout;
}

Params Parameters(bool curveTest) {
  Params p{};
  p.shiftMin = -8, p.shiftMax = 7;
  p.curveTest = curveTest ? 1 : 0;
  const float limits[4] = {-0.005f, 0.01f, 0.009f, 0.02f};
  std::memcpy(p.curveLimits, limits, sizeof(limits));
  return p;
}

class FocusMapCorrelation : public testing::TestWithParam<double> {};

TEST_P(FocusMapCorrelation, FindsTheDisplacement) {
  const double disparity = GetParam();
  constexpr uint32_t kUnits = 8 + 4 * 64 + 9;
  Profiles p(kUnits, disparity);
  const BandLayout layout = Layout(kUnits);
  CorrelationRecord records[4] = {};
  PDAF::PixelEngine::accumulateCorrelation(false, layout, {1, -8, 7}, p.left.data(), p.right.data(),
                                           p.resampledLeft.data(), p.resampledRight.data(),
                                           records);
  for (uint32_t t = 0; t < layout.tileColumns; ++t) {
    SCOPED_TRACE(testing::Message() << "tile " << t);
    const CorrelationRecord& record = records[t];
    const uint32_t start = t == 0 ? 8 : 64 * t, end = 64 * (t + 1);
    ASSERT_EQ(record.sampleCount, (end - start) & ~7u);
    // The sums of every shift, formed here in double precision.
    for (int32_t s = -8; s <= 7; ++s) {
      double l = 0, l2 = 0, r = 0, lr = 0, r2 = 0;
      for (uint32_t i = 0; i < record.sampleCount; ++i) {
        const double a = p.left[start + i], b = p.right[start + s + i];
        l += a, l2 += a * a, r += b, lr += a * b, r2 += b * b;
      }
      const CorrelationRecord::Group& g = record.groups[s + 8];
      EXPECT_FLOAT_EQ(g.sumL, static_cast<float>(l));
      EXPECT_FLOAT_EQ(g.sumR, static_cast<float>(r));
      EXPECT_FLOAT_EQ(g.sumL2, static_cast<float>(l2));
      EXPECT_FLOAT_EQ(g.sumLR, static_cast<float>(lr));
      EXPECT_FLOAT_EQ(g.sumR2, static_cast<float>(r2));
    }
    float found = 0, confidence = 0;
    PDAF::PixelEngine::estimateTileDisparity(Parameters(true), record, found, confidence);
    EXPECT_NEAR(found, disparity, 0.25);
    EXPECT_GT(confidence, 0.9f);
  }

  // The vector block writes the same groups while no block of eight sums past 16 bits.
  CorrelationRecord vector[4] = {};
  PDAF::PixelEngine::accumulateCorrelation(true, layout, {1, -8, 7}, p.left.data(), p.right.data(),
                                           p.resampledLeft.data(), p.resampledRight.data(), vector);
  for (uint32_t t = 0; t < layout.tileColumns; ++t) {
    EXPECT_EQ(std::memcmp(records[t].groups, vector[t].groups, 16 * sizeof(records[t].groups[0])),
              0);
  }
}

INSTANTIATE_TEST_SUITE_P(Displacements, FocusMapCorrelation, testing::Values(3.0, -1.5, 0.0, 6.5));

TEST(FocusMapKernels, VectorBlockSumsInSixteenBits) {
  std::vector<uint16_t> left(64, 9000), right(64, 9000);
  float out[40];
  PDAF::PixelEngine::correlateEightShiftsVector(16, left.data(), right.data() + 8, out);
  // Two blocks of eight: 72,000 each, kept modulo 65,536.
  EXPECT_EQ(out[0], 2.0f * (72000 - 65536));
  // An invalid sample leaves its pair out of every sum.
  left[3] = 65535;
  PDAF::PixelEngine::correlateEightShiftsVector(8, left.data(), right.data() + 8, out);
  EXPECT_EQ(out[0], 7.0f * 9000);
}

TEST(FocusMapKernels, DisparityEdgeCases) {
  CorrelationRecord record{};
  float disparity = 1, confidence = 1;
  // Every group with a negative variance: correlation 0 everywhere, no result.
  record.sampleCount = 8;
  for (auto& g : record.groups) g = {10, 0, 10, 0, 0};
  PDAF::PixelEngine::estimateTileDisparity(Parameters(true), record, disparity, confidence);
  EXPECT_EQ(disparity, 0);
  EXPECT_EQ(confidence, 0);
}

TEST(FocusMapKernels, ResamplingMarksInvalidEntries) {
  BandLayout layout{};
  layout.unitsAlong = 3, layout.step = 4;
  const uint16_t left[3] = {100, 200, 65535}, right[3] = {0, 8, 16};
  uint16_t outLeft[16] = {}, outRight[16] = {};
  PDAF::PixelEngine::accumulateCorrelation(false, layout, {1, -8, 7}, left, right, outLeft,
                                           outRight, nullptr);
  const uint16_t expectLeft[9] = {100, 125, 150, 175, 200, 65535, 65535, 65535, 65535};
  const uint16_t expectRight[9] = {0, 2, 4, 6, 8, 10, 12, 14, 16};
  EXPECT_EQ(std::memcmp(outLeft, expectLeft, sizeof(expectLeft)), 0);
  EXPECT_EQ(std::memcmp(outRight, expectRight, sizeof(expectRight)), 0);
}

}  // namespace
