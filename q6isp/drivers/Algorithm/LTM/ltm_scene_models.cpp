// The measuring stages of the engine: the display model (how bright the display's levels appear
// to a viewer), the blocks' local luminances, the thumbnail's mean-luma curve, the scene model
// (how strongly a viewer adapted to the scene tells its tones apart, at gained and ungained
// inputs), the highlight model and the flare estimates from the dark end of the histograms.
#include <algorithm>
#include <cmath>
#include <span>

#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_lookups.h"

namespace q6isp {

namespace {

constexpr size_t kBins = ltm_grid::kLocalBins;
constexpr size_t kPoints = ltm_grid::kLocalPoints;
constexpr size_t kLevels = 17;
constexpr float kDisplayRange = 300.0f;
constexpr float kDisplayOffset = 5.0f;

/// The fixed tone tables of the highlights at the knots (j/16)².
constexpr float kHighlightU[kLevels] = {0,   10,  33,  58,  84,  111, 141, 183, 223,
                                        257, 287, 312, 334, 353, 369, 384, 396};
constexpr float kHighlightV[kLevels] = {0,   101, 262, 366, 409,  408,  375,  315, 234,
                                        149, 69,  -4,  -70, -129, -182, -229, -270};

std::span<const float> LocalInputs() { return ltm::localCurveInputs; }

/// (j/16)², j = 0..16.
constexpr std::array<float, kLevels> Squares() {
  std::array<float, kLevels> squares{};
  for (size_t j = 0; j < kLevels; ++j) {
    // Squaring packs the knots at the dark end: the first gap is 1/256, the last 31/256, and j = 8
    // sits at 0.25.
    squares[j] = static_cast<float>(j * j) / 256.0f;
  }
  return squares;
}
constexpr std::array<float, kLevels> kSquares = Squares();

/// B(x, a): the brightness response of luminance x for adaptation a.
float Brightness(float x, float a) {
  // The response is signed: 0 at x = a, positive above and negative below, with a separate
  // constant set for each side. For x = 305 and a = 5, c is 300 / 5.39 = 55.7 and the result about
  // 21.1.
  const auto d = static_cast<float>(std::fabs(static_cast<double>(x) - a));
  float c = 0;
  double f = 0;
  if (x >= a) {
    c = d / (a + 0.39f);
    f = static_cast<double>(8.22f);
  } else {
    c = 0.945f * d / (x + 0.39f + 0.055f * d);
    f = static_cast<double>(-7.07f);
  }
  return static_cast<float>(f * std::log10(static_cast<double>(6.58f * c + 1.0f)));
}

/// The first i whose value reaches `target`, read as a position between bins.
float Percentile(const float* q, size_t bins, float target) {
  // `q` holds bins + 1 cumulative sums, hence the inclusive end. Every earlier entry was below the
  // target, so the divisor is positive. With q = {0, 2, 6} and target 5 the position is 1 + 3 / 4
  // = 1.75.
  for (size_t i = 0; i <= bins; ++i) {
    if (q[i] < target) continue;
    const size_t j = std::max<size_t>(i, 1) - 1;
    float position = static_cast<float>(j);
    if (i != j) position += (target - q[j]) / (q[i] - q[j]);
    return position;
  }
  return 0;
}

/// The bin input at which the increasing sums S over `count` bins reach `a`.
float Reach(const float* sums, const float* inputs, size_t count, float a) {
  // `sums` and `inputs` need count + 1 entries. The two early returns hold the result within the
  // inputs and leave a target strictly between the first and last sum, so the search ends on a
  // segment that really rises.
  if (sums[0] >= a) return inputs[0];
  if (sums[count] <= a) return inputs[count];
  size_t k = 1;
  while (k < count && sums[k] < a) ++k;
  return inputs[k - 1] + (a - sums[k - 1]) / (sums[k] - sums[k - 1]) * (inputs[k] - inputs[k - 1]);
}

}  // namespace

// Has to run before calculateLocalLuminance, which reads both the normalised table and
// `displayPeak`. The peak is saved before the division because it is the only way back to the
// unnormalised scale.
int32_t CLTMComputeLTM52::Init() {
  calculateDisplayModel(kDisplayRange, kDisplayOffset, ltm::uniformLocalHistogram.data(),
                        displayModel.data());
  displayPeak = displayModel[kPoints - 1];
  const float normalise = 1.0f / displayPeak;
  for (float& value : displayModel) value *= normalise;
  const float first = displayModel[0];
  const float last = displayModel[kPoints - 1];
  // `j` is not reset per point: the inputs rise with k, so the segment found for one point is
  // where the search for the next begins.
  size_t j = 1;
  for (size_t k = 0; k < kPoints; ++k) {
    const float x = ltm::localCurveInputs[k];
    if (x <= first) {
      inverseDisplayModel[k] = 0;
      continue;
    }
    if (x >= last) {
      inverseDisplayModel[k] = 1;
      continue;
    }
    while (j < kPoints - 1 && x > displayModel[j]) ++j;
    // The forward table with its axes swapped: find the segment of model values around x and
    // interpolate between their inputs.
    inverseDisplayModel[k] = ltm::localCurveInputs[j - 1] +
                             (x - displayModel[j - 1]) / (displayModel[j] - displayModel[j - 1]) *
                                 (ltm::localCurveInputs[j] - ltm::localCurveInputs[j - 1]);
  }
  return 0;
}

// Averages the brightness response over the adaptations of a histogram, weighting each by its bin.
// With range 300 and offset 5 a step is 4.6875, so bin 0 adapts at 9.6875 and the levels run from
// 5 to 305.
void CLTMComputeLTM52::calculateDisplayModel(float range, float offset, const float* histogram,
                                             float* model) const {
  std::fill(model, model + kPoints, 0.0f);
  const float step = range * 0.015625f;
  for (size_t i = 0; i < kBins; ++i) {
    const float a = step * static_cast<float>(i + 1) + offset;
    for (size_t j = 0; j < kPoints; ++j) {
      const float x = step * static_cast<float>(j) + offset;
      model[j] += histogram[i] * Brightness(x, a);
    }
  }
  // model[0] is the reference for all other points and is therefore zeroed only after the loop.
  for (size_t j = 1; j < kPoints; ++j) model[j] -= model[0];
  model[0] = 0;
}

void CLTMComputeLTM52::calculateLocalLuminance(const sLtmComputeInput* input,
                                               const sLtmComputeMeta* /*meta*/) {
  float sumPeak = 0, sumLuminance = 0, sumLevel = 0;
  for (size_t b = 0; b < ltm_grid::kBlocks; ++b) {
    const float peak = input->blockPeak[b];
    float r = 0;
    // A block with zero peak skips the division and keeps the `localLevel` of the previous call.
    // The 0 stored here is replaced below by the luminance read for that level.
    if (peak == 0) {
      localLuminance[b] = 0;
    } else {
      r = input->blockPeakLuma[b] / peak;
      localLuminance[b] = r;
      localLevel[b] = input->blockPeakLuma[b];
    }
    // The ratio is limited to 1 and the level acts as a lower bound. Peak 0.5 with luma 0.2 gives
    // r = 0.4 and level 0.2, so u = 0.4.
    const auto u = static_cast<float>(
        std::fmax(static_cast<double>(localLevel[b]), std::fmin(1.0, static_cast<double>(r))));
    float y = 0;
    if (u <= 0) {
      y = displayModel[0];
    } else if (u >= 1) {
      y = displayModel[kPoints - 1];
    } else {
      y = ltm::Lookup(LocalInputs(), displayModel, u);
    }
    localLuminance[b] = y * displayPeak;
    sumPeak += peak;
    sumLuminance += peak * localLuminance[b];
    sumLevel += peak * localLevel[b];
  }
  // If all peaks are zero, the frame means of the previous call remain in force.
  if (sumPeak > 0) {
    frameLuminance = sumLuminance / sumPeak;
    frameLevel = sumLevel / sumPeak;
  }
  // A second pass, because the means need every block first. A block at 20 in a frame with mean 10
  // becomes 0.3 × 10 + 0.7 × 20 = 17.
  for (size_t b = 0; b < ltm_grid::kBlocks; ++b) {
    localLuminance[b] = 0.3f * frameLuminance + 0.7f * localLuminance[b];
    localLevel[b] = 0.3f * frameLevel + 0.7f * localLevel[b];
  }
}

// Runs the three-tap kernel `passes` times, alternating between `destination` and scratch[0].
// Neither array argument may lie in scratch[0], which is cleared at the start, and the two must
// differ, since the first pass reads neighbours while it writes.
void CLTMComputeLTM52::smoothHistogramMiddle(const float* source, float* destination, size_t n,
                                             const float* kernel, int passes, bool weightedEnds) {
  n = std::min<size_t>(n, ltm_grid::kGlobalPoints);
  float* scratchVector = scratch[0].data();
  std::fill(scratchVector, scratchVector + ltm_grid::kGlobalPoints, 0.0f);
  const float* last = source;
  // With no passes, or fewer than two values, the loop is skipped and the source is copied
  // unchanged at the end.
  for (int pass = 0; pass < passes && n >= 2; ++pass) {
    const float* from = pass == 0 ? source : (pass % 2 == 1 ? destination : scratchVector);
    float* to = pass == 0 ? destination : (pass % 2 == 1 ? scratchVector : destination);
    for (size_t i = 1; i + 1 < n; ++i) {
      to[i] = kernel[0] * from[i - 1] + kernel[1] * from[i] + kernel[2] * from[i + 1];
    }
    if (weightedEnds) {
      // The missing neighbour is replaced by the end value itself. With a symmetric kernel that
      // sums to 1 this keeps the histogram's total; the other branch pins both ends instead.
      to[0] = from[0] * (kernel[0] + kernel[1]) + from[1] * kernel[2];
      to[n - 1] = from[n - 1] * (kernel[1] + kernel[2]) + from[n - 2] * kernel[0];
    } else {
      to[0] = from[0];
      to[n - 1] = from[n - 1];
    }
    last = to;
  }
  // An odd number of passes ends in `destination`, an even one in scratch, as with the 4 and 6
  // passes used in this file.
  if (last != destination) std::copy(last, last + n, destination);
}

void CLTMComputeLTM52::calculateThumbnailLuma0(const sLtmComputeInput* input, const float* kernel,
                                               float* curve) {
  float* x = scratch[1].data();
  float* y = scratch[2].data();
  std::fill(x, x + kPoints, 0.0f);
  std::fill(y, y + kPoints, 0.0f);
  // Entry 0 stays at the knot (0, 0), and bin 0 is not read. At most 63 bins follow, so with the
  // closing knot (1, 1) the 65 entries suffice.
  size_t count = 1;
  for (size_t b = 1; b < kBins; ++b) {
    // Empty bins have no mean and would divide by zero; the lookup interpolates across the gap
    // they leave.
    if (!(input->thumbnailHistogram[b] > 0)) continue;
    // A weight of 0.5 with a luma sum of 13107 gives a mean of 0.4.
    y[count] = input->thumbnailLumaSum[b] / (input->thumbnailHistogram[b] * 65535.0f);
    x[count] = static_cast<float>(b) / 64.0f;
    ++count;
  }
  x[count] = 1;
  y[count] = 1;
  float values[kPoints];
  const std::span<const float> knots(x, count + 1), at(y, count + 1);
  for (size_t k = 0; k < kPoints; ++k) {
    const float input64 = ltm::localCurveInputs[k];
    const float value = input64 >= 1 ? 1.0f : ltm::Lookup(knots, at, input64);
    // The curve is held at or below the identity before it is smoothed.
    values[k] =
        static_cast<float>(std::fmin(static_cast<double>(input64), static_cast<double>(value)));
  }
  smoothHistogramMiddle(values, curve, kPoints, kernel, 6, false);
}

// `responses` is only added to, so the caller must pass it zeroed. `luma0` needs 65 points and
// must not lie in scratch[0] or scratch[1], which the extended-range branch overwrites. `clamped`
// must be positive for the logarithm.
void CLTMComputeLTM52::calculateSceneModel(float scale, float offset, float step, float gain,
                                           float clamped, float strength, bool extendedRange,
                                           const sLtmComputeInput* input, const float* luma0,
                                           float* contrast, float* slope, float* levels,
                                           float* responses) {
  const double cube = static_cast<double>(powf(1.0f / 16.0f, 3.0f));
  // Solves clamped × (1/16)^t = (1/16)³, so the raised curve starts at 1/4096 for j = 1 whatever
  // its top is. clamped = 1 gives t = 3, clamped = 8 gives t = 3.75.
  const auto t = static_cast<float>(3.0 * std::log(cube / clamped) / std::log(cube));
  for (size_t j = 0; j < kLevels; ++j) {
    const float raised = clamped * powf(static_cast<float>(j) / 16.0f, t);
    levels[j] = static_cast<float>(
        std::fmax(static_cast<double>(raised), static_cast<double>(kSquares[j])));
  }
  // Matters when `clamped` is below 1, where the square (16/16)² = 1 would have won the maximum.
  levels[kLevels - 1] = clamped;
  const float* histogram = input->sceneHistogram;
  if (extendedRange) {
    // A larger strength smooths less: 0 gives p ≈ 0.39, 4 gives p ≈ 0.21. The three weights sum to
    // 1.
    const double exponent = -0.435 * std::sqrt(static_cast<double>(strength)) - 1.3651;
    const float p = powf(2.0f, static_cast<float>(exponent));
    const float kernel[3] = {p, 1 - 2 * p, p};
    smoothHistogramMiddle(input->sceneHistogram, scratch[1].data(), kBins, kernel, 4, true);
    histogram = scratch[1].data();
  }
  for (size_t i = 0; i < kBins; ++i) {
    if (!(histogram[i] > 0)) continue;
    const float adaptation = static_cast<float>(i + 1) * step + offset;
    for (size_t j = 0; j < kLevels; ++j) {
      responses[j] += histogram[i] * Brightness(levels[j] * scale + offset, adaptation);
    }
  }
  const std::span<const float> knots(levels, kLevels), values(responses, kLevels);
  const auto response = [&](float x) { return ltm::Lookup(knots, values, x); };
  for (size_t k = 0; k < kBins; ++k) {
    const float low = static_cast<float>(k) / 64.0f, high = static_cast<float>(k + 1) / 64.0f;
    slope[k] = response(high) - response(low);
    // `slope` is the response step across a bin as it is, `contrast` the step after the gain: bin
    // 10 at gain 2 spans 20/64 to 22/64.
    contrast[k] = response(high * gain) - response(low * gain);
  }
  for (size_t k = 0; k < kBins; ++k) {
    double q =
        std::fabs(static_cast<double>(response(luma0[k + 1] * gain) - response(luma0[k] * gain)));
    // The thumbnail's step can raise the contrast, up to three times, but not lower it. At
    // contrast 0.1 a step of 0.5 gives 0.3, and a step of 0.05 leaves 0.1.
    q = std::fmin(3.0 * contrast[k], q);
    contrast[k] = static_cast<float>(std::fmax(static_cast<double>(contrast[k]), q));
  }
}

void CLTMComputeLTM52::calculateHighlightSceneModel(float luminance, float weight, float strength,
                                                    float gain, float unclipped, float* contrast,
                                                    float* highlight) {
  // The factor is 1/1024. The luminance sets the mix of the two tables; b is negative in dark
  // scenes and turns positive near luminance 79.
  const float a = (178.4236f / (luminance + 12.1314f) + 184.3381f) * 0.0009765625f;
  const float b = (-285.5299f / (luminance + 10.5532f) + 3.1761f) * 0.0009765625f;
  float table[kLevels];
  for (size_t j = 0; j < kLevels; ++j) table[j] = a * kHighlightU[j] + b * kHighlightV[j];
  float t[kPoints];
  for (size_t k = 0; k < kPoints; ++k) {
    // x is gain × k / 512, so gain 8 just reaches the end of the table at k = 64. Higher gains run
    // past it and read the constant last entry.
    const float x = gain * 0.125f * static_cast<float>(k) / 64.0f;
    if (x <= 0) {
      t[k] = table[0];
    } else if (x >= 1) {
      t[k] = table[kLevels - 1];
    } else {
      t[k] = ltm::Lookup(kSquares, table, x);
    }
  }
  if (gain < 1) {
    // The weight 7/11 between knots 25/256 and 36/256 is the table at x = 0.125, the top point for
    // gain 1. The blend below pulls the curve to exactly this value at k = 64.
    const float m = table[5] + (table[6] - table[5]) * 0.6363636f;
    for (size_t k = 1; k < kPoints; ++k) {
      const float r = static_cast<float>(k) / 64.0f;
      t[k] = (1 - r * r) * t[k] + r * r * r * m;
    }
  }
  float* d = scratch[0].data();
  for (size_t k = 0; k < kBins; ++k) d[k] = t[k + 1] - t[k];
  if (gain > 8) {
    // The bin from which x has passed the table's end, where the differences would be 0; gain 16
    // gives 32. At least 1, because the join below reads d[k0 - 1].
    const auto k0 = static_cast<size_t>(std::fmax(1.0, std::floor(8.0 / gain * 64.0)));
    if (k0 < kBins) {
      for (size_t k = k0; k < kBins; ++k) {
        const float rise = (gain * 0.03125f - 0.25f) * static_cast<float>(k - k0 + 1) /
                           static_cast<float>(kBins - k0);
        // A falling power law stands in for the flat part. The base ends at gain / 32 in the last
        // bin, which is 0.5 for gain 16.
        d[k] = 0.285f / powf(rise + 0.25f, 1.25f);
      }
      // Scales the tail so that its first bin equals the bin before it. The ratio is taken before
      // the loop because the loop overwrites d[k0].
      const float r = d[k0 - 1] / d[k0];
      for (size_t k = k0; k < kBins; ++k) d[k] = r * d[k];
    }
  }
  // Must precede the next loop, which changes `contrast` in place; both measure the excess against
  // the incoming values.
  for (size_t k = 0; k < kBins; ++k) {
    const double excess = std::fmax(0.0, static_cast<double>(d[k]) - contrast[k]);
    highlight[k] =
        static_cast<float>(excess * strength + static_cast<double>(contrast[k]) * weight);
  }
  for (size_t k = 0; k < kBins; ++k) {
    const double excess = std::fmax(0.0, static_cast<double>(d[k]) - contrast[k]);
    // Moves the contrast part of the way up to d. With strength at least 1 and `unclipped` 0 it
    // reaches d; with `unclipped` 1 it stays as it was.
    contrast[k] = static_cast<float>(
        contrast[k] + excess * std::fmin(static_cast<double>(strength), 1.0) * (1.0 - unclipped));
  }
}

void CLTMComputeLTM52::calculateSceneFlare(const float* inputs, const float* histograms,
                                           size_t bins, const int* selection, float threshold,
                                           float cap, float* flare, float* ratio,
                                           float* percentile) {
  float* q = scratch[0].data();
  // The histograms lie one after another, `bins` entries each. The fourth selection supplies the
  // percentile, the first three the dark end.
  const float* top = histograms + static_cast<size_t>(selection[3]) * bins;
  q[0] = 0;
  for (size_t i = 0; i < bins; ++i) q[i + 1] = q[i] + top[i];
  *percentile = Percentile(q, bins, q[bins] * 99.0f / 100.0f) / static_cast<float>(bins);
  const double rounded = std::round(static_cast<double>(*percentile) * cap);
  // Scales the percentile to a number of dark bins, at least 1 and at most `cap`: percentile 0.5
  // with cap 40 gives 20.
  const auto m = static_cast<size_t>(std::round(std::fmin(cap, std::fmax(1.0, rounded))));
  const size_t count = std::min<size_t>(m, 84);
  // The three cumulative sums of the dark end, added bin by bin.
  float* sums = scratch[1].data();
  float z[3] = {};
  sums[0] = 0;
  for (size_t k = 1; k <= count; ++k) {
    for (size_t c = 0; c < 3; ++c)
      z[c] += histograms[static_cast<size_t>(selection[c]) * bins + k - 1];
    // Entry k is the content of the first k bins over all three histograms.
    sums[k] = z[0] + z[1] + z[2];
  }
  const float y1 = Reach(sums, inputs, std::min(m, count), threshold);
  float* totals = scratch[2].data();
  totals[0] = 0;
  // Summing the sums again makes darker bins count more often. Sums 1, 2, 3 become 1, 3, 6, so a
  // threshold of 3 is met after two bins instead of three.
  for (size_t k = 1; k <= count; ++k) totals[k] = totals[k - 1] + sums[k];
  // If the dark end never collects the threshold, Reach answers with its last input. Continuing
  // the example with inputs k/256, y1 = 3/256 and y2 = 2/256 give a ratio of 0.85 × 2/3 ≈ 0.57,
  // and with 256 bins a flare of 2 / 4 = 0.5, in units of 1/64, if `cap` is at least 2.
  const float y2 = Reach(totals, inputs, std::min(m, count), threshold);
  *ratio = y1 > 0 ? static_cast<float>(0.85 * std::fmin(1.0, static_cast<double>(y2) / y1)) : 0.0f;
  *flare = fminf(y2 * static_cast<float>(bins), cap) / static_cast<float>(bins / 64);
}

}  // namespace q6isp
