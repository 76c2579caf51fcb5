// Measuring objects on the 16 x 16 tile grid: the coverage-weighted brightness of a rectangle, the
// core correction of a face that a bright background inflates, and the deep-shadow contrast
// around frontal faces.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/dervo_log.h"

namespace {
constexpr float kGridSize = 16.0f;
constexpr float kCoreCoverage = 0.99f;  ///< A tile this much inside counts as core.
constexpr int kCoreKeep = 64;           ///< A core this bright is trusted as it is.

/// Coverage of cell `i` of the span [begin, end) of cells first..last.
float CellCoverage(int i, int first, int last, float begin, float end) {
  // For the span 2.25 to 4.75 the first cell, 2, gives 3 - 2.25 = 0.75, cell 3 gives 1, and the
  // last cell, 4, gives 4.75 - 5 + 1 = 0.75. An end exactly on a cell border, such as 5.0, gives 1
  // for cell 4.
  if (i == first) return std::floor(begin) + 1.0f - begin;
  if (i == last) return end - std::ceil(end) + 1.0f;
  return 1.0f;
}

bool Finite(const _sWindowtem& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}
}  // namespace

// Returns the average brightness weighted by tile overlap and by the coverage table, with the
// surface in tiles. It also leaves two traces: the letters in tileLetters_, which
// computeDeepShadow reads later, and the body debug record. Brightness rows are 32 entries apart,
// though only the first 16 of a row are read.
ts_object_average CDervoAETracking::computeObjectAverage(const uint32_t (*brightness)[32],
                                                         const uint16_t (*coverage)[16],
                                                         const _sWindowtem* rectangle,
                                                         char letter) {
  ts_object_average result{};
  // Rectangles come from another processor: one that is not finite measures nothing.
  if (!Finite(*rectangle)) return result;
  float x0 = kGridSize * rectangle->x;
  float x1 = kGridSize * (rectangle->x + rectangle->width);
  float y0 = kGridSize * rectangle->y;
  float y1 = kGridSize * (rectangle->y + rectangle->height);
  // Two finite numbers can still add up to infinity, and converting that to an integer below would
  // be undefined.
  if (!std::isfinite(x1) || !std::isfinite(y1)) return result;
  // A rectangle wholly off the grid leaves here with a zero result, before it can mark tiles or be
  // counted in the debug record.
  if (x0 > kGridSize || x1 < 0 || y0 > kGridSize || y1 < 0) return result;
  x0 = std::max(x0, 0.0f);
  y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, kGridSize);
  y1 = std::min(y1, kGridSize);
  // The upper bounds are exclusive. An x from 2.25 to 4.75 gives c0 = 2 and c1 = 5, so columns 2,
  // 3 and 4 are visited. A rectangle that starts exactly at 16 gives c0 = c1 = 16 and an empty
  // loop, so no index passes the grid.
  const int c0 = std::clamp(static_cast<int>(std::floor(x0)), 0, kGrid);
  const int c1 = std::clamp(static_cast<int>(std::ceil(x1)), 0, kGrid);
  const int r0 = std::clamp(static_cast<int>(std::floor(y0)), 0, kGrid);
  const int r1 = std::clamp(static_cast<int>(std::ceil(y1)), 0, kGrid);

  float sum = 0;
  float surface = 0;
  float coreSum = 0;
  uint32_t coreCount = 0;
  for (int r = r0; r < r1; ++r) {
    const float rowCoverage = CellCoverage(r, r0, r1 - 1, y0, y1);
    for (int c = c0; c < c1; ++c) {
      // Row and column shares multiply, so a corner tile at 0.75 by 0.75 counts 0.5625.
      const float a = rowCoverage * CellCoverage(c, c0, c1 - 1, x0, x1);
      const auto value = static_cast<float>(brightness[r][c]);
      // The core takes nearly complete tiles with equal weight and ignores the coverage table,
      // unlike the average.
      if (a > kCoreCoverage) {
        coreSum += value;
        ++coreCount;
      }
      // A table value of 256 keeps the full overlap; 128 halves it.
      const float weight = a * static_cast<float>(coverage[r][c]) / 256.0f;
      sum += weight * value;
      surface += weight;
      // Where objects overlap the larger character code wins. Lower case sorts above upper case
      // and 'f' is the largest of the category letters, so a face keeps its tiles whatever the
      // order of measuring.
      tileLetters_[r][c] = std::max(tileLetters_[r][c], letter);
    }
  }
  // With no weight the average and surface stay zero, which also avoids a division by zero.
  if (surface > 0) {
    result.average = sum / surface;
    result.surface = surface;
  }
  if (coreCount != 0) result.coreAverage = coreSum / static_cast<float>(coreCount);
  result.coreCount = static_cast<uint16_t>(coreCount);
  DERVO_LOG(dervo::kAnyDetail,
            "   computeObjectAverage: %.1f,%.1f+%.1fx%.1f (%c):(%d,%d..%d,%d): avg=%.2f (%.1f) "
            "core=%.1f (%u)\n",
            x0, y0, x1 - x0, y1 - y0, letter, c0, r0, c1, r1, result.average, result.surface,
            result.coreAverage, static_cast<unsigned>(result.coreCount));
  recordBodyDebugTiles(letter, x0, y0, x1, y1, *rectangle);
  return result;
}

// Tile bounds of the first eight bodies and frontal faces, four bits each, and the first one's
// rectangle.
void CDervoAETracking::recordBodyDebugTiles(char letter, float x0, float y0, float x1, float y1,
                                            const _sWindowtem& rectangle) {
  if (bodyDebug_ == nullptr) return;
  uint32_t* tiles = nullptr;
  uint32_t* first = nullptr;
  int32_t index = 0;
  if (letter == 'B' || letter == 'b') {
    // This counts each body that gets here, including those past the eight whose bounds are kept.
    ++bodyDebug_->bodyCount;
    index = ++bodiesRecorded_;
    tiles = bodyDebug_->bodyTiles;
    first = bodyDebug_->firstBody;
  } else if (letter == 'F' || letter == 'f') {
    index = ++facesRecorded_;
    tiles = bodyDebug_->faceTiles;
    first = bodyDebug_->firstFace;
  } else {
    return;
  }
  // Eight entries of four bits fill a 32-bit word; the last uses shift 28. The counters are raised
  // before use, so index 0 is reached only from a counter at -1.
  if (index >= 8) return;
  const auto shift = static_cast<unsigned>(4 * index);
  const auto column0 = static_cast<uint32_t>(static_cast<int>(std::floor(x0)) % 16);
  const auto row0 = static_cast<uint32_t>(static_cast<int>(std::floor(y0)) % 16);
  // A right or bottom edge at 16 would not fit in four bits and would spill into the next entry,
  // so it is capped at 15.
  const auto column1 = static_cast<uint32_t>(std::min(static_cast<int>(std::ceil(x1)), 15));
  const auto row1 = static_cast<uint32_t>(std::min(static_cast<int>(std::ceil(y1)), 15));
  // Bits are only added, so the words must be zero before the first object of a record.
  tiles[0] |= column0 << shift;
  tiles[1] |= row0 << shift;
  tiles[2] |= column1 << shift;
  tiles[3] |= row1 << shift;
  if (index == 0) {
    // The first rectangle is stored as it was passed in, not clipped to the grid, in units of
    // 1/1024.
    first[0] = base::SaturateCast<uint32_t>(rectangle.x * 1024.0f);
    first[1] = base::SaturateCast<uint32_t>(rectangle.y * 1024.0f);
    first[2] = base::SaturateCast<uint32_t>(rectangle.width * 1024.0f);
    first[3] = base::SaturateCast<uint32_t>(rectangle.height * 1024.0f);
  }
}

// Pulls the average of a face with a dark core towards that core, in place, and tells whether it
// did so. Fewer than two core tiles are too few to act on.
bool correctFaceAverageFromCore(ts_object_average* m) {
  if (m->coreCount < 2) return false;
  const int core = base::SaturateCast<int>(m->coreAverage);
  const int average = base::SaturateCast<int>(m->average);
  if (core >= kCoreKeep) {
    DERVO_LOG(dervo_flags::kAssociation, "faceCoreAve %d >= %d => keep: combinefaceAve %d\n", core,
              kCoreKeep, average);
    return false;
  }
  // The blend runs from core only at 32 or below to average only at 64, so the correction fades
  // out towards the keep threshold instead of jumping there. Core 48 and average 120 give c = 0.5
  // and combined = 84.
  const float c = std::max(static_cast<float>(core - 32) / 32.0f, 0.0f);
  const int combined = base::SaturateCast<int>(c * static_cast<float>(average) +
                                               (1.0f - c) * static_cast<float>(core));
  // The more core tiles, the stronger the correction: 2 tiles give 1/16, 17 or more give the full
  // change. With 9 tiles k is 0.5, and the example above ends at 0.5 * 84 + 0.5 * 120 = 102.
  const float k = std::min(static_cast<float>(m->coreCount - 1) / 16.0f, 1.0f);
  m->average = k * static_cast<float>(combined) + (1.0f - k) * m->average;
  DERVO_LOG(dervo_flags::kAssociation,
            "faceCoreAve %d => change faceAverage x%.1f combinefaceAve %d\n", core, k, combined);
  return true;
}

// Needs the tile letters, so the faces have to be measured with computeObjectAverage first. With
// no faces the contrasts and the deep flag stay 0.
void CDervoAETracking::computeDeepShadow(int faceCount, const uint32_t (*brightness)[32]) {
  deepShadow_ = {};
  // The minimum starts at the top of its 16-bit range so that the first face tile lowers it. If no
  // tile carries 'f' it stays there, both contrasts come out small and deep is 0.
  deepShadow_.inMin = 0xFFFF;
  if (faceCount != 0) {
    for (int r = 0; r < kGrid; ++r) {
      for (int c = 0; c < kGrid; ++c) {
        const auto value = static_cast<uint16_t>(brightness[r][c]);
        if (tileLetters_[r][c] == 'f') {
          deepShadow_.inMax = std::max(deepShadow_.inMax, value);
          deepShadow_.inMin = std::min(deepShadow_.inMin, value);
        } else {
          deepShadow_.outMax = std::max(deepShadow_.outMax, value);
        }
      }
    }
    // The small term keeps a black face tile from causing a division by zero; adding it above and
    // below makes an all-black scene come out as contrast 1.
    const float inMin = static_cast<float>(deepShadow_.inMin) + 0.0001f;
    deepShadow_.inContrast = (static_cast<float>(deepShadow_.inMax) + 0.0001f) / inMin;
    deepShadow_.outContrast = (static_cast<float>(deepShadow_.outMax) + 0.0001f) / inMin;
    // Both limits must be met. Face tiles from 10 to 60 with a brightest outside tile of 90 give
    // about 6 and 9, so deep is 1; with 70 outside, about 7, it is 0.
    deepShadow_.deep = deepShadow_.inContrast >= 5.0f && deepShadow_.outContrast >= 8.0f ? 1 : 0;
  }
  DERVO_LOG(dervo::kAnyDetail,
            "DeepShadow: in:{min=%u max=%u} out:{max=%u} => contrast:{in=%.1f out=%.1f}: deep=%u\n",
            deepShadow_.inMin, deepShadow_.inMax, deepShadow_.outMax, deepShadow_.inContrast,
            deepShadow_.outContrast, deepShadow_.deep);
}
