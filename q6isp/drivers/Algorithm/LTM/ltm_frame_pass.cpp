// The engine's frame pass. With `bypass` the local curves and the mean are the identity, the
// global table is its inputs and the RGB curve their BT.709 (or HLG) encoding, at unit gains.
// Otherwise: the models of the frame, the flare estimates, the global table, the global
// allocation, the 48 local allocations, their smoothing across the grid, the RGB curve and the
// gains. P is `totalGain`, Pc `clampedGain`.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"

namespace q6isp {

namespace {

// Runs the engine for one frame and keeps the intermediate results in members, so the order of the
// steps matters. SetGains comes before the steps that read the gains, and ModelHighlights sets the
// tone exponent that the global table and the allocations take. AllocateCurves turns the global
// allocation's slopes into limits for the blocks. SetOutputGain comes last because it rescales the
// finished global table.
constexpr int kAllHistograms[4] = {0, 1, 2, 3};
// Index 0 in all four places, for the call that passes the scene histogram instead of the global
// ones.
constexpr int kFirstHistogram[4] = {0, 0, 0, 0};
constexpr float kMeanOf48 = 0.020833334f;

/// Entries 0 .. floor(n) − 1 are 1, entry floor(n) is the fraction when n < limit, others 0.
void StepMask(float n, float limit, float* mask) {
  // The clamp keeps the conversion to an index in range. For n = 5.76 entries 0 to 4 become 1 and
  // entry 5 becomes 0.76.
  n = std::clamp(n, 0.0f, 65.0f);
  std::fill(mask, mask + ltm_grid::kLocalPoints, 0.0f);
  const auto whole = static_cast<size_t>(std::floor(n));
  for (size_t i = 0; i < whole && i < ltm_grid::kLocalPoints; ++i) mask[i] = 1;
  if (n < limit && whole < ltm_grid::kLocalPoints) mask[whole] = n - static_cast<float>(whole);
}

}  // namespace

void CLTMComputeLTM52::calculateSpatialLTC(const sLtmComputeInput* input,
                                           const sLtmComputeMeta* meta, sLtmComputeOutput* output) {
  if (meta->bypass != 0) {
    WriteIdentity(*meta, *output);
    return;
  }
  const bool extended = meta->extendedRange != 0;
  calculateLocalLuminance(input, meta);
  SetGains(*input, extended);
  // The side weight shrinks as the gain grows, and the three weights sum to 1. A gain of 1 gives
  // about 0.287, 0.426, 0.287; a gain of 10 leaves only about 0.019 on each side.
  const float p = powf(2.0f, -0.435f * totalGain - 1.3651f);
  smoothKernel = {p, 1 - 2 * p, p};
  calculateThumbnailLuma0(input, smoothKernel.data(), luma0Curve.data());
  // Brightness position: 0 up to level 4, 0.5 at 513.5 and 1 from 1023.
  const auto c = static_cast<float>(
      std::clamp((static_cast<double>(adaptationLevel) - 4.0) / 1019.0, 0.0, 1.0));
  const Flare flare = EstimateFlare(*input, extended);
  const float luminance = adaptationLevel / 3.14f;
  calculateSceneModel(luminance, 0.002f * luminance, luminance / 64.0f, totalGain, clampedGain,
                      exposureStrength, extended, input, luma0Curve.data(), sceneContrast.data(),
                      sceneSlope.data(), modelLevels.data(), modelResponse.data());
  ModelHighlights(*input, c, extended);
  // Marks the bins whose index times the gain stays below 64: a gain of 4 keeps bins 0 to 15.
  StepMask(fminf(64.0f / clampedGain, 64.0f), 64.0f, unclippedMask.data());
  float flare3 = 0, ratio3 = 0, percentile = 0;
  calculateSceneFlare(ltm::globalCurveInputs.data(), &input->globalHistograms[0][0],
                      ltm_grid::kGlobalBins, kAllHistograms, 0.15f, 46.08f, &flare3, &ratio3,
                      &percentile);
  // Crosses zero at a flare of 0.9216 and is capped at 1 from above. A flare of 2.88 with ratio
  // 0.5 gives (0.25 − 0.08) × 0.5 × 4 = 0.34.
  const auto flareStrength = static_cast<float>(
      std::fmin(1.0, (static_cast<double>(flare3) / 11.52 - 0.08) * ratio3 * 4.0));
  // Must be rebuilt for every frame, because AllocateCurves overwrites the mask.
  StepMask(11.52f / clampedGain, 64.0f, flareMask.data());
  calculateGlobalLUTandModifySceneModels(input, nullptr, nullptr, clampedGain, toneExponent,
                                         flareStrength, extended, output, sceneContrast.data(),
                                         sceneSlope.data(), highlightModel.data());
  AllocateCurves(*input, *meta, *output, flareStrength);
  if (extended) {
    // Lifts the table before the RGB curve is generated from the output. With lutGamma 1.3 a value
    // of 0.25 becomes about 0.34; outside extended range the gamma is 1 and the step is not
    // needed.
    for (float& value : output->globalLut) value = powf(value, 1.0f / lutGamma);
  }
  generateRGBToneCurve(output, flare.level, flare.flare, 0, flare.ratio, 0, lutGamma);
  if (meta->hlgEnable != 0) modifyGlobalCurvesForHLGEncoding(output);
  SetOutputGain(*input, *meta, *output);
}

void CLTMComputeLTM52::SetGains(const sLtmComputeInput& input, bool extended) {
  totalGain = input.exposureRatio * input.gainFactor2 * input.gainFactor1;
  // At least 1, so the divisions by it elsewhere in the pass never enlarge a value.
  clampedGain = static_cast<float>(std::fmax(static_cast<double>(totalGain), 1.0));
  // Reset for every frame, so an ordinary frame does not inherit the values of an extended one.
  exposureStrength = 1;
  exposureWeight = 1;
  lutGamma = 1;
  adaptationLevel = input.sceneLux;
  if (extended) {
    exposureStrength = input.exposureLevel;
    // Equals 0.1 / exposureProduct, capped at 1: a product of 0.4 gives 0.25.
    exposureWeight = static_cast<float>(
        std::fmin(1.0, 15.0 / (static_cast<double>(input.exposureProduct) * 150.0)));
    // Dim scenes move halfway to 150, so 50 becomes 100.
    if (input.sceneLux < 150) adaptationLevel = (adaptationLevel + 150) * 0.5f;
    const double strength = exposureStrength;
    const double g = std::fmax(1.0, strength * strength * strength);
    // Strength 2 gives g = 8, and with weight 0.25 the result is 0.875 × 0.4 × 0.5 + 1 = 1.175. A
    // strength of at most 1, or a weight of 1, leaves the gamma at 1.
    const auto raised = static_cast<float>(
        (1 - 1 / g) * 0.4 * (1 - static_cast<double>(sqrtf(exposureWeight))) + 1);
    lutGamma = fminf(1.3f, raised);
  }
  // Applied after the dim-scene adjustment, so the luminance derived from the level stays above
  // zero.
  adaptationLevel = fmaxf(adaptationLevel, 7.0f);
}

CLTMComputeLTM52::Flare CLTMComputeLTM52::EstimateFlare(const sLtmComputeInput& input,
                                                        bool extended) {
  Flare result;
  float percentile = 0;
  calculateSceneFlare(ltm::globalCurveInputs.data(), &input.globalHistograms[0][0],
                      ltm_grid::kGlobalBins, kAllHistograms, 0.02f, 16.0f, &result.flare,
                      &result.ratio, &percentile);
  result.flare = static_cast<float>(std::fmin(static_cast<double>(result.flare), 16.0));
  const float w = input.globalFlareWeight;
  if (w < 1) {
    float flare2 = 0, ratio2 = 0;
    calculateSceneFlare(ltm::localCurveInputs.data(), input.sceneHistogram, ltm_grid::kLocalBins,
                        kFirstHistogram, 0.04f, 16.0f, &flare2, &ratio2, &percentile);
    const double wd = w;
    // The scene histogram can raise the estimate but not lower it. With w = 0.25, a global flare
    // of 4 and a scene flare of 8, the result is 8 × 0.75 + 4 × 0.25 = 7.
    result.flare =
        static_cast<float>(std::fmax(result.flare, flare2) * (1 - wd) + wd * result.flare);
    result.ratio =
        static_cast<float>(std::fmax(result.ratio, ratio2) * (1 - wd) + wd * result.ratio);
  }
  // Extended range sets a lower bound: an exposure level of 4 gives at least 0.75. It precedes the
  // level below, which is derived from the raised flare.
  if (extended) result.flare = fmaxf(result.flare, 1 - 1 / input.exposureLevel);
  result.level =
      static_cast<float>(std::fmin(static_cast<double>(result.flare) / input.exposureRatio, 32.0));
  return result;
}

void CLTMComputeLTM52::ModelHighlights(const sLtmComputeInput& input, float c, bool extended) {
  const auto weight =
      static_cast<float>(1 + 0.20000005 * std::fmax(0.2210788, static_cast<double>(c)));
  float strength = (0.5f * c + 1) / clampedGain;
  float q = 0;
  if (extended) {
    // Blends two strengths by exposureWeight: 1 keeps the value above, 0 gives 2 /
    // sqrt(clampedGain).
    strength = strength * exposureWeight +
               ((2 - exposureWeight) * 0.5f + 1) / sqrtf(clampedGain) * (1 - exposureWeight);
    q = 0.4f;
  } else {
    // SetGains leaves exposureWeight at 1 here, so the last factor is 0.2. A gain of 4 gives k =
    // 0.1 and q = 0.1 + 0.9 × 0.4 = 0.46.
    const auto k = static_cast<float>(std::fmin(1.0, static_cast<double>(clampedGain) * 0.125)) *
                   (1 - 0.8f * exposureWeight);
    q = k + (1 - k) * 0.4f;
  }
  // Moves from q in dark scenes to 0.5 in bright ones; c = 0.5 and q = 0.46 give 0.48.
  toneExponent = 0.5f * c + (1 - c) * q;
  calculateHighlightSceneModel(adaptationLevel / 3.14f, weight, strength, totalGain,
                               input.unclippedFraction, sceneContrast.data(),
                               highlightModel.data());
}

void CLTMComputeLTM52::AllocateCurves(const sLtmComputeInput& input, const sLtmComputeMeta& meta,
                                      sLtmComputeOutput& output, float flareStrength) {
  // Runs before the blocks because it fills globalSlopes, which they take in the place that
  // unclippedMask has here.
  allocateTone(nullptr, globalSlopes.data(), input.thumbnailHistogram, unclippedMask.data(),
               flareMask.data(), sceneContrast.data(), smoothKernel.data(),
               inverseDisplayModel.data(), frameLuminance, frameLevel, toneExponent, totalGain,
               flareStrength, false);
  for (size_t i = 0; i < ltm_grid::kLocalPoints; ++i) {
    flareMask[i] = static_cast<float>(
        std::fmin(static_cast<double>(flareMask[i]), static_cast<double>(globalSlopes[i])));
  }
  float* ratios = scratch[0].data();
  for (size_t i = 0; i < ltm_grid::kLocalBins; ++i)
    ratios[i] = sceneContrast[i] / highlightModel[i];
  // Moves the mask from the scene contrast, used by the global allocation, to the highlight model,
  // used by the blocks. It covers the bins, so the mask's last point keeps its value.
  for (size_t i = 0; i < ltm_grid::kLocalBins; ++i) flareMask[i] *= ratios[i];
  for (size_t b = 0; b < ltm_grid::kBlocks; ++b) {
    allocateTone(output.localCurves[b], nullptr, input.localHistograms[b], globalSlopes.data(),
                 flareMask.data(), highlightModel.data(), smoothKernel.data(),
                 inverseDisplayModel.data(), localLuminance[b], localLevel[b], toneExponent,
                 totalGain, flareStrength, true);
    for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) {
      // Adds to the existing contents, so the mean must be zero on entry. It is gathered before
      // levelSmooth and therefore averages the unsmoothed curves.
      output.meanLocalCurve[k] += output.localCurves[b][k];
    }
  }
  for (float& value : output.meanLocalCurve) value *= kMeanOf48;
  output.validFlags |= ltm_valid::kLocalCurves;
  CNeonAccelerate::levelSmooth(&output.localCurves[0][0], ltm_grid::kRows, ltm_grid::kColumns,
                               ltm_grid::kLocalPoints, meta.smoothWeight, meta.smoothPasses);
}

void CLTMComputeLTM52::SetOutputGain(const sLtmComputeInput& input, const sLtmComputeMeta& meta,
                                     sLtmComputeOutput& output) {
  if (meta.extendedRange != 0) {
    // In both branches outputGain × lutDivisor equals the exposure ratio.
    output.outputGain = input.exposureRatio * 0.25f;
    output.lutDivisor = 4;
  } else {
    // A ratio of 100 gives gain 64 and divisor 1.5625; up to 64 the divisor is 1 and the table is
    // unchanged.
    const auto g = static_cast<float>(std::fmin(static_cast<double>(input.exposureRatio), 64.0));
    output.outputGain = g;
    output.lutDivisor = input.exposureRatio / g;
  }
  if (meta.floorLevelEnable != 0) {
    // An input of 0.25 gives 0.125, and the 0.18 cap takes over from about 0.32.
    const double raised = powf(input.floorInput, 1.5f);
    output.floorLevel = static_cast<float>(std::fmin(0.18, raised) / input.exposureRatio);
  }
  const float divide = 1 / output.lutDivisor;
  for (float& value : output.globalLut) value *= divide;
}

}  // namespace q6isp
