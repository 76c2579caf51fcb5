// One run of the phase-detection pixel engine, `PDAF::Update`: what the channel knows of the frame
// and of the region it measures (the header), then the pixel engine's Context. An update lives in
// one host-visible buffer of its own; a remote run hands the host the Context at byte 512.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/pdaf_frame_info.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF {

struct Update {
  static constexpr uint32_t kNoiseLevels = 65;

  uint32_t regionIndex;
  Rect tileRect;  ///< What the chunk's tiles cover, sensor pixels.
  uint32_t chunkTileX;
  uint32_t chunkTileY;
  uint32_t chunkTilesX;
  uint32_t chunkTilesY;
  Rect regionTileRect;  ///< What all the region's tiles cover.
  uint32_t tileWidth;
  uint32_t tileHeight;
  uint32_t regionTilesX;
  uint32_t regionTilesY;
  FrameInfo frame;
  uint16_t noiseTable[kNoiseLevels];  ///< Noise deviation by signal level, 1/64 units.
  uint8_t pad1BA[2];
  float defocusAtZeroShift;
  uint8_t pad1C0[64];
  PixelEngine::Context context;
  uint8_t pad7F18C[116];
};
static_assert(sizeof(Update) == 520704 && offsetof(Update, frame) == 0x044 &&
              offsetof(Update, noiseTable) == 0x138 &&
              offsetof(Update, defocusAtZeroShift) == 0x1BC && offsetof(Update, context) == 0x200);

/// Where the result area lies in an update buffer: the host writes it, the channel reads it.
inline constexpr size_t kUpdateResultOffset =
    offsetof(Update, context) + offsetof(PixelEngine::Context, output);
inline constexpr size_t kUpdateResultSize = sizeof(PixelEngine::Output);
static_assert(kUpdateResultOffset == 470308 && kUpdateResultSize == 0x4428);

}  // namespace PDAF
