// Picture geometry of an HEVC client: the visible area that the SPS conformance window leaves,
// and the DMA channels' size check that decides the 64-byte alignment of their bases.
#pragma once

#include <cstdint>

#include "cendro2/wire/hevc_parameter_sets.h"

namespace cendro {

/// The visible area, in 16- and 8-pixel units.
struct HevcCropInfo {
  uint32_t mb_width, mb_height;
  uint32_t width_in_8, height_in_8;
  uint32_t crop_bits;  ///< Bit 0: a partial block column at the right; bit 1: a row at the bottom.
  bool active;
};

HevcCropInfo CropInfoOf(const HEVC_SEQUENCE_HEADER_PARAMS& sps);

/// Whether a channel set's size is a multiple of its unit, and else the parity of the size.
enum class DmaChannelCase : uint8_t { kPass, kOddSize, kEvenSize };
DmaChannelCase DmaChannelCaseOf(uint32_t width, uint32_t height, bool odd);

}  // namespace cendro
