// One scene-information update: the regions' tiles become histograms per ROI class, the classes
// are fused with weights, the fused histograms are filtered in time with a strength that follows
// how much the scene changed, and a defocus is read out of them at a percentile.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PDAFScene.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"

namespace PDAF {
namespace {

template <size_t kPoints>
float Curve(const CurvePoint (&points)[kPoints], float x) {
  return EstimateCurve(points, static_cast<int>(kPoints), x);
}

constexpr CurvePoint kObjectTilesCurve[] = {{0, 0}, {2, 0}, {4, 0.5f}, {6, 1}, {8, 1}};
constexpr CurvePoint kObjectConfidenceCurve[] = {
    {0, 0}, {10000, 0}, {20000, 0.66f}, {30000, 1}, {40000, 1}};
constexpr CurvePoint kStabilityFloor[] = {{0, 0}, {0.5f, 0}, {0.75f, 3}, {1, 6}};
// Lower bounds for the filter strength over the gain. Row 0 serves intent 0 and row 1 all others,
// where the bound sets in much later: at a gain of 4.4 they give 5 and 0.
constexpr CurvePoint kGainFloor[2][6] = {
    {{2.6f, 0}, {3.7f, 2.5f}, {4.4f, 5}, {6.1f, 6}, {8.9f, 6}, {10, 6}},
    {{2.6f, 0}, {3.7f, 0}, {4.4f, 0}, {6.1f, 0}, {8.9f, 2.5f}, {10, 5}}};
constexpr CurvePoint kShiftMapStrength[2][2] = {{{0.2f, 48}, {0.4f, 0}}, {{0.1f, 36}, {0.25f, 0}}};
// The more the histogram changed, the weaker the smoothing: 32 for no change, 0 from a change of
// 0.2 on, so a new scene is taken over quickly.
constexpr CurvePoint kChangeStrength[] = {{0, 32},   {0.05f, 16}, {0.1f, 8},
                                          {0.2f, 0}, {0.5f, 0},   {1, 0}};
constexpr CurvePoint kCoreCoverage[] = {{0.5f, 50}, {1, 60}};
constexpr CurvePoint kCoverageBlend[] = {{0.5f, 0}, {1, 1}};
constexpr CurvePoint kBiasByLux[] = {{0, 0.5f}, {5, 0.5f}, {10, 0.25f}, {15, 0}};
constexpr CurvePoint kEvidence[] = {{0, 15}, {1000, 10}, {10000, 5}, {50000, 3}};
constexpr CurvePoint kTailConfidence[] = {{0, 0}, {5, 1}, {10, 1}, {20, 1}};

bool HasShiftMap(const FrameInfo& frame) {
  return frame.shiftMap.samplesX >= 1 && frame.shiftMap.samplesY >= 1;
}

/// √(Σ(old − new)² / Σ old²) over the bins' tiles; 1 when the old histogram is empty.
float Change(const Histogram& previous, const Histogram& current) {
  // Old bins of 3 and 4 tiles against new ones of 3 and 1 give √(9 / 25) = 0.6. Only the tile
  // counts matter, not the weights, and the result can exceed 1.
  float difference = 0, energy = 0;
  for (int bin = 0; bin < Histogram::kBins; ++bin) {
    const float old = previous.bin(bin).tiles;
    const float now = current.bin(bin).tiles;
    difference += (old - now) * (old - now);
    energy += old * old;
  }
  return energy == 0 ? 1.0f : std::sqrt(difference / energy);
}

/// Level 1 to 3 when both halves of the histogram hold runs of small bins; 0 otherwise.
int BimodalLevel(const Histogram& temporal) {
  int counts[2][4] = {};
  for (int bin = 0; bin < Histogram::kBins; ++bin) {
    if (bin == Histogram::kCentreBin) continue;
    const int group = bin < Histogram::kCentreBin ? 0 : 1;
    const float t = temporal.bin(bin).tiles;
    for (int q = 0; q < 4; ++q) {
      // The ranges are open and overlap, so one bin may count for several q: 2.5 tiles fall in the
      // ranges for q = 0, 1 and 2. If that is the best match in both halves, the level is 2.
      if (t > static_cast<float>(q) && t < static_cast<float>(q + 4)) ++counts[group][q];
    }
  }
  auto both = [&](int q) { return counts[0][q] != 0 && counts[1][q] != 0; };
  if (!both(0) || !both(1)) return 0;
  if (!both(2)) return 1;
  return both(3) ? 3 : 2;
}

// The order matters: small bins are reduced before the filter spreads the counts, and the refresh
// comes last, once the bins are final.
void Fuse(const Histogram* classes, const float weights[3], int level, Histogram& out) {
  Histogram::WeightedSum(classes, weights, SceneInfo::kClasses, out);
  if (level > 0) out.reduceSmallBins(level);
  out.filter();
  out.refresh();
}

}  // namespace

// Slot 0 reads the tiles' cell results, any other slot their map results. Inactive regions,
// regions without tiles and classes outside the table add nothing.
void Scene::BuildClassHistograms(bool coreOnly, unsigned slot, Histogram* histograms) const {
  for (int k = 0; k < SceneInfo::kClasses; ++k) histograms[k].reset();
  for (const Region& region : regions) {
    const int roiClass = RoiClass(region.roiTypeGet());
    if (!region.isActive() || region.tileTotal() < 1 || roiClass >= SceneInfo::kClasses) continue;
    Histogram& histogram = histograms[roiClass];
    const int tiles = std::min(region.tileTotal(), Region::kMaxTiles);
    for (int k = 0; k < tiles; ++k) {
      const Region::Tile& tile = region.tileGet(k);
      if (coreOnly && tile.inCore == 0) continue;
      // Counted before the validity check, so examined tiles include those without a usable
      // result; updateInfo derives its coverage from that difference.
      histogram.addExamined(1);
      const PixelEngine::TileResult& result = tile.result;
      const uint8_t flags = slot == 0 ? result.cell.flags : result.map.flags;
      if ((flags & kResultValid) == 0) continue;
      const float defocus = slot == 0 ? result.cell.defocus : result.map.defocus;
      const float weight =
          static_cast<float>(slot == 0 ? result.cell.support : result.map.contrast);
      // A tile counts as one plus its mini-map level in 64ths: level 32 adds 1.5 tiles to the
      // histogram.
      histogram.splat(defocus, weight, 1.0f + static_cast<float>(result.miniMapLevel) / 64.0f);
    }
  }
  for (int k = 0; k < SceneInfo::kClasses; ++k) histograms[k].refresh();
}

// The class of region 0 decides which histograms take part. Only the default class mixes two of
// them, with weights that sum to 1.
void Scene::ClassWeights(SceneInfo& sceneInfo, float weights[3]) const {
  const Histogram& objects = sceneInfo.classHist[kObjectClass];
  switch (RoiClass(regions[0].roiTypeGet())) {
    case kDefaultClass:
      if (objects.totalTiles() > 0) {
        const float c1 = Curve(kObjectTilesCurve, objects.totalTiles());
        const float c2 = Curve(kObjectConfidenceCurve, objects.totalWeight());
        // Moves ten elevenths of the way to c1 * c2 in one update. From 0, with 4 tiles and a
        // total weight of 20000, that is 10 * 0.5 * 0.66 / 11 = 0.3. With no object tiles the
        // weight drops to 0 at once instead.
        sceneInfo.objectWeight = (sceneInfo.objectWeight + 10 * c1 * c2) / 11;
      } else {
        sceneInfo.objectWeight = 0;
      }
      weights[0] = 1 - sceneInfo.objectWeight;
      weights[1] = 0;
      weights[2] = sceneInfo.objectWeight;
      return;
    case kTapClass:
      sceneInfo.objectWeight = 0;
      weights[0] = 0, weights[1] = 1, weights[2] = 0;
      return;
    case kObjectClass:
      sceneInfo.objectWeight = 1;
      weights[0] = 0, weights[1] = 0, weights[2] = 1;
      return;
    default:
      weights[0] = weights[1] = weights[2] = 0;
      return;
  }
}

// Reports the type of the first active object region when objects lead the estimate. If there is
// none, region 0 gives the type. It relies on the objectWeight that ClassWeights has just updated.
uint8_t Scene::EstimateType(const SceneInfo& sceneInfo) const {
  const int roiClass = RoiClass(regions[0].roiTypeGet());
  const bool objectLed =
      roiClass == kObjectClass || (roiClass != kTapClass && sceneInfo.objectWeight > 0.5f);
  if (objectLed) {
    for (const Region& region : regions) {
      if (region.isActive() && RoiClass(region.roiTypeGet()) == kObjectClass) {
        return region.roiTypeGet();
      }
    }
  }
  return regions[0].roiTypeGet();
}

void Scene::updateInfo(int intent, const FrameInfo& frame, float defocusBias, unsigned flare,
                       float fallbackDefocus, int percentile, bool bimodalCleanup,
                       bool adaptiveFilter, bool biasOn, unsigned long slot, bool secondEstimate,
                       SceneInfo& s) {
  const int row = intent == 0 ? 0 : 1;
  const float gain = frame.noiseC * frame.sensorGain * frame.ispGain;
  const bool shiftMap = HasShiftMap(frame);
  s.focusPos = frame.focusPos;
  // The first kClasses histograms hold all tiles, the next kClasses only the core tiles. Both sets
  // are fused with the same weights, which ClassWeights takes from the first set.
  BuildClassHistograms(false, static_cast<unsigned>(slot), &s.classHist[0]);
  BuildClassHistograms(true, static_cast<unsigned>(slot), &s.classHist[SceneInfo::kClasses]);
  float weights[3] = {};
  ClassWeights(s, weights);
  const uint8_t type = EstimateType(s);

  const float stabilityFloor =
      Curve(kStabilityFloor, static_cast<float>(objectSizeStability) / 256.0f) * s.objectWeight;
  // With a shift map the gain no longer sets a lower bound; only the stability of the objects
  // does.
  const float floor =
      shiftMap ? stabilityFloor : std::max(Curve(kGainFloor[row], gain), stabilityFloor);
  // Read from the accumulated histogram of the previous update, so this has to happen before
  // blendHistogram changes it. The one level serves both fusions below.
  const int level = bimodalCleanup ? BimodalLevel(s.combined[1]) : 0;

  // Of the combined histograms, 0 and 2 are this frame's, for all tiles and for the core; 1 and 3
  // are their accumulated counterparts and carry over between updates.
  Fuse(&s.classHist[0], weights, level, s.combined[0]);
  // Used when the adaptive filter is off: the old content keeps 15/16 and the new frame adds 1/16.
  float strength = 15;
  if (adaptiveFilter) {
    const float change = Change(s.combined[1], s.combined[0]);
    const float byChange = gain > 10 && shiftMap ? Curve(kShiftMapStrength[row], change)
                                                 : Curve(kChangeStrength, change);
    strength = std::max(byChange, floor);
  }
  blendHistogram(adaptiveFilter, s.combined[0], s.combined[1], strength, histoIIRoverride);

  Fuse(&s.classHist[SceneInfo::kClasses], weights, level, s.combined[2]);
  strength = 15;
  if (adaptiveFilter) {
    strength = std::max(floor, Curve(kChangeStrength, Change(s.combined[3], s.combined[2])));
  }
  blendHistogram(adaptiveFilter, s.combined[2], s.combined[3], strength, histoIIRoverride);

  const Histogram& coreNow = s.combined[2];
  // The share of examined core tiles that gave a result, from this frame alone; 0 when there is
  // nothing to divide.
  const float coverage = coreNow.totalTiles() > 0 && coreNow.examined() > 0
                             ? coreNow.totalTiles() / coreNow.examined()
                             : 0.0f;
  const int corePercentile = base::SaturateCast<int32_t>(Curve(kCoreCoverage, coverage) + 0.5f);
  // Below 16 lux the core histogram has no say in the percentile, whatever its coverage.
  const float blend = frame.lux >= 16 ? Curve(kCoverageBlend, coverage) : 0.0f;
  const float bias = biasOn ? Curve(kBiasByLux, static_cast<float>(frame.lux)) * defocusBias : 0.0f;

  estimateDefocus(percentile, flare, type, 0, bias, corePercentile, blend, fallbackDefocus,
                  s.combined[3], s.combined[1], s.defocus[0]);
  if (secondEstimate) {
    estimateDefocus(60, flare, type, 1, bias, 50, blend, fallbackDefocus, s.combined[3],
                    s.combined[1], s.defocus[1]);
  } else {
    // Copies the whole estimate, including the smoothed flare level that the next update continues
    // from.
    s.defocus[1] = s.defocus[0];
  }
  // On equal scores the first estimate wins.
  s.defocus[2] = s.defocus[1].score > s.defocus[0].score ? s.defocus[1] : s.defocus[0];
}

void blendHistogram(bool adaptive, const Histogram& current, Histogram& accumulated, float strength,
                    int32_t override) {
  // Both percentiles are read before the loop, since they have to describe the accumulated
  // histogram before any of its bins change.
  const float p60 = accumulated.getLocationOfPercentile(60, nullptr, 0);
  const float p80 = accumulated.getLocationOfPercentile(80, nullptr, 0);
  for (int bin = 0; bin < Histogram::kBins; ++bin) {
    const Histogram::Bin& now = current.bin(bin);
    const Histogram::Bin& old = accumulated.bin(bin);
    // An override of 0 copies the current frame, a positive one is used as the strength, and a
    // negative one leaves the strength to the caller and the adaptive rule.
    if (override == 0) {
      accumulated.setBin(bin, now.weight, now.tiles, now.weightedTiles);
      continue;
    }
    float s = override > 0 ? static_cast<float>(override) : strength;
    if (adaptive) {
      // At strength 0 a bin that is empty now is cleared without fading out, and a bin that was
      // empty takes over more than 3 new tiles in full.
      if (strength == 0) {
        if (now.weight == 0) {
          accumulated.setBin(bin, 0, 0, 0);
          continue;
        }
        if (old.weight == 0 && now.tiles > 3) {
          accumulated.setBin(bin, now.weight, now.tiles, now.weightedTiles);
          continue;
        }
      }
      const float sum = old.tiles + now.tiles;
      const float rel = sum > 0 ? std::fabs(old.tiles - now.tiles) / sum : 0.0f;
      const bool nearFocus = p60 < 0 && 0 < p80 && p60 < old.location && old.location < p80;
      // Bins that agree with their past and have little weight are smoothed most. With 6 old and 2
      // new tiles, rel is 0.5; at a weight of 1000 that gives 1 / 1.5 * 10 = 6.7, or 13.3 near
      // focus. The cap of 16 also holds for a higher `strength`, but not for an override.
      s = (nearFocus ? 2.0f : 1.0f) * (1.5f - rel) / 1.5f * Curve(kEvidence, now.weight);
      s = std::min(std::max(s, strength), 16.0f);
      if (override > 0) s = static_cast<float>(override);
      accumulated.setBin(bin, (now.weight + old.weight * s) / (s + 1),
                         (now.tiles + old.tiles * s) / (s + 1),
                         (now.weightedTiles + old.weightedTiles * s) / (s + 1));
      continue;
    }
    accumulated.setBin(bin, (s * old.weight + now.weight) / (s + 1),
                       (s * old.tiles + now.tiles) / (s + 1),
                       (s * old.weightedTiles + now.weightedTiles) / (s + 1));
  }
  accumulated.refresh();
  // Keeps the examined count from falling below the accumulated tiles.
  accumulated.setExamined(std::max(current.examined(), accumulated.totalTiles()));
}

void estimateDefocus(int percentile, unsigned flare, uint8_t type, int series, float bias,
                     int corePercentile, float blend, float fallback, const Histogram& core,
                     const Histogram& all, SceneDefocus& out) {
  const float p = static_cast<float>(percentile);
  float location = 0;
  if (percentile < 0) {
    location = all.getLocationOfTruncatedAverage(0, 0);
  } else {
    // Finds where the core histogram has its percentile, then the rank `q` of that same defocus
    // among all tiles.
    const float x =
        core.getLocationOfPercentile(static_cast<float>(corePercentile), nullptr, series);
    const float q = all.getPercentileForLocation(x, series);
    // The core can only raise the percentile, so a `q` at or below `p` changes nothing, and object
    // types do not use it at all.
    if (RoiClass(type) == kObjectClass || blend <= 0 || q <= p) {
      float tail = 0;
      location = all.getLocationOfPercentile(p, &tail, series);
      const float confidence = Curve(kTailConfidence, tail);
      if (confidence < 1) {
        // When little is left in the tail, the location is drawn towards the median; with a tail
        // of 0 it is the median alone.
        location =
            confidence * location + (1 - confidence) * all.getLocationOfPercentile(50, nullptr, 0);
      }
    } else {
      // With p = 60, q = 80 and a blend of 0.5, the percentile read is 70.
      location = all.getLocationOfPercentile((1 - blend) * p + blend * q, nullptr, series);
    }
  }
  // `smoothed` is 16 times the new level: three quarters old level, one quarter new flare. At a
  // steady flare of 16 the level goes 0, 4, 7, 9; the fallback applies from level 8, so here in
  // the third update.
  const uint32_t smoothed = out.flareLevel * 12 + flare * 4;
  out.flareLevel = smoothed >> 4;
  if (smoothed > 127) location = fallback;
  out.defocus = location - bias;
  // Taken after the bias is subtracted, so the score belongs to the defocus that is reported, also
  // when that is the fallback.
  out.score = all.getPercentileForLocation(out.defocus, 0);
  out.roiType = type;
  out.total = base::SaturateCast<int32_t>(all.examined() + 0.5f);
  out.totalValid = base::SaturateCast<int32_t>(all.totalTiles() + 0.5f);
  out.totalConf = base::SaturateCast<int32_t>(all.totalWeight());
}

}  // namespace PDAF
