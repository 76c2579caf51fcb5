// The local tone-mapping engine against worked values: the block layout of image sizes, the curve
// inputs against a six-decimal print, the transfer functions, the grid smoothing, the spatial
// colour matrices and the bypass frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"

namespace {

using q6isp::CLTMComputeLTM52;
using q6isp::sLtmBlockLayout;
using q6isp::sLtmComputeInput;
using q6isp::sLtmComputeMeta;
using q6isp::sLtmComputeOutput;

struct LayoutCase {
  uint32_t width, height;
  uint32_t bw, bh;
  uint16_t ox, oy, sx, sy;
  int32_t phaseX, phaseY;
  uint8_t countShift;
};

TEST(LtmBlockLayout, WorkedSizes) {
  const LayoutCase cases[] = {
      {1920, 1440, 224, 216, 64, 72, 8, 18, -51492, -32768 - 21845, 0},
      {4032, 3024, 472, 464, 128, 120, 10, 2, -50540, -49716, 2},
      {544, 416, 64, 64, 16, 16, 0, 0, -49152, -49152, 0},
      {4608, 3456, 512, 512, 256, 192, 0, 0, -65536, -32768 - 24576, 3},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const sLtmBlockLayout l = CLTMComputeLTM52::GetLTMBlockSize(c.width, c.height);
    EXPECT_EQ(l.blockWidth, c.bw);
    EXPECT_EQ(l.blockHeight, c.bh);
    EXPECT_EQ(l.originX, c.ox);
    EXPECT_EQ(l.originY, c.oy);
    EXPECT_EQ(l.phaseX, c.phaseX);
    EXPECT_EQ(l.phaseY, c.phaseY);
    EXPECT_EQ(l.endX, c.ox + 8 * c.bw);
    EXPECT_EQ(l.gridHeight, 6 * c.bh);
    EXPECT_EQ(l.cellWidth, c.bw / 4);
    EXPECT_EQ(l.cellColumns, c.bw >= 4 ? 8 * c.bw / (c.bw / 4) : 0u);
    EXPECT_EQ(l.firstBlockWidth, c.bw + c.bw / 2);
    EXPECT_EQ(l.countShift, c.countShift);
    if (c.width == 1920) {
      EXPECT_EQ(l.shiftedOriginX, c.sx);
      EXPECT_EQ(l.shiftedOriginY, c.sy);
      EXPECT_EQ(l.cellColumns, 32);
    }
  }
}

TEST(LtmBlockLayout, ImagesBelowOneBlockHaveNoCells) {
  const sLtmBlockLayout l = CLTMComputeLTM52::GetLTMBlockSize(60, 40);
  EXPECT_EQ(l.blockWidth, 0u);
  EXPECT_EQ(l.blockHeight, 0u);
  EXPECT_EQ(l.phaseX, -32768);
  EXPECT_EQ(l.phaseY, -32768);
  EXPECT_EQ(l.cellColumns, 0);
  EXPECT_EQ(l.cellRows, 0);
  EXPECT_EQ(l.cellWidth, 0u);
  EXPECT_EQ(l.countShift, 0);
}

TEST(LtmCurves, GlobalInputsAreTheSixDecimalPrintOfEachStep) {
  int differing = 0;
  for (size_t i = 0; i < q6isp::ltm_grid::kGlobalPoints; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(i) / 256.0);
    const float expected = std::strtof(text, nullptr);
    EXPECT_EQ(q6isp::ltm::globalCurveInputs[i], expected) << i << " " << text;
    if (expected != static_cast<float>(i) / 256.0f) ++differing;
  }
  EXPECT_EQ(differing, 192);
}

TEST(LtmCurves, TransferFunctionsAtTheirKnees) {
  EXPECT_NEAR(q6isp::ltm::Bt709Oetf(0.018f), 0.081f, 5e-4);  // The branches meet there.
  EXPECT_NEAR(q6isp::ltm::Bt709Oetf(1.0f), 1.0f, 1e-6);
  EXPECT_NEAR(q6isp::ltm::HlgOetf(0.0833f), 0.4999f, 1e-4);
  EXPECT_NEAR(q6isp::ltm::HlgOetf(1.0f), 1.0f, 1e-4);
  EXPECT_NEAR(q6isp::ltm::SrgbDecode(1.0f), 1.0f, 1e-5);
  EXPECT_NEAR(q6isp::ltm::SrgbDecode(0.04f), 0.04f / 12.92f, 1e-6);
}

/// A 6 × 8 grid of 65-point curves, zero but for element 10 of one block.
struct Grid {
  float curves[48][65] = {};
  float& At(int row, int column, int k = 10) { return curves[row * 8 + column][k]; }
};

TEST(LtmSmoothing, OnePassSpreadsAnInteriorAndACornerImpulse) {
  Grid interior;
  interior.At(2, 3) = 1;
  q6isp::CNeonAccelerate::levelSmooth(&interior.curves[0][0], 6, 8, 65, 2.0f, 1);
  EXPECT_FLOAT_EQ(interior.At(2, 3), 0.25f);
  EXPECT_FLOAT_EQ(interior.At(1, 3), 0.125f);
  EXPECT_FLOAT_EQ(interior.At(2, 4), 0.125f);
  EXPECT_FLOAT_EQ(interior.At(3, 2), 0.0625f);

  Grid corner;
  corner.At(0, 0) = 1;
  q6isp::CNeonAccelerate::levelSmooth(&corner.curves[0][0], 6, 8, 65, 2.0f, 1);
  EXPECT_FLOAT_EQ(corner.At(0, 0), 0.390625f);
  EXPECT_FLOAT_EQ(corner.At(0, 1), 0.234375f);
  EXPECT_FLOAT_EQ(corner.At(1, 0), 0.1953125f);
  EXPECT_FLOAT_EQ(corner.At(1, 1), 0.078125f);
}

TEST(LtmSmoothing, EndPointsAndEqualCurvesStay) {
  Grid grid;
  for (auto& curve : grid.curves) {
    for (int k = 0; k < 65; ++k) curve[k] = static_cast<float>(k) / 64.0f;
  }
  grid.At(3, 3, 0) = 0.5f;
  grid.At(3, 3, 64) = 0.25f;
  q6isp::CNeonAccelerate::levelSmooth(&grid.curves[0][0], 6, 8, 65, 2.0f, 4);
  EXPECT_EQ(grid.At(3, 3, 0), 0.5f);
  EXPECT_EQ(grid.At(3, 3, 64), 0.25f);
  EXPECT_FLOAT_EQ(grid.At(5, 7, 32), 0.5f);
  Grid untouched;
  untouched.At(2, 2) = 1;
  q6isp::CNeonAccelerate::levelSmooth(&untouched.curves[0][0], 6, 8, 65, 2.0f, 0);
  EXPECT_EQ(untouched.At(2, 2), 1.0f);
}

class LtmEngine : public testing::Test {
 protected:
  std::unique_ptr<CLTMComputeLTM52> engine = std::make_unique<CLTMComputeLTM52>("LTM52Compute");
  std::unique_ptr<sLtmComputeInput> input = std::make_unique<sLtmComputeInput>();
  std::unique_ptr<sLtmComputeOutput> output = std::make_unique<sLtmComputeOutput>();
  sLtmComputeMeta meta{};
};

TEST_F(LtmEngine, BypassWritesIdentityCurvesAndEncodedInputs) {
  meta.bypass = 1;
  input->exposureIndex = 123456789012ull;
  engine->Process(input.get(), &meta, output.get());
  for (int b = 0; b < 48; ++b) {
    for (int k = 0; k < 65; ++k) ASSERT_EQ(output->localCurves[b][k], k / 64.0f);
  }
  for (int k = 0; k < 65; ++k) EXPECT_EQ(output->meanLocalCurve[k], k / 64.0f);
  for (size_t i = 0; i < 257; ++i) {
    const float x = q6isp::ltm::globalCurveInputs[i];
    EXPECT_EQ(output->globalLut[i], x);
    const float encoded = x < 0.018f ? 4.5f * x : 1.099f * powf(x, 0.45f) - 0.099f;
    EXPECT_EQ(output->rgbToneCurve[i], encoded);
  }
  EXPECT_EQ(output->outputGain, 1.0f);
  EXPECT_EQ(output->lutDivisor, 1.0f);
  EXPECT_EQ(output->validFlags, 0x1C);
  EXPECT_EQ(output->exposureIndex, 123456789012ull);
}

TEST_F(LtmEngine, BypassWithHlgNeutralAuxAndSpatialColour) {
  meta.bypass = 1;
  meta.hlgEnable = 1;
  meta.auxCurveNeutral = 1;
  meta.spatialCcmEnable = 1;
  const float m[9] = {1.5f, -0.3f, -0.2f, -0.1f, 1.3f, -0.2f, 0.0f, -0.4f, 1.4f};
  std::copy(m, m + 9, input->colorMatrix);
  input->wbRatioRed = 1.2f;
  input->wbRatioBlue = 0.8f;
  input->ccmStrength = 1.0f;
  input->ccmWeights[0] = 0.0f;
  input->ccmWeights[1] = 1.0f;
  engine->Process(input.get(), &meta, output.get());
  EXPECT_EQ(output->validFlags, 0x1F);
  EXPECT_NEAR(output->rgbToneCurve[256], 1.0f, 1e-4);
  EXPECT_EQ(output->auxCurve[100], 0.5f);
  // Block 0: weight 0, the identity; each coefficient three times.
  for (int i = 0; i < 9; ++i) {
    for (int copy = 0; copy < 3; ++copy) {
      EXPECT_FLOAT_EQ(output->spatialCcm[0][i * 3 + copy], i % 4 == 0 ? 1.0f : 0.0f);
    }
  }
  // Block 1: weight 1, M × diag(r, 1, b) × M⁻¹, judged by its action: M⁻¹ maps it to the gains.
  // (C M)[:, 0] = r M[:, 0]: the first column of M is scaled by the red ratio.
  float cm[3] = {};
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < 3; ++k) cm[row] += output->spatialCcm[1][(row * 3 + k) * 3] * m[k * 3];
  }
  for (int row = 0; row < 3; ++row) EXPECT_NEAR(cm[row], 1.2f * m[row * 3], 1e-5);
}

}  // namespace
