// The local tone-mapping engine against worked values: the block layout of image sizes, the curve
// inputs against a six-decimal print, the transfer functions, the grid smoothing, the spatial
// colour matrices, the bypass frame and a measured frame against the closed forms of its stages.
#include <algorithm>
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

/// makeScaleGTC of the identity in closed form: linear above the pivot, quadratic below it.
struct ScaledIdentity {
  double pivot, slope, intercept, a, b;
  double operator()(double x) const {
    return x >= pivot ? slope * x + intercept : a * x + b * x * x;
  }
};
constexpr ScaledIdentity kFirst{0.4, 1.186667, -0.186667, 0.253333, 1.166667};
constexpr ScaledIdentity kSecond{0.6, 1.18, -0.18, 0.58, 0.5};

TEST(LtmRgbToneCurve, ScaleCurveAboutAPivot) {
  const float* identity = q6isp::ltm::globalCurveInputs.data();
  float o[257];
  CLTMComputeLTM52::makeScaleGTC(o, identity, 0.4f, 0.28f);
  for (int i = 1; i < 257; ++i) EXPECT_NEAR(o[i], kFirst(identity[i]), 2e-6) << i;
  EXPECT_NEAR(kFirst(0.4), 0.288, 1e-6);
  EXPECT_EQ(o[0], 0.0f);
  CLTMComputeLTM52::makeScaleGTC(o, identity, 0.6f, 0.12f);
  for (int i = 1; i < 257; ++i) EXPECT_NEAR(o[i], kSecond(identity[i]), 2e-6) << i;
  float source[257];
  for (int i = 0; i < 257; ++i) source[i] = identity[i] * identity[i];
  CLTMComputeLTM52::makeScaleGTC(o, source, 0.5f, 0.0f);
  for (int i = 0; i < 257; ++i) EXPECT_NEAR(o[i], source[i], 1e-6) << "strength 0: unchanged";
  CLTMComputeLTM52::makeScaleGTC(o, source, 0.0f, 0.5f);
  for (int i = 0; i < 257; ++i) EXPECT_EQ(o[i], source[i]) << "pivot 0: a copy";
}

TEST_F(LtmEngine, RgbCurveOfAnUnshapedTableIsTheSecondFixedCurve) {
  for (auto& curve : output->localCurves) {
    for (int k = 0; k < 65; ++k) curve[k] = k / 64.0f;
  }
  for (int i = 0; i < 257; ++i) output->globalLut[i] = q6isp::ltm::globalCurveInputs[i];
  // a = 0, ratio 0 (no shaping), γ = 1/1.11: B is the identity, so the curve is P1 ∘ P0⁻¹ ∘ P0.
  engine->generateRGBToneCurve(output.get(), 0.0f, 1.0f, 0, 0.0f, 0, 1.0f / 1.11f);
  EXPECT_EQ(output->validFlags & 0x10, 0x10);
  for (int i = 0; i < 257; ++i) {
    const double x = q6isp::ltm::globalCurveInputs[i];
    const double p1 = 1 - kSecond(1 - x);
    const double encoded = p1 < 0.018 ? 4.5 * p1 : 1.099 * std::pow(p1, 0.45) - 0.099;
    EXPECT_NEAR(output->rgbToneCurve[i], encoded, 3e-3) << i;
  }
  // The table becomes P0⁻¹: P0 of it gives the inputs back.
  for (int i = 8; i < 249; ++i) {
    const double x = q6isp::ltm::globalCurveInputs[i];
    EXPECT_NEAR(1 - kFirst(1 - output->globalLut[i]), x, 2e-3) << i;
  }
}

TEST_F(LtmEngine, HlgKeepsTheTablesRange) {
  for (int i = 0; i < 257; ++i) {
    output->globalLut[i] = q6isp::ltm::globalCurveInputs[i];
    output->rgbToneCurve[i] = q6isp::ltm::Bt709Oetf(q6isp::ltm::globalCurveInputs[i]);
  }
  engine->modifyGlobalCurvesForHLGEncoding(output.get());
  EXPECT_EQ(output->globalLut[0], 0.0f);
  EXPECT_EQ(output->globalLut[256], 1.0f);
  for (int i = 1; i < 257; ++i) EXPECT_GE(output->globalLut[i], output->globalLut[i - 1]) << i;
  EXPECT_NEAR(output->rgbToneCurve[0], 0.0f, 1e-6);
  EXPECT_NEAR(output->rgbToneCurve[256], 1.0f, 1e-3);
}

TEST_F(LtmEngine, DisplayModelRisesFromZeroToOneAndItsInverseKeepsTheEnds) {
  const auto& model = engine->displayModelGet();
  const auto& inverse = engine->inverseDisplayModelGet();
  EXPECT_EQ(model[0], 0.0f);
  EXPECT_FLOAT_EQ(model[64], 1.0f);
  for (int k = 1; k < 65; ++k) EXPECT_GT(model[k], model[k - 1]) << k;
  EXPECT_EQ(inverse[0], 0.0f);
  EXPECT_EQ(inverse[64], 1.0f);
  for (int k = 1; k < 65; ++k) EXPECT_GE(inverse[k], inverse[k - 1]) << k;
  EXPECT_GT(engine->displayPeakGet(), 0.0f);
}

TEST_F(LtmEngine, FillsHonourTheBudget) {
  float target[64], initial[64], weights[64], out[64];
  for (int i = 0; i < 64; ++i) {
    target[i] = 0.5f;
    initial[i] = 0.25f;
    weights[i] = 2.0f;
  }
  // The initial slopes overspend (32 against 16): all scaled by 16/32, the targets ignored.
  engine->scaleToFitRange(out, target, initial, weights, 64, 16.0f);
  for (float value : out) EXPECT_FLOAT_EQ(value, 0.125f);
  // Even slope 1 everywhere (128) stays under 200: the budget is spent uniformly.
  engine->scaleToFitRange(out, target, initial, weights, 64, 200.0f);
  for (float value : out) EXPECT_FLOAT_EQ(value, 200.0f / 128.0f);
  // Between: raised toward the targets, which reach exactly 64.
  engine->scaleToFitRange(out, target, initial, weights, 64, 64.0f);
  for (float value : out) EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(LtmEngine, FlareSearchAtTheEndsOfItsHistogram) {
  float histograms[4][64] = {};
  const int selection[4] = {0, 0, 0, 0};
  const float* inputs = q6isp::ltm::localCurveInputs.data();
  float flare = 0, ratio = 0, percentile = 0;
  histograms[0][63] = 1;  // Nothing at the dark end: the threshold is never reached.
  engine->calculateSceneFlare(inputs, &histograms[0][0], 64, selection, 0.04f, 16.0f, &flare,
                              &ratio, &percentile);
  // The 99th percentile lies in the top bin, so m = 16: the bin input of bin 16, in 64ths.
  EXPECT_FLOAT_EQ(flare, 16.0f);
  histograms[0][63] = 0;
  histograms[0][0] = 1;  // Reached in bin 0.
  engine->calculateSceneFlare(inputs, &histograms[0][0], 64, selection, 0.04f, 16.0f, &flare,
                              &ratio, &percentile);
  EXPECT_LT(flare, 1.0f);
  EXPECT_GE(flare, 0.0f);
}

TEST_F(LtmEngine, ThumbnailWithoutMiddleBinsGivesTheIdentityLumaCurve) {
  input->thumbnailHistogram[0] = 1;
  const float kernel[3] = {0.25f, 0.5f, 0.25f};
  float curve[65];
  engine->calculateThumbnailLuma0(input.get(), kernel, curve);
  for (int k = 0; k < 65; ++k) EXPECT_NEAR(curve[k], k / 64.0f, 1e-6) << k;
}

/// A frame of flat histograms and a mid-grey thumbnail at the given exposure ratio.
void FlatFrame(sLtmComputeInput& in, float exposureRatio) {
  for (auto& histogram : in.localHistograms)
    std::fill(std::begin(histogram), std::end(histogram), 1.0f / 64);
  for (auto& histogram : in.globalHistograms)
    std::fill(std::begin(histogram), std::end(histogram), 1.0f / 256);
  std::fill(std::begin(in.thumbnailHistogram), std::end(in.thumbnailHistogram), 1.0f / 64);
  std::fill(std::begin(in.sceneHistogram), std::end(in.sceneHistogram), 1.0f / 64);
  for (int k = 0; k < 64; ++k) in.thumbnailLumaSum[k] = (k + 0.5f) / 64 * 65535 / 64;
  std::fill(std::begin(in.blockPeak), std::end(in.blockPeak), 0.5f);
  std::fill(std::begin(in.blockPeakLuma), std::end(in.blockPeakLuma), 0.4f);
  in.sceneLux = 300;
  in.unclippedFraction = 1;
  in.exposureRatio = exposureRatio;
  in.gainFactor1 = 1;
  in.gainFactor2 = 1;
  in.exposureLevel = 1;
  in.globalFlareWeight = 1;
}

TEST_F(LtmEngine, MeasuredFrameGivesBoundedCurvesAndSplitsTheGain) {
  FlatFrame(*input, 100.0f);
  meta.smoothPasses = 1;
  meta.smoothWeight = 2.0f;
  engine->Process(input.get(), &meta, output.get());
  EXPECT_EQ(output->validFlags, 0x1C);
  for (int b = 0; b < 48; ++b) {
    EXPECT_EQ(output->localCurves[b][0], 0.0f) << b;
    EXPECT_EQ(output->localCurves[b][64], 1.0f) << b;
    for (int k = 0; k < 65; ++k) {
      ASSERT_TRUE(output->localCurves[b][k] >= 0 && output->localCurves[b][k] <= 1)
          << b << ":" << k;
    }
  }
  for (float value : output->rgbToneCurve) ASSERT_TRUE(std::isfinite(value));
  EXPECT_EQ(output->outputGain, 64.0f);
  EXPECT_FLOAT_EQ(output->lutDivisor, 1.5625f);
}

}  // namespace

namespace {

/// The closed forms a measured frame's tables come from, in double precision.
struct ClosedForms {
  /// makeScaleGTC of a source value c below and above the pivot (strength s, pivot value y0).
  struct Scale {
    double b, a, q;
    bool quadraticBelow;
    static Scale Of(double y0, double s) {
      const double ya = (1 - s) * y0;
      Scale scale{.b = (1 - ya) / (1 - y0), .a = 0, .q = 0, .quadraticBelow = true};
      scale.a = 2 * ya / y0 - scale.b;
      scale.q = (scale.b - ya / y0) / y0;
      if (scale.a < 0) {
        scale.a = 0;
        scale.q = ya / (y0 * y0);
      }
      return scale;
    }
    double Below(double c) const { return c * (a + q * c); }
    double Above(double c) const { return b * c - (b - 1); }
  };
  static inline const Scale kS0 = Scale::Of(0.4, 0.28);
  static inline const Scale kS1 = Scale::Of(0.6, 0.12);

  /// The two fixed curves, reflected through (0.5, 0.5).
  static double P0(double x) {
    const double u = 1 - x;
    return 1 - (u < 0.4 ? kS0.Below(u) : kS0.Above(u));
  }
  static double P1(double x) {
    const double u = 1 - x;
    return 1 - (u < 0.6 ? kS1.Below(u) : kS1.Above(u));
  }
  /// P0⁻¹: linear up to P0(0.6), then the root of the quadratic piece.
  static double P0Inverse(double y) {
    if (y <= 0.6 * kS0.b) return y / kS0.b;
    const double u = (-kS0.a + std::sqrt(kS0.a * kS0.a + 4 * kS0.q * (1 - y))) / (2 * kS0.q);
    return 1 - u;
  }
  static double Bt709(double x) { return x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099; }
};

}  // namespace

// A frame whose four global histograms hold all their pixels in the top bin: each flare search
// finds no dark pixels within its first m bins and returns the input of bin m, so the first one
// gives m = 16, F = min(0.0625 × 256, 16) / 4 = 4 and R = 0.85 (y1 = y2), the flare level in 64ths
// is a = F / 100 = 0.04 and, with every block alike, the RGB curve's pivot g = 0.04 × (the curves'
// second point) at strength R (its exponent is 1 for so small a g). Judged against the closed forms
// of the stages: P0⁻¹ for the global table, P1 ∘ P0⁻¹ ∘ B ∘ P0 for the RGB curve, the white-point
// matrix of an identity colour matrix, the floor level and the gain split.
TEST_F(LtmEngine, MeasuredFrameMatchesTheClosedFormsOfItsStages) {
  FlatFrame(*input, 100.0f);
  for (auto& histogram : input->globalHistograms) {
    std::fill(std::begin(histogram), std::end(histogram), 0.0f);
    histogram[255] = 1;
  }
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::copy(std::begin(identity), std::end(identity), input->colorMatrix);
  input->wbRatioRed = 1.5f;
  input->wbRatioBlue = 0.8f;
  input->ccmStrength = 0.5f;
  for (int b = 0; b < 48; ++b) input->ccmWeights[b] = b / 47.0f;
  input->floorInput = 0.1f;
  input->exposureIndex = 987654321ull;
  meta.smoothPasses = 1;
  meta.smoothWeight = 2.0f;
  meta.spatialCcmEnable = 1;
  meta.floorLevelEnable = 1;
  engine->Process(input.get(), &meta, output.get());

  EXPECT_EQ(output->validFlags, 0x1E);
  EXPECT_EQ(output->exposureIndex, 987654321ull);
  EXPECT_EQ(output->outputGain, 64.0f);
  EXPECT_FLOAT_EQ(output->lutDivisor, 1.5625f);
  EXPECT_NEAR(output->floorLevel, std::pow(0.1, 1.5) / 100, 1e-9);
  // Alike blocks give alike curves, which the grid smoothing keeps: each is the mean.
  for (int b = 0; b < 48; ++b) {
    for (int k = 0; k < 65; ++k) {
      ASSERT_NEAR(output->localCurves[b][k], output->meanLocalCurve[k], 1e-6) << b << ":" << k;
    }
  }
  // P0⁻¹ sampled at the inputs and read between them; it bends most near white.
  for (int i = 0; i < 257; ++i) {
    const double x = q6isp::ltm::globalCurveInputs[i];
    EXPECT_NEAR(output->globalLut[i], ClosedForms::P0Inverse(x) / 1.5625, 5e-4) << i;
  }
  const double pivot = 0.04 * output->localCurves[0][1];
  const double y0 = std::pow(pivot, 1.11);
  const ClosedForms::Scale shape = ClosedForms::Scale::Of(y0, 0.85);
  for (int i = 0; i < 257; ++i) {
    const double x = q6isp::ltm::globalCurveInputs[i];
    const double at = ClosedForms::P0(x);
    const double source = std::pow(at, 1.11);
    const double shaped = at < pivot ? shape.Below(source) : shape.Above(source);
    const double expected =
        ClosedForms::Bt709(ClosedForms::P1(ClosedForms::P0Inverse(std::clamp(shaped, 0.0, 1.0))));
    // The tables are sampled at the inputs: where B bends at its pivot, interpolating across
    // the bend costs up to a quarter knot of the change of slope, 4.5 times steeper encoded.
    const bool nearPivot = std::fabs(at - pivot) < 2.0 / 256;
    EXPECT_NEAR(output->rgbToneCurve[i], expected, nearPivot ? 3e-3 : 2e-4) << i;
  }
  // An identity colour matrix: the white-point matrix is diag(r, 1, b), each block's the blend.
  for (int b = 0; b < 48; ++b) {
    const double w = b / 47.0 * 0.5;
    const double diagonal[3] = {1 - w + w * 1.5, 1, 1 - w + w * 0.8};
    for (int i = 0; i < 9; ++i) {
      const double expected = i % 4 == 0 ? diagonal[i / 4] : 0.0;
      for (int copy = 0; copy < 3; ++copy) {
        EXPECT_NEAR(output->spatialCcm[b][i * 3 + copy], expected, 1e-6) << b << ":" << i;
      }
    }
  }
}

// A scene contrast that is zero everywhere: the global table's running sum is normalised by its
// last entry, 0, and is not a number. Its lookups must still read inside their tables.
TEST_F(LtmEngine, DegenerateContrastKeepsTheLookupsInsideTheirTables) {
  float contrast[65] = {}, slope[65] = {}, highlight[65] = {};
  engine->calculateGlobalLUTandModifySceneModels(input.get(), nullptr, nullptr, 1.0f, 0.5f, 0.0f,
                                                 true, output.get(), contrast, slope, highlight);
  EXPECT_EQ(output->validFlags & 0x08, 0x08);
}
