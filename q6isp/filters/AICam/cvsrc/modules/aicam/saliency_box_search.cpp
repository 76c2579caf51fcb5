// The saliency node's box search. Over a summed-area table of squared saliency (bytes / 255),
// each of 50 iterations compares the mean of every edge's strip with edgeGain times the box's
// density: an edge whose difference exceeds edgeTolerance times the density steps one pixel,
// outward when its strip is denser than that, inward when it is sparser. Boxes are whole map
// pixels held as floats.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcSaliencyNode.h"

namespace {

/// (byte / 255) squared in double precision for every byte. The quotient is a float, whose
/// square in double precision is exact.
constexpr std::array<double, 256> kSquaredLevels = [] {
  std::array<double, 256> squares{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const double q = static_cast<float>(byte) / 255.0f;
    squares[byte] = q * q;
  }
  return squares;
}();

/// The summed-area table in the work buffer: S[r][c] sums rows 0 to r - 1, columns 0 to c - 1.
class SummedAreaTable {
 public:
  SummedAreaTable(float* table, uint32_t height, uint32_t width)
      : table_(table), height_(height), width_(width) {}

  static uint32_t Bytes(uint32_t height, uint32_t width) { return 4 * (height + 1) * (width + 1); }

  /// First row and column stay zero; each row adds its running sum to the row above. The running
  /// sum is a float: each square is added to it in double precision and the sum rounded back.
  void Build(const BmBuffer& map) {
    for (uint32_t row = 0; row < height_; ++row) {
      const uint8_t* bytes = map.data + row * map.stride;
      const float* above = table_ + row * (width_ + 1);
      float* below = table_ + (row + 1) * (width_ + 1);
      float running = 0;
      for (uint32_t column = 0; column < width_; ++column) {
        running = static_cast<float>(running + kSquaredLevels[bytes[column]]);
        below[column + 1] = above[column + 1] + running;
      }
    }
  }

  /// The sum over columns x to x + w - 1 and rows y to y + h - 1. Every box of the search lies
  /// inside the map and keeps a width and height of at least 1: an edge moves outward only up to
  /// the map's border, and both edges of a box move inward together only when it is at least 3
  /// wide, its middle holding more than its mean.
  float Sum(float x, float y, float w, float h) const {
    const auto left = static_cast<uint32_t>(x), right = static_cast<uint32_t>(x + w);
    const auto top = static_cast<uint32_t>(y), bottom = static_cast<uint32_t>(y + h);
    return Entry(bottom, right) - Entry(top, right) - Entry(bottom, left) + Entry(top, left);
  }

 private:
  float Entry(uint32_t row, uint32_t column) const { return table_[row * (width_ + 1) + column]; }

  float* table_;
  uint32_t height_;
  uint32_t width_;
};

/// -1, 0 or +1: an edge moves when its strip's mean differs from edgeGain × density by more than
/// edgeTolerance × density; `outward` is the step toward the outside of the box.
float EdgeStep(float stripMean, float density, float edgeGain, float edgeTolerance, float outward) {
  const float difference = stripMean - edgeGain * density;
  if (!(std::fabs(difference) > edgeTolerance * density)) return 0;
  return difference > 0 ? outward : -outward;
}

struct Box {
  float x, y, w, h;
};

/// One iteration of the edge moves.
Box MoveEdges(const SummedAreaTable& table, Box box, float mapWidth, float mapHeight,
              float edgeGain, float edgeTolerance) {
  const float density = table.Sum(box.x, box.y, box.w, box.h) / (box.w * box.h);
  const float left = table.Sum(box.x, box.y, 1, box.h) / box.h;
  const float top = table.Sum(box.x, box.y, box.w, 1) / box.w;
  const float right = table.Sum(box.x + box.w - 1, box.y, 1, box.h) / box.h;
  const float bottom = table.Sum(box.x, box.y + box.h - 1, box.w, 1) / box.w;

  const float stepLeft = EdgeStep(left, density, edgeGain, edgeTolerance, -1);
  const float stepTop = EdgeStep(top, density, edgeGain, edgeTolerance, -1);
  const float stepRight = EdgeStep(right, density, edgeGain, edgeTolerance, +1);
  const float stepBottom = EdgeStep(bottom, density, edgeGain, edgeTolerance, +1);

  const float newRight = std::min(box.x + box.w + stepRight, mapWidth);
  const float newBottom = std::min(box.y + box.h + stepBottom, mapHeight);
  const float newX = std::max(box.x + stepLeft, 0.0f);
  const float newY = std::max(box.y + stepTop, 0.0f);
  return {newX, newY, newRight - newX, newBottom - newY};
}

}  // namespace

AcStatus convertSaliencyMapToBoundingBoxes(const BmBuffer* map, AcResult* result, uint8_t* work,
                                           uint32_t workSize, uint8_t regionThreshold,
                                           float edgeGain, float edgeTolerance,
                                           const AcObject* previous, uint32_t iterations) {
  const uint32_t height = result->saliencyMapHeight;
  const uint32_t width = result->saliencyMapWidth;
  const uint32_t tableBytes = SummedAreaTable::Bytes(height, width);
  if (work == nullptr || workSize < tableBytes || result->saliencyMapValid == 0) {
    return kAcInvalidArgument;
  }

  std::memset(work, 0, workSize);
  AcRect start{};
  bool empty = false;
  const AcStatus status = getInitialPos(map, previous, work + tableBytes, workSize - tableBytes,
                                        regionThreshold, &start, &empty);
  if (status != kAcSuccess) return status;
  if (empty) return kAcSuccess;
  if (map->width != width || map->height != height) return kAcInvalidArgument;

  SummedAreaTable table(reinterpret_cast<float*>(work), height, width);
  table.Build(*map);
  Box box{start.x, start.y, start.width, start.height};
  for (uint32_t i = 0; i < iterations; ++i) {
    box = MoveEdges(table, box, static_cast<float>(width), static_cast<float>(height), edgeGain,
                    edgeTolerance);
  }

  result->saliencyObject.x = box.x;
  result->saliencyObject.y = box.y;
  result->saliencyObject.width = box.w;
  result->saliencyObject.height = box.h;
  result->saliencyObject.confidence = 1;
  result->saliencyObject.type = kAcSaliencyObjectType;
  result->numSaliencyObjects = 1;
  return kAcSuccess;
}
