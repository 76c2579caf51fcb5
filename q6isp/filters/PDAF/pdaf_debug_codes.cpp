/*
 * Turns phase-detection values into the small integer fields of the debug records: switches map
 * enum values to codes, and the pack functions scale, bound and shift numbers into words. Fields
 * are bounded before they are shifted, so an outsized value cannot spill into its neighbour.
 * PackTile picks a tile's sub-result by slot and leaves the layout to PackTileWord.
 */
#include "q6isp/filters/PDAF/pdaf_debug_codes.h"

#include "q6isp/filters/PDAF/engine/PDAFHistogram.h"
#include "q6isp/filters/PDAF/engine/PDAFRegion.h"

namespace PDAF::Debug {

uint8_t RoiTypeCode(uint8_t type) {
  switch (type) {
    case DEFAULT:
      return 0;
    case TAP:
      return 1;
    case HUMAN_FACE:
      return 2;
    case HUMAN:
      return 3;
    case PET:
      return 4;
    case SALIENCY:
      return 5;
    default:
      return 15;
  }
}

uint8_t StatusCode(int32_t status) {
  switch (status) {
    case NO_DATA:
      return 1;
    case PENDING:
      return 2;
    case LOCKED:
      return 3;
    case TRACKING:
      return 4;
    default:
      return 0;
  }
}

uint8_t MethodCode(int32_t method) {
  switch (static_cast<FocusMethod>(method)) {
    case FocusMethod::PDAF:
      return 3;
    case FocusMethod::CBAF_ONESHOT:
      return 1;
    case FocusMethod::CBAF_PEAKTRACKING:
      return 2;
    default:
      return 0;
  }
}

Rect PackRect(const PDAF::Rect& rect) {
  return {Clamp<uint16_t>(rect.x, 0, 65535), Clamp<uint16_t>(rect.w, 0, 65535),
          Clamp<uint16_t>(rect.y, 0, 65535), Clamp<uint16_t>(rect.h, 0, 65535)};
}

uint32_t PackBin(const Histogram& histogram, int bin) {
  const Histogram::Bin& b = histogram.bin(bin);
  const int64_t weight = base::SaturateCast<int64_t>(b.weight);
  // Rounded up so that a small positive weight does not read as 0: 1 and 256 both give 1, and 257
  // gives 2.
  const uint32_t confidence = Clamp<uint32_t>((weight + 255) / 256, 0, 255);
  const uint32_t tiles = static_cast<uint32_t>(Scaled(b.tiles, 4, 0, 4095));
  const uint32_t weighted = static_cast<uint32_t>(Scaled(b.weightedTiles, 4, 0, 4095));
  return confidence | tiles << 8 | weighted << 20;
}

uint32_t PackTileWord(float defocus, uint32_t confidence, uint32_t count, unsigned slot,
                      uint32_t maxCount) {
  const int64_t scaledDefocus = Scaled(defocus, 8, -2048, 2047);
  const uint32_t conf = Clamp<uint32_t>((int64_t{confidence} + 31) / 32, 0, 2047);
  // Slot 0 counts eighths rounded up, so 9 gives 2; the other slot maps 1000 to 256, so 500 gives
  // 128.
  int64_t packedCount = slot == 0 ? (int64_t{count} + 7) / 8 : (int64_t{count} * 256 + 500) / 1000;
  // With the tile limit of 511 an oversized count reads as 0: in slot 0, 4088 gives 511 but 4089
  // gives 0. Other limits saturate.
  if (maxCount == 511) {
    if (packedCount >= 512) packedCount = 0;
  } else {
    packedCount = std::min<int64_t>(packedCount, maxCount);
  }
  // Bits 0-11 hold the signed defocus in eighths, 12-22 the confidence, 23-31 the count.
  return (static_cast<uint32_t>(scaledDefocus) & 0xFFF) | conf << 12 |
         static_cast<uint32_t>(packedCount) << 23;
}

Tile PackTile(const PixelEngine::TileResult& result, unsigned slot) {
  Tile tile{};
  if (slot == 0) {
    tile.word = PackTileWord(result.cell.defocus, result.cell.weight, result.cell.support, 0, 511);
    tile.flags = result.cell.flags;
  } else {
    tile.word =
        PackTileWord(result.map.defocus, result.map.confidence, result.map.contrast, 1, 511);
    tile.flags = result.map.flags;
  }
  tile.texture = result.miniMapLevel;
  return tile;
}

uint16_t PackTiling(int32_t count, int32_t size) {
  return static_cast<uint16_t>(Clamp<uint16_t>(count, 0, 63) | Clamp<uint16_t>(size, 0, 1023) << 6);
}

}  // namespace PDAF::Debug
