// The words of the front end's DMA channels. A destination channel writes a unit's output to
// memory, a source channel reads memory into a unit; the source channel's words sit one earlier
// and it has no region or compression words.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::fe_dma {

/// Word indices of a channel kind's fields.
struct Layout {
  uint32_t format;  ///< Pixel format, pack type and compander mode.
  uint32_t address;
  uint32_t stride;
  uint32_t offset;  ///< Start offset x, y.
  uint32_t size;    ///< Width, height.
  uint32_t scale;   ///< Pixel offset, scale and flag.
};
inline constexpr Layout kDestination{
    .format = 4, .address = 5, .stride = 6, .offset = 7, .size = 8, .scale = 9};
inline constexpr Layout kSource{
    .format = 3, .address = 4, .stride = 5, .offset = 6, .size = 7, .scale = 8};

inline constexpr uint32_t kEnableWord = 0;
inline constexpr base::Bit kEnable{0};
inline constexpr base::Field kFormat{.shift = 8, .width = 8};
inline constexpr base::Bit kUnpacked{16};
/// Bits 6-31 of a 64-byte aligned address; the stride in 64-byte units.
inline constexpr base::Field kAddress{.shift = 6, .width = 26};
inline constexpr base::Field kStride{.shift = 6, .width = 10};
inline constexpr base::Field kWidth{.shift = 0, .width = 14}, kHeight{.shift = 16, .width = 14};

/// The SIF input DMA channels (source channels), bank 0.
constexpr uint32_t SifInput(unsigned n) { return 0x900E8 + 0x48 * n; }

}  // namespace q6isp::wire::fe_dma
