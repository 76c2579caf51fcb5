/*
 * Runs the three focus regions of a channel and turns their tiles into defocus estimates.
 * setRegions places them on the ROI manager's list, getNextRegionToUpdate picks the one to
 * measure, and update takes in the finished run. The order inside update matters: history is
 * shifted for lens movement, ages grow, the new tiles are stored, and only then are object size,
 * estimates and the in-focus rectangle derived. The lens position in info_[0].focusPos is the
 * anchor that stored defocus values refer to.
 */
#include "q6isp/filters/PDAF/engine/PDAFScene.h"

#include <algorithm>

#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/wire/pdaf_update.h"

namespace PDAF {
namespace {

constexpr int32_t kObjectMinimum = 320;

int32_t RoundUp(int32_t value, int32_t multiple) {
  // A multiple of zero or less leaves the value alone and avoids a division by zero. Otherwise 100
  // with multiple 64 gives 128.
  if (multiple <= 0) return value;
  return (value + multiple - 1) / multiple * multiple;
}

/// Widens `start`, `size` about the centre to at least `minimum`.
void AtLeast(int32_t& start, int32_t& size, int32_t minimum) {
  if (size >= minimum) return;
  start = start + size / 2 - minimum / 2;
  size = minimum;
}

bool Inside(const Rect& rect, const Rect& bound) {
  return rect.x >= bound.x && rect.y >= bound.y && rect.x + rect.w <= bound.x + bound.w &&
         rect.y + rect.h <= bound.y + bound.h;
}

struct SlotParameters {
  int percentile;
  bool bimodalCleanup, adaptiveFilter, biasOn;
};

/// The percentile by light level: 70 from 15 lux, below that the average (video) or 50 (photo).
int LightPercentile(int intent, uint16_t lux) {
  if (lux >= 15) return 70;
  return intent == 0 ? -1 : 50;
}

SlotParameters ParametersFor(uint32_t inputMode, unsigned slot, int intent, uint16_t lux) {
  constexpr uint32_t kShiftMap = 4;
  if (inputMode < kShiftMap) return {LightPercentile(intent, lux), slot == 1, slot == 0, true};
  if (inputMode == kShiftMap) return {70, slot == 1, true, false};
  return {-1, false, false, false};
}

}  // namespace

Scene::Scene() {
  for (int k = 0; k < kRegions; ++k) regions[k].init(this, k);
  focusRoi = InitialFocusRoi();
  clear();
}

Scene::~Scene() {
  for (Region& region : regions) region.deinit();
}

void Scene::clear() {
  for (Region& region : regions) region.clearHistory();
  for (SceneInfo& sceneInfo : info_) {
    for (Histogram& histogram : sceneInfo.classHist) histogram.reset();
    for (Histogram& histogram : sceneInfo.combined) histogram.reset();
    // With -1 there is no anchor, so update skips the lens compensation.
    sceneInfo.focusPos = -1;
    sceneInfo.objectWeight = 0;
    for (SceneDefocus& estimate : sceneInfo.defocus) estimate = {};
  }
  objectSize = objectSizeSmoothed = {};
  objectSizeStability = 0;
}

void Scene::setRegion(int k, const Sensor& sensor, const Rect& clip, const Rect& roi, uint8_t type,
                      bool reset) {
  if (k < 0 || k >= kRegions) return;
  Region& region = regions[k];
  if (reset) region.unset();
  const FocusTuning& tuning = sensor.descr->tuning;
  const bool object = RoiClass(type) == kObjectClass;
  // Objects are widened to at least 320 pixels, other ROIs to a multiple of the minimum tile size.
  // A width of 500 with 64-pixel tiles becomes 512, and the left edge moves 6 pixels to keep the
  // centre.
  const int32_t minWidth = object ? kObjectMinimum : RoundUp(roi.w, tuning.minTileWidth);
  const int32_t minHeight = object ? kObjectMinimum : RoundUp(roi.h, tuning.minTileHeight);
  Rect adjusted = roi;
  AtLeast(adjusted.x, adjusted.w, minWidth);
  AtLeast(adjusted.y, adjusted.h, minHeight);
  region.set(sensor, clip, adjusted, type);
  region.activate();
}

void Scene::setRegions(const Sensor& sensor, int /*intent*/, int mode, const Rect& visible,
                       const ROIManager& rois, Rect& processingRect) {
  ROIManager::Roi list[kRegions]{};
  const int n = rois.get(sensor.descr->tuning, mode, visible, kRegions, list, processingRect);
  for (int k = 0; k < kRegions; ++k) {
    Region& region = regions[k];
    if (k < n) {
      // A region that switches to TAP from another type starts afresh: unset makes it inactive,
      // which lets activate clear the history. Repeated taps and changes to other types keep the
      // results of tiles still in the grid.
      const bool reset = region.isActive() && list[k].type == TAP && region.roiTypeGet() != TAP;
      setRegion(k, sensor, processingRect, list[k].rect, list[k].type, reset);
    } else {
      // The clip must be set after unset, which would otherwise clear it.
      region.unset();
      region.setSensorClipRect(sensor, processingRect);
    }
  }
}

Region* Scene::getNextRegionToUpdate(const Rect& bound) {
  Region* chosen = nullptr;
  for (Region& region : regions) {
    if (!region.isActive() || IsEmpty(region.tileRectGet()) ||
        !Inside(region.tileRectGet(), bound)) {
      continue;
    }
    // A newly activated region has the highest possible age and wins. On equal ages the lower
    // index stays chosen. Regions that are only partly inside `bound` were skipped above.
    if (chosen == nullptr || region.ageGet() > chosen->ageGet()) chosen = &region;
  }
  return chosen;
}

void Scene::update(const FocusTuning& /*tuning*/, int intent, const Update& u,
                   bool secondEstimateAllowed, bool reanchor) {
  const FrameInfo& frame = u.frame;
  const PixelEngine::Params& params = u.context.params;
  // Empties the two time-filtered histograms of slot 1 so that old correlation data does not carry
  // on into later estimates. This comes before the re-anchoring return, so it happens in that case
  // too.
  if (params.focusMapEnable == 0 || frame.method >= 2) {
    for (int k : {1, 3}) {
      Histogram& temporal = info_[1].combined[k];
      for (int bin = 0; bin < Histogram::kBins; ++bin) temporal.setBin(bin, 0, 0, 0);
      temporal.refresh();
    }
  }
  // Re-anchoring accepts the current lens position without shifting the history. This run's tiles
  // are not stored and the estimates stay as they were.
  if (reanchor) {
    for (SceneInfo& sceneInfo : info_) sceneInfo.focusPos = frame.focusPos;
    return;
  }
  const int32_t anchor = info_[0].focusPos;
  // With an anchor of 200 and a current position of 230, a stored defocus of 50 becomes 20. Slot
  // 0's anchor serves both slots. Only histograms 1 and 3 are shifted, since 0 and 2 describe the
  // current tiles.
  if (anchor != -1 && anchor != frame.focusPos) {
    const float delta = static_cast<float>(int32_t{frame.focusPos} - anchor);
    for (Region& region : regions) {
      if (region.isActive()) region.applyDefocus(delta);
    }
    for (SceneInfo& sceneInfo : info_) {
      sceneInfo.combined[1].offset(-delta);
      sceneInfo.combined[3].offset(-delta);
    }
  }
  for (Region& region : regions) {
    if (region.isActive()) region.ageOneFrame();
  }
  // Storing after the shift keeps the new tiles from being moved by it. An index outside the three
  // regions stores nothing, but the estimates below still run.
  if (u.regionIndex < static_cast<uint32_t>(kRegions)) regions[u.regionIndex].update(u, debugMask);
  UpdateObjectSize();

  const Region& first = regions[0];
  for (unsigned slot = 0; slot < 2; ++slot) {
    const SlotParameters p = ParametersFor(u.context.inputMode, slot, intent, frame.lux);
    // Both slots take their flare and fallback defocus from region 0, so the new chunk has to be
    // stored and aggregated before this.
    updateInfo(intent, frame, u.defocusAtZeroShift, first.flareGet() * 16,
               first.resultGet().defocus, p.percentile, p.bimodalCleanup, p.adaptiveFilter,
               p.biasOn, slot, params.miniMapValid != 0 && secondEstimateAllowed, info_[slot]);
  }
  // Needs slot 1's temporal histogram and writes a flag into its estimate, so it follows both
  // updateInfo calls.
  MarkConcentrated();
  updateInFocusROI();
}

void Scene::UpdateObjectSize() {
  const Rect* largest = nullptr;
  int64_t largestArea = 0;
  for (const Region& region : regions) {
    if (!region.isActive() || RoiClass(region.roiTypeGet()) != kObjectClass) continue;
    const int64_t area = int64_t{region.roiGet().w} * region.roiGet().h;
    // The strict comparison keeps the first of equally large objects. Without an object the
    // smoothing starts again from zero.
    if (area > largestArea) {
      largest = &region.roiGet();
      largestArea = area;
    }
  }
  if (largest == nullptr || largest->w == 0 || largest->h == 0) {
    objectSize = objectSizeSmoothed = {};
    objectSizeStability = 0;
    return;
  }
  objectSize = {largest->w, largest->h};
  // The old value weighs 120/128 and the new one 8/128: a smoothed 600 and a current 640 give 602.
  objectSizeSmoothed = {(objectSizeSmoothed.x * 120 + objectSize.x * 8) >> 7,
                        (objectSizeSmoothed.y * 120 + objectSize.y * 8) >> 7};
  int64_t loW = std::max(std::min(objectSize.x, objectSizeSmoothed.x), 0);
  int64_t loH = std::max(std::min(objectSize.y, objectSizeSmoothed.y), 0);
  const int64_t hiW = std::max(std::max(objectSize.x, objectSizeSmoothed.x), 0);
  const int64_t hiH = std::max(std::max(objectSize.y, objectSizeSmoothed.y), 0);
  if (loW <= 0 || loH <= 0) loW = loH = 0;
  // The ratio of the smaller to the larger extent, scaled so that 256 means no change. An object
  // of 400 × 400 against a smoothed 200 × 200 gives 64. A 640 × 640 object seen for the first time
  // has a smoothed size of 40 × 40 and gives 1.
  objectSizeStability = hiW * hiH == 0 ? 256 : static_cast<int32_t>(256 * loW * loH / (hiW * hiH));
}

void Scene::MarkConcentrated() {
  const Histogram& temporal = info_[1].combined[1];
  float peak = 0;
  for (int bin = 0; bin < Histogram::kBins; ++bin) peak = std::max(peak, temporal.bin(bin).tiles);
  int lower = 0, upper = 0;
  for (int bin = 0; bin < Histogram::kBins; ++bin) {
    // Counts the bins above 5% of the peak on each side, with the centre bin on the upper side.
    // The flag stays 0 only for a low and widely spread histogram: peak 1.0 with 12 and 14 such
    // bins gives 0, while peak 2.5 gives 1. An empty histogram counts no bins and gives 1.
    if (temporal.bin(bin).tiles <= 0.05f * peak) continue;
    (bin < Histogram::kCentreBin ? lower : upper) += 1;
  }
  const bool concentrated = peak >= 2.0f || lower < 11 || upper < 11;
  info_[1].defocus[2].corrhisto = concentrated ? 1 : 0;
}

void Scene::updateInFocusROI() {
  // Reset first, so an inactive region 0 leaves an empty result with id -1 and not that of an
  // earlier frame.
  focusRoi = FocusRoi{};
  focusRoi.id = -1;
  Region& first = regions[0];
  if (!first.isActive()) return;
  Rect regionRect = first.tileRectGet();
  Rect inFocus{};
  const int roiClass = RoiClass(first.roiTypeGet());
  // Default and tap regions are searched for their sharpest window of tiles; an object region
  // counts as in focus as a whole.
  if (roiClass < kObjectClass) {
    int index = 0;
    float score = 0, cost = 0;
    Rect window{};
    first.findMostInFocus(index, score, cost, window);
    inFocus = first.getSensorRectForTiles(window);
  } else if (roiClass == kObjectClass) {
    inFocus = regionRect;
  }
  focusRoi.type = first.roiTypeGet();
  // Clipped before both rectangles are stored, so the in-focus rectangle lies within the region
  // rectangle.
  regionRect = Intersect(regionRect, first.clipRectGet());
  focusRoi.rect[0] = regionRect;
  focusRoi.rect[1] = Intersect(inFocus, regionRect);
}

void Scene::info(size_t channel) const {
  for (const Region& region : regions) {
    if (region.isActive()) region.info(channel);
  }
}

}  // namespace PDAF
