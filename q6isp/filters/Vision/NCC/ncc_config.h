// The two operation records that the NCC filter writes every frame: the key-point detection over
// the second vision image and the correlation of each key point's template with its search
// window in the first image.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/Q8/CIspOperationNccQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"

namespace ncc {

/// The 16 × 16 template and the 36 × 36 window: 21 × 21 placements.
inline constexpr uint32_t kTemplate = 16, kWindow = 36, kPlacements = kWindow - kTemplate + 1;
/// The detector's grid starts this far into the image and leaves as much at the far side.
inline constexpr uint32_t kGridMargin = 20;
/// Below this width or height the grid would wrap: no key points.
inline constexpr uint32_t kSmallest = 2 * kGridMargin;

struct KeyPoint {
  uint32_t x, y;  ///< Vision-image pixels.
};

/// The key-point record for a w × h image; bits the table leaves alone keep their values.
void WriteKeyPointConfig(CIspOperationResKeyQ8::Config& config, uint32_t w, uint32_t h);

/// The NCC record for `n` key points of a w × h image.
void WriteNccConfig(CIspOperationNccQ8::Config& config, const KeyPoint* points, uint32_t n,
                    uint32_t w, uint32_t h);

}  // namespace ncc
