// The last stages of the engine's frame: the RGB tone curve, in effect P1 ∘ P0⁻¹ ∘ B ∘ P0, with B
// the global table's shape about the flare level and P0, P1 two fixed curves reflected through
// (0.5, 0.5), BT.709-encoded; the global table becomes P0⁻¹ ∘ table. With HLG output both then go
// through the pre-curve `gpre` and the RGB curve is HLG-encoded instead.
#include <algorithm>
#include <cmath>
#include <span>

#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_lookups.h"
#include "q6isp/wire/board174_synthetic_data.h"

namespace q6isp {

namespace {

constexpr size_t kPoints = ltm_grid::kGlobalPoints;
constexpr size_t kLast = kPoints - 1;
constexpr size_t kLocalLast = ltm_grid::kLocalPoints - 1;
using Curve = std::span<const float, kPoints>;

constexpr float kPivot0 = 0.4f, kStrength0 = 0.28f;
constexpr float kPivot1 = 0.6f, kStrength1 = 0.12f;
constexpr float kGammaScale = 1.11f;

std::span<const float> Inputs() { return ltm::globalCurveInputs; }

/// The point reflection of a curve through (0.5, 0.5): r[j] = 1 − c[256 − j].
void Reflect(const float* curve, float* reflected) {
  for (size_t j = 0; j < kPoints; ++j) reflected[j] = 1.0f - curve[kLast - j];
}

/// The flare-level statistics of the 48 local curves at elements j and j + 1.
struct FlareLevel {
  double max1 = 0, sum1 = 0, max2 = 0, sum2 = 0;
};

FlareLevel FlareLevelOf(const sLtmComputeOutput& output, size_t j) {
  FlareLevel level;
  const size_t first = std::min(j, kLocalLast), second = std::min(j + 1, kLocalLast);
  for (const auto& curve : output.localCurves) {
    level.max1 = std::fmax(level.max1, static_cast<double>(curve[first]));
    level.sum1 += curve[first];
    level.max2 = std::fmax(level.max2, static_cast<double>(curve[second]));
    level.sum2 += curve[second];
  }
  return level;
}

}  // namespace

void CLTMComputeLTM52::makeScaleGTC(float* o, const float* c, float x0, float s) {
  if (x0 == 0) {
    std::copy(c, c + kPoints, o);
    return;
  }
  float y0 = 0;
  if (x0 < 0) {
    y0 = c[0];
  } else if (x0 >= 1) {
    y0 = c[kLast];
  } else {
    y0 = ltm::Lookup(Inputs(), std::span<const float>(c, kPoints), x0);
  }
  const float ya = (1.0f - s) * y0;
  const float b = (1.0f - ya) / (1.0f - y0);
  const double y = y0;
  const double inverse = 1.0 / (2.0 * y * y - y * y);
  double qa = (2.0 * ya * y - b * y * y) * inverse;
  double qb = (b * y - ya) * inverse;
  if (qa < 0) {
    qa = 0;
    qb = ya / (y * y);
  }
  o[0] = 0;
  for (size_t i = 1; i < kPoints; ++i) o[i] = b * c[i] - (b - 1.0f);
  const size_t below = std::min<size_t>(
      static_cast<size_t>(std::fmax(std::ceil(256.0 * static_cast<double>(x0)), 0.0)), kPoints);
  const auto a = static_cast<float>(qa), bq = static_cast<float>(qb);
  for (size_t i = 1; i < below; ++i) o[i] = c[i] * (a + bq * c[i]);
}

void CLTMComputeLTM52::generateRGBToneCurve(sLtmComputeOutput* output, float a, float flare, float,
                                            float ratio, float, float gamma) {
  const double floorA = std::floor(static_cast<double>(a));
  const double f = static_cast<double>(a) - floorA;
  const FlareLevel level = FlareLevelOf(*output, static_cast<size_t>(std::fmax(floorA, 0.0)));
  const double m = (1 - f) * level.max1 + f * level.max2;
  const double mean = (1 - f) * level.sum1 / 48 + f * level.sum2 / 48;
  const double w = std::fmax(0.45, std::fmin(1.0, (m - mean) * 30 - 0.5));
  const auto y = static_cast<float>(mean * w + m * (1 - w));
  float g = 0;
  if (!(y > 0)) {
    g = output->globalLut[0];
  } else if (y >= 1) {
    g = output->globalLut[kLast];
  } else {
    g = ltm::Lookup(Inputs(), output->globalLut, y);
  }
  float strength = ratio;
  if (a > 0) {
    const double e = std::fmax(1.0, std::fmin(3.0, std::fmin(static_cast<double>(g) / flare * 64,
                                                             static_cast<double>(g) * 30)));
    strength = powf(ratio, static_cast<float>(e));
  }
  float* v0 = scratch[0].data();
  float* v1 = scratch[1].data();
  float* v2 = scratch[2].data();
  float* v3 = scratch[3].data();
  // B: the global inputs raised to 1.11 γ, shaped about the table's value at the flare level.
  for (size_t i = 0; i < kPoints; ++i) v0[i] = powf(ltm::globalCurveInputs[i], kGammaScale * gamma);
  makeScaleGTC(v1, v0, g, strength);
  // P0 and Q = P0⁻¹ at the inputs.
  makeScaleGTC(v3, ltm::globalCurveInputs.data(), kPivot0, kStrength0);
  Reflect(v3, v0);
  const std::span<const float> p0(v0, kPoints);
  for (size_t i = 0; i < kPoints; ++i)
    v2[i] = ltm::InverseLookup(Inputs(), p0, ltm::globalCurveInputs[i]);
  // P1.
  makeScaleGTC(v3, ltm::globalCurveInputs.data(), kPivot1, kStrength1);
  Reflect(v3, v0);
  const Curve q(v2, kPoints);
  std::copy(std::begin(output->globalLut), std::end(output->globalLut), v3);
  for (size_t i = 0; i < kPoints; ++i) output->globalLut[i] = ltm::Grid257(q, v3[i]);
  for (size_t i = 0; i < kPoints; ++i) output->rgbToneCurve[i] = ltm::Grid257(q, v1[i]);
  const std::span<const float> rgb(output->rgbToneCurve, kPoints);
  for (size_t i = 0; i < kPoints; ++i) v3[i] = ltm::Lookup(q, rgb, ltm::globalCurveInputs[i]);
  const Curve p1(v0, kPoints);
  for (size_t i = 0; i < kPoints; ++i) output->rgbToneCurve[i] = ltm::Grid257(p1, v3[i]);
  for (float& value : output->rgbToneCurve) value = ltm::Bt709Oetf(value);
  output->validFlags |= ltm_valid::kRgbToneCurve;
}

void CLTMComputeLTM52::modifyGlobalCurvesForHLGEncoding(sLtmComputeOutput* output) {
  const Curve gpre(board174::ltm_gpre::kGpre);
  float* v0 = scratch[0].data();
  std::copy(std::begin(output->globalLut), std::end(output->globalLut), v0);
  for (size_t i = 0; i < kPoints; ++i) output->globalLut[i] = ltm::Grid257(gpre, v0[i]);
  for (float& value : output->rgbToneCurve) value = ltm::SrgbDecode(value);
  for (size_t i = 0; i < kPoints; ++i) v0[i] = ltm::Grid257(gpre, output->rgbToneCurve[i]);
  // gpre ∘ curve ∘ gpre⁻¹: the pairs (gpre[j], v0[j]) read at the inputs.
  output->rgbToneCurve[0] = v0[0];
  size_t p = 1;
  for (size_t i = 1; i < kLast; ++i) {
    const float x = ltm::globalCurveInputs[i];
    while (p < kLast - 1 && gpre[p] < x) ++p;
    const float span = gpre[p] - gpre[p - 1];
    const float t = span != 0 ? (x - gpre[p - 1]) / span : 0.0f;
    output->rgbToneCurve[i] = v0[p - 1] + t * (v0[p] - v0[p - 1]);
  }
  output->rgbToneCurve[kLast] = v0[kLast];
  for (float& value : output->rgbToneCurve) value = ltm::HlgOetf(value);
}

}  // namespace q6isp
