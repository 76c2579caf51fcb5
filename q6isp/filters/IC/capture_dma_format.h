// The sensor interface's output DMA format of a capture stream word: the pixel format, pack type
// and compression that the capture start programs and a new input window programs again.
#pragma once

#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/CDMADrv.h"

namespace q6isp::capture {

/// The output DMA's pixel format of each capture pixel format 0-15; -1 none.
inline constexpr int32_t kDmaPixelFormats[16] = {0,  1,  2,  3,  9,  -1, -1, 18,
                                                 -1, -1, -1, 16, -1, -1, 10, 4};

constexpr eDMAPixelFormat DmaFormatOf(uint64_t pixelFormat) {
  const int32_t format = pixelFormat < 16 ? kDmaPixelFormats[pixelFormat] : -1;
  return static_cast<eDMAPixelFormat>(static_cast<uint32_t>(format));
}

struct sOutputDmaFormat {
  eDMAPixelFormat format;
  eFEPixelPackType pack;
  eDMACompandExpandType compression;
};

/// The format of the output DMA for `streamWord` (stream_word's fields).
constexpr sOutputDmaFormat OutputDmaFormatOf(uint64_t streamWord) {
  return {
      .format = DmaFormatOf(stream_word::kPixelFormat.in(streamWord)),
      .pack = static_cast<eFEPixelPackType>(stream_word::kPackType.in(streamWord)),
      .compression = static_cast<eDMACompandExpandType>(stream_word::kCompression.in(streamWord))};
}

}  // namespace q6isp::capture
