// How the offline operations turn a run's buffer slots into logical DMA settings: the pixel
// format maps to a DMA format code, the address splits into its 64-byte block and a start pixel
// inside it, and a buffer whose start is not a whole pixel, or whose format the DMA refuses, is
// an invalid configuration.
#pragma once

#include <cstdint>
#include <optional>

#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"

class CISPLogicalDMAQ8;

namespace operation_dma {

/// A DMA's format code and the bytes a pixel of it takes.
struct Format {
  uint32_t code;
  uint32_t bytesPerPixel;
};

/// The cross-correlation and resize/key-point map: formats 0-7 give 20, 16, 21, 17, 4, 3, 2, 1,
/// others 0; codes of 5 or more are refused.
std::optional<Format> MappedFormat(uint32_t pixelFormat);
/// The vision pipes' map: 0 gives 0, 1 and 4 give 4, 5-7 give 3-1, 8 and above 0; 2 and 3 are
/// refused.
std::optional<Format> VisionFormat(uint32_t pixelFormat);

/// The buffer's device address split into its 64-byte block and the start pixel inside it;
/// empty when the buffer is not device memory or does not start on a whole pixel.
struct Placement {
  uint64_t block;
  uint32_t startX;
};
std::optional<Placement> Place(uint64_t address, uint32_t bytesPerPixel);

/// What one DMA set-up writes.
struct Settings {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  Format format;
  uint32_t formatFlag;
  uint32_t transfer;
  std::optional<uint32_t> lineLength;
};
/// Programs and enables `dma`; false, leaving it disabled, when the buffer is refused.
bool Program(CISPLogicalDMAQ8& dma, const CIspOperationQ8::_sBufferInfo& buffer,
             const Settings& settings);

/// The cross-correlation's and the resize and key-point pass's set-up of one DMA, through
/// MappedFormat. A one-line DMA takes its buffer as one line (width x height pixels, the stride
/// that rounded up to 64); its line-length word is that width, or with `lengthInWords` the stride
/// in words.
bool ProgramMapped(CISPLogicalDMAQ8& dma, const CIspOperationQ8::_sBufferInfo& buffer, bool oneLine,
                   bool lengthInWords);

}  // namespace operation_dma
