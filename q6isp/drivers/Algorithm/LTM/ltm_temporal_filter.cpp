// First-order recursive filters over time: on the engine's input before it runs and on its output
// after, each updating a state record from the current frame with the previous state weighted by
// strength / 256 (0 without a bank). The output filter first re-maps the previous local curves
// from the previous frame's exposure to the current one.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"

namespace q6isp {

namespace {

/// The previous state's weight of gainFactor2 whenever a bank is given.
constexpr float kGainFactor2Weight = 245.0f / 256.0f;
// Tied to a grid of 48 blocks: it turns the sum over the blocks into their mean only while kBlocks
// has that value.
constexpr float kMeanOf48 = 1.0f / 48.0f;

// A strength of 192 keeps 0.75 of the previous state; without a bank the weight is 0 and the
// current frame replaces it.
float WeightOf(const sIIRFilterBank* bank) {
  return bank == nullptr ? 0.0f : static_cast<float>(bank->strength) / 256.0f;
}

// The state is multiplied even at weight 0, so it has to hold finite numbers from the first frame
// on: 0 times infinity is not a number.
float Blend(float a, float state, float current) { return a * state + (1.0f - a) * current; }

// The length is deduced from both arrays, so two of different lengths do not compile.
template <size_t kCount>
void BlendAll(float a, float (&state)[kCount], const float (&current)[kCount]) {
  for (size_t i = 0; i < kCount; ++i) state[i] = Blend(a, state[i], current[i]);
}

template <typename T, size_t kCount>
void Copy(T (&state)[kCount], const T (&current)[kCount]) {
  std::copy(current, current + kCount, state);
}

}  // namespace

// Updates `state` in place. The block peaks and the slow scene measures are blended; the
// histograms, gains and remaining values are taken from the current frame, so the record mixes
// smoothed and fresh values.
void CLTMDrvLTM52::applyIIRFilter(sLtmComputeInput* state, const sLtmComputeInput* current,
                                  const sIIRFilterBank* bank) {
  const float a = WeightOf(bank);
  BlendAll(a, state->blockPeak, current->blockPeak);
  BlendAll(a, state->blockPeakLuma, current->blockPeakLuma);
  BlendAll(a, state->ccmWeights, current->ccmWeights);
  state->sceneLux = Blend(a, state->sceneLux, current->sceneLux);
  state->darkBinRatio = Blend(a, state->darkBinRatio, current->darkBinRatio);
  state->exposureLevel = Blend(a, state->exposureLevel, current->exposureLevel);
  state->gamutBoundaryRatio =
      base::SaturateCast<uint16_t>(Blend(a, static_cast<float>(state->gamutBoundaryRatio),
                                         static_cast<float>(current->gamutBoundaryRatio)));
  // This field ignores the bank's strength and follows slowly, taking 11/256 of the current value
  // per frame: from 2 towards 1 the first step gives about 1.957, and half the gap is closed after
  // some 16 frames.
  const float gainWeight = bank != nullptr ? kGainFactor2Weight : a;
  state->gainFactor2 = Blend(gainWeight, state->gainFactor2, current->gainFactor2);
  for (size_t block = 0; block < ltm_grid::kBlocks; ++block) {
    Copy(state->localHistograms[block], current->localHistograms[block]);
  }
  for (size_t h = 0; h < ltm_grid::kGlobalHistograms; ++h) {
    Copy(state->globalHistograms[h], current->globalHistograms[h]);
  }
  Copy(state->thumbnailHistogram, current->thumbnailHistogram);
  Copy(state->sceneHistogram, current->sceneHistogram);
  Copy(state->thumbnailLumaSum, current->thumbnailLumaSum);
  Copy(state->colorMatrix, current->colorMatrix);
  state->unclippedFraction = current->unclippedFraction;
  state->exposureRatio = current->exposureRatio;
  state->gainFactor1 = current->gainFactor1;
  state->floorInput = current->floorInput;
  state->globalFlareWeight = current->globalFlareWeight;
  state->wbRatioRed = current->wbRatioRed;
  state->wbRatioBlue = current->wbRatioBlue;
  state->ccmStrength = current->ccmStrength;
  state->exposureIndex = current->exposureIndex;
  state->exposureProduct = current->exposureProduct;
}

// Reads the previous curve at `ratio` times each input, where `ratio` is the previous exposure
// index over the current one. The two buffers must differ: with a ratio below 1, later points read
// entries that would already be overwritten.
void CLTMDrvLTM52::ResampleToExposure(const float* previous, float ratio, float* resampled) {
  constexpr size_t kLast = ltm_grid::kLocalPoints - 1;
  if (ratio == 1.0f) {  // The same exposure: the curve as it is.
    std::copy(previous, previous + ltm_grid::kLocalPoints, resampled);
    return;
  }
  resampled[0] = previous[0];
  // From this input on, the scaled position lies past the curve's end and the last entry is held:
  // with a ratio of 2, the upper half of the inputs.
  const float end = 1.0f / ratio;
  size_t k = 1;
  for (; k < ltm_grid::kLocalPoints && ltm::localCurveInputs[k] < end; ++k) {
    // A ratio of 0.5 puts k = 5 at p = 2.5, halfway between entries 2 and 3. A whole p reads the
    // upper end of its segment: p = 20 gives i = 19 and so entry 20.
    const float p = ratio * static_cast<float>(k);
    // A ratio of 0 puts p at 0: read from the first segment. The index stays inside the curve
    // whatever rounding does to p.
    const size_t i = static_cast<size_t>(std::clamp(std::ceil(p) - 1.0f, 0.0f, kLast - 1.0f));
    resampled[k] = previous[i] + (p - static_cast<float>(i)) * (previous[i + 1] - previous[i]);
  }
  for (; k < ltm_grid::kLocalPoints; ++k) resampled[k] = previous[kLast];
}

void CLTMDrvLTM52::applyIIRFilter(sLtmComputeOutput* state, const sLtmComputeOutput* current,
                                  const sIIRFilterBank* bank) {
  constexpr size_t kLast = ltm_grid::kLocalPoints - 1;
  const float a = WeightOf(bank);
  // Has to be taken before the state's exposure index is overwritten below.
  const float ratio =
      static_cast<float>(state->exposureIndex) / static_cast<float>(current->exposureIndex);
  float mean[ltm_grid::kLocalPoints] = {};
  for (size_t block = 0; block < ltm_grid::kBlocks; ++block) {
    float resampled[ltm_grid::kLocalPoints];
    ResampleToExposure(state->localCurves[block], ratio, resampled);
    float* curve = state->localCurves[block];
    // The ends are pinned to 0 and 1 instead of blended, since resampling can move the curve's
    // last point.
    curve[0] = 0.0f;
    for (size_t k = 1; k < kLast; ++k)
      curve[k] = Blend(a, resampled[k], current->localCurves[block][k]);
    curve[kLast] = 1.0f;
    for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) mean[k] += curve[k];
  }
  // The mean is rebuilt from the blended curves, so it agrees with what the state now holds per
  // block.
  for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k)
    state->meanLocalCurve[k] = mean[k] * kMeanOf48;
  state->exposureIndex = current->exposureIndex;
  BlendAll(a, state->rgbToneCurve, current->rgbToneCurve);
  // Table entries are relative to their frame's divisor, so the old ones are converted first. With
  // a = 0.5 and divisors 4 then 2, rescale is 1: entries 0.2 and 0.6 give 0.5, and 0.5 * 2 is the
  // mean of 0.8 and 1.2. The state's divisor must therefore be replaced only after this loop.
  const float rescale = a * state->lutDivisor / current->lutDivisor;
  for (size_t i = 0; i < ltm_grid::kGlobalPoints; ++i) {
    state->globalLut[i] = rescale * state->globalLut[i] + (1.0f - a) * current->globalLut[i];
  }
  // A table that the current frame does not flag is left alone, so the state goes on holding the
  // last one.
  if ((current->validFlags & ltm_valid::kSpatialCcm) != 0) {
    for (size_t block = 0; block < ltm_grid::kBlocks; ++block) {
      Copy(state->spatialCcm[block], current->spatialCcm[block]);
    }
  }
  if ((current->validFlags & ltm_valid::kAuxCurve) != 0) Copy(state->auxCurve, current->auxCurve);
  state->floorLevel = current->floorLevel;
  state->outputGain = current->outputGain;
  state->lutDivisor = current->lutDivisor;
  // Only the bits under kTables follow the current frame; the state's other bits stay as they
  // were.
  state->validFlags = static_cast<uint8_t>((state->validFlags & ~ltm_valid::kTables) |
                                           (current->validFlags & ltm_valid::kTables));
}

// Reads the curve (xIn, yIn) at xOut * scale, holding the end values outside it. Both branches
// walk forward only, so `xOut` must not decrease and `scale` must be positive.
void CLTMDrvLTM52::interpolate(const float* xIn, const float* yIn, int n, const float* xOut,
                               float* yOut, int m, bool uniform, float scale) {
  if (xOut == nullptr || yIn == nullptr || yOut == nullptr || n == 0 || m < 1) return;
  if (uniform) {
    // Dividing the grid by the scale once saves scaling each output position. The step comes from
    // the first two inputs, so this branch needs n of at least 2.
    const float x0 = xIn[0] / scale;
    const float step = (xIn[1] - xIn[0]) / scale;
    const float end = x0 + static_cast<float>(n - 1) * step;
    int j = 0;
    for (; j < m && xOut[j] <= x0; ++j) yOut[j] = yIn[0];
    for (; j < m && xOut[j] < end; ++j) {
      // Inputs 0, 0.25, 0.5 and so on at scale 2 give a step of 0.125; 0.3 is then p = 2.4, which
      // lies 0.4 of the way from entry 2 to entry 3.
      const float p = (xOut[j] - x0) / step;
      const int i = std::clamp(base::SaturateCast<int>(std::ceil(p)) - 1, 0, std::max(n - 2, 0));
      yOut[j] = yIn[i] + (p - static_cast<float>(i)) * (yIn[i + 1] - yIn[i]);
    }
    for (; j < m; ++j) yOut[j] = yIn[n - 1];
    return;
  }
  // `i` is the upper end of the current segment and is kept between outputs, so the whole call
  // passes over the inputs once.
  int i = 1;
  for (int j = 0; j < m; ++j) {
    const float v = xOut[j] * scale;
    if (v <= xIn[0]) {
      yOut[j] = yIn[0];
      continue;
    }
    if (v >= xIn[n - 1]) {
      yOut[j] = yIn[n - 1];
      continue;
    }
    while (i < n - 1 && xIn[i] < v) ++i;
    // The checks above and the search leave xIn[i - 1] < v <= xIn[i], so the divisor is above 0
    // even where inputs repeat.
    yOut[j] = yIn[i - 1] + (v - xIn[i - 1]) / (xIn[i] - xIn[i - 1]) * (yIn[i] - yIn[i - 1]);
  }
}

}  // namespace q6isp
