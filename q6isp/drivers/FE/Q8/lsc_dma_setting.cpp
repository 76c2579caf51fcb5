// The lens-shading grid that a region reads. Positions are 64-bit fixed point with 32 fraction
// bits; a cell's grid index is its position's integer part. The read starts at an even index
// and ends at an odd one, widened by the spacing, and takes one cell more on each side.
#include <algorithm>

#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"

namespace {

struct Axis {
  uint16_t first;
  uint16_t count;
};

/// The even cell at or below p.
uint16_t EvenBelow(uint64_t p) { return static_cast<uint16_t>((p >> 32) & ~uint64_t{1}); }
/// The odd cell at or above p less half the spacing.
uint16_t OddAbove(uint64_t p, uint32_t spacing) {
  return static_cast<uint16_t>(((p - (uint64_t{spacing} << 31)) >> 32) | 1);
}

Axis AxisRead(uint64_t step, uint32_t spacing, uint32_t offset, uint32_t start, uint32_t end) {
  const uint64_t base = (uint64_t{offset} << 17) + (uint64_t{1} << 16);
  const uint64_t pStart = base + start * step;
  const uint64_t pEnd = base + (uint64_t{end} - 1) * step;
  const uint16_t first = std::min(EvenBelow(pStart), OddAbove(pStart, spacing));
  const uint16_t last = std::max(EvenBelow(pEnd), OddAbove(pEnd, spacing));
  return {first, static_cast<uint16_t>(last - first + 3)};
}

}  // namespace

void GetLSCDMASetting(uint64_t stepX, uint64_t stepY, uint32_t spacingX, uint32_t spacingY,
                      uint32_t offsetX, uint32_t offsetY, uint32_t startX, uint32_t startY,
                      uint64_t end, uint16_t* countX, uint16_t* countY, uint16_t* firstX,
                      uint16_t* firstY) {
  const Axis x = AxisRead(stepX, spacingX, offsetX, startX, static_cast<uint32_t>(end));
  const Axis y = AxisRead(stepY, spacingY, offsetY, startY, static_cast<uint32_t>(end >> 32));
  *countX = x.count;
  *firstX = x.first;
  *countY = y.count;
  *firstY = y.first;
}
