// The window of a region's tiles that is most in focus: each tile gets a focus score from its
// defocus and support, smoothed over frames, and a rank among the region's tiles, also smoothed;
// the window of half the region's size whose tiles have the best ranks wins.
#include <algorithm>
#include <cmath>

#include "q6isp/filters/PDAF/engine/PDAFRegion.h"

namespace PDAF {
namespace {

/// 1 for a support below 500, up to 7 from 100,000.
int SupportLevel(uint32_t support) {
  static constexpr uint32_t kLimits[] = {500, 1000, 5000, 10000, 50000, 100000};
  int level = 1;
  for (uint32_t limit : kLimits) {
    if (support < limit) return level;
    ++level;
  }
  return level;
}

/// Ascending, with -1 (none) last.
bool Before(float a, float b) {
  if (a == -1) return false;
  if (b == -1) return true;
  return a < b;
}

/// First and last tile (inclusive) of window `i` along one axis.
void WindowSpan(int i, int step, int extent, int tileSize, int tiles, int& first, int& last) {
  last = std::min(std::min((i + 1) * step, extent) / std::max(tileSize, 1), tiles - 1);
  first = std::min(i * step / std::max(tileSize, 1), last);
}

}  // namespace

void Region::RankTiles(int count) {
  for (int k = 0; k < count; ++k) {
    Tile& tile = tiles[k];
    sorted[k] = &tile;
    const Result& cell = tile.result.cell;
    if ((cell.flags & kResultValid) == 0) {
      tile.focusScore = -1;
      continue;
    }
    const float s =
        std::fabs(cell.defocus) * std::sqrt(static_cast<float>(8 - SupportLevel(cell.support)));
    tile.focusScore = tile.focusScore == -1 ? s : (s + 9 * tile.focusScore) / 10;
  }
  std::fill(sorted + count, sorted + kMaxTiles, nullptr);
  std::sort(sorted, sorted + count,
            [](const Tile* a, const Tile* b) { return Before(a->focusScore, b->focusScore); });
  for (int k = 0; k < count; ++k) {
    Tile& tile = *sorted[k];
    if (tile.focusScore == -1) {
      tile.rankScore = -1;
    } else {
      const float rank = static_cast<float>(k);
      tile.rankScore = tile.rankScore == -1 ? rank : (29 * tile.rankScore + rank) / 30;
    }
  }
  std::sort(sorted, sorted + count,
            [](const Tile* a, const Tile* b) { return Before(a->rankScore, b->rankScore); });
}

void Region::findMostInFocus(int& windowIndex, float& score, float& cost, Rect& window) {
  const int n = std::min(tileTotal(), kMaxTiles);
  if (n < 1) {
    windowIndex = -1;
    score = cost = -1;
    window = {};
    return;
  }
  RankTiles(n);
  const int nx = tileCount.x, ny = tileCount.y;
  const int wx = std::max(nx / 2, 1), wy = std::max(ny / 2, 1);
  const int sx = (tileRect.w + wx / 2) / wx, sy = (tileRect.h + wy / 2) / wy;
  bool found = false;
  for (int j = 0; j < wy; ++j) {
    int top = 0, bottom = 0;
    WindowSpan(j, sy, tileRect.h, tileSize.y, ny, top, bottom);
    for (int i = 0; i < wx; ++i) {
      int left = 0, right = 0;
      WindowSpan(i, sx, tileRect.w, tileSize.x, nx, left, right);
      float windowCost = 0, windowScore = 0;
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          const Tile& tile = tiles[y * nx + x];
          if (tile.rankScore == -1) {
            windowCost += static_cast<float>(n);
          } else {
            windowCost += tile.rankScore;
            windowScore += tile.focusScore;
          }
        }
      }
      if (found && windowCost >= cost) continue;
      found = true;
      windowIndex = j * nx + i;
      score = windowScore;
      cost = windowCost;
      window = {left, top, right - left + 1, bottom - top + 1};
    }
  }
}

}  // namespace PDAF
