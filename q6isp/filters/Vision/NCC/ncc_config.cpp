// The NCC filter's operation records, field by field as the engine's register layout wants them.
#include "q6isp/filters/Vision/NCC/ncc_config.h"

#include <algorithm>

#include "base/bits.h"

namespace ncc {
namespace {

/// Sets bits [shift, shift + width) of `word` to `value`.
template <typename T>
void SetBits(T& word, unsigned shift, unsigned width, uint64_t value) {
  const uint64_t mask = (width >= 64 ? ~0ull : ((1ull << width) - 1)) << shift;
  word = static_cast<T>((uint64_t{word} & ~mask) | ((value << shift) & mask));
}

constexpr uint32_t kCellSize = 40;
constexpr uint32_t kMaxCells = 127;
/// From this span on the cells grow so that 127 of them cover it.
constexpr uint32_t kWideSpan = kCellSize * 128;
constexpr uint16_t kTileThreshold = 50;

/// Cell size and count along one axis of `size` pixels.
void Cells(uint32_t size, uint16_t& cell, uint16_t& count) {
  const uint32_t span = size - kGridMargin * 2;
  if (span >= kWideSpan) {
    cell = static_cast<uint16_t>(span / kMaxCells);
    count = kMaxCells;
  } else {
    cell = kCellSize;
    count = static_cast<uint16_t>(span / kCellSize);
  }
}

/// The low 13 bits of a window or template corner.
constexpr uint32_t kCornerMask = 0x1FFF;
constexpr unsigned kCornerShiftY = 13;

uint32_t WindowCorner(uint32_t v) {
  const uint32_t corner = v - (kWindow / 2);
  return (corner == 0 ? 1 : corner) & kCornerMask;
}

uint32_t TemplateCorner(uint32_t v, uint32_t size) {
  return std::min(v - kTemplate / 2, size - (kTemplate + 1)) & kCornerMask;
}

}  // namespace

void WriteKeyPointConfig(CIspOperationResKeyQ8::Config& c, uint32_t w, uint32_t h) {
  SetBits(c.control, 0, 1, 0);
  SetBits(c.control, 1, 1, 1);
  c.width = w;
  c.height = h;
  c.reserved12 = 4;
  // 60: mode A.
  SetBits(c.modeA, 0, 5, 0);
  SetBits(c.modeA, 5, 4, 9);
  SetBits(c.modeA, 9, 1, 1);
  SetBits(c.modeA, 10, 1, 1);
  SetBits(c.modeA, 11, 9, 0);
  // 64: mode B.
  SetBits(c.modeB, 0, 2, 1);
  SetBits(c.modeB, 2, 4, 0);
  SetBits(c.modeB, 6, 2, 1);
  SetBits(c.modeB, 8, 2, 3);
  SetBits(c.modeB, 10, 3, 0);
  SetBits(c.modeB, 13, 6, 16);
  // 68-74: the 5 × 5 tile grid's origin and tile size; 76-124 its thresholds.
  c.keyThreshold0 = kGridMargin;
  c.keyThreshold1 = kGridMargin;
  c.keyLimit0 = static_cast<uint16_t>((w - 2 * kGridMargin) / 5);
  c.keyLimit1 = static_cast<uint16_t>((h - 2 * kGridMargin) / 5);
  std::fill(std::begin(c.kernel), std::end(c.kernel), kTileThreshold);
  // 126-136.
  SetBits(c.gridWord0, 0, 10, 32);
  SetBits(c.gridWord1, 0, 10, 32);
  SetBits(c.gridWord1, 10, 4, 7);
  c.gridWord2 = 10'000;
  c.gridWord3 = 1'800;
  // 140-150: the cell grid's origin, cell size and counts.
  c.resizeStepX = kGridMargin;
  c.resizeStepY = kGridMargin;
  Cells(w, c.resizeWidth, c.resizePhase0);
  Cells(h, c.resizeHeight, c.resizePhase1);
}

void WriteNccConfig(CIspOperationNccQ8::Config& c, const KeyPoint* points, uint32_t n, uint32_t w,
                    uint32_t h) {
  uint32_t* word = c.words;
  // 0 (64 bits): window size, point-list length 9·n.
  SetBits(word[0], 0, 13, kWindow);
  SetBits(word[0], 14, 2, 0);
  SetBits(word[0], 16, 15, 9 * n);
  SetBits(word[1], 0, 2, 0);
  word[2] = 4;  // 8 (64 bits).
  word[3] = 0;
  SetBits(word[4], 0, 2, 0);  // 16.
  SetBits(word[5], 0, 1, 1);  // 20.
  SetBits(word[5], 1, 1, 1);
  SetBits(word[5], 2, 2, 0);
  // 108-124.
  SetBits(word[27], 0, 1, 1);
  SetBits(word[27], 1, 2, 0);
  SetBits(word[27], 3, 1, 1);
  SetBits(word[27], 4, 1, 0);
  for (unsigned b = 16; b < 20; ++b) SetBits(word[27], b, 1, 1);
  SetBits(word[28], 0, 6, kTemplate);
  SetBits(word[28], 6, 10, kTemplate);
  SetBits(word[28], 24, 1, 0);
  SetBits(word[29], 0, 4, 0);
  SetBits(word[30], 0, 2, 0);
  SetBits(word[30], 16, 1, 0);
  SetBits(word[31], 0, 13, 8);
  SetBits(word[31], 16, 16, 8);
  // 128-164.
  word[32] = 0;
  word[33] = 0;
  SetBits(word[34], 0, 11, kPlacements);
  SetBits(word[34], 11, 21, kPlacements * n);
  word[35] = kWindow;
  word[36] = kPlacements;
  word[37] = kWindow / 2;
  word[38] = 0x1'0001;
  word[39] = 0;
  word[40] = 0xC'0001;
  word[41] = 3;
  // 168: the search windows of the first image, one a key point.
  SetBits(c.first.control0, 0, 1, 1);
  SetBits(c.first.control0, 1, 11, kWindow);
  SetBits(c.first.control0, 12, 11, kWindow);
  c.first.length = n;
  c.first.control2 = 0;
  // 8372: the templates of the second image.
  SetBits(c.second.control0, 0, 1, 1);
  SetBits(c.second.control0, 1, 11, kTemplate);
  SetBits(c.second.control0, 12, 11, kTemplate);
  c.second.length = n;
  c.second.control2 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    c.first.words[i] = WindowCorner(points[i].x) | WindowCorner(points[i].y) << kCornerShiftY;
    c.second.words[i] = TemplateCorner(points[i].x, w) | TemplateCorner(points[i].y, h)
                                                             << kCornerShiftY;
  }
}

}  // namespace ncc
