// The per-frame parameter images that the HEVC controller writes into the data memories of the
// six HEVC micro-processor units before the pipe runs a frame. The layouts are the interface with
// the units' microcode; the rig's model reads SEB5's slice layout from the same records.
// All words are little-endian 32-bit words at their unit's data window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace cendro::wire {

inline constexpr unsigned kHevcSliceMapBytes = 256;

/// MbInput: the feature words, the variance QP look-ups and the flat-area controls.
struct HevcMbInputImage {
  uint32_t features;
  uint32_t features2;
  uint32_t slice_insertion_ctus;
  /// The unit's result: the sum of the luma variances of the 16x16 blocks of the run (cleared
  /// with the image; left at 0 unless the feature word asks for luma-variance statistics).
  uint32_t variance_sum;
  int32_t variance_lut[16];  ///< -1 past the used range.
  uint32_t second_lut[8];    ///< 65,535 past the used count.
  uint32_t average_variance;
  uint32_t qp;
  uint32_t diff_cu_qp_delta_depth;
  uint32_t qp_strength;
  uint32_t qp_offset;
  uint32_t height_in_8;
  uint32_t width_in_8;
  uint32_t flat_flag;
  int32_t lut_entry_before_negative;
  int32_t low_variance_qp;
  int32_t flat_qp_word;
  int32_t last_positive_entry;  ///< k - 1: -1 to 15.
  uint32_t flat_mb_min_qp;
  uint32_t variance_class;
  uint32_t reserved1;
  uint32_t low_variance_mode;
  uint32_t hardware_word;
  uint32_t reserved2;
  uint32_t slice_count;
  uint8_t slice_map[kHevcSliceMapBytes];
};
static_assert(sizeof(HevcMbInputImage) == 444 && offsetof(HevcMbInputImage, variance_sum) == 0x0C &&
              offsetof(HevcMbInputImage, second_lut) == 0x50 &&
              offsetof(HevcMbInputImage, average_variance) == 0x70 &&
              offsetof(HevcMbInputImage, flat_flag) == 0x8C &&
              offsetof(HevcMbInputImage, low_variance_mode) == 0xAC &&
              offsetof(HevcMbInputImage, slice_count) == 0xB8 &&
              offsetof(HevcMbInputImage, slice_map) == 0xBC);
/// What is cleared for a frame of one slice: the image up to its slice map.
inline constexpr uint32_t kHevcMbInputSingleSliceBytes = 188;

/// Bits of the feature word (word 0 of every unit's image) that the units act on.
namespace hevc_feature {
/// Per-block luma-variance statistics, asked for the current frame or for the other one.
inline constexpr base::Bit kLumaVarianceCurrent{2}, kLumaVarianceOther{6};
}  // namespace hevc_feature

/// What the pipe's statistics channel writes for each 32x32 block while the feature word asks for
/// luma-variance statistics: one record a block, in raster order from the first row of the run.
struct HevcBlockStatistics {
  /// The luma variance of each of the block's four 16x16 blocks, in z order.
  uint32_t luma_variance[4];
  uint32_t reserved[152];
};
static_assert(sizeof(HevcBlockStatistics) == 0x270);

inline constexpr unsigned kHevcRegionImages = 10;

/// MotionEst: the QP modulation words, the static-area controls and the regions of interest.
struct HevcMotionEstImage {
  uint32_t features;
  uint32_t features2;
  uint32_t numFPCPUCand;
  uint32_t hardware_word;
  uint32_t qp_offset;
  uint32_t deringing_mode;
  uint32_t block_share_class;  ///< 0, 2 or 3.
  uint32_t ultra_flat_qp;
  uint32_t flat_mb_min_qp;
  int32_t rcr5_offset;  ///< In QP steps.
  uint32_t reserved0;
  uint32_t flat_area_qp;
  uint32_t qp_limit;
  uint32_t qp;
  uint32_t static_border_qp_base;
  uint32_t static_min_qp;
  uint32_t crop_active;
  uint32_t crop_bits;
  uint32_t valid_mb_width;
  uint32_t valid_mb_height;
  uint32_t controller_word;
  uint32_t low_qp_target;
  uint32_t ib_send_mode;  ///< 0, 1 or 2.
  uint32_t half_resolution;
  int32_t lower_delta_qp;
  uint32_t height_in_8;
  uint32_t width_in_8;
  uint32_t snr_byte;
  uint32_t border_qp;
  uint32_t small_picture;  ///< At most 3,840 x 2,176 pixels.
  uint8_t region_records[kHevcRegionImages][64];
  uint8_t region_boxes[kHevcRegionImages][24];
  uint32_t region_count;
  uint32_t region_bounds[5];
  uint32_t controller_words[2];
  uint32_t static_flag_words_per_row;
  int32_t static_border_delta_qp;
};
static_assert(sizeof(HevcMotionEstImage) == 1040 &&
              offsetof(HevcMotionEstImage, rcr5_offset) == 0x24 &&
              offsetof(HevcMotionEstImage, flat_area_qp) == 0x2C &&
              offsetof(HevcMotionEstImage, ib_send_mode) == 0x58 &&
              offsetof(HevcMotionEstImage, small_picture) == 0x74 &&
              offsetof(HevcMotionEstImage, region_count) == 0x3E8 &&
              offsetof(HevcMotionEstImage, controller_words) == 0x400);
/// The static-border words after the image, and the low-QP block flags after them.
inline constexpr uint32_t kHevcStaticBorderWords = 0x410, kHevcStaticBorderCount = 14;
inline constexpr uint32_t kHevcLowQpFlags = 0x450;

/// MD5: the visible window and the frame's QP controls.
struct HevcMd5Image {
  uint32_t init_word;
  uint32_t visible_offx;
  uint32_t visible_offy;
  uint32_t visible_width;
  uint32_t visible_height;
  uint32_t height_in_8;
  uint32_t width_in_8;
  uint32_t ib_send_mode;
  uint32_t variance_class;
  uint32_t qp;
  uint32_t reserved;
  uint32_t snr_byte;
  uint32_t features;
  uint32_t features2;
  uint32_t half_row_init;
  uint32_t qp_offset;
};
static_assert(sizeof(HevcMd5Image) == 64);

/// RCR5: the slice type and the static-area controls; the block-distortion area follows it.
struct HevcRcr5Image {
  uint32_t features;
  uint32_t features2;
  uint32_t slice_type;
  uint32_t static_flag;
  uint32_t reserved0[2];
  uint32_t height_in_8;
  uint32_t width_in_8;
  uint32_t reserved1[6];
  uint32_t half_resolution;
  uint32_t static_flag_words_per_row;
};
static_assert(sizeof(HevcRcr5Image) == 64);
inline constexpr uint32_t kHevcBlockSsdArea = 0x40, kHevcBlockSsdBytes = 3264;

struct HevcBef5Image {
  uint32_t features;
  uint32_t features2;
};
static_assert(sizeof(HevcBef5Image) == 8);

/// SEB5: where the slices of the frame begin. The unit reports its statistics over the same
/// words once the pipe has run.
struct HevcSeb5Image {
  uint32_t reserved0[5];
  uint32_t height_in_8;
  uint32_t width_in_8;
  uint32_t reserved1[9];
  uint32_t slice_ctbs;  ///< sliceInsertionCtuNum: blocks a slice, 0 for slices by rows.
  uint32_t multi_slice;
  uint32_t segment_rows;  ///< Coding-tree rows a slice segment.
  uint32_t context_height;
  uint32_t start_row;
  uint32_t features;
  uint32_t features2;
  uint32_t reserved2[6];
  uint32_t slice_count;
  uint8_t slice_map[kHevcSliceMapBytes];  ///< The slice of each coding-tree row.
};
static_assert(sizeof(HevcSeb5Image) == 376 && offsetof(HevcSeb5Image, slice_ctbs) == 0x40 &&
              offsetof(HevcSeb5Image, context_height) == 0x4C &&
              offsetof(HevcSeb5Image, features) == 0x54 &&
              offsetof(HevcSeb5Image, slice_count) == 0x74 &&
              offsetof(HevcSeb5Image, slice_map) == 0x78);
inline constexpr uint32_t kHevcSeb5SingleSliceBytes = 120;

}  // namespace cendro::wire
