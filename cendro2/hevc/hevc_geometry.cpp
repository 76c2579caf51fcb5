#include "cendro2/hevc/hevc_geometry.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {

DmaChannelCase DmaChannelCaseOf(uint32_t width, uint32_t height, bool odd) {
  const uint32_t w = (width + 15) / 16 + 1;
  const uint32_t h = (height + 15) / 16 + 1;
  const uint32_t unit = ((w / 2) * 96 + 63) / 64;
  const uint32_t size = odd ? unit * (h / 4) : unit * ((h / 2 + 1) / 2);
  const uint32_t m = (((w / 2) & 0xFFF) * 96 + 63) / 64 & 127;
  // m is 0 for widths 2689 to 2720: every size is then a multiple, as it is of any other m.
  if (m == 0 || base::Remainder(size, m) == 0) return DmaChannelCase::kPass;
  return size % 2 == 1 ? DmaChannelCase::kOddSize : DmaChannelCase::kEvenSize;
}

HevcCropInfo CropInfoOf(const HEVC_SEQUENCE_HEADER_PARAMS& sps) {
  uint32_t w = sps.pic_width_in_luma_samples;
  uint32_t h = sps.pic_height_in_luma_samples;
  HevcCropInfo crop{.mb_width = w >> 4,
                    .mb_height = h >> 4,
                    .width_in_8 = w >> 3,
                    .height_in_8 = h >> 3,
                    .crop_bits = 0,
                    .active = false};
  if (!sps.ConfWindowParams.conformance_window_flag || sps.chroma_format_idc == 0 ||
      sps.separate_colour_plane_flag == 1)
    return crop;
  const uint32_t r = sps.ConfWindowParams.offsets.right;
  const uint32_t b = sps.ConfWindowParams.offsets.bottom;
  // Chroma units: both directions in 4:2:0, only the width in 4:2:2, neither in 4:4:4.
  const uint32_t sub_w = sps.chroma_format_idc == 3 ? 1 : 2;
  const uint32_t sub_h = sps.chroma_format_idc == 1 ? 2 : 1;
  w -= std::min(w, sub_w * r);
  h -= std::min(h, sub_h * b);
  const uint32_t mask_w = sub_w == 2 ? 7 : 0xF, mask_h = sub_h == 2 ? 7 : 0xF;
  crop.crop_bits = ((r & mask_w) != 0 ? 1u : 0u) | ((b & mask_h) != 0 ? 2u : 0u);
  crop.mb_width = w >> 4;
  crop.mb_height = h >> 4;
  crop.width_in_8 = (w + 7) >> 3;
  crop.height_in_8 = (h + 7) >> 3;
  crop.active = true;
  return crop;
}

}  // namespace cendro
