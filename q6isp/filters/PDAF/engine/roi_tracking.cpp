// Object tracking of the ROI manager: each frame's objects follow the previous slot of the same
// type that they overlap most, which ages them and smooths their rectangles; the size constraint
// then excludes objects too small or too far from the centre of the visible rectangle.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"

namespace PDAF {
namespace {

/// How quickly objects of a category become active, by their overlap with their predecessor.
struct TrackingTable {
  // An object counts as active from this age on; maxAge caps the age, and so limits how long an
  // object stays active once its overlap gets poor.
  int32_t minAge;
  int32_t maxAge;
  CurvePoint smoothing[5];  ///< N over the overlap in percent.
  CurvePoint ageStep[5];
};

// At full overlap the age grows by 10 a frame, so an object at age 0 is active after five matches.
// At 50 percent or less it loses 5 a frame: from the cap of 150 it stays active for 20 such frames
// and drops out on the 21st, at 45.
constexpr TrackingTable kSteady{50,
                                150,
                                {{0, 0}, {25, 0}, {50, 1}, {75, 4}, {100, 8}},
                                {{0, -5}, {25, -5}, {50, -5}, {75, 5}, {100, 10}}};
constexpr TrackingTable kFace{0,
                              1,
                              {{0, 0}, {25, 0}, {50, 0}, {75, 1}, {100, 2}},
                              {{0, 1}, {25, 1}, {50, 1}, {75, 1}, {100, 1}}};
// With no smoothing and a minimum age of 0, an object is taken as it comes, in its first frame.
constexpr TrackingTable kInstant{0,
                                 1,
                                 {{0, 0}, {25, 0}, {50, 0}, {75, 0}, {100, 0}},
                                 {{0, 1}, {25, 1}, {50, 1}, {75, 1}, {100, 1}}};

const TrackingTable& TableFor(int32_t intent, uint8_t type) {
  const int category = RoiCategory(type);
  if (intent == 0) return category <= 3 ? kSteady : kInstant;
  if (intent == 1) return category == 0 ? kFace : category <= 3 ? kSteady : kInstant;
  return kInstant;
}

/// Category ascending, then area descending.
bool ObjectBefore(const ROIManager::Object& a, const ROIManager::Object& b) {
  // Objects that tie on both keys have no guaranteed order, as std::sort is not stable.
  if (RoiCategory(a.type) != RoiCategory(b.type)) return RoiCategory(a.type) < RoiCategory(b.type);
  return Area(a.rect) > Area(b.rect);
}

// With n = 8, a new 100 after an old 200 gives 1700 / 9 = 188; n = 0 returns the new value. The
// division drops the fraction, so small differences can stay: new 108 after old 100 remains 100.
int32_t Smooth(int32_t now, int32_t before, int32_t n) { return (now + n * before) / (n + 1); }

int32_t Truncated(float value) { return base::SaturateCast<int32_t>(value); }

}  // namespace

// An empty list forgets all tracks at once. Entries beyond kObjects are cut before the sort, so
// the order of the input decides which ones are lost.
void ROIManager::setObjects(int count, const Roi* rois) {
  if (count == 0) {
    std::fill(std::begin(objects), std::end(objects), Object{});
    return;
  }
  // Built apart from `objects`, because every incoming object is matched against the complete
  // previous set and `predecessor` points into it.
  Object next[kObjects]{};
  const int incoming = std::min(count, kObjects);
  for (int k = 0; k < incoming; ++k) {
    const Roi& roi = rois[k];
    Object& slot = next[k];
    slot = Object{.type = roi.type, .rect = roi.rect, .id = roi.id, .valid = roi.valid};
    const TrackingTable& table = TableFor(intent, roi.type);
    const int64_t area = Area(roi.rect);
    const Object* predecessor = nullptr;
    int64_t bestOverlap = 0;
    if (area != 0) {
      for (const Object& before : objects) {
        if (before.type == NOTSET || before.type != roi.type) continue;
        const int64_t shared = Area(Intersect(before.rect, roi.rect));
        // Shared area in percent of the mean of both areas, so a difference in size lowers it as
        // well: a 50x50 rectangle inside a 100x100 one gives 250000 / 6250 = 40. A predecessor is
        // not used up, and two objects may follow the same one.
        const int64_t overlap = base::DivideOrZero(100 * shared, (Area(before.rect) + area) / 2);
        if (overlap > bestOverlap) {
          bestOverlap = overlap;
          predecessor = &before;
        }
      }
    }
    if (predecessor == nullptr) continue;
    const float percent = static_cast<float>(bestOverlap);
    const int32_t step = Truncated(EstimateCurve(table.ageStep, 5, percent));
    slot.age = std::clamp(predecessor->age + step, 0, table.maxAge);
    const int32_t n = Truncated(EstimateCurve(table.smoothing, 5, percent));
    // The predecessor's rectangle was itself smoothed, so the filter reaches back over many
    // frames. The age step and n both come from the same overlap.
    slot.rect = {
        Smooth(roi.rect.x, predecessor->rect.x, n), Smooth(roi.rect.y, predecessor->rect.y, n),
        Smooth(roi.rect.w, predecessor->rect.w, n), Smooth(roi.rect.h, predecessor->rect.h, n)};
  }
  std::sort(next, next + incoming, ObjectBefore);
  for (int k = 0; k < kObjects; ++k) {
    Object& slot = next[k];
    const TrackingTable& table = TableFor(intent, slot.type);
    // Set after the sort, for all slots. `excluded` starts from the input's validity here, and
    // applyObjectSizeConstraint can only add to it, so that call has to come after this one.
    slot.active = slot.rect.w >= 1 && slot.rect.h >= 1 && slot.age >= table.minAge ? 1 : 0;
    slot.excluded = slot.valid == 0 ? 1 : 0;
    objects[k] = slot;
  }
}

bool ROIManager::Excluded(const Object& slot, const FocusTuning::Object& limits) const {
  if (limits.minArea == FocusTuning::Object::kNever) return true;
  if (limits.sizeCheck == 0) return false;
  Rect reference = visibleRect;
  // The visible rectangle is scaled about its centre in 128ths: a width of 4000 at scale 64
  // becomes 2000.
  const int32_t width = reference.w * limits.referenceScale / 128;
  const int32_t height = reference.h * limits.referenceScale / 128;
  reference = {reference.x + reference.w / 2 - width / 2,
               reference.y + reference.h / 2 - height / 2, width, height};
  // Without a reference there is nothing to measure against, and the object is kept.
  if (IsEmpty(reference)) return false;
  auto diagonal = [](const Rect& r) {
    return Truncated(std::sqrt(static_cast<float>(r.w) * r.w + static_cast<float>(r.h) * r.h));
  };
  const int32_t referenceDiagonal = diagonal(reference);
  const int32_t objectDiagonal = diagonal(slot.rect);
  const float dx = (static_cast<float>(slot.rect.x) + static_cast<float>(slot.rect.w) / 2) -
                   (static_cast<float>(reference.x) + static_cast<float>(reference.w) / 2);
  const float dy = (static_cast<float>(slot.rect.y) + static_cast<float>(slot.rect.h) / 2) -
                   (static_cast<float>(reference.y) + static_cast<float>(reference.h) / 2);
  const int32_t distance = Truncated(std::sqrt(dx * dx + dy * dy));
  // Both measures are relative to the reference's diagonal: `rel` is 1000 at half a diagonal, the
  // distance of a corner, and `size` is in thousandths. With a diagonal of 5000, a distance of
  // 1250 gives 500 and an object diagonal of 500 gives 100.
  const int64_t rel = base::DivideOrZero(int64_t{distance} * 2000, referenceDiagonal);
  const int64_t size = base::DivideOrZero(int64_t{objectDiagonal} * 1000, referenceDiagonal);
  const int32_t minSize = Truncated(std::max(
      limits.minSizeCurve[0].y, EstimateCurve(limits.minSizeCurve, 4, static_cast<float>(rel))));
  // Relief loosens both limits in 256ths: 64 leaves three quarters of them. A 100x80 object with
  // minOverlap 128 then needs 8000 / 2 * 192 / 256 = 3000 of its area inside the reference.
  const int64_t relief = 256 - limits.relief;
  if (size < relief * minSize / 256) return true;
  const int64_t needed =
      (int64_t{slot.rect.h} * slot.rect.w * limits.minOverlap / 256) * relief / 256;
  return Area(Intersect(slot.rect, reference)) < needed;
}

void ROIManager::applyObjectSizeConstraint(const FocusTuning& tuning) {
  for (Object& slot : objects) {
    // setObjects fills the slots from the front, so the first unset one ends the list.
    if (slot.type == NOTSET) break;
    if (slot.active == 0 || slot.excluded != 0) continue;
    const int category = RoiCategory(slot.type);
    if (category >= kObjectCategoryCount) continue;
    if (Excluded(slot, tuning.objectTuning[category][intent == 0 ? 0 : 1])) slot.excluded = 1;
  }
}

}  // namespace PDAF
