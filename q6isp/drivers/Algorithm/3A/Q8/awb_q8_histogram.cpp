// The Q8 engine's white-point estimate: the frame's chroma histogram (with the tile histogram and
// the face assist), its temporal filter, the prior-weighted centroid with the low-statistics,
// mixed-lighting, projection, tint and face rules, the digital-flash estimate and the skin-driven
// matrix desaturation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"

namespace q6isp {
namespace {
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8";
constexpr int kN = static_cast<int>(CAWBAFE::kBins);
constexpr int kStatsBins = 64;
constexpr int kWindowStart = 16;

// The cast saturates before the lookup, so a negative or NaN argument is looked up as 0 instead of
// wrapping to a huge value.
float Weight(const sTuningCurvePoint& curve, float v) {
  return CAWBAFE::calculateWeightFromTuningTable(curve, base::SaturateCast<uint32_t>(v));
}
}  // namespace

// Builds the fresh histogram, then blends it into filteredHist_ with weight f for the past. The
// frame rate is in 1/256 units: 7680 gives g = 1 and 30720 gives g = 2. With an exposure word
// below 2048 the length is then 20 or 40 frames, so f is 0.5 or 0.75. The length is at least 20,
// which keeps the division valid and f within 0.5..1.
void CAWBAFEQ8::ComputeAWBChromaHistogram(uint16_t /*lux*/, uint32_t exposureWord) {
  const float g = std::max(1.0f, std::sqrt(frameRate / 30.0f / 256.0f));
  const uint32_t exposureClass = std::min<uint32_t>(exposureWord / 1024, 4);
  const float length = std::trunc((exposureClass <= 1 ? 20.0f : 40.0f) * g);
  float f = (length - 10.0f) / length;
  std::memset(freshHist_, 0, sizeof(freshHist_));
  if (chromaHistStats != nullptr) {
    for (int r = 0; r < kN; ++r) {
      for (int c = 0; c < kN; ++c) {
        uint32_t count;
        // Copies a kN by kN window out of the 64-column statistics grid, starting at row and
        // column 16, so the first element read is 16 * 64 + 16 = 1040. Without statistics the
        // histogram stays all zero.
        std::memcpy(&count, chromaHistStats + (r + kWindowStart) * kStatsBins + c + kWindowStart,
                    sizeof(count));
        freshHist_[r * kN + c] = count;
      }
    }
  }
  // Tiles and the face assist must both be in before the copy to chromaHist, which is the
  // unfiltered histogram that LowStatisticsTarget falls back on.
  if (initialResetFlag) ComputeChromaHistfromTile();
  if (fdAWBEnable) ComputeSkinColor_fdProbApproach(freshHist_);
  std::memcpy(chromaHist, freshHist_, sizeof(chromaHist));
  // Start-up, flash frames and an adopted white point restart the filter: the history is replaced,
  // so nothing of the earlier light leaks into later frames.
  if (frameCount <= startUpLength || flashState >= 2 || wpAdopted) {
    std::memcpy(filteredHist_, freshHist_, sizeof(filteredHist_));
    return;
  }
  if (flickerAWBEnable && photometer_->q > 0) {
    // The assist compares the last lux with the present one, so previousLux_ may be updated only
    // after this call.
    photometerAssist_->calcTemproalFilterForChromaHist(*photometer_, filteredHist_, freshHist_,
                                                       workingWeightMap, kN, kN, targetWP.x,
                                                       targetWP.y, previousLux_, ambientLux_, f);
  }
  previousLux_ = ambientLux_;
  for (size_t i = 0; i < kHistBins; ++i) {
    // With f = 0.75, a fresh count of 100 and a filtered count of 200 give 25 + 150 = 175.
    filteredHist_[i] = base::SaturateCast<uint32_t>(std::round(
        (1 - f) * static_cast<float>(freshHist_[i]) + f * static_cast<float>(filteredHist_[i])));
  }
}

// Adds the tile means to freshHist_ as fractional votes. The votes gather in a float array and are
// rounded once at the end, so small shares of many tiles are not lost one by one.
void CAWBAFEQ8::ComputeChromaHistfromTile() {
  if (stats == nullptr || tileStats == nullptr) return;
  static constexpr sTuningCurvePoint kRaise = {4, {0, 1280, 3840, 65280}, {25, 77, 128, 128}};
  // With a range above 256 the luma thresholds carry 8 fractional bits and are brought back to the
  // scale of Log2Table here.
  const bool deep = colorHistConfig.range > 256;
  const float divisor = deep ? 256.0f : 1.0f;
  const float lo = static_cast<float>(uint16_t{colorHistConfig.lumaThreshold[0]}) / divisor;
  const float hi = static_cast<float>(uint16_t{colorHistConfig.lumaThreshold[1]}) / divisor;
  float added[kHistBins] = {};
  bool any = false;
  const uint32_t nx = stats->numTilesX;
  const uint32_t ny = stats->numTilesY;
  for (uint32_t ty = 0; ty < ny; ++ty) {
    for (uint32_t tx = 0; tx < nx; ++tx) {
      const _TILE_Stat_Elem& tile = tileStats[ty * nx + tx];
      const uint32_t n = tile.count[0];
      if (n == 0) continue;
      float mean[3] = {static_cast<float>(uint32_t{tile.red[0]}) / n,
                       static_cast<float>(uint32_t{tile.green[0]}) / n,
                       static_cast<float>(uint32_t{tile.blue[0]}) / n};
      const bool bright = mean[0] > 255.0f || mean[1] > 255.0f || mean[2] > 255.0f;
      // Dark means are raised before the logarithm. A mean of 5 looks up 1280 and gains 77/256,
      // about 0.3; a mean of 0 still gains 25/256, so the logarithm does not see zero.
      mean[1] += Weight(kRaise, std::round(256.0f * mean[1]));
      const float logG = Log2Table(mean[1]);
      // A tile votes by pixel count and green level: 1000 pixels at a mean of 69 weigh 500, and at
      // 138 they weigh 1000.
      const float weight = mean[1] * static_cast<float>(n) / 138.0f;
      const bool counts = !(logG < lo || logG > hi) && weight > 0;
      // The raise adds at most half a level: a tile that does not count and has no mean above
      // 255 is neither binned nor logged, and its red and blue need not be raised.
      if (!counts && !bright) continue;
      mean[0] += Weight(kRaise, std::round(256.0f * mean[0]));
      mean[2] += Weight(kRaise, std::round(256.0f * mean[2]));
      // The limit is 255 plus the largest raise of 0.5. Exceeding it is only logged; the tile is
      // still binned if it counts.
      if (mean[0] > 255.5f || mean[1] > 255.5f || mean[2] > 255.5f) {
        VRN_ERROR("CAWBAFE::ComputeChromaHistfromTile Tile ID: x=%d y=%d \n", static_cast<int>(tx),
                  static_cast<int>(ty));
        VRN_ERROR("         PF1 [R G B N]: %d %d %d %d \n", static_cast<int>(uint32_t{tile.red[1]}),
                  static_cast<int>(uint32_t{tile.green[1]}),
                  static_cast<int>(uint32_t{tile.blue[1]}),
                  static_cast<int>(uint32_t{tile.count[1]}));
      }
      if (!counts) continue;
      float x;
      float y;
      ChromaToBin(Log2Table(mean[0]) - logG, Log2Table(mean[2]) - logG, &x, &y);
      if (x < 0 || x > 31 || y < 0 || y > 31) continue;
      // Bilinear over the four bins whose centres surround the point.
      const float fx = x - 0.5f;
      const float fy = y - 0.5f;
      // Bin centres lie at half positions. x = 10.75 gives fx = 10.25, so column 10 takes 0.75 of
      // the vote and column 11 takes 0.25. At x = 0.2 the left column is -1 and its share is
      // dropped, not moved to column 0.
      const int c0 = static_cast<int>(std::floor(fx));
      const int r0 = static_cast<int>(std::floor(fy));
      const float ax = fx - c0;
      const float ay = fy - r0;
      for (int dr = 0; dr < 2; ++dr) {
        for (int dc = 0; dc < 2; ++dc) {
          const int r = r0 + dr;
          const int c = c0 + dc;
          // Bins whose prior weight is zero take no votes, so tiles cannot put counts where the
          // working map excludes them.
          if (r < 0 || r >= kN || c < 0 || c >= kN || workingWeightMap[r * kN + c] == 0) continue;
          added[r * kN + c] += weight * (dc ? ax : 1 - ax) * (dr ? ay : 1 - ay);
          any = true;
        }
      }
    }
  }
  // Leaving here also spares the counts a needless trip through float, which is exact only up to
  // 2^24.
  if (!any) return;
  for (size_t i = 0; i < kHistBins; ++i) {
    freshHist_[i] =
        base::SaturateCast<uint32_t>(std::round(static_cast<float>(freshHist_[i]) + added[i]));
  }
}

// The weight the centroid needs before it is trusted, about region width times height / 1024, with
// a floor of 512. For 4000 x 3000 the quarters give 1000 * 750 = 750000, and >> 6 leaves 11718;
// 640 x 480 gives 300 and is held to 512.
float CAWBAFEQ8::MinimumWeight() const {
  if (stats == nullptr) return 512;
  const uint32_t word = (uint32_t{stats->tileRegionWidth} << 16) | stats->tileRegionHeight;
  const uint32_t product = ((word >> 2) & 0x3FFF) * (word >> 18);
  return static_cast<float>(std::max<uint32_t>(512, product >> 6));
}

// Order matters here: weight map, trimmed histogram, centroid, mixed light, projection, tint,
// lower limit, face pull. Each step moves targetWP or the x derived from it, and both exits go
// through FinishEstimate so that the next frame has a previousWP.
void CAWBAFEQ8::ComputeAWBGainsCore(uint32_t* histogram, const sAWBProjectionPoint* points,
                                    sAWBInternalParams& params) {
  params.notEnoughStats = 0;
  const float minimum = MinimumWeight();
  const int n = std::clamp<int>(weightMapCount, 1, kLuxNodes);
  const int node3 = std::min(3, n - 1);
  // From this lux node on, the node's own map replaces the working one. LowStatisticsTarget reads
  // the same activeWeightMap, so it has to be chosen before that call.
  activeWeightMap = params.lux >= luxNodes[node3] ? weightMaps[node3] : workingWeightMap;
  TrimHistogram(histogram, params.lux);
  float W = 0;
  float sx = 0;
  float sy = 0;
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      const float w = static_cast<float>(trimmedHist[r * kN + c]) * activeWeightMap[r * kN + c];
      W += w;
      sx += w * binCentre_[c];
      sy += w * binCentre_[r];
    }
  }
  bool enough = W >= minimum;
  if (enough) {
    // W is at least 512 here, so the division is defined. The halving belongs to the scale of
    // binCentre_ and recurs in both centroids of LowStatisticsTarget; a change of that scale must
    // reach all three.
    targetWP = {sx / 2 / W, sy / 2 / W};
    // enoughStats is set here and not cleared in the other branch, so it records that a good frame
    // has been seen, while notEnoughStats describes the present frame.
    params.enoughStats = 1;
    lowStatsCount_ = 0;
  } else {
    targetWP = LowStatisticsTarget(histogram, W, minimum, params);
    params.notEnoughStats = 1;
  }
  enoughStatsByte = params.enoughStats;
  params.rawWP = targetWP;
  if (SkipsLowStatisticsRules(params)) {
    FinishEstimate(params);
    return;
  }
  float score = calcMixLightingScore();
  const bool steady =
      flashState < 2 && frameCount == startUpLimit && !wpAdopted && !params.digitalFlash;
  // The averaged score is what gets stored, so this is a recursive filter: a score of 0.4 after
  // 0.8 gives 0.6, and another 0.4 gives 0.5.
  if (steady) score = (score + previousMixScore_) / 2;
  previousMixScore_ = score;
  mixScore = score;
  if (score > 0) blendGrayWorldforMixLighting(score);
  if (params.lux <= luxNodes[n - 1] && W > 0 && enough) {
    ComputePriorCCMResidualTileGains(nullptr, W, trimmedHist, params);
  }
  float lower;
  float y = targetWP.y;
  float x = ComputeProjection(params.lux, &lower, &targetWP.x, &y, points);
  targetWP.y = y;
  if (enough && flashState < 2) {
    float t = postWPCalcTinting(histogram, params.lux, score);
    if (steady) t = (t + previousTint_) / 2;
    previousTint_ = t;
    tint = t;
    // With targetWP.x = 14 and t = 0.5, a projected x of 15 is replaced by 14.5, 13.8 becomes
    // 13.5, and 13 stays 13.
    x = x > targetWP.x ? x - t : std::min(targetWP.x - t, x);
  }
  targetWP.x = std::max(x, lower);
  PullTowardFace(params.lux, &targetWP.x, &targetWP.y);
  FinishEstimate(params);
}

void CAWBAFEQ8::FinishEstimate(sAWBInternalParams& params) {
  params.finalWP = targetWP;
  previousWP = targetWP;
}

// Without an earlier good frame, in flash or during start-up, it takes the plain centroid of
// chromaHist, or 15.5, 15.5 if that is empty. Otherwise it blends the weak weighted centroid with
// previousWP.
sAWBPoint CAWBAFEQ8::LowStatisticsTarget(const uint32_t* histogram, float W, float minimum,
                                         sAWBInternalParams& params) {
  if (!params.enoughStats || flashState >= 2 || frameCount < startUpLimit) {
    float total = 0;
    float sx = 0;
    float sy = 0;
    for (int r = 0; r < kN; ++r) {
      for (int c = 0; c < kN; ++c) {
        const float count = static_cast<float>(chromaHist[r * kN + c]);
        total += count;
        sx += count * binCentre_[c];
        sy += count * binCentre_[r];
      }
    }
    if (total == 0) return {15.5f, 15.5f};
    return {sx / 2 / total, sy / 2 / total};
  }
  const float w = calculateWeightFromTuningTable(lowLightWPBlending, luxWeighting[0]);
  // Testing W here also guards the divisions by W further down.
  if (W == 0 || w >= 1) {
    if (unlockWPEnable && calculateWPNoEnoughStats(params.lux, W, minimum) != 0) return lowStatsWP;
    return previousWP;
  }
  float sx = 0;
  float sy = 0;
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      const float weight =
          static_cast<float>(trimmedHist[r * kN + c]) * activeWeightMap[r * kN + c];
      sx += weight * binCentre_[c];
      sy += weight * binCentre_[r];
    }
  }
  float left;
  float x = sx / 2 / W;
  float y = sy / 2 / W;
  x = ComputeProjection(params.lux, &left, &x, &y, projPos);
  (void)histogram;
  // w is the share of the past: with w = 0.25, a new x of 16 and a previous one of 12 give 15.
  return {(1 - w) * x + w * previousWP.x, (1 - w) * y + w * previousWP.y};
}

// Flash-lit scenes with too little statistics keep the previous white point while it lies in the
// daylight box of the lux.
bool CAWBAFEQ8::SkipsLowStatisticsRules(const sAWBInternalParams& params) const {
  const int n = std::clamp<int>(weightMapCount, 1, kLuxNodes);
  if (!params.notEnoughStats || !flickerAWBEnable || photometer_->p <= 0) return false;
  if (params.lux <= luxNodes[std::min(3, n - 1)]) return false;
  const Polygon box = PolygonForLux(params.lux, dayProjPos, false);
  const int32_t X = awb::RoundToInt(previousWP.x * 256);
  const int32_t Y = awb::RoundToInt(previousWP.y * 256);
  // The box limits are integers in 1/256 bin, so previousWP is scaled alike before the comparison.
  // Corners 4 and 1 bound x, corners 3 and 0 bound y.
  const bool inside = X >= box.x[4] && X <= box.x[1] && Y >= box.y[3] && Y <= box.y[0];
  return inside && params.lux < luxNodes[std::max(0, n - 2)] && !params.digitalFlash;
}

// Moves the white point toward the face's, with a smoothed strength. An early return leaves
// facePull as it was.
void CAWBAFEQ8::PullTowardFace(float lux, float* x, float* y) {
  if (work->resetWord != 0 || spatialCCMEnable ||
      lux < luxNodes[std::min<int>(2, weightMapCount - 1)] || flashState >= 2) {
    return;
  }
  static constexpr sTuningCurvePoint kDistance = {3, {0, 2, 10}, {0, 64, 128}};
  static constexpr sTuningCurvePoint kLux = {
      5, {400, 1500, 6400, 15000, 20000}, {0, 64, 96, 128, 96}};
  const sAWBPoint face = work->filteredWhite;
  if (work->updateCounter < 2) {
    facePull = 0;
  } else {
    const float d = std::max(0.0f, std::round(face.x - *x));
    // A distance of 10 and a lux of 15000 give 0.5 * 0.5 = 0.25; from 0 the pull goes to 0.125,
    // then 0.1875. A face to the left gives distance 0, so the pull fades by half per call instead
    // of stopping at once.
    facePull = (facePull + Weight(kDistance, d) * Weight(kLux, lux)) / 2;
  }
  *x = (1 - facePull) * *x + facePull * face.x;
  if (face.y > *y) *y = (1 - facePull) * *y + facePull * face.y;
}

// Estimates the white point for digital flash from the counts in the flash's region. The result
// goes to digitalFlashWP_ and targetWP stays untouched.
void CAWBAFEQ8::ComputeDigitalFlashAWB(const uint32_t* h, sAWBInternalParams& params) {
  const auto bin = [](float v) { return static_cast<int>(std::round(v)); };
  const int xa = bin(GetColorRatioXFromCCT(20000));
  const int xb = bin(GetColorRatioXFromCCT(8000));
  const float xc = std::round(GetColorRatioXFromCCT(3500));
  const int xd = bin(GetColorRatioXFromCCT(2200));
  // The flash's row limits come with the frame's flash words.
  const float ya = std::round(flashArg2 / 256.0f);
  const float yb = std::round(flashArg3 / 256.0f);
  float Wt = 0;
  float Wf = 0;
  float Wu = 0;
  float sx = 0;
  float sy = 0;
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      const float n = static_cast<float>(h[r * kN + c]);
      Wt += n;
      if (c >= xa && c <= xd && r > ya) {
        Wf += n;
        sx += n * (c + 0.5f);
        sy += n * (r + 0.5f);
      }
      if (c > xa && c < xb && r > yb) Wu += n;
    }
  }
  sAWBPoint wp = targetWP;
  digitalFlashTarget_ = {xc, ya};
  // Counts are whole numbers, so a total below 1 means an empty histogram; leaving here keeps the
  // shares below from dividing by zero.
  if (Wt < 1 || !params.enoughStats) {
    digitalFlashWP_ = {xc, ya};
    return;
  }
  static constexpr sTuningCurvePoint kShare = {3, {51, 128, 204}, {0, 128, 256}};
  // The pull weakens with distance: 2 bins (512) give 204/256, 5 bins give 0.5 and 10 bins give 0,
  // so a distant target does not drag the white point.
  static constexpr sTuningCurvePoint kPull = {4, {0, 512, 1280, 2560}, {255, 204, 128, 0}};
  static constexpr sTuningCurvePoint kLower = {
      5, {3500, 4000, 5000, 6000, 8000}, {0, 31, 62, 94, 125}};
  const float w1 = Weight(kShare, 256 * Wf / Wt);
  const float w2 = Weight(kShare, 256 * Wu / Wt);
  if (w1 > 0) {
    float left;
    float cx = sx / Wf;
    float cy = sy / Wf;
    cx = ComputeProjection(params.lux, &left, &cx, &cy, projPos);
    const uint32_t cct = GetCCTFromColorRatio(cx);
    // At 5000 K the curve gives 62/256, which times 4096 is 992, so the target is taken at 4008 K.
    const float lowered =
        static_cast<float>(cct) - Weight(kLower, static_cast<float>(cct)) * 4096.0f;
    const float tx = GetColorRatioXFromCCT(base::SaturateCast<uint32_t>(lowered));
    // y is only ever lowered toward ya, and x below is only raised toward tx. With w1 = 0.5, y =
    // 12 and ya = 10, k is about 0.8 and y becomes about 11.2.
    if (ya < wp.y) {
      const float k = Weight(kPull, 256 * (wp.y - ya));
      wp.y = (1 - w1 * k) * wp.y + w1 * k * ya;
    }
    if (tx > wp.x) {
      const float k = Weight(kPull, 256 * (tx - wp.x));
      wp.x = (1 - w1 * k) * wp.x + w1 * k * tx;
    }
  } else if (w2 > 0 && wp.x < xb) {
    const float k = Weight(kPull, 256 * (xb - wp.x));
    wp.x = (1 - w2 * k) * wp.x + w2 * k * xb;
  }
  digitalFlashWP_ = wp;
}

// Returns 1 for no desaturation and less as the three weights rise together; if one of them is 0
// the matrix is left alone. Lux 3000 (0.5), a distance of 2 bins (180/256) and an applied strength
// of 0.25 (0.5) give a factor of about 0.82 at strength 1.
float CAWBAFEQ8::calculateCCMDesatFactorForSkin(float strength, float lux,
                                                const sAWBProjectionPoint* points) {
  if (work->resetWord != 0) return 1.0f;
  static constexpr sTuningCurvePoint k1 = {3, {1500, 3000, 6400}, {0, 128, 256}};
  static constexpr sTuningCurvePoint k2 = {3, {256, 512, 1024}, {128, 180, 256}};
  static constexpr sTuningCurvePoint k3 = {3, {0, 64, 128}, {0, 128, 256}};
  float left;
  float x = work->filteredWhite.x;
  float y = work->filteredWhite.y;
  const float projected = ComputeProjection(lux, &left, &x, &y, points);
  const float d = std::fabs(projected - currentWP.x);
  return 1 -
         Weight(k1, lux) * Weight(k2, 256 * d) * Weight(k3, 256 * work->appliedStrength) * strength;
}

}  // namespace q6isp
