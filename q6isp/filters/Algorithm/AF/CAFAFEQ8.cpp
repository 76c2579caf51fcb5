// The Q8 window scoring: per window ten normalised filter-bank scores, their weighted, main,
// slave and secondary averages, the colour statistics of the window, and the adaptive
// Bayer-to-luma weights of the focus statistics.
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/filters/Algorithm/AF/af_q8_scales.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_af.h"

using q6isp::sAFWindowStats;

namespace {

/// The sums of the averages the scoring forms: weighted over the windows but the main one, the
/// main window's, the slave window's and the secondary window's.
struct Averages {
  uint64_t weighted = 0, weightTotal = 0;
  uint64_t main = 0, mainCount = 0;
  uint64_t slave = 0, slaveCount = 0;
  uint64_t secondary = 0, secondaryTotal = 0;
};

/// A window's six colour weights from its channel means and deviations. A flat channel (no
/// deviation) or a dark green one gives quotients of 0, not infinities: such a window's weights
/// are not all positive and it stays out of the Bayer-to-luma average.
void ColourWeights(const float (&mean)[5], const float (&deviation)[5], float (&weight)[6]) {
  float snr[4];
  for (int c = 0; c < 4; ++c) snr[c] = af::QuotientOrZero(mean[c], deviation[c]);
  const float r0 = af::QuotientOrZero(snr[0], snr[1]);
  const float r2 = af::QuotientOrZero(snr[2], snr[1]);
  const float r3 = af::QuotientOrZero(snr[3], snr[1]);
  // Each triple is a set of shares that sums to 1. With r0 = 2 and r2 = 1, a is 1/6 and the first
  // three weights are 1/6, 4/6 and 1/6; with equal quotients each is 1/3.
  const float a = 1.0f / (1.0f + r0 * r0 + r2 * r2);
  const float b = 1.0f / (1.0f + r2 * r2 + r3 * r3);
  weight[0] = a;
  weight[1] = r0 * r0 * a;
  weight[2] = r2 * r2 * a;
  weight[3] = b;
  weight[4] = r3 * r3 * b;
  weight[5] = r2 * r2 * b;
}

}  // namespace

void CAFAFEQ8::ComputeWeightedAFScore(sCIspMetaDataSharedAF* af, const sMetaData* frame,
                                      bool newStats, sCIspMetaDataSharedCBAFDebug* debug,
                                      bool tileScores, bool blurTileScores) {
  if (newStats) {
    ScoreNewStatistics(af, frame, debug, tileScores, blurTileScores);
  } else {
    ScoreLegacyStatistics(af);
  }
}

// Forms the scores from filter sums 6 and 7 alone. The filter-bank arrays, the colour statistics
// and the Bayer-to-luma weights are not touched here, so they hold what earlier calls left.
void CAFAFEQ8::ScoreLegacyStatistics(sCIspMetaDataSharedAF* af) {
  Averages sums;
  const uint16_t mainWindow = static_cast<uint16_t>(stats->floatingAFWindowIndex.get());
  numActiveWindows = 0;
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    const uint32_t size = stats->afWindowSize[w];
    if (size == 0) {
      windowActive[w] = 0;
      if (af != nullptr) af->windowScore[w] = 0;
      continue;
    }
    const uint64_t quarter = af::QuarterArea(size);
    const sAFWindowStats& r = afWindowStats[w];
    // Each quotient is truncated before the two are added. With sums of 1 and 1, the 2^21 scale
    // and a quarter of 3 this gives 699050 + 699050 = 1398100, where one division of the total
    // would give 1398101.
    const uint64_t s =
        base::DivideOrZero(base::WrappingMultiply(r.filterSum[6].get(), af::kLowBandScale),
                           quarter) +
        base::DivideOrZero(base::WrappingMultiply(r.filterSum[7].get(), af::kLowBandScale),
                           quarter);
    const bool isMain = w == mainWindow;
    if (isMain) {
      designatedWindowScore = s;
      sums.main += s;
      ++sums.mainCount;
    } else {
      // The main window adds neither score nor weight here. Other windows scoring 100 and 200 with
      // weights 1 and 3 average (100 + 600) / 4 = 175.
      sums.weighted += s * windowWeight[w];
      sums.weightTotal += windowWeight[w];
    }
    // This choice is independent of the main and slave ones, so one window may count in several
    // averages. At most one window matches, so the average is that window's own score, or 0 when
    // its weight is 0.
    if (singleWindowMode != 0 && w == singleWindowIndex) {
      sums.secondary += s * windowWeight[w];
      sums.secondaryTotal += windowWeight[w];
    }
    // The signed comparison lets a negative id such as -1 match no window; the count then stays 0
    // and so does the slave score.
    if (static_cast<int32_t>(w) == slaveWindowId) {
      sums.slave += s;
      ++sums.slaveCount;
    }
    // windowScore is packed: with windows 0 and 3 in use, window 3 lands in slot 1. windowActive
    // and the host's array go by window number instead.
    windowScore[numActiveWindows++] = s;
    windowActive[w] = 1;
    if (af != nullptr) af->windowScore[w] = isMain ? 0 : s;
  }
  std::fill(windowScore + numActiveWindows, std::end(windowScore), 0);
  if (af != nullptr) af->windowScoresValid = 1;
  weightedScore = base::DivideOrZero(sums.weighted, sums.weightTotal);
  designatedScore = base::DivideOrZero(sums.main, sums.mainCount);
  slaveWindowScore = base::DivideOrZero(sums.slave, sums.slaveCount);
  singleWindowScore = base::DivideOrZero(sums.secondary, sums.secondaryTotal);
  // Writes the slot of the current count without advancing it. Once the count reaches the array's
  // length, nothing more is recorded.
  if (historyCount < std::size(weightedScoreHistory))
    weightedScoreHistory[historyCount] = weightedScore;
}

// The steps depend on their order: ScoreWindow stores the colour weights that UpdateBayerToLuma
// averages, and the debug block is copied after both. A null frame or an absent tuning service
// leaves the tuning null, and the windows are scored all the same.
void CAFAFEQ8::ScoreNewStatistics(sCIspMetaDataSharedAF* af, const sMetaData* frame,
                                  sCIspMetaDataSharedCBAFDebug* debug, bool tileScores,
                                  bool blurTileScores) {
  // Step 1: the focus statistics configuration of the frame's sensor, and the tiles.
  CSensorTuningParam* tuning =
      CTuningParamService::instance != nullptr && frame != nullptr
          ? CTuningParamService::instance->TuningParamsByID(frame->sensor.tuningParamId)
          : nullptr;
  if (tileScores) ProcessAFTileStats(af, frame, true, debug);
  if (blurTileScores) ProcessBlurMTileStats(af, frame, true, debug);

  // Step 2: every window in use.
  Averages sums[1 + kAFFilterBanks];
  const uint16_t mainWindow = static_cast<uint16_t>(stats->floatingAFWindowIndex.get());
  numActiveWindows = 0;
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    const uint32_t size = stats->afWindowSize[w];
    if (size == 0) {
      windowActive[w] = 0;
      if (af != nullptr) {
        af->windowScore[w] = 0;
        af->filter3Score[w] = 0;
      }
      if (af != nullptr && debug != nullptr) {
        for (size_t b = 0; b < kAFFilterBanks; ++b) debug->filterWindowScore[b][w] = 0;
      }
      continue;
    }
    uint64_t bank[kAFFilterBanks];
    const uint64_t outputThree = ScoreWindow(w, bank);
    const uint64_t afScore = bank[af::kAFScoreBank];
    const bool isMain = w == mainWindow;
    const uint32_t k = numActiveWindows++;
    windowScore[k] = afScore;
    for (size_t b = 0; b < kAFFilterBanks; ++b) filterWindowScore[b][k] = bank[b];
    // Slot 0 averages the AF score and slot b + 1 averages bank b, so i = 3 takes bank[2]. One
    // loop thus applies the same main, slave and secondary rules to each.
    for (size_t i = 0; i <= kAFFilterBanks; ++i) {
      const uint64_t s = i == 0 ? afScore : bank[i - 1];
      if (isMain) {
        sums[i].main += s;
        ++sums[i].mainCount;
      } else {
        sums[i].weighted += s * windowWeight[w];
        sums[i].weightTotal += windowWeight[w];
      }
      if (singleWindowMode != 0 && w == singleWindowIndex) {
        sums[i].secondary += s * windowWeight[w];
        sums[i].secondaryTotal += windowWeight[w];
      }
      if (static_cast<int32_t>(w) == slaveWindowId) {
        sums[i].slave += s;
        ++sums[i].slaveCount;
      }
    }
    if (isMain) {
      designatedWindowScore = afScore;
      std::copy(bank, bank + kAFFilterBanks, filterDesignatedWindowScore);
    }
    windowActive[w] = 1;
    if (af != nullptr) {
      af->windowScore[w] = isMain ? 0 : afScore;
      af->filter3Score[w] = isMain ? 0 : outputThree;
      if (debug != nullptr) {
        for (size_t b = 0; b < kAFFilterBanks; ++b)
          debug->filterWindowScore[b][w] = isMain ? 0 : bank[b];
      }
    }
  }
  for (uint32_t k = numActiveWindows; k < kAFWindows; ++k) {
    windowScore[k] = 0;
    for (auto& b : filterWindowScore) b[k] = 0;
  }

  // Step 3: the averages and the histories.
  if (af != nullptr) af->windowScoresValid = 1;
  weightedScore = base::DivideOrZero(sums[0].weighted, sums[0].weightTotal);
  designatedScore = base::DivideOrZero(sums[0].main, sums[0].mainCount);
  slaveWindowScore = base::DivideOrZero(sums[0].slave, sums[0].slaveCount);
  singleWindowScore = base::DivideOrZero(sums[0].secondary, sums[0].secondaryTotal);
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    const Averages& s = sums[b + 1];
    filterWeightedScore[b] = base::DivideOrZero(s.weighted, s.weightTotal);
    filterDesignatedScore[b] = base::DivideOrZero(s.main, s.mainCount);
    filterSlaveWindowScore[b] = base::DivideOrZero(s.slave, s.slaveCount);
    filterSingleWindowScore[b] = base::DivideOrZero(s.secondary, s.secondaryTotal);
  }
  // The bank histories share historyCount with weightedScoreHistory, so an index names the same
  // frame in each. The bound of that one array guards them all.
  if (historyCount < std::size(weightedScoreHistory)) {
    for (size_t b = 0; b < kAFFilterBanks; ++b) {
      filterWeightedScoreHistory[b][historyCount] = filterWeightedScore[b];
    }
    weightedScoreHistory[historyCount] = weightedScore;
  }

  // Steps 4 and 5.
  int16_t coefficient[3] = {};
  const bool haveCoefficients = UpdateBayerToLuma(tuning, coefficient);
  if (af != nullptr && debug != nullptr) DebugColourBlock(*debug, coefficient, haveCoefficients);
}

uint64_t CAFAFEQ8::ScoreWindow(uint32_t w, uint64_t (&bank)[kAFFilterBanks]) {
  const uint32_t size = stats->afWindowSize[w];
  const uint64_t quarter = af::QuarterArea(size);
  const sAFWindowStats& r = afWindowStats[w];

  // Step 2.1: the pixel-count percentages.
  const bool counted = (stats->afCountMask >> w) & 1;
  for (int i = 0; i < 5; ++i) {
    // A window without its count bit is taken as full, at 100, which keeps it above the limit of
    // 96 used below. A count of 380 over a quarter of 400 gives 95, which falls under it.
    windowPercent[i][w] =
        counted
            ? af::QuotientOrZero(static_cast<float>(r.pixelCount[i].get()), float(quarter)) * 100.0f
            : 100.0f;
  }
  windowPercent[5][w] = windowPercent[4][w];

  // Step 2.2: the divisors, normalised by the channel energy on noisy windows.
  if (singleFocusRequest == 0) {
    windowNormalisation[w] = 0;
  } else if (historyCount == 0) {
    windowNormalisation[w] = windowPercent[4][w] < 96.0f;
  }
  const auto divisorFor = [&](uint32_t output) -> uint64_t {
    if (windowNormalisation[w] == 0) return quarter;
    const uint64_t channel = r.channelSum[output >= 4 ? 4 : output];
    // The added 1 keeps the divisor above 0 when the channel sum is 0. A sum of 2,000 over a
    // quarter of 100 gives 1 + 4,000,000 / 100 = 40,001.
    return 1 + base::DivideOrZero(base::WrappingMultiply(channel, channel), quarter);
  };
  uint64_t output[sAFWindowStats::kFilters];
  for (uint32_t j = 0; j < sAFWindowStats::kFilters; ++j) {
    const uint64_t scaled = base::WrappingMultiply(r.filterSum[j].get(), af::FilterScale(j));
    output[j] = base::DivideOrZero(scaled, divisorFor(j));
  }
  for (size_t b = 0; b < kAFFilterBanks; ++b) bank[b] = output[af::kEngineOrder[b]];

  // Step 2.3: the colour statistics.
  float mean[5];
  float deviation[5];
  for (int c = 0; c < 5; ++c) {
    // The division is in integers, so the mean loses its fraction before the deviation is formed.
    // A sum of 1,050 and a square sum of 12,500 over a quarter of 100 give a mean of 10, a moment
    // of 125 and a deviation of 5.
    mean[c] = static_cast<float>(base::DivideOrZero(r.channelSum[c].get(), quarter));
    const float moment =
        static_cast<float>(base::DivideOrZero(r.channelSquareSum[c].get(), quarter));
    deviation[c] = std::sqrt(moment - mean[c] * mean[c]);
    windowChannelMean[c][w] = mean[c];
  }
  float weight[6];
  ColourWeights(mean, deviation, weight);
  for (int j = 0; j < 6; ++j) windowColourWeight[j][w] = weight[j];
  for (int i = 0; i < 4; ++i) windowAux[i][w] = r.word[i].value;
  return output[3];
}

// Averages the usable windows into three coefficients, falls back to the tuning's own when no
// window is usable or a coefficient rounds to 0, and writes the outcome to the tuning in both
// cases. Without a tuning, coefficients from the windows are still returned for the debug record.
bool CAFAFEQ8::UpdateBayerToLuma(CSensorTuningParam* tuning, int16_t (&coefficient)[3]) {
  // Step 4: the mean colour weights of the windows whose weights are all usable.
  double sum[6] = {};
  uint32_t n = 0;
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    // An unused window still holds the weights of its last use, so it is left out by its size and
    // not by its values.
    if (stats->afWindowSize[w] == 0) continue;
    // A NaN fails both comparisons, so it drops the window just as a zero or an oversized weight
    // does. Let in, one NaN would spoil the sums of all windows.
    const bool usable =
        std::all_of(std::begin(windowColourWeight), std::end(windowColourWeight),
                    [w](const float(&j)[kAFWindows]) { return j[w] > 0.0f && j[w] <= 65535.0f; });
    if (!usable) continue;
    for (int j = 0; j < 6; ++j) sum[j] += windowColourWeight[j][w];
    ++n;
  }
  const auto coefficientOf = [&](int first, int second) {
    // The shares of the two triples are averaged and scaled so that 1.0 becomes 16384. Mean shares
    // of 0.25 and 0.35 give 0.30 and so 4915.2, rounded to 4915. n must not be 0, which is tested
    // before the calls.
    const double mean = (sum[first] / n + sum[second] / n) / 2.0 * 16384.0;
    return std::round(std::clamp(mean, 0.0, 65535.0));
  };
  double rgb[3] = {};
  if (n != 0) {
    rgb[0] = coefficientOf(0, 3);
    rgb[1] = coefficientOf(1, 4);
    rgb[2] = coefficientOf(2, 5);
  }
  const bool fromWindows = n != 0 && rgb[0] >= 1 && rgb[1] >= 1 && rgb[2] >= 1;
  sAfStatsConfig* config = tuning != nullptr ? tuning->GetAfStatsConfig() : nullptr;
  if (!fromWindows && config == nullptr) return false;
  for (int c = 0; c < 3; ++c) {
    // The clamp admits values up to 65535, and converting a double above 32767 straight to int16_t
    // would be undefined. Going through uint16_t keeps the 16-bit pattern.
    coefficient[c] =
        fromWindows ? static_cast<int16_t>(static_cast<uint16_t>(rgb[c])) : config->bayer2YCoeff[c];
  }
  if (tuning != nullptr) {
    tuning->SetAfStatsConfigBayer2YCoeff(&coefficient[0], &coefficient[1], &coefficient[2]);
  }
  return true;
}

void CAFAFEQ8::DebugColourBlock(sCIspMetaDataSharedCBAFDebug& debug,
                                const int16_t (&coefficient)[3], bool haveCoefficients) const {
  // Step 5: the values kept for every window, whether or not it was in use this frame.
  if (haveCoefficients) {
    for (int c = 0; c < 3; ++c) debug.bayer2Y[c] = coefficient[c];
  }
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    for (int j = 0; j < 6; ++j) {
      debug.colourWeight[j][w] = windowColourWeight[j][w];
      debug.pixelPercent[j][w] = windowPercent[j][w];
    }
    for (int c = 0; c < 5; ++c) debug.channelMean[c][w] = windowChannelMean[c][w];
    debug.normalisationFlag[w] = windowNormalisation[w];
  }
}
