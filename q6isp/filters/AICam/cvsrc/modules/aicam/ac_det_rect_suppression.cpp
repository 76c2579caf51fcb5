// The box filters. Most share one greedy scheme (GreedyScan): box i, a survivor of the scans of
// the boxes before it, is kept, and every later box is either kept, moving down to the next free
// place, or dropped; the scan's end is the new length.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_rect_suppression.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetBboxCoder.h"
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

const AcDetRect& Box(const void* element) { return *static_cast<const AcDetRect*>(element); }

void Sort(AcDetRect* boxes, uint32_t n, bmCompare compare) {
  (void)bmHeapsort(boxes, n, sizeof(AcDetRect), compare);
}

/// For every box i while i + 1 < length: `begin(i)`, then `drop(i, j)` for each later box j, which
/// answers whether j goes; then `end(i)`. Answers the new length.
template <typename Begin, typename Drop, typename End>
uint32_t GreedyScan(AcDetRect* boxes, uint32_t n, Begin begin, Drop drop, End end) {
  uint32_t length = n;
  for (uint32_t i = 0; i + 1 < length; ++i) {
    begin(i);
    uint32_t next = i + 1;
    for (uint32_t j = i + 1; j < length; ++j) {
      if (drop(i, j)) continue;
      if (next != j) boxes[next] = boxes[j];
      ++next;
    }
    length = next;
    end(i);
  }
  return length;
}

template <typename Drop>
uint32_t GreedyScan(AcDetRect* boxes, uint32_t n, Drop drop) {
  return GreedyScan(boxes, n, [](uint32_t) {}, drop, [](uint32_t) {});
}

float Width(const AcDetRect& b) { return b.x1 - b.x0; }
float Height(const AcDetRect& b) { return b.y1 - b.y0; }

float OverlapWidth(const AcDetRect& a, const AcDetRect& b) {
  return std::max(0.0f, std::min(a.x1, b.x1) - std::max(a.x0, b.x0));
}
float OverlapHeight(const AcDetRect& a, const AcDetRect& b) {
  return std::max(0.0f, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
}

}  // namespace

int acDetRectScoreCompare(const void* first, const void* second) {
  return Box(first).score < Box(second).score ? 1 : 0;
}
int acDetRectClassCompare(const void* first, const void* second) {
  return Box(first).classId < Box(second).classId ? 1 : 0;
}
int acDetRectMergeCountCompare(const void* first, const void* second) {
  return Box(first).mergeCount < Box(second).mergeCount ? 1 : 0;
}
int acDetRectKeyCompare(const void* first, const void* second) {
  const auto& a = *static_cast<const AcDetBboxCoderRect*>(first);
  const auto& b = *static_cast<const AcDetBboxCoderRect*>(second);
  return a.sortKey > b.sortKey ? 1 : 0;
}

float acDetRectArea(const AcDetRect& box) {
  return std::max(0.0f, Width(box)) * std::max(0.0f, Height(box));
}

float acDetRectIntersection(const AcDetRect& a, const AcDetRect& b) {
  return OverlapWidth(a, b) * OverlapHeight(a, b);
}

float acDetRectIoU(const AcDetRect& a, const AcDetRect& b) {
  const float intersection = acDetRectIntersection(a, b);
  const float unionArea = acDetRectArea(a) + acDetRectArea(b) - intersection;
  return unionArea < FLT_EPSILON ? 0.0f : intersection / unionArea;
}

uint32_t acNonMaxSuppression(AcDetRect* boxes, uint32_t n, float threshold) {
  if (n == 0) return 0;
  Sort(boxes, n, acDetRectScoreCompare);
  uint32_t angles = 0;  // square boxes whose head angles box i collected
  return GreedyScan(
      boxes, n, [&](uint32_t) { angles = 0; },
      [&](uint32_t i, uint32_t j) {
        AcDetRect& kept = boxes[i];
        const AcDetRect& other = boxes[j];
        if (other.classId != kept.classId || !(acDetRectIoU(kept, other) > threshold)) return false;
        if (!kept.square && other.square) {
          kept.roll += other.roll;
          kept.yaw += other.yaw;
          ++angles;
        }
        return true;
      },
      [&](uint32_t i) {
        if (angles == 0) return;
        boxes[i].roll /= static_cast<float>(angles);
        boxes[i].yaw /= static_cast<float>(angles);
      });
}

uint32_t acCrossClassSuppression(AcDetRect* boxes, uint32_t classA, uint32_t classB, uint32_t n,
                                 float threshold) {
  Sort(boxes, n, acDetRectClassCompare);
  // Sorted by descending class id, the higher of the two classes is met first and kept.
  return GreedyScan(boxes, n, [&](uint32_t i, uint32_t j) {
    const uint32_t kept = boxes[i].classId;
    const uint32_t other = boxes[j].classId;
    const bool opposite =
        (kept == classA && other == classB) || (kept == classB && other == classA);
    return opposite && acDetRectIoU(boxes[i], boxes[j]) > threshold;
  });
}

uint32_t acDetRectWeightedMerge(AcDetRect* boxes, uint32_t n, float limit, float distanceFactor) {
  // Box i as it was before its scan, and the score-weighted sums of what merges into it.
  AcDetRect before{};
  float weight = 0, sumX0 = 0, sumY0 = 0, sumWidth = 0, sumHeight = 0;
  uint32_t count = 0;
  const uint32_t length = GreedyScan(
      boxes, n,
      [&](uint32_t i) {
        before = boxes[i];
        weight = before.score;
        sumX0 = before.x0 * before.score;
        sumY0 = before.y0 * before.score;
        sumWidth = Width(before) * before.score;
        sumHeight = Height(before) * before.score;
        count = 1;
      },
      [&](uint32_t, uint32_t j) {
        const AcDetRect& other = boxes[j];
        const float wi = Width(before);
        const float hi = Height(before);
        const float dx = (before.x0 + before.x1) / 2 - (other.x0 + other.x1) / 2;
        const float dy = (before.y0 + before.y1) / 2 - (other.y0 + other.y1) / 2;
        const float distance = std::sqrt(dx * dx + dy * dy) * distanceFactor / std::min(wi, hi) +
                               1 - std::sqrt(acDetRectIoU(before, other));
        const bool merges = OverlapHeight(before, other) >= hi * (1 - distance) &&
                            distance < limit && OverlapWidth(before, other) >= wi * (1 - distance);
        if (!merges) return false;
        weight += other.score;
        sumX0 += other.x0 * other.score;
        sumY0 += other.y0 * other.score;
        sumWidth += Width(other) * other.score;
        sumHeight += Height(other) * other.score;
        ++count;
        return true;
      },
      [&](uint32_t i) {
        AcDetRect& merged = boxes[i];
        merged.x0 = sumX0 / weight;
        merged.y0 = sumY0 / weight;
        merged.x1 = merged.x0 + sumWidth / weight;
        merged.y1 = merged.y0 + sumHeight / weight;
        merged.mergeCount = count;
      });
  // The last box had no scan of its own: it merged nothing.
  if (length != 0) boxes[length - 1].mergeCount = 1;
  return length;
}

uint32_t acDetRectSmallRectSuppression(AcDetRect* boxes, uint32_t n, float overlap,
                                       float areaRatio) {
  return GreedyScan(boxes, n, [&](uint32_t i, uint32_t j) {
    const AcDetRect& kept = boxes[i];
    const AcDetRect& other = boxes[j];
    const float area = acDetRectArea(other);
    if (other.classId != kept.classId || area > acDetRectArea(kept) * areaRatio) return false;
    if (area == 0) return false;
    return acDetRectIntersection(kept, other) / area > overlap;
  });
}

uint32_t acDetRectLowMergeCountSuppression(AcDetRect* boxes, uint32_t n, float overlap,
                                           uint32_t gap, uint32_t minimumCount) {
  uint32_t length = n;
  for (uint32_t i = 0; i < length; ++i) {
    const AcDetRect& kept = boxes[i];
    if (kept.mergeCount <= minimumCount) continue;
    uint32_t next = i + 1;
    for (uint32_t j = i + 1; j < length; ++j) {
      const AcDetRect& other = boxes[j];
      const bool drop = other.classId == kept.classId && kept.mergeCount - other.mergeCount > gap &&
                        kept.mergeCount >= other.mergeCount && acDetRectIoU(kept, other) > overlap;
      if (drop) continue;
      if (next != j) boxes[next] = boxes[j];
      ++next;
    }
    length = next;
  }
  return length;
}

uint32_t acNonMaxSuppressionSmallbox(AcDetRect* boxes, uint32_t n, float threshold) {
  if (n == 0) return 0;
  Sort(boxes, n, acDetRectScoreCompare);
  return GreedyScan(boxes, n, [&](uint32_t i, uint32_t j) {
    const AcDetRect& kept = boxes[i];
    const AcDetRect& other = boxes[j];
    if (other.classId != kept.classId) return false;
    const float smaller = std::min(acDetRectArea(kept), acDetRectArea(other));
    const float ratio = smaller < FLT_EPSILON ? 0.0f : acDetRectIntersection(kept, other) / smaller;
    return ratio > threshold;
  });
}

uint32_t acRemoveOverlapBoxes(AcDetRect* boxes, uint32_t n, float threshold, uint8_t* flags,
                              uint32_t /*flagCapacity*/) {
  if (n == 0) return 0;
  std::fill(flags, flags + n, uint8_t{0});
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = i + 1; j < n; ++j) {
      if (!(acDetRectIoU(boxes[i], boxes[j]) > threshold)) continue;
      flags[boxes[i].score > boxes[j].score ? j : i] = 1;
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (flags[i] != 0) continue;
    if (kept != i) boxes[kept] = boxes[i];
    ++kept;
  }
  return kept;
}
