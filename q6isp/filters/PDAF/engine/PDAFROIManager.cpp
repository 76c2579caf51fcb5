/*
 * Chooses the focus windows a channel measures and computes the rectangle that encloses them. A
 * tapped window that is at least partly visible is taken alone; otherwise tracked objects are
 * collected, and the default window joins them when there are none or when the tuning asks for it.
 * The list is sorted, and if the mode sets a size limit, a last pass drops trailing ROIs that
 * would make the rectangle too large. Selection is const: it reads the stored windows, mask and
 * object slots and writes only to the caller's array and rectangle.
 */
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"

#include <algorithm>
#include <cstring>

#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"

namespace PDAF {
namespace {

/// Moves `start` and `size` so that the extent becomes `limit` about the same centre.
void CutAboutCentre(int32_t& start, int32_t& size, int32_t limit) {
  // Half of the excess is taken from each side: start 100, size 50 and limit 20 give start 115,
  // size 20.
  if (size <= limit) return;
  start += (size - limit) / 2;
  size = limit;
}

Rect Grow(const Rect& rect, const Vector2& margin) {
  return {rect.x - margin.x, rect.y - margin.y, rect.w + 2 * margin.x, rect.h + 2 * margin.y};
}

/// The smallest rectangle that holds both.
Rect Union(const Rect& a, const Rect& b) {
  const int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int32_t right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return {left, top, right - left, bottom - top};
}

/// Class, then category ascending, then area descending.
bool RoiBefore(const ROIManager::Roi& a, const ROIManager::Roi& b) {
  if (RoiClass(a.type) != RoiClass(b.type)) return RoiClass(a.type) < RoiClass(b.type);
  if (RoiCategory(a.type) != RoiCategory(b.type)) return RoiCategory(a.type) < RoiCategory(b.type);
  return Area(a.rect) > Area(b.rect);
}

}  // namespace

ROIManager::ROIManager() {
  defaultRoi.type = DEFAULT;
  tapRoi.type = TAP;
  miniMap.clear(true);
}

int ROIManager::get(const FocusTuning& tuning, int mode, const Rect& visible, int maxRois, Roi* out,
                    Rect& processingRect) const {
  const FocusTuning::RoiMode& limits = tuning.roiModes[mode == 0 ? 0 : 1];
  int n = 0;
  // A tap window wholly outside the visible area does not count as a tap, so the choice falls
  // through to objects and the default window.
  const Rect tapped = Intersect(tapRoi.rect, visible);
  if (!IsEmpty(tapRoi.rect) && !IsEmpty(tapped) && maxRois >= 1) {
    out[0] = tapRoi;
    out[0].rect = tapped;
    n = 1;
  } else {
    n = maxRois >= 1 ? TakeObjects(tuning, visible, maxRois, out) : 0;
    // The list is not sorted yet, so out[0] is the first object taken. TakeObjects returns objects
    // of a single category, so this one speaks for all of them. The comparison with
    // kObjectCategoryCount keeps the table index in range.
    const int lead = n > 0 ? RoiCategory(out[0].type) : 0;
    const bool addDefault =
        n == 0 || (lead < kObjectCategoryCount &&
                   tuning.objectTuning[lead][intent == 0 ? 0 : 1].addDefaultRoi);
    if (addDefault && maxRois >= 1) {
      const Roi roi = getDefault(tuning.defaultRoiMinSize, tuning.defaultRoiMaxSize, visible);
      if (n < maxRois) {
        out[n++] = roi;
      } else {
        // With a full list the default window replaces the last object taken. With three slots and
        // three faces, the third face is given up.
        out[maxRois - 1] = roi;
      }
    }
    // Fit relies on this order: the default window has the lowest class and must end up at index
    // 0.
    if (n >= 2) std::sort(out, out + n, RoiBefore);
  }
  // Limits of zero on both axes mean no limit, so the whole visible area is processed and no ROI
  // is dropped.
  if (limits.maxWidth == 0 && limits.maxHeight == 0) {
    processingRect = visible;
    return n;
  }
  return Fit(limits, visible, n, out, processingRect);
}

int ROIManager::TakeObjects(const FocusTuning& tuning, const Rect& visible, int maxRois,
                            Roi* out) const {
  int n = 0;
  int category = 15;
  int64_t firstArea = 0;
  for (const Object& slot : objects) {
    if (n >= maxRois || slot.type == NOTSET) break;
    const int slotCategory = RoiCategory(slot.type);
    // The range test must come first, because shifting a 32-bit value by 32 or more is undefined.
    if (slotCategory >= 32 || (categoryMask & (1u << slotCategory)) == 0) continue;
    // The first accepted object fixes the category. A later category can take over only while
    // nothing has been accepted, for example when all faces were rejected.
    if (slotCategory != category) {
      if (n > 0) break;
      category = slotCategory;
    }
    if (slot.active == 0 || slot.excluded != 0 || slotCategory >= kObjectCategoryCount) continue;
    const Rect seen = Intersect(slot.rect, visible);
    const int64_t area = Area(seen);
    const int32_t minArea = tuning.objectTuning[slotCategory][intent == 0 ? 0 : 1].minArea;
    // At least a third of the object must be visible, and it must reach 33% of the first accepted
    // area. With a first area of 90000 the bound is 29700. For the first object firstArea is still
    // 0, so that test passes.
    if (area <= 0 || area < Area(slot.rect) / 3 || area < minArea || area < 33 * firstArea / 100) {
      continue;
    }
    if (n == 0) firstArea = area;
    out[n] =
        Roi{.type = slot.type, .nodeIndex = {}, .rect = seen, .id = slot.id, .valid = slot.valid};
    ++n;
  }
  return n;
}

ROIManager::Roi ROIManager::getDefault(const Vector2& minSize, const Vector2& maxSize,
                                       const Rect& visible) const {
  Roi roi = defaultRoi;
  auto hold = [](int32_t start, int32_t size, int32_t minimum, int32_t maximum, int32_t& outStart,
                 int32_t& outSize) {
    int32_t wanted = size;
    // A maximum of 0 means no upper limit. The centre is kept: start 100, size 400 and maximum 200
    // give start 200, size 200.
    if (maximum != 0 && size > maximum) {
      wanted = maximum;
    } else if (size < minimum) {
      wanted = minimum;
    }
    outStart = start + size / 2 - wanted / 2;
    outSize = wanted;
  };
  if (!IsEmpty(defaultRoi.rect)) {
    Rect held{};
    hold(defaultRoi.rect.x, defaultRoi.rect.w, minSize.x, maxSize.x, held.x, held.w);
    hold(defaultRoi.rect.y, defaultRoi.rect.h, minSize.y, maxSize.y, held.y, held.h);
    roi.rect = Intersect(held, visible);
    if (!IsEmpty(roi.rect)) return roi;
  }
  const int32_t cx = visible.x + visible.w / 2, cy = visible.y + visible.h / 2;
  roi.rect = Intersect({cx - 512, cy - 384, 1024, 768}, visible);
  return roi;
}

int ROIManager::Fit(const FocusTuning::RoiMode& limits, const Rect& visible, int count, Roi* rois,
                    Rect& processingRect) const {
  const Vector2 extent{static_cast<int32_t>(limits.maxWidth),
                       static_cast<int32_t>(limits.maxHeight)};
  // An axis with a limit of 0 is unconstrained: it gets no margin and an inner size of 0, which
  // the tests below read as no limit.
  const Vector2 margin{extent.x != 0 ? static_cast<int32_t>(limits.margin) : 0,
                       extent.y != 0 ? static_cast<int32_t>(limits.margin) : 0};
  const Vector2 inner{extent.x - 2 * margin.x, extent.y - 2 * margin.y};
  Rect area{};
  bool started = false;
  int visited = 0;
  for (; visited < count; ++visited) {
    const Roi& roi = rois[visited];
    // Next to other ROIs the default window does not shape the area. It still counts as visited
    // and is placed after the loop.
    if (count > 1 && roi.type == DEFAULT) continue;
    if (!started) {
      Rect first = roi.rect;
      const bool isDefault = roi.type == DEFAULT;
      // A tap or object must leave room for the margin, while a default window may fill the whole
      // extent. With a limit of 1000 and a margin of 100, an object is cut to 800 and grown back
      // to 1000. Only the area is cut here, not the ROI itself.
      if (extent.x != 0) CutAboutCentre(first.x, first.w, isDefault ? extent.x : inner.x);
      if (extent.y != 0) CutAboutCentre(first.y, first.h, isDefault ? extent.y : inner.y);
      if (isDefault) {
        if (first.w < extent.x) {
          const int32_t grown = std::min(first.w + 2 * margin.x, extent.x);
          first.x -= (grown - first.w) / 2;
          first.w = grown;
        }
        if (first.h < extent.y) {
          const int32_t grown = std::min(first.h + 2 * margin.y, extent.y);
          first.y -= (grown - first.h) / 2;
          first.h = grown;
        }
      } else {
        first = Grow(first, margin);
      }
      area = Intersect(first, visible);
      started = true;
      continue;
    }
    const Rect grown = Union(area, Grow(roi.rect, margin));
    // The first ROI that does not fit ends the loop. It and those after it are dropped, because
    // `visited` becomes the returned count.
    if ((extent.x != 0 && grown.w > extent.x) || (extent.y != 0 && grown.h > extent.y)) break;
    area = grown;
  }
  // The default window skipped above is shrunk to the inner size and moved to the centre of the
  // area already found, so its original position cannot stretch the processing rectangle.
  if (visited >= 2 && rois[0].type == DEFAULT) {
    Rect& first = rois[0].rect;
    if (inner.x != 0) first.w = std::min(first.w, inner.x);
    if (inner.y != 0) first.h = std::min(first.h, inner.y);
    first.x = area.x + area.w / 2 - first.w / 2;
    first.y = area.y + area.h / 2 - first.h / 2;
    first = Intersect(first, visible);
    area = started ? Union(area, Grow(first, margin)) : Grow(first, margin);
  }
  processingRect = Intersect(area, visible);
  return visited;
}

}  // namespace PDAF
