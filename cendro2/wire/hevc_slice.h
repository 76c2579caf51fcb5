// The HEVC reference picture sets and the slice record, under the names of ITU-T H.265.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cendro2/wire/syntax.h"

namespace cendro {

/// The most pictures on one side of a short-term set, and in a long-term list.
inline constexpr unsigned kMaxRpsPictures = 16;
inline constexpr unsigned kMaxSpsShortTermSets = 64;

struct HEVC_SHORT_TERM_RPS {
  uint8_t inter_ref_pic_set_prediction_flag;
  uint32_t delta_idx_minus1;
  uint8_t delta_rps_sign;
  uint32_t abs_delta_rps_minus1;
  uint8_t used_by_curr_pic_flag[kMaxRpsPictures];
  uint8_t use_delta_flag[kMaxRpsPictures];
  uint32_t num_negative_pics;
  uint32_t num_positive_pics;
  uint32_t delta_poc_s0_minus1[kMaxRpsPictures];
  uint8_t used_by_curr_pic_s0_flag[kMaxRpsPictures];
  uint32_t delta_poc_s1_minus1[kMaxRpsPictures];
  uint8_t used_by_curr_pic_s1_flag[kMaxRpsPictures];

  // Derived from the above.
  uint32_t NumNegativePics;
  uint32_t NumPositivePics;
  uint8_t UsedByCurrPicS0[kMaxRpsPictures];
  uint8_t UsedByCurrPicS1[kMaxRpsPictures];
  int32_t DeltaPocS0[kMaxRpsPictures];
  int32_t DeltaPocS1[kMaxRpsPictures];
  uint32_t NumDeltaPocs;
};

struct HEVC_SPS_SHORT_TERM_RPS {
  uint32_t num_short_term_ref_pic_sets;
  /// The sets of the SPS, and after the last of them the current slice's own.
  HEVC_SHORT_TERM_RPS rps[kMaxSpsShortTermSets + 1];
};

struct HEVC_SPS_LONG_TERM_RPS {
  uint8_t long_term_ref_pics_present_flag;
  uint32_t num_long_term_ref_pics_sps;
  uint32_t lt_ref_pic_poc_lsb_sps[kMaxRpsPictures];
  uint8_t used_by_curr_pic_lt_sps_flag[kMaxRpsPictures];
};

struct HEVC_SLICE_LONG_TERM_RPS {
  uint32_t num_long_term_sps;
  uint32_t num_long_term_pics;
  uint32_t poc_lsb_lt[kMaxRpsPictures];
  uint32_t lt_idx_sps[kMaxRpsPictures];
  uint8_t used_by_curr_pic_lt_flag[kMaxRpsPictures];
  uint8_t delta_poc_msb_present_flag[kMaxRpsPictures];
  uint32_t delta_poc_msb_cycle_lt[kMaxRpsPictures];
  uint32_t UsedByCurrPicLt[kMaxRpsPictures];
};

struct HEVC_RPS_PARAMS {
  HEVC_SPS_SHORT_TERM_RPS strps;
  HEVC_SPS_LONG_TERM_RPS ltrps;
  /// The slice uses set `short_term_ref_pic_set_idx` of the SPS, not one of its own.
  uint8_t short_term_ref_pic_set_sps_flag;
  uint32_t short_term_ref_pic_set_idx;
  /// The controller's working copy; never coded.
  HEVC_SHORT_TERM_RPS slice_strps;
  HEVC_SLICE_LONG_TERM_RPS slice_ltrps;
};

struct HevcListModification {
  static constexpr unsigned kEntries = 15;

  uint8_t ref_pic_list_modification_flag;
  uint32_t list_entry[kEntries];
};

/// The weights in the form that H.265 codes, by list and reference.
struct HevcWeightDeltas {
  int8_t delta_luma_weight[kReferenceLists][kMaxWeightedReferences];
  int8_t delta_chroma_weight[kReferenceLists][kMaxWeightedReferences][kChromaComponents];
  int16_t delta_chroma_offset[kReferenceLists][kMaxWeightedReferences][kChromaComponents];
};

struct HEVC_SLICE_HEADER_PARAMS {
  static constexpr unsigned kMaxEntryPoints = 2048;
  static constexpr unsigned kMaxExtensionBytes = 256;

  uint32_t SizeOfStructure;
  uint32_t nal_unit_type;
  uint8_t first_slice_segment_in_pic_flag;
  uint8_t no_output_of_prior_pics_flag;
  uint32_t slice_pic_parameter_set_id;
  uint8_t dependent_slice_segment_flag;
  uint32_t slice_segment_address;
  SliceType slice_type;
  uint8_t pic_output_flag;
  uint32_t colour_plane_id;
  uint32_t slice_pic_order_cnt_lsb;

  // The reference sets that are coded are those of HEVC_RPS_PARAMS, not these.
  uint8_t short_term_ref_pic_set_sps_flag;
  uint32_t short_term_ref_pic_set_idx;
  uint32_t num_long_term_sps;
  uint32_t num_long_term_pics;
  uint32_t lt_idx_sps[kMaxRpsPictures];
  uint32_t poc_lsb_lt[kMaxRpsPictures];
  uint8_t used_by_curr_pic_lt_flag[kMaxRpsPictures];
  uint8_t delta_poc_msb_present_flag[kMaxRpsPictures];
  uint32_t delta_poc_msb_cycle_lt[kMaxRpsPictures];

  uint8_t slice_temporal_mvp_enabled_flag;
  uint8_t slice_sao_luma_flag;
  uint8_t slice_sao_chroma_flag;
  uint8_t num_ref_idx_active_override_flag;
  /// -1 for a list that is not used.
  int32_t num_ref_idx_active_minus1[kReferenceLists];
  HevcListModification ref_pic_list_mod[kReferenceLists];
  uint8_t mvd_l1_zero_flag;
  uint8_t cabac_init_flag;
  uint8_t collocated_from_l0_flag;
  uint32_t collocated_ref_idx;
  CENDRO_PRED_WEIGHT_TABLE wp;
  HevcWeightDeltas wp_deltas;
  uint32_t five_minus_max_num_merge_cand;
  /// Reference-id maps and motion-vector scales for the pipe.
  std::byte pipe_tables[76];
  int32_t slice_qp_delta;
  int32_t slice_cb_qp_offset;
  int32_t slice_cr_qp_offset;
  uint8_t cu_chroma_qp_offset_enabled_flag;
  uint8_t deblocking_filter_override_flag;
  uint8_t slice_deblocking_filter_disabled_flag;
  int32_t slice_beta_offset_div2;
  int32_t slice_tc_offset_div2;
  uint8_t slice_loop_filter_across_slices_enabled_flag;
  uint32_t num_entry_point_offsets;
  uint32_t offset_len_minus1;
  uint32_t slice_segment_header_extension_length;
  /// The slice layout: the slice number of each coding-tree row, 1 when any is not 0, a new
  /// segment every `segment_rows` rows, and `slice_ctbs` blocks a slice (0: by rows).
  uint8_t slice_map[256];
  uint32_t multi_slice;
  uint32_t segment_rows;
  uint32_t slice_ctbs;
  /// The row (0 to 2) of mode decision's lambda table.
  uint32_t lambda_row;
  /// The record is ready for this picture.
  uint8_t header_prepared;
  std::byte reserved1[7];
  /// Where the firmware copies each slice's header.
  uint32_t header_addresses[256];
  uint32_t TemporalId;
  /// Output: the start code, the NAL unit header and the whole escaped slice segment header.
  uint8_t header[1024];
  uint32_t slice_segment_header_extension_data_byte[kMaxExtensionBytes];
  /// Output, from `entry_point_offsets`.
  uint32_t entry_point_offset_minus1[kMaxEntryPoints];
  /// The measured size of each substream, in bytes.
  uint32_t entry_point_offsets[kMaxEntryPoints];
};
static_assert(sizeof(HEVC_SLICE_HEADER_PARAMS) == 20836);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, slice_temporal_mvp_enabled_flag) == 280);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, wp) == 428);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, five_minus_max_num_merge_cand) == 976);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, slice_qp_delta) == 1056);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, header_prepared) == 1368);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, slice_map) == 1096);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, multi_slice) == 1352);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, segment_rows) == 1356);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, slice_ctbs) == 1360);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, header_addresses) == 1376);
static_assert(offsetof(HEVC_SLICE_HEADER_PARAMS, TemporalId) == 2400);

}  // namespace cendro
