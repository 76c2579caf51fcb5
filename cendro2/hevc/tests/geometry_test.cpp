#include <memory>

#include <gtest/gtest.h>

#include "cendro2/hevc/hevc_geometry.h"

namespace cendro {
namespace {

TEST(HevcGeometry, DmaChannelAlignmentByPictureSize) {
  // 1920x1080: W 121, H 69, unit 90, both sizes 1530, m 90: both pass.
  EXPECT_EQ(DmaChannelCaseOf(1920, 1080, false), DmaChannelCase::kPass);
  EXPECT_EQ(DmaChannelCaseOf(1920, 1080, true), DmaChannelCase::kPass);
  // Widths whose divisor is 0 are valid pictures, not a trap.
  for (uint32_t width = 2689; width <= 2720; ++width)
    EXPECT_EQ(DmaChannelCaseOf(width, 1536, false), DmaChannelCase::kPass) << width;
}

TEST(HevcGeometry, CropFromTheConformanceWindow) {
  auto sps = std::make_unique<HEVC_SEQUENCE_HEADER_PARAMS>();
  sps->pic_width_in_luma_samples = 1920;
  sps->pic_height_in_luma_samples = 1088;
  sps->chroma_format_idc = 1;
  HevcCropInfo crop = CropInfoOf(*sps);
  EXPECT_FALSE(crop.active);
  EXPECT_EQ(crop.mb_height, 68u);
  sps->ConfWindowParams.conformance_window_flag = 1;
  sps->ConfWindowParams.offsets.right = 4;
  sps->ConfWindowParams.offsets.bottom = 4;
  crop = CropInfoOf(*sps);
  EXPECT_TRUE(crop.active);
  EXPECT_EQ(crop.crop_bits, 3u);
  EXPECT_EQ(crop.mb_width, (1920u - 8) >> 4);
  EXPECT_EQ(crop.mb_height, 1080u >> 4);
  EXPECT_EQ(crop.height_in_8, 135u);
  sps->chroma_format_idc = 0;  // monochrome: no window
  EXPECT_FALSE(CropInfoOf(*sps).active);
}

}  // namespace
}  // namespace cendro
