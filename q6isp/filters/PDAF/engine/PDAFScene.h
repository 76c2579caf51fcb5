// The scene of one PDAF channel: three focus regions, and per result slot (0 cell results, 1
// focus-map correlation results) the defocus histograms built from their tiles and the estimates
// read out of them. After each pixel-engine run the scene stores the run's tiles, compensates its
// history for lens movement, fuses the ROI classes' histograms, filters them in time and estimates
// a defocus, a confidence and a tile count; the focus controller decides from them.
//
// A defocus d means the in-focus lens position is the current position + d. Runs on the PDAF
// filter's task only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFHistogram.h"
#include "q6isp/filters/PDAF/engine/PDAFRegion.h"
#include "q6isp/filters/PDAF/engine/PDAFSceneDefocus.h"

namespace PDAF {

struct Sensor;
struct Update;
class ROIManager;

/// What the scene knows from one result slot.
struct SceneInfo {
  static constexpr int kClasses = 3;

  int32_t focusPos = -1;  ///< Where the temporal histograms are valid; -1 none.
  /// By ROI class (0 default, 1 tap, 2 object): all valid tiles, then the core tiles only.
  Histogram classHist[2 * kClasses];
  float objectWeight = 0;
  /// 0 all tiles now, 1 all tiles filtered in time, 2 core tiles now, 3 core tiles filtered.
  Histogram combined[4];
  /// 0 first estimate, 1 second, 2 the better of the two.
  SceneDefocus defocus[3] = {};
};

class Scene {
 public:
  static constexpr int kRegions = 3;

  Scene();
  virtual ~Scene();

  /// Forgets the measurements; the regions stay placed and `focusRoi` stays.
  void clear();
  void setRegion(int region, const Sensor& sensor, const Rect& clip, const Rect& roi, uint8_t type,
                 bool reset);
  /// Places up to three regions on the ROI manager's ROIs within `visible`.
  void setRegions(const Sensor& sensor, int intent, int mode, const Rect& visible,
                  const ROIManager& rois, Rect& processingRect);
  /// The active region inside `bound` that waited longest; null when none.
  Region* getNextRegionToUpdate(const Rect& bound);
  void update(const FocusTuning& tuning, int intent, const Update& update,
              bool secondEstimateAllowed, bool reanchor);
  void updateInfo(int intent, const FrameInfo& frame, float defocusBias, unsigned flare,
                  float fallbackDefocus, int percentile, bool bimodalCleanup, bool adaptiveFilter,
                  bool biasOn, unsigned long slot, bool secondEstimate, SceneInfo& sceneInfo);
  void updateInFocusROI();
  void info(size_t channel) const;

  const Region& regionGet(int region) const { return regions[region]; }
  Region& regionGet(int region) { return regions[region]; }
  const SceneInfo& infoGet(int slot) const { return info_[slot]; }
  const FocusRoi& focusRoiGet() const { return focusRoi; }
  int32_t objectSizeStabilityGet() const { return objectSizeStability; }

  uint32_t debugMask = 0;
  int32_t histoIIRoverride = -1;

 private:
  void BuildClassHistograms(bool coreOnly, unsigned slot, Histogram* histograms) const;
  void UpdateObjectSize();
  void ClassWeights(SceneInfo& sceneInfo, float weights[3]) const;
  uint8_t EstimateType(const SceneInfo& sceneInfo) const;
  void MarkConcentrated();

  Region regions[kRegions];
  SceneInfo info_[2];
  Vector2 objectSize{};
  Vector2 objectSizeSmoothed{};
  int32_t objectSizeStability = 0;
  FocusRoi focusRoi{};
};

/// Blends `current` into the temporal histogram `accumulated`.
void blendHistogram(bool adaptive, const Histogram& current, Histogram& accumulated, float strength,
                    int32_t override);
/// One defocus estimate from the core and all-tiles temporal histograms.
void estimateDefocus(int percentile, unsigned flare, uint8_t type, int series, float bias,
                     int corePercentile, float blend, float fallback, const Histogram& core,
                     const Histogram& all, SceneDefocus& out);

}  // namespace PDAF
