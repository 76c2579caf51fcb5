// Metering: the tile statistics become one brightness per frame. Tile luminance from the three
// colour sums and the frame's gains, mean and percentiles, low-pass filters, lux, and the metered
// brightness of the active metering mode.
#include <algorithm>
#include <bit>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

using ae_engine::kLogSource;
using namespace q6isp;

namespace {

// The divisors of the luminance sum, as single-precision reciprocals.
const float kSumScale = std::bit_cast<float>(0x38FFFFD5u);     // 1 / 8192.021
// These scales match the integer shifts in MeterFloatingWindows: 13 for the sums, 14 for the
// weighted gains and 10 for the final luminance.
const float kWeightScale = std::bit_cast<float>(0x387FFFD5u);  // 1 / 16384.042
const float kLumaScale = std::bit_cast<float>(0x3A7FFFD5u);    // 1 / 1024.0026

// Flat arrays are packed by the grid's real width, unlike the two-dimensional tile arrays, whose
// rows are kAEMaxTileColumns long. The two layouts cannot be copied as one block when the grid is
// narrower.
uint32_t FlatIndex(uint32_t row, uint32_t column, uint32_t columns) {
  return row * columns + column;
}

}  // namespace

// A fixed lux bypasses the statistics altogether. Otherwise the old estimate is saved first,
// because the metering below uses it both as filter history and as its fallback, and the new one
// is held at 1 or more.
void CAEAFE::EstimateCurrentBrightness() {
  if (fixedSceneLux != 0) {
    MeterFixedLux(fixedSceneLux);
    return;
  }
  prevSceneBrightness = curSceneBrightnessEstimate;
  curSceneBrightnessEstimate = std::max<uint32_t>(1, EstimateCurrentBrightness(tileStatistics));
}

// This inverts LuxOf for a binning gain of 256, so that brightness and lux agree. With an EIT of
// 4,800,000 at 480 MHz, a shift of 4, a multiplier of 10 and 100 lux, the brightness is 1000 * 100
// / 160 = 625. Current and previous brightness are set alike, so no step is left between them.
void CAEAFE::MeterFixedLux(uint32_t lux) {
  luxMean = luxLow = luxHigh = lux;
  luxEstimate = static_cast<float>(lux);
  const float b = static_cast<float>(currentUpdate.EIT) * 100000.0f * static_cast<float>(lux) /
                  static_cast<float>(clockRate) /
                  (static_cast<float>(1u << luxCalcShift) * static_cast<float>(luxCalcMultiplier));
  rawMeanBrightness = rawLowBrightness = rawHighBrightness = b;
  const uint32_t brightness = base::SaturateCast<uint32_t>(b);
  prevSceneBrightness = curSceneBrightnessEstimate = meteredBrightness = brightness;
}

uint32_t CAEAFE::EstimateCurrentBrightness(const _TILE_Stat_Elem* tiles) {
  // Without usable tiles the last estimate is returned, so brightness holds steady and the lux
  // fields keep their values.
  if (tiles == nullptr || gridRefused != 0) return prevSceneBrightness;
  // The order is fixed: gains feed tile luminance, luminance feeds the averages, and the filter
  // stores the values that ComputeLux reads.
  ReadFrameGains();
  ComputeTileLuminance(tiles);
  float mean = 0;
  float low = 0;
  float high = 0;
  CalculateAverageBrightness(mean, low, high);
  FilterBrightness(mean, low, high);
  ComputeLux();
  const uint32_t metered = MeterByMode();
  // A first frame or fast convergence takes the metered value as it is. Otherwise it is smoothed
  // here, in addition to the smoothing of the mean and percentiles.
  if (firstFrame != 0 || fastConvergence != 0) return metered;
  return IIRFilterBrightness(metered, prevSceneBrightness, brightnessConvSpeed);
}

// Products are formed in 64 bits and scaled down step by step. The middle gain has no
// white-balance factor and drops fewer bits, so the three agree when the white-balance gains are
// 16384: with the other factors at 256, all three come to 16384.
void CAEAFE::ReadFrameGains() {
  const uint64_t d = frameAE.preStatsGain;
  const uint64_t a = frameAE.analogGainFactor;
  const uint64_t b = frameAE.furtherGain;
  frameKa = static_cast<uint32_t>((((d * frameAE.wbGainR >> 8) * a >> 8) * b) >> 8);
  frameKb = static_cast<uint32_t>(((((d * a) >> 2) & 0xFFFFFF) * b) >> 8);
  frameKc = static_cast<uint32_t>((((d * frameAE.wbGainB >> 8) * a >> 8) * b) >> 8);
}

void CAEAFE::ComputeTileLuminance(const _TILE_Stat_Elem* tiles) {
  const float fa = static_cast<float>(uint64_t{frameKa} * pseudoYWeights[0]);
  const float fb = static_cast<float>(uint64_t{frameKb} * pseudoYWeights[1]);
  const float fc = static_cast<float>(uint64_t{frameKc} * pseudoYWeights[2]);
  const float scale = static_cast<float>(frameAE.tileSumScale);
  // The extremes start reversed, so the first tile replaces both. They cover this frame alone.
  minTileBrightness = 0xFFFFFFFF;
  maxTileBrightness = 0;
  largestTileChange = 0;
  // Every column counts, whatever the grid's width.
  for (uint32_t r = 0; r < numTilesY; ++r) {
    for (uint32_t c = 0; c < numTilesX; ++c) {
      const _TILE_Stat_Elem& tile = tiles[FlatIndex(r, c, numTilesX)];
      const float n = static_cast<float>(uint32_t{tile.count[0]});
      const float s[3] = {static_cast<float>(uint32_t{tile.red[0]}),
                          static_cast<float>(uint32_t{tile.green[0]}),
                          static_cast<float>(uint32_t{tile.blue[0]})};
      float clipped[3];
      uint32_t packed = 0;
      for (int i = 0; i < 3; ++i) {
        // A colour sum is held to 256 per counted sample, so a saturated channel cannot push the
        // tile's mean any higher.
        clipped[i] = std::min(scale * s[i] * kSumScale, 256.0f * n);
        // The unscaled mean is kept in quarter steps in 10 bits: a mean of 200 is stored as 800,
        // and anything from 255.75 up as 1023. Red takes the lowest bits, then green, then blue. A
        // tile with no samples gives 0 instead of a division by zero.
        const uint32_t mean = n == 0 ? 0 : base::SaturateCast<uint32_t>(4.0f * s[i] / n);
        packed += std::min<uint32_t>(mean, 1023) << (10 * i);
      }
      // With all three gains at 16384 and weights that add up to 1024, a fully clipped tile comes
      // to about 256 after the division by its count.
      const float y = (fa * clipped[0] * kWeightScale + fb * clipped[1] * kWeightScale +
                       fc * clipped[2] * kWeightScale) *
                      kLumaScale;
      const uint32_t brightness = n == 0 ? 0 : base::SaturateCast<uint32_t>(y / n);
      packedTileMeans[FlatIndex(r, c, numTilesX)] = packed;
      const uint32_t previous = tileBrightness[r][c];
      // The old value moves to the history before it is overwritten, and the same old value serves
      // for the change below.
      prevTileBrightness[r][c] = previous;
      tileBrightness[r][c] = brightness;
      minTileBrightness = std::min(minTileBrightness, brightness);
      maxTileBrightness = std::max(maxTileBrightness, brightness);
      // The smaller is taken from the larger because an unsigned difference would wrap.
      const uint32_t change = brightness > previous ? brightness - previous : previous - brightness;
      largestTileChange = std::max(largestTileChange, change);
    }
  }
}

// The tiles are sorted in a scratch copy, so tileBrightness keeps its grid order for the weighted
// sums. An empty or oversized grid gives three zeros.
void CAEAFE::CalculateAverageBrightness(float& mean, float& low, float& high) {
  const uint32_t n = numTilesX * numTilesY;
  mean = low = high = 0;
  if (n == 0 || n > kAEMaxTiles) return;
  uint32_t* sorted = rankScratch[0];
  for (uint32_t r = 0; r < numTilesY; ++r) {
    for (uint32_t c = 0; c < numTilesX; ++c)
      sorted[FlatIndex(r, c, numTilesX)] = tileBrightness[r][c];
  }
  std::sort(sorted, sorted + n, [](uint32_t a, uint32_t b) { return a < b; });
  // Indices are rounded down: 256 tiles give positions 63 and 191 for the two percentiles.
  low = static_cast<float>(sorted[(n - 1) * 25 / 100]);
  high = static_cast<float>(sorted[(n - 1) * 75 / 100]);
  // The brightest tiles, as many as the grid's shorter side, are left out of the mean.
  const uint32_t kept = n - std::min(n, std::min(numTilesX, numTilesY));
  uint64_t sum = 0;
  for (uint32_t i = 0; i < kept; ++i) sum += sorted[i];
  mean = kept == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(kept);
}

void CAEAFE::FilterBrightness(float& mean, float& low, float& high) {
  // Seeding the history with the new values makes the blend below return them unchanged on a first
  // frame.
  if (firstFrame != 0) {
    filteredMeanBrightness = mean;
    filteredLowBrightness = low;
    filteredHighBrightness = high;
  }
  if (fastConvergence == 0) {
    const float c = brightnessConvSpeed;
    // The speed is a weight out of 255. At 51, a new mean of 100 against a history of 200 gives
    // (5100 + 40800) / 255 = 180.
    mean = (mean * c + filteredMeanBrightness * (255.0f - c)) / 255.0f;
    low = (low * c + filteredLowBrightness * (255.0f - c)) / 255.0f;
    high = (high * c + filteredHighBrightness * (255.0f - c)) / 255.0f;
  }
  filteredMeanBrightness = mean;
  filteredLowBrightness = low;
  filteredHighBrightness = high;
  // Despite their names, these fields hold the filtered values, and ComputeLux derives the lux
  // from them.
  rawMeanBrightness = mean;
  rawLowBrightness = low;
  rawHighBrightness = high;
}

float CAEAFE::EstimateLuxLevel(uint32_t brightness, uint32_t binning, uint64_t eit) const {
  return LuxOf(static_cast<float>(brightness), binning, eit);
}

// The binning gain counts 256 as one. Lux rises with brightness and falls with integration time,
// and the result is capped at 65535.
float CAEAFE::LuxOf(float brightness, uint32_t binning, uint64_t eit) const {
  // The scaled brightness is cut to a whole number before the clock and time are applied, so tiny
  // brightness values can give 0 lux.
  const float v = std::trunc(brightness * static_cast<float>(1u << luxCalcShift) *
                             static_cast<float>(luxCalcMultiplier));
  const float lux = static_cast<float>(binning) / 256.0f * static_cast<float>(clockRate) * v /
                    static_cast<float>(eit * 100000);
  return std::min(lux, 65535.0f);
}

void CAEAFE::ComputeLux() {
  luxEstimate = LuxOf(rawMeanBrightness, binningGain, currentUpdate.EIT);
  // Adding a half rounds to the nearest whole lux, while luxEstimate keeps its fraction.
  luxMean = base::SaturateCast<uint32_t>(luxEstimate + 0.5f);
  luxLow =
      base::SaturateCast<uint32_t>(LuxOf(rawLowBrightness, binningGain, currentUpdate.EIT) + 0.5f);
  luxHigh =
      base::SaturateCast<uint32_t>(LuxOf(rawHighBrightness, binningGain, currentUpdate.EIT) + 0.5f);
}

uint32_t CAEAFE::MeterByMode() {
  switch (meteringMode) {
    case 1:
      sceneDynamicResults.brightRegionMask = SceneAE();
      meteredBrightness = ComputedWeightedSum(tileBrightness, sceneDynamicWeights);
      StoreFaceDebugBrightness(meteredBrightness);
      break;
    case 2:
      MeterFloatingWindows();
      break;
    case 3:
      // The face path delivers two results: the return value becomes the new target brightness,
      // and the metered brightness arrives through the pointer.
      inputTargetBrightness = fdAE(firstFrame != 0 || fastConvergence != 0, tileBrightness,
                                   tileWeights, spatialFDAEWeights, motionRecords, motionStride,
                                   &meteredBrightness, inputTargetBrightness, &frameFaceFlag);
      break;
    // Mode 0, which StopSceneDynamicMetering sets, lands here with the ordinary tile weights, as
    // does any unlisted mode.
    default:
      meteredBrightness = ComputedWeightedSum(tileBrightness, tileWeights);
      StoreFaceDebugBrightness(meteredBrightness);
      break;
  }
  return meteredBrightness;
}

void CAEAFE::MeterFloatingWindows() {
  // An early return leaves meteredBrightness as it was, so MeterByMode then reports the previous
  // value.
  if (floatingWindowStatistics == nullptr || floatingWindowEnabled == 0) return;
  const auto* windows = reinterpret_cast<const _AEAWB_Stat_Elem*>(floatingWindowStatistics);
  const uint64_t scale = frameAE.tileSumScale;
  // This is the tile luminance in integers, with the weighted gains shifted before use so that the
  // later products stay smaller.
  const uint64_t wa = uint64_t{frameKa} * pseudoYWeights[0] >> 14;
  const uint64_t wb = uint64_t{frameKb} * pseudoYWeights[1] >> 14;
  const uint64_t wc = uint64_t{frameKc} * pseudoYWeights[2] >> 14;
  uint64_t sum = 0;
  uint32_t enabled = 0;
  for (uint32_t k = 0; k < kFloatingWindows; ++k) {
    if (statistics->aeWindowEnable[k] == 0) continue;
    const _AEAWB_Stat_Elem& window = windows[k];
    const uint64_t n = window.word[12];
    // The same limit as for tiles applies, 256 per counted sample.
    const auto clip = [&](uint64_t s) { return std::min(scale * s >> 13, n << 8); };
    const uint64_t y =
        (clip(window.word[0]) * wa + clip(window.word[4]) * wb + clip(window.word[8]) * wc) >> 10;
    // A window with no samples adds 0 but still counts as enabled in the average.
    sum += base::DivideOrZero(y, n);
    ++enabled;
  }
  if (enabled == 0) return;
  if (enabled > 1) sum /= enabled;
  meteredBrightness = static_cast<uint32_t>(sum);
  // The tile average is stored beside the window result and does not replace it.
  floatingWindowBrightness = ComputedWeightedSum(tileBrightness, tileWeights);
}

// The weight must not exceed 255, since 255 - weight is unsigned. With a weight of 64, 1000 now
// and 500 before give 159500 / 255 = 625, rounded down.
uint32_t CAEAFE::IIRFilterBrightness(uint32_t now, uint32_t old, uint32_t weight) {
  return static_cast<uint32_t>((uint64_t{weight} * now + uint64_t{255 - weight} * old) / 255);
}

void CAEAFE::RankWindows(const uint32_t* brightness, uint32_t* ranks) {
  // A stable ascending order of the tile indices: equal values keep their row-major order, so
  // ordering by (value, index) gives the same ranks as any stable sort, in O(N log N).
  const uint32_t n = numTilesX * numTilesY;
  if (n > kAEMaxTiles) return;
  uint32_t* order = rankScratch[1];
  constexpr uint32_t kIndexBits = std::bit_width(kAEMaxTiles - 1);
  constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  // Packing is possible when every value leaves the top kIndexBits clear, so that the shift loses
  // nothing. With 8 index bits, brightness 3 at tile 5 packs to 773 and at tile 2 to 770, so the
  // earlier tile sorts first.
  const bool packable = std::all_of(brightness, brightness + n,
                                    [](uint32_t v) { return v >> (32 - kIndexBits) == 0; });
  if (packable) {
    // Value above, index below: one word a tile sorts as the pair does.
    for (uint32_t i = 0; i < n; ++i) order[i] = brightness[i] << kIndexBits | i;
    std::sort(order, order + n, [](uint32_t a, uint32_t b) { return a < b; });
    // Position k in the sorted order becomes the rank of the tile found there, so rank 0 is the
    // darkest.
    for (uint32_t k = 0; k < n; ++k) ranks[order[k] & kIndexMask] = k;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order, order + n, [brightness](uint32_t a, uint32_t b) {
    // The index breaks ties, which keeps the ranks identical to those of the packed path.
    return brightness[a] < brightness[b] || (brightness[a] == brightness[b] && a < b);
  });
  for (uint32_t k = 0; k < n; ++k) ranks[order[k]] = k;
}

// The result is the weighted mean of the tiles left after the brightest outlierClipCnt are
// dropped. Ranks live in the first scratch array because RankWindows sorts in the second, so any
// earlier contents of both are lost.
uint32_t CAEAFE::ComputedWeightedSum(const uint32_t (*brightness)[kAEMaxTileColumns],
                                     const uint32_t (*weights)[kAEMaxTileColumns]) {
  const uint32_t n = numTilesX * numTilesY;
  if (n == 0 || n > kAEMaxTiles) return 0;
  const bool clipping = outlierClipCnt > 0;
  uint32_t* ranks = rankScratch[0];
  if (clipping) {
    uint32_t flat[kAEMaxTiles];
    for (uint32_t r = 0; r < numTilesY; ++r) {
      for (uint32_t c = 0; c < numTilesX; ++c) flat[FlatIndex(r, c, numTilesX)] = brightness[r][c];
    }
    RankWindows(flat, ranks);
  }
  // With 256 tiles and a clip count of 8, ranks 248 to 255 are skipped. A count of n or more drops
  // every tile and leads to the error below.
  const uint32_t limit = clipping ? n - std::min(n, outlierClipCnt) : n;
  uint32_t sumW = 0;
  uint32_t sumWB = 0;
  uint64_t plainSum = 0;
  uint32_t taking = 0;
  for (uint32_t r = 0; r < numTilesY; ++r) {
    for (uint32_t c = 0; c < numTilesX; ++c) {
      if (clipping && ranks[FlatIndex(r, c, numTilesX)] >= limit) continue;
      sumW += weights[r][c];
      sumWB += weights[r][c] * brightness[r][c];
      plainSum += brightness[r][c];
      ++taking;
    }
  }
  // If the kept tiles all weigh zero, the plain average replaces the weighted one, which avoids
  // dividing by zero.
  if (sumW != 0) return sumWB / sumW;
  if (taking == 0) {
    VRN_ERROR("%s: The sum of weights is 0.", NameGet());
    return 0;
  }
  return static_cast<uint32_t>(plainSum / taking);
}

// The factor is the reference over the flash-weighted brightness: a reference of 120 against 60
// gives 2.0. The divisor is at least 1, so a black frame cannot divide by zero. When disabled, the
// factor is 1.0 and flashLTMWeighted keeps its last value.
float CAEAFE::CalculateFlashLTMAdjustment() {
  if (flashLTMEnabled == 0) {
    flashLTMFactor = 1.0f;
    return flashLTMFactor;
  }
  flashLTMWeighted = ComputedWeightedSum(tileBrightness, flashMetering.flashWeights);
  flashLTMFactor =
      flashReferenceBrightness / static_cast<float>(std::max<uint32_t>(flashLTMWeighted, 1));
  return flashLTMFactor;
}

// The structure is copied, so params must not be null but need not outlive the call. Metering does
// not start until the mode is set.
void CAEAFE::SetSceneDynamicMeteringParams(const sCAESceneDynamicMeteringParams* params) {
  sceneDynamicParams = *params;
}

void CAEAFE::StartSceneDynamicMetering() { meteringMode = 1; }

// The mode goes to 0 whatever it was before, and the results are cleared so that no old
// bright-region mask remains. The parameters stay for the next start.
void CAEAFE::StopSceneDynamicMetering() {
  meteringMode = 0;
  sceneDynamicResults = {};
}
