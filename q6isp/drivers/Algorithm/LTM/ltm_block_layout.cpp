// The block geometry of an image size: an 8 × 6 grid of blocks of about W/68 × H/52 pixels (a
// multiple of 8, at most 512), centred, with the shifted grid half a block over and the shift
// that keeps a first block's pixel count below 2^17. Images narrower than 68 or lower than 52
// pixels get blocks of 0, a phase of −32768 and cell fields of 0.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"

namespace q6isp {

namespace {

constexpr uint32_t kMaxBlock = 512;
constexpr uint32_t kCountLimit = 1u << 17;

uint32_t BlockSize(uint32_t pixels, double blocksAndHalf) {
  const double size = 8.0 * std::floor(static_cast<double>(static_cast<float>(pixels)) /
                                       blocksAndHalf * 0.25 * 0.5);
  return std::min(base::SaturateCast<uint32_t>(size), kMaxBlock);
}

/// Half of a pixel count, halved in single precision and rounded.
uint32_t RoundedHalf(uint32_t pixels) {
  return base::SaturateCast<uint32_t>(std::round(static_cast<float>(pixels) * 0.5f));
}

/// The grid's start in block units, 16.16, minus half a block.
int32_t Phase(uint32_t origin, uint32_t block) {
  if (block == 0) return -32768;
  return -32768 - base::SaturateCast<int32_t>(static_cast<double>(origin) / block * 65536.0);
}

}  // namespace

sLtmBlockLayout CLTMComputeLTM52::GetLTMBlockSize(uint32_t width, uint32_t height) {
  const uint32_t bw = BlockSize(width, 8.5);
  const uint32_t bh = BlockSize(height, 6.5);
  const uint32_t hw = bw / 2;
  const uint32_t hh = bh / 2;
  const uint32_t rw = width - 8 * bw;
  const uint32_t rh = height - 6 * bh;
  const uint32_t ox = RoundedHalf(rw);
  const uint32_t oy = RoundedHalf(rh);
  const uint32_t sx = RoundedHalf(rw - hw);
  const uint32_t sy = RoundedHalf(rh - hh);
  const auto u16 = [](uint32_t value) { return static_cast<uint16_t>(value); };

  sLtmBlockLayout layout{};
  layout.blockWidth = bw;
  layout.blockHeight = bh;
  layout.phaseX = Phase(ox, bw);
  layout.phaseY = Phase(oy, bh);
  layout.originX = u16(ox);
  layout.originY = u16(oy);
  layout.endX = u16(ox + 8 * bw);
  layout.endY = u16(oy + 6 * bh);
  layout.gridWidth = u16(8 * bw);
  layout.gridHeight = u16(6 * bh);
  layout.columns = ltm_grid::kColumns;
  layout.rows = ltm_grid::kRows;
  layout.cellOriginX = layout.originX;
  layout.cellOriginY = layout.originY;
  layout.cellEndX = layout.endX;
  layout.cellEndY = layout.endY;
  layout.cellGridWidth = layout.gridWidth;
  layout.cellGridHeight = layout.gridHeight;
  const int32_t cellWidth = static_cast<int32_t>(bw) / 4;
  const int32_t cellHeight = static_cast<int32_t>(bh) / 4;
  layout.cellColumns = u16(base::DivideOrZero(8 * bw, static_cast<uint32_t>(cellWidth)));
  layout.cellRows = u16(base::DivideOrZero(6 * bh, static_cast<uint32_t>(cellHeight)));
  layout.cellWidth = static_cast<uint32_t>(cellWidth);
  layout.cellHeight = static_cast<uint32_t>(cellHeight);
  layout.shiftedOriginX = u16(sx);
  layout.shiftedOriginY = u16(sy);
  layout.shiftedEndX = u16(8 * bw + hw + sx);
  layout.shiftedEndY = u16(6 * bh + hh + sy);
  layout.shiftedWidth = u16(8 * bw + hw);
  layout.shiftedHeight = u16(6 * bh + hh);
  layout.firstBlockWidth = u16(bw + hw);
  layout.firstBlockHeight = u16(bh + hh);
  layout.blockWidth16 = u16(bw);
  layout.blockHeight16 = u16(bh);
  const uint32_t firstBlockPixels =
      uint32_t{layout.firstBlockWidth} * uint32_t{layout.firstBlockHeight};
  uint8_t shift = 0;
  while ((firstBlockPixels >> shift) >= kCountLimit) ++shift;
  layout.countShift = shift;
  return layout;
}

}  // namespace q6isp
