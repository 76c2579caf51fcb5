// The core of the engine: how the output range is shared among the input tones. A histogram's
// 64 intervals get slopes under a perceptual budget, each weighted by how visible a step there is;
// the weighted slopes add up to the display's range less the base luminance. The same allocation
// makes the frame's global slopes, each block's local curve and, in extended range, the global
// look-up table, which also rescales the scene models before the blocks are allocated.
#include <algorithm>
#include <cmath>
#include <span>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_lookups.h"

namespace q6isp {

namespace {

constexpr size_t kBins = ltm_grid::kLocalBins;
constexpr size_t kPoints = ltm_grid::kLocalPoints;
constexpr size_t kGlobal = ltm_grid::kGlobalPoints;
constexpr float kTop64 = 0.984375f;  ///< 63/64.
// The three weights add up to 1.
constexpr float kGlobalKernel[3] = {0.28715f, 0.4257f, 0.28715f};
constexpr float kFlareFloor = 11.52f;

/// G over a 65-point table for x in (0, 1): index ceil(64 x) − 1.
float Grid65(const float* table, float x) {
  // x = 0.3 gives p = 19.2, a fifth of the way from entry 19 to 20. A point on the grid is read as
  // the end of the segment below it: 0.5 gives j = 31 and entry 32.
  const float p = 64.0f * x;
  // A value that is not a number reads the first segment (the index stays inside the table).
  const int j = std::clamp(base::SaturateCast<int>(std::ceil(p)) - 1, 0, 63);
  return table[j] + (p - static_cast<float>(j)) * (table[j + 1] - table[j]);
}

/// A 65-point table read at increasing values: leading values at or below 0 take entry 0, from
/// the first value at or above 1 on, entry 64; between, the grid lookup.
void ReadTable(const float* table, const float* at, float* out, size_t count) {
  // Once set, this stays set, so a later value that dips below 1 through rounding still reads the
  // last entry.
  bool top = false;
  for (size_t i = 0; i < count; ++i) {
    top = top || at[i] >= 1;
    if (top) {
      out[i] = table[kPoints - 1];
    } else if (at[i] <= 0) {
      out[i] = table[0];
    } else {
      out[i] = Grid65(table, at[i]);
    }
  }
}

/// The input k/64 at which the increasing table reaches y: 0 at or below its first entry,
/// 63/64 from its entry 63 on.
float InputAt(const float* table, float y) {
  if (y <= table[0]) return 0;
  if (table[kBins - 1] <= y) return kTop64;
  // Only the first 64 entries take part; the checks above have dealt with values outside them.
  return ltm::InverseLookup(std::span<const float>(ltm::localCurveInputs.data(), kBins),
                            std::span<const float>(table, kBins), y);
}

}  // namespace

// Finds slopes whose weighted sum is the budget, in up to three stages: shrink `initial` if it
// overspends, else raise it towards `target`, else move it on towards 1. It works on a copy of
// `initial` and overwrites scratch[0], so callers must keep nothing there across the call.
void CLTMComputeLTM52::scaleToFitRange(float* output, const float* target, const float* initial,
                                       const float* weights, size_t n, float budget) {
  n = std::min(n, kBins);
  float w[kBins];
  std::copy(initial, initial + n, w);
  float sumWeights = 0, spent = 0;
  for (size_t i = 0; i < n; ++i) {
    sumWeights += weights[i];
    spent += weights[i] * w[i];
  }
  float reached = 0;
  // Too much is spent already: one common factor keeps the proportions, and the targets are not
  // looked at.
  if (spent > budget) {
    const float quotient = budget / spent;
    for (size_t i = 0; i < n; ++i) w[i] *= quotient;
    reached = budget;
  } else {
    float raised[kBins];
    float wanted = 0;
    for (size_t i = 0; i < n; ++i) {
      raised[i] = fmaxf(target[i], w[i]);
      wanted += raised[i] * weights[i];
    }
    reached = spent;
    if (wanted > spent) {
      // The share of the raise that the budget pays for. With weights of 1, initial 0.2 and 0.4,
      // targets 0.8 and 0.1 and a budget of 1: spent is 0.6, wanted 1.2 and t 2/3, which gives 0.6
      // and 0.4.
      const auto t = static_cast<float>(
          std::fmin(1.0, static_cast<double>((budget - spent) / (wanted - spent))));
      float* step = scratch[0].data();
      for (size_t i = 0; i < n; ++i) step[i] = raised[i] - w[i];
      for (size_t i = 0; i < n; ++i) w[i] = w[i] + t * step[i];
      reached = spent + (wanted - spent) * t;
    }
  }
  if (reached == budget) {
    std::copy(w, w + n, output);
    return;
  }
  // Even a slope of 1 everywhere would not use up the budget, so all bins get the same steeper
  // one: weights adding up to 40 and a budget of 60 give 1.5.
  if (sumWeights < budget) {
    for (size_t i = 0; i < n; ++i) output[i] = budget / sumWeights;
    return;
  }
  // With weights 2 and 2, slopes of 0.25 and a budget of 2, reached is 1 and t2 is 1/3: both
  // slopes become 0.5, which spends exactly 2.
  const auto t2 = static_cast<float>(
      std::fmin(1.0, static_cast<double>((budget - reached) / (sumWeights - reached))));
  for (size_t i = 0; i < n; ++i) output[i] = w[i] + (1 - w[i]) * t2;
}

// Works out 64 slopes in two rounds, first for the tones above the dark level, then for the demand
// still unmet within `cap`, and adds them up into a curve. `floorShape`, `slopes` and `curve` may
// each be null to leave that part out. The weights are divided by when slopes are asked for, so
// they must not be 0.
void CLTMComputeLTM52::allocateTone(float* curve, float* slopes, const float* histogram,
                                    const float* cap, const float* floorShape, const float* weights,
                                    const float* kernel, const float* inverseDisplay, float base,
                                    float darkLevel, float exponent, float gain,
                                    float flareStrength, bool map) {
  float h[kBins], sm[kBins];
  for (size_t i = 0; i < kBins; ++i) {
    // An even histogram, 1/64 in each bin, gives 1 throughout; fuller bins gain nothing more.
    h[i] = static_cast<float>(std::fmin(1.0, 64.0 * static_cast<double>(histogram[i])));
  }
  smoothHistogramMiddle(h, sm, kBins, kernel, 8, true);
  // Up to bin v the demand is raised to `exponent`; from there the power slides to 0.25, reached
  // at 3v. A gain of 4 gives v = 16 and the slide ends at bin 48; a gain of 1 gives v = 64 and no
  // slide.
  const float v = 64.0f / gain;
  for (size_t i = 0; i < kBins; ++i) {
    const double rise = std::fmax(0.0, static_cast<double>(static_cast<float>(i + 1) - v));
    const auto t = static_cast<float>(std::fmin(1.0, rise / (2.0 * static_cast<double>(v))));
    sm[i] = powf(sm[i], 0.25f * t + exponent * (1 - t));
  }
  float dark[kBins] = {};
  const double q = std::clamp(64.0 * static_cast<double>(darkLevel), 0.0, 64.0);
  // A dark level of 0.1 gives q = 6.4: bins 0 to 5 stay 0, bin 6 gets 0.6 and the rest 1. From q =
  // 63 on the mask stays all 0. The limit also keeps first + 1 inside the array.
  if (q < 63) {
    const auto first = static_cast<size_t>(std::floor(q));
    dark[first] = static_cast<float>(std::ceil(q) - q);
    for (size_t i = first + 1; i < kBins; ++i) dark[i] = 1;
  }
  float init[kBins], f[kBins];
  for (size_t i = 0; i < kBins; ++i) {
    // Tones below the dark level start with no slope, however many pixels they hold.
    init[i] =
        static_cast<float>(std::fmin(static_cast<double>(sm[i]), static_cast<double>(dark[i])));
  }
  scaleToFitRange(f, dark, init, weights, kBins, displayPeak - base);
  float spent = 0;
  if (floorShape != nullptr) {
    float shapeSum = 0;
    for (size_t i = 0; i < kBins; ++i) {
      sm[i] = fmaxf(sm[i], floorShape[i]);
      shapeSum += floorShape[i] * weights[i];
    }
    // At strength 1 the floor may take at most half the display's range: with a peak of 100 and a
    // shape sum of 200, k is 0.25 and the floor spends 50.
    const auto k = static_cast<float>(std::fmin(static_cast<double>(displayPeak) * 0.5, shapeSum) /
                                      shapeSum * flareStrength);
    float* scaled = scratch[0].data();
    for (size_t i = 0; i < kBins; ++i) scaled[i] = k * floorShape[i];
    for (size_t i = 0; i < kBins; ++i) {
      f[i] = fmaxf(f[i], scaled[i]);
      spent += f[i] * weights[i];
    }
  }
  float residual[kBins], extra[kBins];
  float* room = scratch[0].data();
  for (size_t i = 0; i < kBins; ++i) {
    // Negative where the first round or the floor gave more than the demand; the second round then
    // starts by taking slope back there.
    residual[i] = sm[i] - f[i];
    room[i] = fmaxf(0.0f, cap[i] - f[i]);
  }
  float target[kBins];
  std::copy(room, room + kBins, target);
  scaleToFitRange(extra, target, residual, weights, kBins, displayPeak - spent);
  for (size_t i = 0; i < kBins; ++i) f[i] += extra[i];
  float cumulative[kPoints];
  cumulative[0] = 0;
  for (size_t i = 0; i < kBins; ++i) cumulative[i + 1] = cumulative[i] + f[i] * weights[i];
  // Sums past the peak are flattened onto it.
  for (float& value : cumulative) value = fminf(displayPeak, value);
  if (slopes != nullptr) {
    float* rises = scratch[3].data();
    // The slopes come from the capped sums, not from `f`, so they are 0 wherever the curve has hit
    // the peak.
    for (size_t i = 0; i < kBins; ++i) rises[i] = cumulative[i + 1] - cumulative[i];
    for (size_t i = 0; i < kBins; ++i) slopes[i] = rises[i] / weights[i];
  }
  if (curve == nullptr) return;
  float c[kPoints];
  const float normalise = 1.0f / displayPeak;
  for (size_t i = 0; i < kPoints; ++i) c[i] = cumulative[i] * normalise;
  if (!map) {
    std::copy(c, c + kPoints, curve);
    return;
  }
  // Turns shares of the display's range into display inputs. The ends are then pinned, since the
  // table need not give exactly 0 and 1 there.
  ReadTable(inverseDisplay, c, curve, kPoints);
  for (size_t i = 0; i < kBins; ++i) curve[i] = std::clamp(curve[i], 0.0f, 1.0f);
  curve[0] = 0;
  curve[kPoints - 1] = 1;
}

// In extended range this fills the global table and also rescales `contrast` and `highlight` in
// place, so allocations that use these two have to come after it.
void CLTMComputeLTM52::calculateGlobalLUTandModifySceneModels(
    const sLtmComputeInput* input, const float*, const float*, float clamped, float exponent,
    float flareStrength, bool extendedRange, sLtmComputeOutput* output, float* contrast,
    const float* slope, float* highlight) {
  // Otherwise the table returns its own input and the scene models stay unchanged.
  if (!extendedRange) {
    std::copy(ltm::globalCurveInputs.begin(), ltm::globalCurveInputs.end(), output->globalLut);
    output->validFlags |= ltm_valid::kGlobalLut;
    return;
  }
  // The frame's curve of the scene histogram under a flare floor of 11.52 bins and no cap.
  float* floorShape = scratch[2].data();
  // allocateTone writes scratch[0] itself, so the floor, the cap and the resulting curve are kept
  // in the other buffers. `cg` is read until the end of this method, so scratch[1] must not be
  // reused.
  float* ones = scratch[3].data();
  float* cg = scratch[1].data();
  std::fill(floorShape, floorShape + kPoints, 0.0f);
  for (size_t i = 0; i < 11; ++i) floorShape[i] = 1;
  floorShape[11] = kFlareFloor - 11.0f;
  std::fill(ones, ones + kBins, 1.0f);
  allocateTone(cg, nullptr, input->sceneHistogram, ones, floorShape, slope, kGlobalKernel,
               inverseDisplayModel.data(), frameLuminance, frameLevel, exponent, 1.0f,
               flareStrength, true);
  const auto r = static_cast<float>(std::fmin(1.0, kFlareFloor / static_cast<double>(clamped)));
  const auto inv = [this](float x) {
    if (x <= 0) return inverseDisplayModel[0];
    if (x >= kTop64) return inverseDisplayModel[kBins - 1];
    return ltm::Lookup(ltm::localCurveInputs, inverseDisplayModel, x);
  };
  // The luminance the display gives at input 0.3, as 0.3 * 64 = 19.2 lies a fifth of the way from
  // entry 19 to 20.
  const float v =
      displayPeak * (displayModel[19] + (displayModel[20] - displayModel[19]) * 0.20000076f);
  double e = 1;
  if (v < contrast[0]) {
    const float y1 = inv(r * v / displayPeak);
    const float y2 = inv((v / contrast[0]) * v * r / displayPeak);
    // Both logarithms are negative and y2 is the darker value, so the quotient is below 1: 0.3 and
    // 0.2 give about 0.75.
    e = std::clamp(std::log(static_cast<double>(y1)) / std::log(static_cast<double>(y2)), 0.5, 1.0);
  }
  const auto gamma = static_cast<float>(std::fmax(0.9, e));
  for (size_t i = 0; i < kGlobal; ++i) {
    // With gamma between 0.9 and 1 the power lies between 1.08 and 1.2, so the table darkens the
    // middle slightly: 0.5 becomes 0.473 to 0.435.
    output->globalLut[i] = powf(ltm::globalCurveInputs[i], 1.2f * gamma);
  }
  float* q = scratch[2].data();
  float* tg = scratch[3].data();
  // Rebuilds `q`, the running share of contrast scaled to end at 1, and `tg`, the display input
  // for each share. It reads `contrast` as it stands, so it is called again once that has changed.
  const auto normalisedSums = [&]() {
    q[0] = 0;
    for (size_t k = 0; k < kBins; ++k) q[k + 1] = q[k] + contrast[k];
    const float scale = 1.0f / q[kBins];
    for (size_t k = 0; k < kPoints; ++k) q[k] *= scale;
    ReadTable(inverseDisplayModel.data(), q, tg, kPoints);
  };
  normalisedSums();
  // For each point, the table input that produces its tone; this goes back through the display
  // model into `tg`, replacing what was there.
  float* u = scratch[0].data();
  const std::span<const float> lut(output->globalLut, kGlobal);
  for (size_t k = 0; k < kPoints; ++k) {
    if (tg[k] <= lut[0]) {
      u[k] = 0;
    } else if (tg[k] >= lut[kGlobal - 1]) {
      u[k] = 1;
    } else {
      u[k] = ltm::InverseLookup(ltm::globalCurveInputs, lut, tg[k]);
    }
  }
  ReadTable(displayModel.data(), u, tg, kPoints);
  for (size_t k = 0; k < kBins; ++k) {
    // How much of the range an interval needs ahead of the table compared with after it: a share
    // of 0.02 that becomes 0.01 halves both models there. Each contrast value must be above 0, or
    // the interval has no width to divide by.
    const float ratio = (tg[k + 1] - tg[k]) / (q[k + 1] - q[k]);
    contrast[k] *= ratio;
    highlight[k] *= ratio;
  }
  normalisedSums();
  const float x = r / 64.0f;
  float y = 0;
  if (x <= 0) {
    y = tg[0];
  } else if (x >= 1) {
    y = tg[kBins];
  } else {
    y = ltm::Lookup(ltm::localCurveInputs, std::span<const float>(tg, kPoints), x);
  }
  // The number of dark entries to replace, 128 at most: y = 0.1 gives 25. With n = 0 the loops
  // below do nothing and the power curve stays whole.
  const auto n = static_cast<size_t>(std::floor(std::fmin(static_cast<double>(y), 0.5) * 256.0));
  const float xn = static_cast<float>(n) / 256.0f;
  const float un = InputAt(tg, xn);
  // Has to be read before the loop below overwrites entries, since `lut` is a view of the same
  // table.
  const float yOld = ltm::Lookup(ltm::globalCurveInputs, lut, xn);
  const auto cgAt = [cg](float at) {
    if (at <= 0) return cg[0];
    if (at >= kTop64) return cg[kBins - 1];
    return ltm::Lookup(ltm::localCurveInputs, std::span<const float>(cg, kPoints), at);
  };
  const float yNew = cgAt(un * clamped);
  for (size_t k = 0; k < n; ++k) {
    // Goes from table input to scene tone through the rescaled models, then reads the frame's own
    // curve at that tone times `clamped`, holding its last entry from 1 on.
    const float t = InputAt(tg, ltm::globalCurveInputs[k]);
    const float at = t * clamped;
    if (t <= 0) {
      output->globalLut[k] = cg[0];
    } else if (t >= 1.0f / clamped) {
      output->globalLut[k] = cg[kBins];
    } else {
      output->globalLut[k] = Grid65(cg, at);
    }
  }
  // Scales the new dark part to meet the power curve where entry n takes over: 0.06 against 0.08
  // gives a factor of 0.75.
  const float join = yOld / yNew;
  for (size_t k = 0; k < n; ++k) output->globalLut[k] *= join;
  output->validFlags |= ltm_valid::kGlobalLut;
}

}  // namespace q6isp
