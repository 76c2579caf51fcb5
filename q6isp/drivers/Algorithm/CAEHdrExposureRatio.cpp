// The HDR exposure-ratio and AE-bias searches.
#include "q6isp/drivers/Algorithm/CAEHdrExposureRatio.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace {

// Turns the bright end of a frame's RGB histograms into one 8.8 output, an HDR exposure ratio or
// an AE bias, as the mode selects. BuildEndHist fills features from the histograms and the tone
// curve; Process then runs one of two searches, which score the features in calcDirectionCounter
// and step their value once the counter reaches a limit. Scoring replaces the sums in features by
// their roots, so BuildEndHist has to run before Process on a frame that is scored. Both searches
// share the score, the counter, the model parameters and lastOutput.
constexpr float kRaise = 1.02f;  // a step up of the ratio
constexpr float kLower = 0.99f;  // a step down of the ratio
constexpr uint32_t kHostRawSource = 5;
constexpr uint16_t kFullCapLux = 1000;
constexpr uint16_t kNoCapLux = 500;

/// 2^(k/8) rounded to four decimals.
constexpr std::array<float, CAEHdrExposureRatio::kLadderSteps> kLadder = {
    1.0f,    1.0905f, 1.1892f, 1.2968f, 1.4142f, 1.5422f, 1.6818f, 1.834f, 2.0f,
    2.181f,  2.3784f, 2.5937f, 2.8284f, 3.0844f, 3.3636f, 3.668f,  4.0f,   4.362f,
    4.7568f, 5.1874f, 5.6569f, 6.1688f, 6.7272f, 7.336f,  8.0f};
// Six weights in the order of features: for R, G and B in turn the band below clipping, then the
// clipped band. The seventh value is the constant added to the score.
constexpr std::array<float, 7> kRatioModel = {0.29835f, 0.16013f, -0.09528f, 0.65193f,
                                              0.51854f, 0.36083f, 0.018096f};

uint16_t Fixed88(float value) { return base::SaturateCast<uint16_t>(value * 256.0f); }
float From88(unsigned value) { return static_cast<float>(value) / 256.0f; }

uint32_t SourceMode(const q6isp::sMetaData& meta) {
  return static_cast<uint32_t>(q6isp::stream_word::kStreamingMode.in(meta.head.streamWord));
}

}  // namespace

CAEHdrExposureRatio::CAEHdrExposureRatio(const char* name, CObject* parent)
    : CObject(name, parent), ladder(kLadder), c(kRatioModel) {}

void CAEHdrExposureRatio::Initialize() {
  firstScore = 1;
  newInput = 1;
}

void CAEHdrExposureRatio::AddBins(size_t first, size_t last, const sRGBHistStats& stats,
                                  bool clipped) {
  const size_t base = clipped ? 1 : 0;
  // The range is inclusive, and nothing is added when last lies below first, as happens in
  // BuildEndHist when lo is above hi - 2.
  for (size_t i = first; i <= last && i < sRGBHistStats::kBins; ++i) {
    features[base] += static_cast<float>(stats.r[i]);
    features[base + 2] += static_cast<float>(stats.g[i]);
    features[base + 4] += static_cast<float>(stats.b[i]);
  }
}

void CAEHdrExposureRatio::BuildEndHist(const sRGBHistStats* stats,
                                       const sToneCurveMetaData* curve) {
  // Cross-multiplying compares the 16-bit curve with an 8-bit level without rounding: at clip
  // level 254 an entry is below it while it is under 254 x 257 = 65,278.
  const uint64_t level = uint64_t{clipLevel} * 65535;
  const uint64_t nearLevel = (uint64_t{clipLevel} - 1) * 65535;
  size_t hi = 0;
  for (size_t i = 0; i <= 256; ++i) {
    if (uint64_t{curve->curve[i]} * 255 < level) hi = i;
  }
  size_t lo = 0;
  for (size_t j = 0; j <= hi; ++j) {
    if (uint64_t{curve->curve[j]} * 255 < nearLevel) lo = j;
  }
  if (hi < 256) {
    features = {};
    AddBins(hi, 255, *stats, true);
    // Bin hi - 1 belongs to neither band: with lo 190 and hi 200 the clipped band is 200 to 255
    // and the lower one 190 to 198. Without the check, hi - 2 would wrap around for hi 0 or 1.
    if (hi >= 2) AddBins(lo, hi - 2, *stats, false);
    return;
  }
  // The curve stays below the level everywhere: the top two bins are added to what was there.
  AddBins(255, 255, *stats, true);
  AddBins(254, 254, *stats, false);
  if (hi - 1 > lo) AddBins(lo, 254, *stats, false);
}

void CAEHdrExposureRatio::calcDirectionCounter(uint32_t sizeA, uint32_t sizeB) {
  // Dividing by the two sizes in turn gives the share of the statistics area without a product
  // that could overflow; a size of zero gives 0. The fourth root lifts small shares: 0.0001
  // becomes 0.1.
  for (float& f : features) {
    f = powf(base::DivideOrZero(base::DivideOrZero(f, static_cast<float>(sizeA)),
                                static_cast<float>(sizeB)),
             0.25f);
  }
  score = 0;
  for (size_t k = 0; k < kFeatures; ++k) score += c[k] * features[k];
  score += c[6];
  if (firstScore != 0) {
    smoothedScore = score;
    firstScore = 0;
  } else {
    // iirFactor is the weight of the old score, so 0 turns the smoothing off and 1 would freeze
    // it.
    smoothedScore = score * (1 - iirFactor) + iirFactor * smoothedScore;
  }
  // Between the two bounds the counter keeps its value; with the ratio model they are 0.36 x 1.1 =
  // 0.396 and 0.36 / 1.2 = 0.3. Opposite frames cancel out: with limits 3 up and 2 down it takes
  // five high frames to go from -2 to 3.
  if (smoothedScore >= threshold * upFactor) {
    directionCounter = std::min<int16_t>(static_cast<int16_t>(directionCounter + 1), upLimit);
  } else if (smoothedScore <= threshold / downDivisor) {
    directionCounter = std::max<int16_t>(static_cast<int16_t>(directionCounter - 1),
                                         static_cast<int16_t>(-downLimit));
  }
}

void CAEHdrExposureRatio::searchOptExposureRatio(const q6isp::sMetaData& meta,
                                                 sAEHDRExposureOutputMeta& out) {
  const auto& fields = meta.toneShading;
  const float request = std::clamp(From88(fields.exposureGainE), minRatio, maxRatio);
  out.mode = kModeExposureRatio;
  if (newInput != 0) exposureRatio = request;
  const float before = exposureRatio;
  // Two raising steps above the request: for 2.0 this is 2.0808. A ratio already beyond it is not
  // raised further, though one just below may still take a step past it.
  const float guard = request * kRaise * kRaise;
  const auto restart = [&](float value) {
    exposureRatio = value;
    smoothedScore = 0;
    directionCounter = 0;
    firstScore = 1;
  };
  // Equal limits pin the ratio before a forced value is looked at. The force is ignored for source
  // mode 5, which goes on to the normal search unless hold is set.
  if (minRatio == maxRatio) {
    restart(maxRatio);
  } else if (forced != 0 && SourceMode(meta) != kHostRawSource) {
    restart(forcedValue);
  } else if (hold == 0) {
    calcDirectionCounter(fields.statisticsSize[0], fields.statisticsSize[1]);
    const uint16_t lux = fields.sceneLux;
    float cap = maxRatio;
    if (lux <= kNoCapLux) {
      cap = minRatio;
    } else if (lux < kFullCapLux) {
      // Linear between the two lux bounds: 750 lux with limits 1 and 8 gives 1 + 250 x 7 / 500 =
      // 4.5. The divisor has to stay equal to kFullCapLux - kNoCapLux.
      cap = minRatio + static_cast<float>(lux - kNoCapLux) * (maxRatio - minRatio) / 500.0f;
    }
    const bool lowering = fields.gridRemapAllowed != 0 || fields.lowerAllowed != 0;
    // The lux cap comes first and needs neither the counter nor a permission. The ratio approaches
    // it by one percent a frame instead of jumping when the scene darkens.
    if (exposureRatio > cap) {
      exposureRatio = std::max(minRatio, exposureRatio * kLower);
      directionCounter = 0;
    } else if (before <= guard && exposureRatio < cap && directionCounter >= upLimit) {
      exposureRatio = std::min(cap, exposureRatio * kRaise);
      // Each step starts the count again, so the next one needs the full number of frames.
      directionCounter = 0;
    } else if (lowering && directionCounter <= -downLimit && exposureRatio > minRatio) {
      exposureRatio = std::max(minRatio, exposureRatio * kLower);
      directionCounter = 0;
    }
  }
  const uint16_t value = Fixed88(exposureRatio);
  out.value = value;
  // The comparison uses the truncated 8.8 value, so a movement too small to alter it is not
  // reported. A ratio beyond the guard is reported even when its value stays the same.
  out.changed = (before > guard || value != lastOutput) ? 1 : 0;
  lastOutput = value;
}

int16_t CAEHdrExposureRatio::LadderIndexOf(float bias) const {
  int16_t index = 0;
  for (size_t k = 0; k < kLadderSteps; ++k) {
    // The ladder ascends, so the last match is the largest step: 1.5 gives index 4 (1.4142). A
    // bias below 1 gives index 0.
    if (ladder[k] <= bias) index = static_cast<int16_t>(k);
  }
  return index;
}

void CAEHdrExposureRatio::searchOptAEBais(const q6isp::sMetaData& meta,
                                          sAEHDRExposureOutputMeta& out) {
  static constexpr Model kBiasModel = {
      .c = {-0.45963f, 0.3119f, -0.062908f, 0.87485f, -0.18034f, 0.26814f, -0.029948f},
      .threshold = 0.35f,
      .iir = 0.0f,
      .up = 1.03f,
      .down = 1.03f,
      .clipLevel = 253};
  // Loading on each call overrides a threshold or IIR factor written as a property. The clip level
  // takes effect at the next BuildEndHist.
  LoadModel(kBiasModel);
  out.mode = kModeAEBias;
  const auto& fields = meta.toneShading;
  if (newInput != 0) {
    aeBias = std::clamp(From88(fields.exposureGainD), minBias, maxBias);
    // The ladder continues from the step at or below the requested bias.
    ladderIndex = LadderIndexOf(aeBias);
  }
  if (forced != 0 && SourceMode(meta) != kHostRawSource) {
    smoothedScore = 0;
    directionCounter = 0;
    firstScore = 1;
    aeBias = forcedValue;
  } else if (hold == 0) {
    calcDirectionCounter(fields.statisticsSize[0], fields.statisticsSize[1]);
    if (directionCounter >= upLimit && aeBias < maxBias) {
      // A bias between two steps moves onto the ladder with its first change: from 1.5 at index 4
      // a step up gives 1.5422 and a step down 1.2968.
      ladderIndex = std::min<int16_t>(static_cast<int16_t>(ladderIndex + 1), kLadderSteps - 1);
      aeBias = ladder[ladderIndex];
      directionCounter = 0;
    } else if (directionCounter <= -downLimit && aeBias > minBias) {
      ladderIndex = std::max<int16_t>(static_cast<int16_t>(ladderIndex - 1), 0);
      aeBias = ladder[ladderIndex];
      directionCounter = 0;
    }
  }
  const uint16_t value = Fixed88(aeBias);
  out.value = value;
  out.changed = value != lastOutput ? 1 : 0;
  lastOutput = value;
}

void CAEHdrExposureRatio::LoadModel(const Model& model) {
  c = model.c;
  threshold = model.threshold;
  iirFactor = model.iir;
  upFactor = model.up;
  downDivisor = model.down;
  clipLevel = model.clipLevel;
}

int CAEHdrExposureRatio::Process(const q6isp::sMetaData* meta, sAEHDRExposureOutputMeta* out) {
  *out = {};
  if (mode == kModeExposureRatio) {
    searchOptExposureRatio(*meta, *out);
  } else if (mode == kModeAEBias) {
    searchOptAEBais(*meta, *out);
  } else {
    out->mode = mode;
    out->value = lastOutput;
  }
  // This reads forced before it is cleared below: a frame that took a forced value does not count
  // as held.
  out->hold = (hold != 0 && forced != 1) ? 1 : 0;
  out->iir = Fixed88(iirFactor);
  out->smoothedScore = Fixed88(smoothedScore);
  out->threshold = Fixed88(threshold);
  // A new input and a forced value each last for one call, even in a mode that uses neither.
  newInput = 0;
  forced = 0;
  return 0;
}

void CAEHdrExposureRatio::PropertyWrite(unsigned int id, unsigned int value) {
  switch (id) {
    case kPropHoldOn:
      hold = 1;
      break;
    case kPropHoldOff:
      hold = 0;
      break;
    case kPropForceUnity:
      forced = 1;
      forcedValue = 1.0f;
      break;
    case kPropUpLimit:
      upLimit = static_cast<int16_t>(value);
      break;
    case kPropDownLimit:
      downLimit = static_cast<int16_t>(value);
      break;
    case kPropMinRatio:
      // Clamping each limit against the other keeps minRatio <= maxRatio, which std::clamp in the
      // search requires. To move the range from 1..2 to 3..4 the maximum has to be written first;
      // otherwise the minimum stops at 2.
      minRatio = std::clamp(From88(value), 1.0f, maxRatio);
      break;
    case kPropMaxRatio:
      maxRatio = std::clamp(From88(value), minRatio, 8.0f);
      break;
    case kPropIIR:
      iirFactor = std::min(From88(value), 1.0f);
      break;
    case kPropThreshold:
      threshold = std::min(From88(value), 1.0f);
      break;
    case kPropForceValue:
      forced = 1;
      forcedValue = std::clamp(From88(value), 1.0f, 7.5f);
      break;
    // The mode has to be written before the threshold and IIR factor, since selecting the ratio
    // search overwrites both.
    case kPropMode:
      mode = value;
      // The bias search replaces the ratio model; choosing the ratio search again restores it.
      if (mode == kModeExposureRatio) {
        LoadModel({.c = kRatioModel,
                   .threshold = 0.36f,
                   .iir = 0.5f,
                   .up = 1.1f,
                   .down = 1.2f,
                   .clipLevel = 254});
      }
      break;
    default:
      break;
  }
}

void CAEHdrExposureRatio::PropertyRead(unsigned int id, unsigned int* value) const {
  // Other ids leave *value untouched, and the bias cannot be read here.
  if (id == kPropRatioRead && value != nullptr) {
    *value = base::SaturateCast<uint32_t>(exposureRatio * 256.0f);
  }
}
