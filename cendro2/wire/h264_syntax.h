// The H.264 syntax records. The host fills them with the elements of ITU-T H.264, under the
// standard's names; the firmware codes them and leaves the bytes in the same record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cendro2/wire/syntax.h"

namespace cendro {

namespace h264_nal {
inline constexpr uint32_t kSlice = 1, kIdrSlice = 5, kSps = 7, kPps = 8;
}

/// Lists 0-5 are 4x4 and lists 6-11 are 8x8; the values are in coding order.
struct H264ScalingLists {
  static constexpr unsigned kListsOfOneSize = 6;

  uint8_t scaling_matrix_present_flag;
  uint8_t scaling_list_present_flag[2 * kListsOfOneSize];
  uint8_t use_default_scaling_list_flag[2 * kListsOfOneSize];
  uint16_t ScalingList4x4[kListsOfOneSize][16];
  uint16_t ScalingList8x8[kListsOfOneSize][64];
};

struct H264Vui {
  uint8_t vui_parameters_present_flag;
  uint8_t aspect_ratio_info_present_flag;
  uint8_t overscan_info_present_flag;
  uint8_t video_signal_type_present_flag;
  VideoSignal signal;
  uint8_t timing_info_present_flag;
  uint8_t nal_hrd_parameters_present_flag;
  uint8_t vcl_hrd_parameters_present_flag;
  uint8_t pic_struct_present_flag;
  uint8_t bitstream_restriction_flag;
  uint32_t motion_vectors_over_pic_boundaries_flag;
  uint32_t max_bytes_per_pic_denom;
  uint32_t max_bits_per_mb_denom;
  uint32_t log2_max_mv_length_horizontal;
  uint32_t log2_max_mv_length_vertical;
  uint32_t max_num_reorder_frames;
  uint32_t max_dec_frame_buffering;
};

struct H264CropParams {
  uint8_t frame_cropping_flag;
  WindowOffsets offsets;
};

struct H264_SEQUENCE_HEADER_PARAMS {
  uint32_t SizeOfStructure;
  uint32_t profile_idc;
  uint32_t constraint_set_flag[6];
  uint32_t level_idc;
  uint32_t seq_parameter_set_id;
  uint32_t chroma_format_idc;
  uint32_t separate_colour_plane_flag;
  uint32_t bit_depth_luma_minus8;
  uint32_t bit_depth_chroma_minus8;
  uint8_t reserved;
  uint8_t qpprime_y_zero_transform_bypass_flag;
  /// A setting of the controller; not coded.
  uint32_t scaling_matrix;
  H264ScalingLists scaling;
  uint32_t log2_max_frame_num_minus4;
  uint32_t pic_order_cnt_type;
  uint32_t log2_max_pic_order_cnt_lsb_minus4;
  uint32_t delta_pic_order_always_zero_flag;
  uint32_t max_num_ref_frames;
  uint8_t gaps_in_frame_num_value_allowed_flag;
  uint32_t pic_width_in_mbs_minus1;
  uint32_t pic_height_in_map_units_minus1;
  uint32_t frame_mbs_only_flag;
  uint32_t direct_8x8_inference_flag;
  H264Vui VUI;
  H264CropParams CropParams;
  uint8_t bFWCreatesHeader;
  /// Output: the NAL unit with its start code, and its length in bits.
  uint32_t header_len;
  uint8_t header[512];
};
static_assert(sizeof(H264_SEQUENCE_HEADER_PARAMS) == 1708);
static_assert(offsetof(H264_SEQUENCE_HEADER_PARAMS, scaling.ScalingList4x4) == 90);
static_assert(offsetof(H264_SEQUENCE_HEADER_PARAMS, log2_max_frame_num_minus4) == 1052);
static_assert(offsetof(H264_SEQUENCE_HEADER_PARAMS, VUI.timing_info_present_flag) == 1132);
static_assert(offsetof(H264_SEQUENCE_HEADER_PARAMS, CropParams) == 1168);

struct H264_PICTURE_HEADER_PARAMS {
  uint32_t SizeOfStructure;
  uint32_t pic_parameter_set_id;
  uint32_t seq_parameter_set_id;
  uint32_t entropy_coding_mode_flag;
  uint8_t bottom_field_pic_order_in_frame_present_flag;
  uint32_t num_slice_groups_minus1;
  uint32_t slice_group_map_type;
  uint32_t num_ref_idx_default_active_minus1[kReferenceLists];
  uint8_t weighted_pred_flag;
  uint32_t weighted_bipred_idc;
  int32_t pic_init_qp_minus26;
  int32_t pic_init_qs_minus26;
  /// Only entry 0 of the two offset arrays is coded.
  int32_t chroma_qp_index_offset[8];
  uint8_t deblocking_filter_control_present_flag;
  uint8_t constrained_intra_pred_flag;
  uint8_t redundant_pic_cnt_present_flag;
  uint8_t transform_8x8_mode_flag;
  uint8_t pic_scaling_matrix_present_flag;
  int32_t second_chroma_qp_index_offset[8];
  uint8_t bFWCreatesHeader;
  /// Output: the NAL unit with its start code, and its length in bits.
  uint32_t header_len;
  uint8_t header[256];
};
static_assert(sizeof(H264_PICTURE_HEADER_PARAMS) == 388);
static_assert(offsetof(H264_PICTURE_HEADER_PARAMS, deblocking_filter_control_present_flag) == 84);
static_assert(offsetof(H264_PICTURE_HEADER_PARAMS, header_len) == 128);

/// Both kinds of list hold 16 entries and the one that ends them.
inline constexpr unsigned kH264ListEntries = 17;

struct H264MemoryOperation {
  enum class Kind : uint32_t {
    kEnd = 0,
    kDropShortTerm = 1,
    kDropLongTerm = 2,
    kMakeLongTerm = 3,
    kLimitLongTerm = 4,
    kDropAll = 5,
    kMarkCurrentLongTerm = 6,
  };

  Kind memory_management_control_operation;
  uint32_t difference_of_pic_nums_minus1;
  uint32_t long_term_pic_num;
  uint32_t long_term_frame_idx;
  uint32_t max_long_term_frame_idx_plus1;
};

struct H264ListModification {
  enum class Kind : uint32_t { kSubtract = 0, kAdd = 1, kLongTerm = 2, kEnd = 3 };

  Kind modification_of_pic_nums_idc;
  uint16_t abs_diff_pic_num_minus1;
  uint32_t long_term_pic_num;
};

struct H264_SLICE_HEADER_PARAMS {
  uint32_t SizeOfStructure;
  /// 0 for a picture that is no reference.
  uint32_t nal_ref_idc;
  uint32_t nal_unit_type;
  uint32_t reserved0;
  uint32_t first_mb_in_slice;
  SliceType slice_type;
  uint32_t pic_parameter_set_id;
  uint32_t colour_plane_id;
  uint32_t frame_num;
  uint8_t field_pic_flag;
  uint8_t bottom_field_flag;
  uint8_t IdrPicFlag;
  uint32_t idr_pic_id;
  uint32_t pic_order_cnt_lsb;
  int32_t delta_pic_order_cnt_bottom;
  int32_t delta_pic_order_cnt[2];
  uint32_t redundant_pic_cnt;
  uint32_t direct_spatial_mv_pred_flag;
  /// Output of the slice-header writer.
  uint32_t num_ref_idx_active_override_flag;
  /// -1 for a list that is not used.
  int32_t num_ref_idx_active_minus1[kReferenceLists];
  uint32_t cabac_init_idc;
  int32_t slice_qp_delta;
  uint32_t sp_for_switch_flag;
  int32_t slice_qs_delta;
  uint32_t disable_deblocking_filter_idc;
  int32_t slice_alpha_c0_offset_div2;
  int32_t slice_beta_offset_div2;
  uint32_t reserved1;
  /// For the pipe, by list and reference; not coded. [0][0] is the temporal direct scale factor.
  int16_t reference_values[kReferenceLists][4];
  uint8_t no_output_of_prior_pics_flag;
  uint8_t long_term_reference_flag;
  uint8_t adaptive_ref_pic_marking_mode_flag;
  H264MemoryOperation memory_operations[kH264ListEntries];
  uint8_t ref_pic_list_modification_flag[kReferenceLists];
  H264ListModification list_modifications[kReferenceLists][kH264ListEntries];
  CENDRO_PRED_WEIGHT_TABLE weights;
  std::byte reserved2[224];
  /// For the pipe; not coded. The slice index of each MB row, used when `mbs_per_slice` is 0.
  uint8_t slice_map[256];
  uint32_t mbs_per_slice;
  /// The record is ready for this picture: code the header when the pipe starts.
  uint8_t header_requested;
  /// Output: the header from slice_type on, unescaped and padded with zeros, and its bits.
  uint32_t header_len;
  uint8_t header[1024];
};
static_assert(sizeof(H264_SLICE_HEADER_PARAMS) == 2724);
static_assert(offsetof(H264_SLICE_HEADER_PARAMS, reference_values) == 112);
static_assert(offsetof(H264_SLICE_HEADER_PARAMS, list_modifications) == 476);
static_assert(offsetof(H264_SLICE_HEADER_PARAMS, weights) == 884);
static_assert(offsetof(H264_SLICE_HEADER_PARAMS, slice_map) == 1432);
static_assert(offsetof(H264_SLICE_HEADER_PARAMS, mbs_per_slice) == 1688);
static_assert(offsetof(H264_SLICE_HEADER_PARAMS, header_requested) == 1692);

}  // namespace cendro
