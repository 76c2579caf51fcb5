// Removal of old tracked objects that overlap younger ones: the objects are sorted by ascending
// age and scanned greedily, so that of two overlapping objects the younger (the more recently
// matched to a detection) stays.
#include <algorithm>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

/// The smallest area or union an overlap is measured against.
constexpr float kOverlapFloor = 1e-5f;

int YoungerFirst(const void* first, const void* second) {
  const auto* a = static_cast<const AcTrkObject*>(first);
  const auto* b = static_cast<const AcTrkObject*>(second);
  return a->age > b->age ? 1 : a->age < b->age ? -1 : 0;
}

struct Overlap {
  float intersection;
  float areaA;
  float areaB;
};

/// Zero intersection unless the boxes overlap with a positive width and height.
Overlap Measure(const AcFace& a, const AcFace& b) {
  const float width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  const float intersection = width > 0 && height > 0 ? width * height : 0.0f;
  return {intersection, std::max(0.0f, a.width) * std::max(0.0f, a.height),
          std::max(0.0f, b.width) * std::max(0.0f, b.height)};
}

/// Sorts by age, then keeps each object and drops the later ones `drops` says it covers.
template <typename Drops>
uint32_t RemoveOlder(AcTrkObject* objects, uint32_t count, Drops drops) {
  (void)bmHeapsort(objects, count, sizeof(AcTrkObject), YoungerFirst);
  for (uint32_t i = 0; i + 1 < count; ++i) {
    uint32_t kept = i + 1;
    for (uint32_t j = i + 1; j < count; ++j) {
      if (drops(objects[i].face, objects[j].face)) continue;
      if (kept != j) objects[kept] = objects[j];
      ++kept;
    }
    count = kept;
  }
  return count;
}

}  // namespace

uint32_t acTrkObjectRemoveOldOverlapObjects(AcTrkObject* objects, uint32_t count, float limit) {
  return RemoveOlder(objects, count, [limit](const AcFace& younger, const AcFace& older) {
    if (younger.type != older.type) return false;
    const Overlap o = Measure(younger, older);
    return o.intersection / std::max(kOverlapFloor, std::min(o.areaA, o.areaB)) > limit;
  });
}

uint32_t acTrkObjectRemoveOldCrossClassOverlapObjects(AcTrkObject* objects, uint32_t count,
                                                      float limit) {
  return RemoveOlder(objects, count, [limit](const AcFace& younger, const AcFace& older) {
    const Overlap o = Measure(younger, older);
    const float area = o.areaA + o.areaB - o.intersection;
    return o.intersection / std::max(kOverlapFloor, area) > limit;
  });
}
