#include "cendro2/bitstream/HEVC_SPS.h"

#include "cendro2/bitstream/common_syntax.h"
#include "cendro2/bitstream/hevc_scaling_lists.h"

namespace cendro {

bool IsSupported(const HEVC_SEQUENCE_HEADER_PARAMS& sps) {
  const HevcVui& vui = sps.VUI;
  const bool vui_lacks_contents =
      vui.overscan_info_present_flag || vui.vui_timing_info_present_flag;
  return !(vui.vui_parameters_present_flag && vui_lacks_contents) && !sps.sps_extension_flag &&
         sps.sps_max_sub_layers_minus1 <= kMaxSubLayersMinus1 &&
         sps.log2_max_pic_order_cnt_lsb_minus4 <= kMaxLog2Minus4;
}

HeaderResult HEVC_SPS::seq_parameter_set_rbsp(const HEVC_RPS& rps) {
  if (!IsSupported(sps_) || !rps.SequenceSetsAreValid()) return kUnsupportedHeader;
  BeginParameterSet(bits_, hevc_nal::kSps);
  bits_.write_u(sps_.sps_video_parameter_set_id, 4);
  bits_.write_u(sps_.sps_max_sub_layers_minus1, 3);
  bits_.write_flag(sps_.sps_temporal_id_nesting_flag);
  HEVC_PTL(sps_.PTL).ptl_parameters(bits_, /*profile_present=*/true,
                                    sps_.sps_max_sub_layers_minus1);
  bits_.write_ue(sps_.sps_seq_parameter_set_id);
  WritePictureFormat();
  bits_.write_ue(sps_.log2_max_pic_order_cnt_lsb_minus4);
  WriteOrdering(bits_, sps_.ordering, sps_.sps_max_sub_layers_minus1);
  WriteBlockSizes();
  WriteCodingTools();
  rps.WriteSequenceSets(bits_, sps_.log2_max_pic_order_cnt_lsb_minus4 + 4);
  bits_.write_flag(sps_.sps_temporal_mvp_enabled_flag);
  bits_.write_flag(sps_.strong_intra_smoothing_enabled_flag);
  if (bits_.write_flag(sps_.VUI.vui_parameters_present_flag)) vui_parameters();
  bits_.write_flag(sps_.sps_extension_flag);
  return FinishParameterSet(bits_, sps_);
}

void HEVC_SPS::WritePictureFormat() {
  bits_.write_ue(sps_.chroma_format_idc);
  if (sps_.chroma_format_idc == kChromaFormat444) bits_.write_flag(sps_.separate_colour_plane_flag);
  bits_.write_ue(sps_.pic_width_in_luma_samples);
  bits_.write_ue(sps_.pic_height_in_luma_samples);
  if (bits_.write_flag(sps_.ConfWindowParams.conformance_window_flag)) {
    WriteWindow(bits_, sps_.ConfWindowParams.offsets);
  }
  bits_.write_ue(sps_.bit_depth_luma_minus8);
  bits_.write_ue(sps_.bit_depth_chroma_minus8);
}

void HEVC_SPS::WriteBlockSizes() {
  bits_.write_ue(sps_.log2_min_luma_coding_block_size_minus3);
  bits_.write_ue(sps_.log2_diff_max_min_luma_coding_block_size);
  bits_.write_ue(sps_.log2_min_transform_block_size_minus2);
  bits_.write_ue(sps_.log2_diff_max_min_transform_block_size);
  bits_.write_ue(sps_.max_transform_hierarchy_depth_inter);
  bits_.write_ue(sps_.max_transform_hierarchy_depth_intra);
}

void HEVC_SPS::WriteCodingTools() {
  if (bits_.write_flag(sps_.scaling_list_enabled_flag) &&
      bits_.write_flag(sps_.sps_scaling_list_data_present_flag)) {
    write_scaling_list_data(bits_, sps_.scaling);
  }
  bits_.write_flag(sps_.amp_enabled_flag);
  bits_.write_flag(sps_.sample_adaptive_offset_enabled_flag);
  if (!bits_.write_flag(sps_.pcm_enabled_flag)) return;
  bits_.write_u(sps_.pcm_sample_bit_depth_luma_minus1, 4);
  bits_.write_u(sps_.pcm_sample_bit_depth_chroma_minus1, 4);
  bits_.write_ue(sps_.log2_min_pcm_luma_coding_block_size_minus3);
  bits_.write_ue(sps_.log2_diff_max_min_pcm_luma_coding_block_size);
  bits_.write_flag(sps_.pcm_loop_filter_disabled_flag);
}

void HEVC_SPS::vui_parameters() {
  const HevcVui& vui = sps_.VUI;
  if (bits_.write_flag(vui.aspect_ratio_info_present_flag)) {
    bits_.write_u(vui.aspect_ratio_idc, 8);
    if (vui.aspect_ratio_idc == HevcVui::kExtendedSar) {
      bits_.write_u(vui.sar_width, 16);
      bits_.write_u(vui.sar_height, 16);
    }
  }
  bits_.write_flag(vui.overscan_info_present_flag);
  WriteVideoSignal(bits_, vui.video_signal_type_present_flag, vui.signal);
  bits_.write_flag(vui.neutral_chroma_indication_flag);
  bits_.write_flag(vui.field_seq_flag);
  bits_.write_flag(vui.frame_field_info_present_flag);
  if (bits_.write_flag(vui.default_display_window_flag))
    WriteWindow(bits_, vui.default_display_window);
  bits_.write_flag(vui.vui_timing_info_present_flag);
  if (bits_.write_flag(vui.bitstream_restriction_flag)) WriteBitstreamRestriction();
}

void HEVC_SPS::WriteBitstreamRestriction() {
  const HevcVui& vui = sps_.VUI;
  bits_.write_flag(vui.tiles_fixed_structure_flag);
  bits_.write_flag(vui.motion_vectors_over_pic_boundaries_flag);
  bits_.write_flag(vui.restricted_ref_pic_lists_flag);
  bits_.write_ue(vui.min_spatial_segmentation_idc);
  bits_.write_ue(vui.max_bytes_per_pic_denom);
  bits_.write_ue(vui.max_bits_per_min_cu_denom);
  bits_.write_ue(vui.log2_max_mv_length_horizontal);
  bits_.write_ue(vui.log2_max_mv_length_vertical);
}

}  // namespace cendro
