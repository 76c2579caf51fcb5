// How the debug and trace records pack the phase-detection state: the small codes, the clamped
// fixed-point fields, and the entries and tiles that both records share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/wire/pdaf_debug.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF {

class Histogram;
class Region;

namespace Debug {

/// 0 DEFAULT, 1 TAP, 2 HUMAN_FACE, 3 HUMAN, 4 PET, 5 SALIENCY, 15 any other type.
uint8_t RoiTypeCode(uint8_t type);
/// N/A 0, NO_DATA 1, PENDING 2, LOCKED 3, TRACKING 4; 0 for other values.
uint8_t StatusCode(int32_t status);
/// PDAF 3, CBAF_ONESHOT 1, CBAF_PEAKTRACKING 2; 0 for NONE and other values.
uint8_t MethodCode(int32_t method);

/// `value` held to [low, high].
template <typename T>
T Clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<T>(std::clamp(value, low, high));
}
/// x × scale rounded half away from zero, held to [low, high].
inline int64_t Scaled(float value, float scale, int64_t low, int64_t high) {
  return std::clamp(base::SaturateCast<int64_t>(std::round(value * scale)), low, high);
}
/// x × scale rounded half up, held to [low, high].
inline int64_t ScaledUp(float value, float scale, int64_t low, int64_t high) {
  return std::clamp(base::SaturateCast<int64_t>(std::floor(value * scale + 0.5f)), low, high);
}

/// A rectangle as x, width, y, height, each held to 0..65535.
Rect PackRect(const PDAF::Rect& rect);
/// One bin of a histogram.
uint32_t PackBin(const Histogram& histogram, int bin);
/// A tile's sub-result of `slot`; the mini-map level stands for the tile's texture byte.
Tile PackTile(const PixelEngine::TileResult& result, unsigned slot);
/// The first word of a tile for a slot-0 result, its count as (count + 7) / 8 up to `maxCount`.
uint32_t PackTileWord(float defocus, uint32_t confidence, uint32_t count, unsigned slot,
                      uint32_t maxCount);
/// Bits 0-5 the count (at most 63), bits 6-15 the size (at most 1023).
uint16_t PackTiling(int32_t count, int32_t size);

}  // namespace Debug
}  // namespace PDAF
