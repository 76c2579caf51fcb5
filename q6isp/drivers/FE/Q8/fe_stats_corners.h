// The rectangles of the statistics pipe: start and end corners in two words, x in bits 0-12 and
// y in bits 16-28, either as given or taken down to a multiple of 4. The other bits are kept.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"
#include "q6isp/wire/geometry.h"

namespace fe_stats {

using namespace q6isp::wire::statistics_pipe;

enum class Corner : uint32_t { kExact = 0x1FFF, kMultipleOf4 = 0x1FFC };

inline void CornerWrite(const hal::Window& block, uint32_t word, uint32_t x, uint32_t y,
                        Corner form) {
  const auto mask = static_cast<uint32_t>(form);
  uint32_t value = block.read32(W(word));
  value = kCornerX.with(value, x & mask);
  block.write32(W(word), kCornerY.with(value, y & mask));
}

inline void RegionWrite(const hal::Window& block, uint32_t startWord, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1, Corner form) {
  CornerWrite(block, startWord, x0, y0, form);
  CornerWrite(block, startWord + 1, x1, y1, form);
}

/// The start and end corners as x, y, width and height.
inline q6isp::wire::sBTRect RegionRead(const hal::Window& block, uint32_t startWord,
                                       uint32_t endWord) {
  const uint32_t start = block.read32(W(startWord));
  const uint32_t end = block.read32(W(endWord));
  const auto x0 = static_cast<uint32_t>(kCornerX.in(start));
  const auto y0 = static_cast<uint32_t>(kCornerY.in(start));
  q6isp::wire::sBTRect rect{};
  rect.x = static_cast<int32_t>(x0);
  rect.y = static_cast<int32_t>(y0);
  rect.width = static_cast<uint32_t>(kCornerX.in(end)) - x0;
  rect.height = static_cast<uint32_t>(kCornerY.in(end)) - y0;
  return rect;
}

}  // namespace fe_stats
