// The records of the HEVC video, sequence and picture parameter sets. The host fills them with the
// elements of ITU-T H.265, under the standard's names; the firmware codes them and leaves the bytes
// in the same record. There `header_len` is the length in bits with the start code, and `epc` is
// the bits that are no payload: 32, and 8 for each emulation-prevention byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cendro2/wire/syntax.h"

namespace cendro {

namespace hevc_nal {
// The range takes in more than the IDR types: 21, a clean random access picture, lies inside it
// but is not IDR. A test for IDR therefore has to compare with both 19 and 20, not with the range.
inline constexpr uint32_t kFirstRandomAccess = 16, kLastRandomAccess = 23;
inline constexpr uint32_t kIdrWithLeading = 19, kIdrWithoutLeading = 20;
inline constexpr uint32_t kVps = 32, kSps = 33, kPps = 34;
}  // namespace hevc_nal

struct HEVC_PTL_PARAMS {
  static constexpr unsigned kSubLayers = 8;
  static constexpr unsigned kProfiles = 32;
  /// Progressive source, interlaced source, non-packed, frame only.
  static constexpr unsigned kSourceFlags = 4;
  /// At most 12, 10, 8 bits; at most 4:2:2, 4:2:0, monochrome; intra; one picture; lower bit rate.
  static constexpr unsigned kConstraintFlags = 9;

  uint32_t general_profile_space;
  uint8_t general_tier_flag;
  uint32_t general_profile_idc;
  // Indexed by profile_idc: entry 2 says whether a decoder for profile 2 can decode the stream.
  // Each flag takes a byte here but a single bit in the stream.
  uint8_t general_profile_compatibility_flag[kProfiles];
  uint8_t general_source_flag[kSourceFlags];
  uint8_t general_constraint_flag[kConstraintFlags];
  // Thirty times the level number, so level 4.1 is 123. H.264 uses ten times, so values cannot be
  // carried over from the H.264 record.
  uint32_t general_level_idc;
  // In H.265 the general fields describe the highest sub-layer, and these arrays describe the ones
  // below it. A stream with one sub-layer uses none of the entries.
  uint8_t sub_layer_profile_present_flag[kSubLayers];
  uint8_t sub_layer_level_present_flag[kSubLayers];
  uint32_t sub_layer_profile_space[kSubLayers];
  uint8_t sub_layer_tier_flag[kSubLayers];
  uint32_t sub_layer_profile_idc[kSubLayers];
  uint8_t sub_layer_profile_compatibility_flag[kSubLayers][kProfiles];
  // The index order turns round here: the flag comes first and the sub-layer second, while the
  // compatibility flags above go by sub-layer first. Both orders compile, and as 4 and 9 differ
  // from 8, swapped indexes can also run past a row.
  uint8_t sub_layer_source_flag[kSourceFlags][kSubLayers];
  uint8_t sub_layer_constraint_flag[kConstraintFlags][kSubLayers];
  uint32_t sub_layer_level_idc[kSubLayers];
};
// The nine constraint flags end at byte 57, and alignment moves the level to 60. Up to three more
// one-byte flags would fit into that gap without moving the level.
static_assert(sizeof(HEVC_PTL_PARAMS) == 544 && offsetof(HEVC_PTL_PARAMS, general_level_idc) == 60);

/// Buffering needs by temporal sub-layer.
template <unsigned kSubLayers>
struct HevcSubLayerOrdering {
  // When this is 0, H.265 codes one set of values, that of the highest sub-layer, and it applies
  // to all of them. With three sub-layers that is entry 2, not entry 0, so filling only entry 0 is
  // enough just for a stream with one sub-layer.
  uint8_t sub_layer_ordering_info_present_flag;
  uint32_t max_dec_pic_buffering_minus1[kSubLayers];
  uint32_t max_num_reorder_pics[kSubLayers];
  // 0 means that no latency limit is given. Otherwise the limit in pictures is
  // max_num_reorder_pics + this value - 1: 2 reordered pictures and a value of 1 give 2.
  uint32_t max_latency_increase_plus1[kSubLayers];
};

/// The two-layer form of the VPS extension.
struct HevcVpsExtension {
  static constexpr unsigned kLayers = 2;
  static constexpr unsigned kAddedLayerSets = 2;
  static constexpr unsigned kScalabilityTypes = 16;

  uint8_t splitting_flag;
  /// Bit i is flag i.
  uint16_t scalability_mask_flag;
  uint8_t dimension_id_len_minus1[kScalabilityTypes];
  uint8_t dimension_id[kLayers][kScalabilityTypes];
  uint8_t vps_nuh_layer_id_present_flag;
  uint8_t layer_id_in_nuh[kLayers];
  uint8_t view_id_len;
  uint8_t direct_dependency_flag[kLayers][kLayers];
  uint8_t num_add_layer_sets;
  uint8_t highest_layer_idx_plus1[kAddedLayerSets][kLayers];
  uint8_t vps_sub_layers_max_minus1_present_flag;
  uint8_t max_tid_ref_present_flag;
  uint8_t default_ref_layers_active_flag;
  uint8_t vps_num_profile_tier_level_minus1;
  uint8_t num_add_olss;
  uint8_t default_output_layer_idc;
  uint8_t vps_num_rep_formats_minus1;
  uint8_t rep_format_idx_present_flag;
  uint8_t max_one_active_ref_layer_flag;
  uint8_t reserved[2];
  /// Bit i is for output layer set i.
  uint16_t sub_layer_flag_info_present_flag;
  uint8_t direct_dep_type_len_minus2;
  uint8_t direct_dependency_all_layers_flag;
  uint8_t vps_non_vui_extension_length;
  uint8_t vps_vui_present_flag;
  int16_t pic_width_vps_in_luma_samples;
  int16_t pic_height_vps_in_luma_samples;
  uint8_t chroma_and_bit_depth_vps_present_flag;
  uint8_t conformance_window_vps_flag;
};

// One array makes up most of this record: layer_id_included_flag takes 1,024 x 64 = 65,536 of the
// 71,712 bytes. Copying or clearing the whole record costs far more than the few fields of a plain
// stream suggest.
struct HEVC_VIDEO_HEADER_PARAMS {
  static constexpr unsigned kLayerSets = 1024;
  static constexpr unsigned kLayerIds = 64;

  uint32_t SizeOfStructure;
  uint32_t vps_video_parameter_set_id;
  uint8_t vps_base_layer_internal_flag;
  uint8_t vps_base_layer_available_flag;
  uint32_t vps_max_layers_minus1;
  uint32_t vps_max_sub_layers_minus1;
  uint32_t vps_temporal_id_nesting_flag;
  HEVC_PTL_PARAMS PTL;
  HevcSubLayerOrdering<8> ordering;
  uint32_t vps_max_layer_id;
  uint32_t vps_num_layer_sets_minus1;
  /// Row 0 is not used.
  uint8_t layer_id_included_flag[kLayerSets][kLayerIds];
  uint8_t vps_timing_info_present_flag;
  // Ticks per second are vps_time_scale / vps_num_units_in_tick: 60,000 and 1,001 give about
  // 59.94.
  uint32_t vps_num_units_in_tick;
  uint32_t vps_time_scale;
  uint8_t vps_poc_proportional_to_timing_flag;
  uint32_t vps_num_ticks_poc_diff_one_minus1;
  uint32_t vps_num_hrd_parameters;
  uint32_t hrd_layer_set_idx[kLayerSets];
  uint8_t cprms_present_flag[kLayerSets];
  uint8_t vps_extension_flag;
  HevcVpsExtension extension;
  uint8_t bFWCreatesHeader;
  uint32_t header_len;
  uint8_t header[256];
  // The payload is header_len - epc. For a header_len of 256 bits with one emulation-prevention
  // byte, epc is 32 + 8 = 40 and the payload is 216 bits.
  uint32_t epc;
};
static_assert(sizeof(HEVC_VIDEO_HEADER_PARAMS) == 71712);
static_assert(offsetof(HEVC_VIDEO_HEADER_PARAMS, vps_max_layer_id) == 668);
// The widest member of the extension has 16 bits, so it needs only even alignment and starts one
// pad byte after vps_extension_flag at 71,356. Adding a 32-bit member to it would move its start
// to 71,360.
static_assert(offsetof(HEVC_VIDEO_HEADER_PARAMS, extension.splitting_flag) == 71358);
static_assert(offsetof(HEVC_VIDEO_HEADER_PARAMS, extension.vps_vui_present_flag) == 71439);
static_assert(offsetof(HEVC_VIDEO_HEADER_PARAMS, header_len) == 71448);

/// By sizeId (4x4 to 32x32) and matrixId. The coefficients are the deltas as they are coded.
struct HevcScalingListData {
  static constexpr unsigned kSizes = 4;
  static constexpr unsigned kMatrices = 6;
  /// The two sizes from this one on have a DC coefficient of their own.
  static constexpr unsigned kFirstSizeWithDc = 2;

  // The first index is sizeId - kFirstSizeWithDc, not sizeId: row 0 is 16x16 and row 1 is 32x32.
  // The other arrays here take sizeId itself.
  int32_t scaling_list_dc_coef_minus8[kSizes - kFirstSizeWithDc][kMatrices];
  uint32_t scaling_list_pred_matrix_id_delta[kSizes][kMatrices];
  uint8_t scaling_list_pred_mode_flag[kSizes][kMatrices];
  int16_t scaling_list_delta_coef[kSizes][kMatrices][64];
  // As large as the coefficient array before it (4 x 6 x 64 x 2 bytes). It counts towards the
  // offset of all that follows the lists in the sequence and picture records.
  std::byte reserved[3072];
};

struct HevcVui {
  /// The aspect_ratio_idc that is followed by the ratio itself.
  static constexpr uint32_t kExtendedSar = 255;

  uint8_t vui_parameters_present_flag;
  uint8_t aspect_ratio_info_present_flag;
  uint32_t aspect_ratio_idc;
  uint32_t sar_width;
  uint32_t sar_height;
  uint8_t overscan_info_present_flag;
  uint8_t video_signal_type_present_flag;
  VideoSignal signal;
  uint8_t neutral_chroma_indication_flag;
  uint8_t field_seq_flag;
  uint8_t frame_field_info_present_flag;
  uint8_t default_display_window_flag;
  WindowOffsets default_display_window;
  uint8_t vui_timing_info_present_flag;
  uint8_t bitstream_restriction_flag;
  uint8_t tiles_fixed_structure_flag;
  uint8_t motion_vectors_over_pic_boundaries_flag;
  uint8_t restricted_ref_pic_lists_flag;
  uint32_t min_spatial_segmentation_idc;
  uint32_t max_bytes_per_pic_denom;
  uint32_t max_bits_per_min_cu_denom;
  uint32_t log2_max_mv_length_horizontal;
  uint32_t log2_max_mv_length_vertical;
};

struct HevcConformanceWindow {
  uint8_t conformance_window_flag;
  // In chroma units, as the standard codes them: at 4:2:0 one unit is two luma rows, so 1,088
  // coded rows that show 1,080 need a bottom offset of 4, not 8.
  WindowOffsets offsets;
};

struct HEVC_SEQUENCE_HEADER_PARAMS {
  uint32_t SizeOfStructure;
  uint32_t sps_video_parameter_set_id;
  uint32_t sps_max_sub_layers_minus1;
  uint32_t sps_temporal_id_nesting_flag;
  HEVC_PTL_PARAMS PTL;
  uint32_t sps_seq_parameter_set_id;
  uint32_t chroma_format_idc;
  uint32_t separate_colour_plane_flag;
  uint32_t pic_width_in_luma_samples;
  uint32_t pic_height_in_luma_samples;
  /// Not coded; they fix the width of a slice's address.
  uint32_t picWidthInCtbsY;
  // The address has Ceil(Log2(width x height)) bits: 60 x 34 = 2,040 blocks need 11. These counts
  // must agree with the picture size and the coding-tree block size, or the slice header is
  // misread from the address on.
  uint32_t picHeightInCtbsY;
  HevcConformanceWindow ConfWindowParams;
  uint32_t bit_depth_luma_minus8;
  uint32_t bit_depth_chroma_minus8;
  // Sets how many low bits of the picture order count a slice header carries: 4 means 8 bits,
  // which wrap at 256.
  uint32_t log2_max_pic_order_cnt_lsb_minus4;
  HevcSubLayerOrdering<7> ordering;
  // Sizes are held as a smallest log2 and a difference. Here 0 is 8x8, and a difference of 2 makes
  // the coding-tree block 32x32; changing either value changes the block counts above.
  uint32_t log2_min_luma_coding_block_size_minus3;
  uint32_t log2_diff_max_min_luma_coding_block_size;
  uint32_t log2_min_transform_block_size_minus2;
  uint32_t log2_diff_max_min_transform_block_size;
  uint32_t max_transform_hierarchy_depth_inter;
  uint32_t max_transform_hierarchy_depth_intra;
  uint8_t scaling_list_enabled_flag;
  uint8_t sps_scaling_list_data_present_flag;
  HevcScalingListData scaling;
  uint8_t amp_enabled_flag;
  uint8_t sample_adaptive_offset_enabled_flag;
  uint8_t pcm_enabled_flag;
  // Offset by 1, unlike the minus8 bit depths above: 8-bit samples are 7 here and 0 there.
  uint32_t pcm_sample_bit_depth_luma_minus1;
  uint32_t pcm_sample_bit_depth_chroma_minus1;
  uint32_t log2_min_pcm_luma_coding_block_size_minus3;
  uint32_t log2_diff_max_min_pcm_luma_coding_block_size;
  uint8_t pcm_loop_filter_disabled_flag;
  /// The long-term candidates that are coded are those of HEVC_RPS_PARAMS, not these.
  uint8_t long_term_ref_pics_present_flag;
  uint32_t num_long_term_ref_pics_sps;
  uint32_t lt_ref_pic_poc_lsb_sps[16];
  uint32_t used_by_curr_pic_lt_sps_flag[16];
  uint8_t sps_temporal_mvp_enabled_flag;
  uint8_t strong_intra_smoothing_enabled_flag;
  HevcVui VUI;
  uint8_t sps_extension_flag;
  uint8_t bFWCreatesHeader;
  uint32_t header_len;
  uint8_t header[512];
  uint32_t epc;
};
static_assert(sizeof(HEVC_SEQUENCE_HEADER_PARAMS) == 7836);
static_assert(offsetof(HEVC_SEQUENCE_HEADER_PARAMS, ordering) == 620);
// The coefficients start 168 bytes into the lists (48 + 96 + 24), so the lists themselves begin at
// 736.
static_assert(offsetof(HEVC_SEQUENCE_HEADER_PARAMS, scaling.scaling_list_delta_coef) == 904);
static_assert(offsetof(HEVC_SEQUENCE_HEADER_PARAMS, amp_enabled_flag) == 7048);
static_assert(offsetof(HEVC_SEQUENCE_HEADER_PARAMS, VUI.vui_timing_info_present_flag) == 7284);

struct HevcRangeExtension {
  static constexpr unsigned kMaxOffsets = 6;

  uint32_t log2_max_transform_skip_block_size_minus2;
  uint8_t cross_component_prediction_enabled_flag;
  uint8_t chroma_qp_offset_list_enabled_flag;
  uint32_t diff_cu_chroma_qp_offset_depth;
  // The lists hold this value plus one entries, so it must not exceed kMaxOffsets - 1, which is 5.
  uint32_t chroma_qp_offset_list_len_minus1;
  int32_t cb_qp_offset_list[kMaxOffsets];
  int32_t cr_qp_offset_list[kMaxOffsets];
  uint32_t log2_sao_offset_scale_luma;
  uint32_t log2_sao_offset_scale_chroma;
};

struct HEVC_PICTURE_HEADER_PARAMS {
  static constexpr unsigned kMaxTiles = 256;

  uint32_t SizeOfStructure;
  uint32_t pps_pic_parameter_set_id;
  uint32_t pps_seq_parameter_set_id;
  uint8_t dependent_slice_segments_enabled_flag;
  uint8_t output_flag_present_flag;
  uint32_t num_extra_slice_header_bits;
  uint8_t sign_data_hiding_enabled_flag;
  uint8_t cabac_init_present_flag;
  uint32_t num_ref_idx_default_active_minus1[kReferenceLists];
  int32_t init_qp_minus26;
  uint8_t constrained_intra_pred_flag;
  uint8_t transform_skip_enabled_flag;
  uint8_t cu_qp_delta_enabled_flag;
  // Each step halves the side of the block that can carry its own QP: with 32x32 coding-tree
  // blocks, 2 allows a QP change for each 8x8 area.
  uint32_t diff_cu_qp_delta_depth;
  /// Only entry 0 of each is coded.
  int32_t pps_cb_qp_offset[8];
  int32_t pps_cr_qp_offset[8];
  uint8_t pps_slice_chroma_qp_offsets_present_flag;
  uint8_t weighted_pred_flag;
  uint8_t weighted_bipred_flag;
  uint8_t transquant_bypass_enabled_flag;
  uint8_t tiles_enabled_flag;
  uint8_t entropy_coding_sync_enabled_flag;
  uint32_t num_tile_columns_minus1;
  uint32_t num_tile_rows_minus1;
  uint8_t uniform_spacing_flag;
  // Used when uniform_spacing_flag is 0. H.265 does not code the last column or row; it gets what
  // is left. For 60 blocks in three columns of 20, num_tile_columns_minus1 is 2, entries 0 and 1
  // are 19, and the third follows as 60 - 20 - 20.
  uint32_t column_width_minus1[kMaxTiles];
  uint32_t row_height_minus1[kMaxTiles];
  uint8_t loop_filter_across_tiles_enabled_flag;
  uint8_t pps_loop_filter_across_slices_enabled_flag;
  uint8_t deblocking_filter_control_present_flag;
  uint8_t deblocking_filter_override_enabled_flag;
  uint8_t pps_deblocking_filter_disabled_flag;
  // Half of the offset that the deblocking filter applies: 3 stands for 6. The same goes for the
  // tc offset.
  int32_t pps_beta_offset_div2;
  int32_t pps_tc_offset_div2;
  uint8_t pps_scaling_list_data_present_flag;
  HevcScalingListData scaling;
  uint8_t lists_modification_present_flag;
  uint8_t log2_parallel_merge_level_minus2;
  uint8_t slice_segment_header_extension_present_flag;
  uint8_t pps_extension_flag;
  uint8_t pps_range_extension_flag;
  uint8_t pps_multilayer_extension_flag;
  uint32_t pps_extension_6bits;
  HevcRangeExtension range;
  uint8_t bFWCreatesHeader;
  /// All the sets written since this was 0 lie back to back in `header`; `epc` is the last one's.
  uint32_t header_len;
  // The 1,024 bytes are shared by all the sets gathered here, so their total must stay within
  // 8,192 bits.
  uint8_t header[1024];
  // With more than one set in the buffer, header_len - epc is not the payload, because the
  // overhead of the earlier sets is not in epc.
  uint32_t epc;
};
static_assert(sizeof(HEVC_PICTURE_HEADER_PARAMS) == 9628);
static_assert(offsetof(HEVC_PICTURE_HEADER_PARAMS, column_width_minus1) == 128);
static_assert(offsetof(HEVC_PICTURE_HEADER_PARAMS, scaling) == 2196);
static_assert(offsetof(HEVC_PICTURE_HEADER_PARAMS, lists_modification_present_flag) == 8508);
static_assert(offsetof(HEVC_PICTURE_HEADER_PARAMS, bFWCreatesHeader) == 8592);

}  // namespace cendro
