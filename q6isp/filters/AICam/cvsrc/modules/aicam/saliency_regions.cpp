// The saliency box search's start: the previous box while it still holds the map's peak, else the
// box of the largest 4-connected region of salient bytes, found in one raster scan that records
// each label's parent, area and box, and one pass that folds every label into its parent.
//
// The scratch holds Lmax = N / 4 labels for a map of N pixels. A map can need more (salient
// pixels alternating with others in both directions need N / 2): once no label is left, a pixel
// that would open a new region stays unlabelled and belongs to no region.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcSaliencyNode.h"

namespace {

constexpr uint8_t kUnlabelledByte = 0xFF;  ///< Both bytes of the label 0xFFFF.
constexpr float kMinimumSize = 1.1920929e-07f;

uint8_t Largest(const BmBuffer& map, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  uint8_t largest = 0;
  for (uint32_t row = y0; row < y1; ++row) {
    for (uint32_t column = x0; column < x1; ++column) {
      largest = std::max(largest, map.data[row * map.stride + column]);
    }
  }
  return largest;
}

/// The previous box as the start: it lies inside the map, counted salient pixels and still holds
/// more than half of the map's peak.
bool KeepsPrevious(const BmBuffer& map, const AcObject& previous, uint8_t globalMaximum) {
  const auto width = static_cast<float>(map.width);
  const auto height = static_cast<float>(map.height);
  if (previous.confidence == 0 || previous.x < 0 || previous.y < 0 ||
      previous.x + previous.width > width || previous.y + previous.height > height) {
    return false;
  }
  // Columns and rows inside [x, x + width) and [y, y + height).
  const auto first = [](float edge) { return static_cast<uint32_t>(std::ceil(edge)); };
  const uint8_t inside =
      Largest(map, first(previous.x), first(previous.y), first(previous.x + previous.width),
              first(previous.y + previous.height));
  return inside > globalMaximum / 2;
}

uint16_t& LabelAt(BmBuffer& labels, uint32_t row, uint32_t column) {
  return reinterpret_cast<uint16_t*>(labels.data + row * labels.stride)[column];
}

/// Grows `box` by one pixel toward (column, row) in each axis where the pixel lies outside.
void GrowToward(AcRect& box, float column, float row) {
  if (column < box.x) {
    box.x -= 1;
    box.width += 1;
  } else if (column >= box.x + box.width) {
    box.width += 1;
  }
  if (row < box.y) {
    box.y -= 1;
    box.height += 1;
  } else if (row >= box.y + box.height) {
    box.height += 1;
  }
}

/// Widens `parent` by `child` as the fold does: the left edge when the child starts left of it,
/// otherwise the right edge when the child reaches at or past it; the same in y.
void Widen(AcRect& parent, const AcRect& child) {
  if (child.x < parent.x) {
    parent.width += parent.x - child.x;
    parent.x = child.x;
  } else if (child.x + child.width >= parent.x + parent.width) {
    parent.width = child.x + child.width - parent.x;
  }
  if (child.y < parent.y) {
    parent.height += parent.y - child.y;
    parent.y = child.y;
  } else if (child.y + child.height >= parent.y + parent.height) {
    parent.height = child.y + child.height - parent.y;
  }
}

}  // namespace

AcStatus getInitialPos(const BmBuffer* map, const AcObject* previous, uint8_t* scratch,
                       uint32_t scratchSize, uint8_t regionThreshold, AcRect* start, bool* empty) {
  *empty = true;
  if (map->width == 0 || map->height == 0) return kAcSuccess;
  const uint8_t globalMaximum = Largest(*map, 0, 0, map->width, map->height);
  if (globalMaximum == 0) return kAcSuccess;

  if (KeepsPrevious(*map, *previous, globalMaximum)) {
    *start = {previous->x, previous->y, previous->width, previous->height};
    *empty = false;
    return kAcSuccess;
  }

  const uint32_t pixels = map->width * map->height;
  const uint32_t capacity = pixels / 4;
  if (scratchSize < 2 * pixels + 24 * capacity) return kAcScratchTooSmall;
  auto* areas = reinterpret_cast<int32_t*>(scratch);
  auto* boxes = reinterpret_cast<AcRect*>(areas + capacity);
  auto* parents = reinterpret_cast<int32_t*>(boxes + capacity);
  auto* labelMap = reinterpret_cast<uint8_t*>(parents + capacity);
  std::memset(labelMap, kUnlabelledByte, 2 * pixels);
  BmBuffer labels{labelMap, map->height, map->width, 2 * map->width, kBmUint16};

  AcRect box{};
  (void)getLargestConnectedRegion(map, &labels, areas, boxes, parents, capacity, regionThreshold,
                                  &box);
  *start = box;
  *empty = box.width < kMinimumSize || box.height < kMinimumSize;
  return kAcSuccess;
}

AcStatus getLargestConnectedRegion(const BmBuffer* map, BmBuffer* labels, int32_t* areas,
                                   AcRect* boxes, int32_t* parents, uint32_t capacity,
                                   uint8_t threshold, AcRect* box) {
  const auto none = static_cast<int32_t>(capacity);
  int32_t next = 0;
  for (uint32_t row = 0; row < map->height; ++row) {
    for (uint32_t column = 0; column < map->width; ++column) {
      if (map->data[row * map->stride + column] <= threshold) continue;
      const int32_t up =
          row == 0 ? none : std::min<int32_t>(LabelAt(*labels, row - 1, column), none);
      const int32_t left =
          column == 0 ? none : std::min<int32_t>(LabelAt(*labels, row, column - 1), none);
      const int32_t m1 = std::min(up, none);
      const int32_t m = std::min(left, m1);
      if (m < up && up < none && parents[up] > m) parents[up] = m;
      if (m1 < left && left < none && parents[left] > m) parents[left] = m;

      const auto x = static_cast<float>(column);
      const auto y = static_cast<float>(row);
      if (m == none) {
        if (next == none) continue;  // No label left: the pixel belongs to no region.
        parents[next] = none;
        boxes[next] = {x, y, 1, 1};
        areas[next] = 1;
        LabelAt(*labels, row, column) = static_cast<uint16_t>(next);
        ++next;
        continue;
      }
      GrowToward(boxes[m], x, y);
      ++areas[m];
      LabelAt(*labels, row, column) = static_cast<uint16_t>(m);
    }
  }

  int32_t best = -1;
  int32_t bestArea = 0;
  for (int32_t label = next - 1; label >= 0; --label) {
    const int32_t parent = parents[label];
    if (parent < label) {
      areas[parent] += areas[label];
      Widen(boxes[parent], boxes[label]);
    } else if (areas[label] > bestArea) {
      best = label;
      bestArea = areas[label];
    }
  }
  if (bestArea >= 1) *box = boxes[best];
  return kAcSuccess;
}
