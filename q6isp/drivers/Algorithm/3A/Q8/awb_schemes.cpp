// The schemes that need no histogram search: grey world over the whole frame and over its
// centre, tap to white balance on the measurement window, and manual gains or colour
// temperature; with them the skin-only gains and the face assist's turn on the histogram.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

namespace q6isp {
namespace {
// Means of a frame with no usable tile.
constexpr float kFallbackR = 107.63369f;
constexpr float kFallbackG = 200.0f;
constexpr float kFallbackB = 89.20832f;

// The count must not be zero; callers test it first, since 0/0 would put a NaN into their sums.
float Mean(uint32_t sum, uint32_t count) {
  return static_cast<float>(sum) / static_cast<float>(count);
}
}  // namespace

// Grey world has nothing to converge to over several frames, so the result is reported as stable
// at once.
int CAWBAFE::ProcessSchemeGrayworld(uint16_t /*lux*/) {
  ComputeAWBGainsGrayworld();
  stable = 1;
  return 1;
}

// Averages the tile means with equal weight for each accepted tile, whatever its pixel count.
// Besides the gains it sets the white point and the colour temperature, so later stages find a
// consistent state.
int CAWBAFE::ComputeAWBGainsGrayworld() {
  // The middle row of the colour conversion matrix serves as the luma weights.
  const float wR = cscConfig.ccm[3];
  const float wG = cscConfig.ccm[4];
  const float wB = cscConfig.ccm[5];
  float sumR = 0;
  float sumG = 0;
  float sumB = 0;
  uint32_t counted = 0;
  // Without statistics the tile count is 0, the loop is skipped and the fallback means below take
  // over.
  const uint32_t tiles = stats != nullptr ? uint32_t{stats->numTilesX} * stats->numTilesY : 0;
  for (uint32_t i = 0; i < tiles; ++i) {
    const _TILE_Stat_Elem& tile = tileStats[i];
    const uint32_t n = tile.count[1];
    if (n == 0) continue;
    const float r = Mean(tile.red[1], n);
    const float y = Mean(tile.green[1], n);
    const float b = Mean(tile.blue[1], n);
    // The second channel of this statistics set is treated as luma, so green is solved from the
    // weighted sum. With weights 77, 150, 29, luma 120, red 100 and blue 80: (120 × 256 − 7700 −
    // 2320) / 150 = 138.
    const float g = (y * (wR + wG + wB) - r * wR - b * wB) / wG;
    // Written as a negated range so that a NaN is rejected too; testing for g <= 0 or g > 255
    // would let it through.
    if (!(g > 0.0f && g <= 255.0f)) continue;
    sumR += r;
    sumG += g;
    sumB += b;
    ++counted;
  }
  if (counted == 0) {
    sumR = kFallbackR;
    sumG = kFallbackG;
    sumB = kFallbackB;
    counted = 1;
  }
  // Each sum has the same number of terms, so the ratio of sums equals the ratio of means. The
  // floor of 1 keeps an all-zero red or blue from dividing by zero.
  gainRG = sumG / std::max(sumR, 1.0f);
  gainBG = sumG / std::max(sumB, 1.0f);
  wbGain[0] = awb::GainQ12(gainRG, 4096);
  wbGain[1] = 4096;
  wbGain[2] = awb::GainQ12(gainBG, 4096);

  const float n = static_cast<float>(counted);
  // The caps matter for the look-up below, which uses the rounded mean as an index without a check
  // of its own.
  const float meanR = std::min(255.0f, sumR / n);
  const float meanG = std::min(255.0f, sumG / n);
  const float meanB = std::min(255.0f, sumB / n);
  const float luma = std::min(255.0f, (wR * meanR + wG * meanG + wB * meanB) / (wR + wG + wB));
  // Whole-entry look-ups of the rounded means; the rotation and scaling stay in float.
  const auto log = [](float v) {
    return static_cast<float>(_log2Lut[static_cast<int>(std::round(v))]);
  };
  float x;
  float y;
  ChromaToBin(log(meanR) - log(luma), log(meanB) - log(luma), &x, &y);
  // Target and current are set together, so no distance is left for a temporal filter to close.
  // The clamp keeps the point off the outermost bins.
  targetWP = currentWP = {std::clamp(x, 1.0f, 30.0f), std::clamp(y, 1.0f, 30.0f)};
  newCCTEstimate = GetCCTFromColorRatio(targetWP.x);
  return 1;
}

// Grey world over a centred window whose sides are a and b 256ths of the grid. It changes
// grayWorldGain and leaves wbGain and the white point alone. Without statistics the earlier gains
// stay.
int CAWBAFE::ComputeAWBGainsGrayworld(uint32_t a, uint32_t b) {
  if (stats == nullptr || tileStats == nullptr) return 1;
  const uint32_t nx = stats->numTilesX;
  const uint32_t ny = stats->numTilesY;
  const auto span = [](uint32_t tiles, uint32_t share) {
    // 64 tiles with a share of 128 give 32. A product below 512 gives 2 tiles, and the outer
    // minimum stops a one-tile grid from asking for more than it has.
    const uint32_t product = tiles * share;
    return std::min(tiles, product < 512 ? 2u : product / 256);
  };
  const uint32_t wx = span(nx, a);
  const uint32_t wy = span(ny, b);
  float sumR = 0;
  float sumG = 0;
  float sumB = 0;
  // With 64 rows and a window of 32 this visits rows 16 to 47. The test against ny bounds the
  // index as well.
  for (uint32_t row = (ny - wy) / 2; row + 1 <= (ny + wy) / 2 && row < ny; ++row) {
    for (uint32_t column = (nx - wx) / 2; column + 1 <= (nx + wx) / 2 && column < nx; ++column) {
      const _TILE_Stat_Elem& tile = tileStats[row * nx + column];
      // This variant reads statistics set 0 and takes green directly, where the whole-frame
      // variant reads set 1 and solves it from luma.
      const uint32_t n = tile.count[0];
      if (n == 0) continue;
      const float g = Mean(tile.green[0], n);
      if (g < 0.0f || g > 255.0f) continue;
      sumR += Mean(tile.red[0], n);
      sumG += g;
      sumB += Mean(tile.blue[0], n);
    }
  }
  sumR = std::max(sumR, 1.0f);
  sumG = std::max(sumG, 1.0f);
  sumB = std::max(sumB, 1.0f);
  // Mixes the two calibration pairs linearly between 2500 and 5000 and divides the result out of
  // the grey-world ratios. At 3000 the first pair weighs 80 %: 16384 and 20480 give 17203.
  const auto ratios = [&](uint32_t cct, float* qR, float* qB) {
    const int32_t t = static_cast<int32_t>(std::clamp<uint32_t>(cct, 2500, 5000));
    const int32_t cR = ((5000 - t) * sensorCalGain[0] + (t - 2500) * sensorCalGain[2]) / 2500;
    const int32_t cB = ((5000 - t) * sensorCalGain[1] + (t - 2500) * sensorCalGain[3]) / 2500;
    *qR = awb::DivideOrZero(sumG / sumR, static_cast<float>(cR)) * 16384.0f;
    *qB = awb::DivideOrZero(sumG / sumB, static_cast<float>(cB)) * 16384.0f;
  };
  float qR;
  float qB;
  // Two passes, because calibration and colour temperature depend on each other: the previous
  // estimate gives a first white point, and that point's temperature selects the calibration for
  // the final gains.
  ratios(newCCTEstimate, &qR, &qB);
  // Scales the brightest of the three means to 200. Ratios 0.5 and 2 give m = 100 and means of
  // 200, 100 and 50.
  const float m = 200.0f * std::min({qR, qB, 1.0f});
  const float means[3] = {m / qR, m, m / qB};
  float x;
  float y;
  GetBinIndices(&x, &y, means, kAWBStatMeansLuma);
  ratios(GetCCTFromColorRatio(std::clamp(x, 1.0f, 30.0f)), &qR, &qB);
  // Dividing by the smallest ratio brings the lowest gain to one: ratios 0.5 and 2 yield 4096,
  // 8192 and 16384.
  const float low = std::min({qR, qB, 1.0f});
  grayWorldGain[0] = static_cast<uint16_t>(awb::GainQ12(qR / low, 4096));
  grayWorldGain[1] = static_cast<uint16_t>(awb::GainQ12(1.0f / low, 4096));
  grayWorldGain[2] = static_cast<uint16_t>(awb::GainQ12(qB / low, 4096));
  return 1;
}

// Up to and including frame startUpLength grey world stands in; after that, stability reflects
// whether the window gave a usable measurement.
int CAWBAFE::ProcessSchemeTapToWB(uint16_t /*lux*/) {
  if (frameCount <= startUpLength) {
    ComputeAWBGainsGrayworld();
    stable = 1;
  } else {
    stable = static_cast<uint8_t>(ComputeNeutralTargetAWB());
  }
  return 1;
}

// A return of 0 means the window was missing, too sparse or too dark; gains and white point are
// then left as they were.
int CAWBAFE::ComputeNeutralTargetAWB() {
  if (windowStats == nullptr || stats == nullptr) return 0;
  const uint32_t n = windowStats->word[12];
  const uint32_t packed = stats->awbWindowSize[0];
  // The window's two sides are packed in one word. At least 1/64 of the area must have been
  // counted: 64 samples for 64 × 64.
  const uint32_t area = (packed >> 16) * (packed & 0xFFFF);
  if (n < area / 64) return 0;
  // A count of 0 can get past the test above, because area / 64 is 0 for areas below 64. The zero
  // means then end at the luma test.
  const float r = n == 0 ? 0.0f : Mean(windowStats->word[0], n);
  const float g = n == 0 ? 0.0f : Mean(windowStats->word[4], n);
  const float b = n == 0 ? 0.0f : Mean(windowStats->word[8], n);
  const float wR = cscConfig.ccm[3];
  const float wG = cscConfig.ccm[4];
  const float wB = cscConfig.ccm[5];
  const float luma = std::round((wR * r + wG * g + wB * b) / (wR + wG + wB));
  if (luma < 1.0f) return 0;
  // A mean above the table's last entry reads that entry.
  const auto log = [](float v) {
    return static_cast<float>(_log2Lut[std::min(255, static_cast<int>(std::round(v)))]);
  };
  float x;
  float y;
  ChromaToBin(log(r) - log(std::min(luma, 255.0f)), log(b) - log(std::min(luma, 255.0f)), &x, &y);
  const int32_t beta = neutralTargetBlend;
  // Integer blend in 255ths; both inputs lose their fraction first. With beta 128, a fresh 20.9
  // and a current 10 give (2560 + 1270) / 255 = 15.
  const auto blend = [beta](float fresh, float current) {
    return static_cast<float>(
        (beta * static_cast<int32_t>(fresh) + (255 - beta) * static_cast<int32_t>(current)) / 255);
  };
  targetWP = currentWP = {blend(x, currentWP.x), blend(y, currentWP.y)};
  ComputeChannelGainsfromHistWP(currentWP.x, currentWP.y, &gainRG, &gainBG);
  GainsToWB(gainRG, gainBG);
  newCCTEstimate = GetCCTFromColorRatio(currentWP.x);
  return 1;
}

// Mode 1 works from a temperature, mode 0 from gains; other values keep the existing result.
int CAWBAFE::ProcessSchemeManualWB(uint16_t /*lux*/) {
  if (manualMode == 1) {
    ComputeAWBGainsfromCCT();
  } else if (manualMode == 0) {
    ApplyManualWBGains();
  }
  return 1;
}

void CAWBAFE::ApplyManualWBGains() {
  // Raises the stored gains to at least one, in place. This also guarantees a nonzero divisor
  // below.
  for (auto& gain : manualGain) gain = std::max<uint16_t>(gain, 4096);
  const float m = std::min({manualGain[0], manualGain[1], manualGain[2]});
  // Smallest gain becomes one: 8192, 4096, 6144 turn into 2, 1 and 1.5. A grey seen before those
  // gains has means 100, 200 and 133.3, which is how the matching white point is found.
  const float q[3] = {manualGain[0] / m, manualGain[1] / m, manualGain[2] / m};
  const float means[3] = {200.0f / q[0], 200.0f / q[1], 200.0f / q[2]};
  float x;
  float y;
  GetBinIndices(&x, &y, means, kAWBStatMeansLuma);
  targetWP = currentWP = {std::clamp(x, 1.0f, 30.0f), std::clamp(y, 1.0f, 30.0f)};
  newCCTEstimate = GetCCTFromColorRatio(targetWP.x);
  gainRG = q[0];
  gainBG = q[2];
  for (int i = 0; i < 3; ++i) wbGain[i] = awb::GainQ12(q[i]);
}

void CAWBAFE::ComputeAWBGainsfromCCT() {
  const uint32_t t = std::min<uint32_t>(manualCCT, 6500);
  // Together with the line above this holds the temperature to 2500 to 6500; a manual value of 0
  // gives 2500.
  newCCTEstimate = std::max<uint32_t>(t, 2500);
  targetWP = currentWP = {GetColorRatioXFromCCT(std::max<uint32_t>(t, 2500)),
                          GetColorRatioYFromCCT(newCCTEstimate)};
  ComputeChannelGainsfromHistWP(targetWP.x, targetWP.y, &gainRG, &gainBG);
  GainsToWB(gainRG, gainBG);
}

// The assist calls share the work record, so their order counts: candidates are read after the
// three gathering calls, and the histogram is modified once the accepted skin points are stored.
void CAWBAFE::ComputeSkinColor_fdProbApproach(uint32_t* histogram) {
  if (stats == nullptr) return;
  fdAssist->GetfdWindowRGB(*work, windowStats, *stats);
  fdAssist->GetfdTileRGB_fdProbApproach(*work, tileStats);
  const uint32_t nx = std::max<uint32_t>(1, stats->numTilesX);
  const uint32_t ny = std::max<uint32_t>(1, stats->numTilesY);
  const uint64_t scale = (uint64_t{stats->preScaleV} << 32) | uint32_t{stats->preScaleH};
  fdAssist->UpdateFDTileProbTable(*work, stats->tileRegionWidth, stats->tileRegionHeight,
                                  stats->tileOriginX, stats->tileOriginY,
                                  stats->tileRegionWidth / nx, stats->tileRegionHeight / ny,
                                  stats->shiftH, stats->shiftV, scale, uint32_t{frameIn.metaWord});
  uint32_t kept = 0;
  const uint32_t candidates = std::min<uint32_t>(work->candidateCount, fdAWBMetaData::kCandidates);
  for (uint32_t i = 0; i < candidates && kept < fdAWBMetaData::kCandidates; ++i) {
    const sAWBColor& colour = work->candidate[i];
    const float triple[3] = {colour.r, colour.g, colour.b};
    float x;
    float y;
    GetBinIndices(&x, &y, triple, kAWBStatMeans);
    // Points on or outside the histogram border are dropped and the rest packed from index 0, so
    // skinPoint[i] need not belong to candidate[i].
    if (x > 0.0f && x < 32.0f && y > 0.0f && y < 32.0f) work->skinPoint[kept++] = {x, y};
  }
  work->skinPointCount = kept;
  fdAssist->ModifyColorHistogramFD_fdProbApproach(*work, skin2whiteLUT, histogram, flashState);
}

// Fades between the gains of the current white point and skin-derived ones. skinOnlyBlend persists
// between frames and holds the position of the fade.
void CAWBAFE::calculateSkinOnlyWBGain(uint16_t lux) {
  float g0R;
  float g0B;
  ComputeChannelGainsfromHistWP(currentWP.x, currentWP.y, &g0R, &g0B);
  float gR = g0R;
  float gB = g0B;
  // When this fails, both ends of the mix are equal, so the output follows the white point and the
  // fade position is kept.
  if (frameCount >= startUpLimit && flashState < 2 && !wpAdopted) {
    // A frameRate of 7680 gives 0.1, a full fade in about ten frames. The floor of 1 avoids
    // dividing by zero.
    const float step = 768.0f / std::max<uint16_t>(frameRate, 1);
    if (work->resetWord != 0) {
      // With the reset word set there is no new skin colour to use, so the last output is mixed
      // with the white-point gains while the blend falls to 0.
      gR = skinOnlyGain[0] / 4096.0f;
      gB = skinOnlyGain[2] / 4096.0f;
      skinOnlyBlend = std::max(skinOnlyBlend - step, 0.0f);
    } else {
      float left;
      sAWBPoint skin = work->filteredSkin;
      skin.x = ComputeProjection(lux, &left, &skin.x, &skin.y, projPos);
      // The projected x is stored back; the y that the projection may have changed is used for
      // this frame's mix but not stored.
      work->filteredSkin.x = skin.x;
      const float d = std::fabs(skin.x - currentWP.x);
      // The skin's share is at most one half and falls with horizontal distance: 0.5 at 0, 0.25 at
      // 10 bins, 0 from about 14.1.
      const float k = std::max(0.0f, 0.5f - (d / 20.0f) * (d / 20.0f));
      const sAWBPoint p = {k * skin.x + (1 - k) * currentWP.x, k * skin.y + (1 - k) * currentWP.y};
      ComputeChannelGainsfromHistWP(p.x, p.y, &gR, &gB);
      skinOnlyBlend = std::min(skinOnlyBlend + step, 1.0f);
    }
  }
  skinOnlyGain[0] = awb::GainQ12(skinOnlyBlend * gR + (1 - skinOnlyBlend) * g0R);
  skinOnlyGain[1] = 4096;
  skinOnlyGain[2] = awb::GainQ12(skinOnlyBlend * gB + (1 - skinOnlyBlend) * g0B);
}

}  // namespace q6isp
