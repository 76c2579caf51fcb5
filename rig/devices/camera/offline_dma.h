// The DMAs of the offline vision blocks as their registers in a bank describe them, and the
// pictures they name in memory.
//
// A DMA's record in the register map gives its layout by size: 36 bytes read 2-D, 52 write 2-D,
// 28 linear; the direction the map gives plays no part. A 2-D DMA names a picture: block address
// plus start pixel and start line, line stride, width and height in samples, format code. A
// linear DMA names a run of bytes: its length word counts units of 2^shift bytes, the shift of the
// map's check row.
// A block reads or writes only the picture its DMA names: a block whose own registers ask for more
// fails the run, since the DMA would never carry those samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rig/board/bus.h"
#include "rig/board/storage.h"

namespace rig::camera {

struct OfflineDma {
  uint32_t id;
  bool enabled;
  bool linear;
  uint32_t format;   ///< DMA format code; 0 for a linear DMA.
  uint64_t address;  ///< Of the block, before the start pixel.
  uint32_t startX;   ///< Samples into the block.
  uint32_t startY;   ///< Lines into the block.
  uint32_t stride;   ///< Bytes a line.
  uint32_t width;    ///< Samples.
  uint32_t height;   ///< Lines.
  uint64_t length;   ///< Bytes, of a linear DMA.
};

/// DMA `id` as `bank` holds it. Fails the run for an id that the map lacks or that has neither
/// layout.
OfflineDma ReadOfflineDma(const Storage& bank, uint32_t id);

/// A picture of samples of 1 or 2 bytes (little-endian), read or written in place.
class Picture {
 public:
  Picture() = default;
  Picture(std::span<std::byte> bytes, uint32_t stride, uint32_t width, uint32_t height,
          unsigned sampleBytes)
      : bytes_(bytes), stride_(stride), width_(width), height_(height), sampleBytes_(sampleBytes) {}

  /// The picture that `dma` names, `sampleBytes` a sample; the run fails unless every line lies
  /// in one region of RAM. With `width` and `height` non-zero, the block's own picture of that
  /// size from the DMA's first sample: the run fails where it is wider or taller than the DMA's.
  static Picture OnBus(Bus& bus, const OfflineDma& dma, unsigned sampleBytes, uint32_t width = 0,
                       uint32_t height = 0);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t stride() const { return stride_; }
  /// Sample (x, y), which must lie inside.
  uint32_t At(uint32_t x, uint32_t y) const;
  /// Sample (x, y) with both coordinates clamped to the picture, which must not be empty.
  uint32_t Clamped(int64_t x, int64_t y) const;
  /// The bytes of line `y` from sample `x`.
  std::span<std::byte> Line(uint32_t y, uint32_t x = 0) const;

 private:
  std::span<std::byte> bytes_;
  uint32_t stride_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  unsigned sampleBytes_ = 1;
};

}  // namespace rig::camera
