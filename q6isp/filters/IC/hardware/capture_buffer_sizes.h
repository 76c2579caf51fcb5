// The size of a raw frame as the sensor interface's output DMA writes it: a stride of whole bytes
// a line (packed 10-bit: 16 pixels in 20 bytes), and with compression a header a line.
#pragma once

#include <cstdint>

namespace raw_sizes {

struct RawForm {
  uint32_t width;      ///< Pixels.
  uint8_t sampleSize;  ///< 0: a byte a pixel; else two, or packed 10-bit with packing 0.
  uint8_t packing;
  bool compressed;
};

constexpr uint32_t RawStride(const RawForm& form) {
  if (form.sampleSize == 1 && form.packing == 0) return ((form.width + 15) >> 4) * 20;
  return form.width * (form.sampleSize != 0 ? 2 : 1);
}

/// The compression header's bytes a line.
constexpr uint32_t CompressionHeader(uint32_t width) {
  return ((((width + 127) >> 5) & 0xFFC) + 127) & 0x1F80;
}

constexpr uint64_t RawSize(const RawForm& form, uint32_t lines) {
  uint64_t size = uint64_t{RawStride(form)} * lines;
  if (form.compressed) size += uint64_t{CompressionHeader(form.width)} * lines;
  return size;
}

static_assert(RawStride({.width = 4032, .sampleSize = 1, .packing = 0}) == 5040);
static_assert(CompressionHeader(4032) == 128);

}  // namespace raw_sizes
