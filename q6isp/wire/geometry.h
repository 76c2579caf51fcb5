// Rectangles, sizes and per-channel gains as every record of the camera holds them.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

struct sBTRect {
  base::Le<int32_t> x;
  base::Le<int32_t> y;
  base::Le<uint32_t> width;
  base::Le<uint32_t> height;
};
static_assert(sizeof(sBTRect) == 16);

struct sRectSize {
  base::Le<uint32_t> width;
  base::Le<uint32_t> height;
};
static_assert(sizeof(sRectSize) == 8);

/// One value per Bayer channel {R, Gr, Gb, B}.
struct sBTRGGB16 {
  base::Le<uint16_t> r, gr, gb, b;
};
static_assert(sizeof(sBTRGGB16) == 8);

}  // namespace q6isp::wire
