#include "cendro2/bitstream/HEVC_PPS.h"

#include "cendro2/bitstream/common_syntax.h"
#include "cendro2/bitstream/hevc_scaling_lists.h"

namespace cendro {

bool IsSupported(const HEVC_PICTURE_HEADER_PARAMS& pps) {
  constexpr uint32_t kMaxExtraBits = 7;
  constexpr uint32_t kMaxTiles = HEVC_PICTURE_HEADER_PARAMS::kMaxTiles;
  const bool too_many_tiles =
      pps.num_tile_columns_minus1 > kMaxTiles || pps.num_tile_rows_minus1 > kMaxTiles;
  const bool too_many_offsets =
      pps.range.chroma_qp_offset_list_enabled_flag &&
      pps.range.chroma_qp_offset_list_len_minus1 >= HevcRangeExtension::kMaxOffsets;
  return pps.num_extra_slice_header_bits <= kMaxExtraBits &&
         !(pps.tiles_enabled_flag && too_many_tiles) &&
         !(pps.pps_extension_flag && pps.pps_multilayer_extension_flag) &&
         !(HasRangeExtension(pps) && too_many_offsets);
}

HeaderResult HEVC_PPS::pic_parameter_set_rbsp() {
  if (!IsSupported(pps_)) return kUnsupportedHeader;
  BeginParameterSet(bits_, hevc_nal::kPps);
  bits_.write_ue(pps_.pps_pic_parameter_set_id);
  bits_.write_ue(pps_.pps_seq_parameter_set_id);
  WriteSliceControls();
  WriteQuantiser();
  bits_.write_flag(pps_.weighted_pred_flag);
  bits_.write_flag(pps_.weighted_bipred_flag);
  bits_.write_flag(pps_.transquant_bypass_enabled_flag);
  bits_.write_flag(pps_.tiles_enabled_flag);
  bits_.write_flag(pps_.entropy_coding_sync_enabled_flag);
  if (pps_.tiles_enabled_flag) WriteTiles();
  WriteDeblocking();
  if (bits_.write_flag(pps_.pps_scaling_list_data_present_flag)) {
    write_scaling_list_data(bits_, pps_.scaling);
  }
  bits_.write_flag(pps_.lists_modification_present_flag);
  bits_.write_ue(pps_.log2_parallel_merge_level_minus2);
  bits_.write_flag(pps_.slice_segment_header_extension_present_flag);
  if (bits_.write_flag(pps_.pps_extension_flag)) WriteExtensions();
  return FinishParameterSet(bits_, pps_, pps_.header_len / 8);
}

void HEVC_PPS::WriteSliceControls() {
  bits_.write_flag(pps_.dependent_slice_segments_enabled_flag);
  bits_.write_flag(pps_.output_flag_present_flag);
  bits_.write_u(pps_.num_extra_slice_header_bits, 3);
  bits_.write_flag(pps_.sign_data_hiding_enabled_flag);
  bits_.write_flag(pps_.cabac_init_present_flag);
  for (const uint32_t count : pps_.num_ref_idx_default_active_minus1) bits_.write_ue(count);
}

void HEVC_PPS::WriteQuantiser() {
  bits_.write_se(pps_.init_qp_minus26);
  bits_.write_flag(pps_.constrained_intra_pred_flag);
  bits_.write_flag(pps_.transform_skip_enabled_flag);
  if (bits_.write_flag(pps_.cu_qp_delta_enabled_flag)) bits_.write_ue(pps_.diff_cu_qp_delta_depth);
  bits_.write_se(pps_.pps_cb_qp_offset[0]);
  bits_.write_se(pps_.pps_cr_qp_offset[0]);
  bits_.write_flag(pps_.pps_slice_chroma_qp_offsets_present_flag);
}

void HEVC_PPS::WriteTiles() {
  bits_.write_ue(pps_.num_tile_columns_minus1);
  bits_.write_ue(pps_.num_tile_rows_minus1);
  if (!bits_.write_flag(pps_.uniform_spacing_flag)) {
    for (uint32_t i = 0; i < pps_.num_tile_columns_minus1; ++i)
      bits_.write_ue(pps_.column_width_minus1[i]);
    for (uint32_t i = 0; i < pps_.num_tile_rows_minus1; ++i)
      bits_.write_ue(pps_.row_height_minus1[i]);
  }
  bits_.write_flag(pps_.loop_filter_across_tiles_enabled_flag);
}

void HEVC_PPS::WriteDeblocking() {
  bits_.write_flag(pps_.pps_loop_filter_across_slices_enabled_flag);
  if (!bits_.write_flag(pps_.deblocking_filter_control_present_flag)) return;
  bits_.write_flag(pps_.deblocking_filter_override_enabled_flag);
  if (bits_.write_flag(pps_.pps_deblocking_filter_disabled_flag)) return;
  bits_.write_se(pps_.pps_beta_offset_div2);
  bits_.write_se(pps_.pps_tc_offset_div2);
}

void HEVC_PPS::WriteExtensions() {
  bits_.write_flag(pps_.pps_range_extension_flag);
  bits_.write_flag(pps_.pps_multilayer_extension_flag);
  bits_.write_u(pps_.pps_extension_6bits, 6);
  if (pps_.pps_range_extension_flag) WriteRangeExtension();
}

void HEVC_PPS::WriteRangeExtension() {
  const HevcRangeExtension& range = pps_.range;
  if (pps_.transform_skip_enabled_flag)
    bits_.write_ue(range.log2_max_transform_skip_block_size_minus2);
  bits_.write_flag(range.cross_component_prediction_enabled_flag);
  if (bits_.write_flag(range.chroma_qp_offset_list_enabled_flag)) {
    bits_.write_ue(range.diff_cu_chroma_qp_offset_depth);
    bits_.write_ue(range.chroma_qp_offset_list_len_minus1);
    for (uint32_t i = 0; i <= range.chroma_qp_offset_list_len_minus1; ++i) {
      bits_.write_se(range.cb_qp_offset_list[i]);
      bits_.write_se(range.cr_qp_offset_list[i]);
    }
  }
  bits_.write_ue(range.log2_sao_offset_scale_luma);
  bits_.write_ue(range.log2_sao_offset_scale_chroma);
}

}  // namespace cendro
