// The frame-metadata section that the AI-camera filter reads: the frame's capture index, by which
// replay files are numbered, the word whose second byte gates the saliency network, and the pixel
// format of the frame's pyramid, as the video flow sets them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

struct sMetaDataAICam {
  static constexpr uint8_t kPyramid16Bit = 10;  ///< `pyramidPixelFormat` of 16-bit samples.

  base::Le<uint64_t> captureIndex;
  base::Le<uint16_t> saliencyGate;  ///< Saliency runs while bits 8-15 are below 91.
  uint8_t pyramidPixelFormat;
  std::byte pad11[5];
};
static_assert(sizeof(sMetaDataAICam) == 16 && offsetof(sMetaDataAICam, saliencyGate) == 8 &&
              offsetof(sMetaDataAICam, pyramidPixelFormat) == 10);

}  // namespace q6isp
