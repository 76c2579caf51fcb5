#include "cendro2/bitstream/h264_parameter_sets.h"

#include <algorithm>

#include "cendro2/bitstream/common_syntax.h"

namespace cendro {
namespace {

constexpr uint32_t kParameterSetRefIdc = 1;
constexpr uint32_t kProfilesWithChromaFields[] = {100, 110, 122, 244, 44, 83, 86, 118, 128};
constexpr unsigned kLists4x4 = H264ScalingLists::kListsOfOneSize;
constexpr int32_t kFirstScale = 8;

unsigned Lists8x8(uint32_t chroma_format_idc) {
  return chroma_format_idc == kChromaFormat444 ? 6 : 2;
}

/// A value of 0 (or 256) ends the coded list, and the rest repeat the one before.
void WriteScalingList(WriteBits& bits, std::span<uint16_t> list) {
  int32_t last = kFirstScale;
  bool ended = false;
  for (uint16_t& value : list) {
    if (!ended) {
      bits.write_se(ScalingDelta(value, last));
      const uint8_t next = static_cast<uint8_t>(value);
      ended = next == 0;
      if (!ended) last = next;
    }
    value = last;
  }
}

void WriteScalingLists(WriteBits& bits, H264ScalingLists& lists, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    if (!bits.write_flag(lists.scaling_list_present_flag[i])) continue;
    if (lists.use_default_scaling_list_flag[i]) {
      bits.write_se(-kFirstScale);  // A list that ends at once stands for the default.
    } else if (i < kLists4x4) {
      WriteScalingList(bits, lists.ScalingList4x4[i]);
    } else {
      WriteScalingList(bits, lists.ScalingList8x8[i - kLists4x4]);
    }
  }
}

template <typename Record>
HeaderResult Finish(WriteBits& bits, Record& record) {
  const HeaderResult bytes = bits.RbspTrailingBits(record.header);
  if (bytes) record.header_len = 8 * *bytes;
  return bytes;
}

}  // namespace

bool IsSupported(const H264_SEQUENCE_HEADER_PARAMS& sps) {
  const H264Vui& vui = sps.VUI;
  const bool lacks_contents = vui.aspect_ratio_info_present_flag ||
                              vui.overscan_info_present_flag || vui.timing_info_present_flag ||
                              vui.nal_hrd_parameters_present_flag ||
                              vui.vcl_hrd_parameters_present_flag;
  return !(vui.vui_parameters_present_flag && lacks_contents) &&
         sps.log2_max_frame_num_minus4 <= kMaxLog2Minus4 &&
         sps.log2_max_pic_order_cnt_lsb_minus4 <= kMaxLog2Minus4;
}

bool IsSupported(const H264_PICTURE_HEADER_PARAMS& pps) { return pps.num_slice_groups_minus1 == 0; }

HeaderResult SPS::seq_parameter_set_rbsp() {
  if (!IsSupported(sps_)) return kUnsupportedHeader;
  bits_.nal_header(kParameterSetRefIdc, h264_nal::kSps);
  WriteProfileAndLevel();
  bits_.write_ue(sps_.seq_parameter_set_id);
  if (std::ranges::count(kProfilesWithChromaFields, sps_.profile_idc) != 0)
    WriteHighProfileFields();
  bits_.write_ue(sps_.log2_max_frame_num_minus4);
  WritePictureOrder();
  bits_.write_ue(sps_.max_num_ref_frames);
  bits_.write_flag(sps_.gaps_in_frame_num_value_allowed_flag);
  WritePictureSize();
  if (bits_.write_flag(sps_.VUI.vui_parameters_present_flag)) vui_parameters();
  return Finish(bits_, sps_);
}

void SPS::WriteProfileAndLevel() {
  bits_.write_u(sps_.profile_idc, 8);
  for (const uint32_t flag : sps_.constraint_set_flag) bits_.write_flag(flag);
  bits_.write_u(0, 2);  // reserved_zero_2bits
  bits_.write_u(sps_.level_idc, 8);
}

void SPS::WriteHighProfileFields() {
  bits_.write_ue(sps_.chroma_format_idc);
  if (sps_.chroma_format_idc == kChromaFormat444) bits_.write_flag(sps_.separate_colour_plane_flag);
  bits_.write_ue(sps_.bit_depth_luma_minus8);
  bits_.write_ue(sps_.bit_depth_chroma_minus8);
  bits_.write_flag(sps_.qpprime_y_zero_transform_bypass_flag);
  if (bits_.write_flag(sps_.scaling.scaling_matrix_present_flag)) {
    WriteScalingLists(bits_, sps_.scaling, kLists4x4 + Lists8x8(sps_.chroma_format_idc));
  }
}

void SPS::WritePictureOrder() {
  bits_.write_ue(sps_.pic_order_cnt_type);
  if (sps_.pic_order_cnt_type == 0) {
    bits_.write_ue(sps_.log2_max_pic_order_cnt_lsb_minus4);
  } else if (sps_.pic_order_cnt_type == 1) {
    // The record has no offsets for this type: the cycle is empty.
    bits_.write_flag(sps_.delta_pic_order_always_zero_flag);
    bits_.write_se(0);  // offset_for_non_ref_pic
    bits_.write_se(0);  // offset_for_top_to_bottom_field
    bits_.write_ue(0);  // num_ref_frames_in_pic_order_cnt_cycle
  }
}

void SPS::WritePictureSize() {
  bits_.write_ue(sps_.pic_width_in_mbs_minus1);
  bits_.write_ue(sps_.pic_height_in_map_units_minus1);
  if (!bits_.write_flag(sps_.frame_mbs_only_flag)) {
    bits_.write_flag(false);  // mb_adaptive_frame_field_flag
  }
  bits_.write_flag(sps_.direct_8x8_inference_flag);
  if (bits_.write_flag(sps_.CropParams.frame_cropping_flag)) {
    WriteWindow(bits_, sps_.CropParams.offsets);
  }
}

void SPS::vui_parameters() {
  const H264Vui& vui = sps_.VUI;
  bits_.write_flag(vui.aspect_ratio_info_present_flag);
  bits_.write_flag(vui.overscan_info_present_flag);
  WriteVideoSignal(bits_, vui.video_signal_type_present_flag, vui.signal);
  bits_.write_flag(vui.timing_info_present_flag);
  bits_.write_flag(vui.nal_hrd_parameters_present_flag);
  bits_.write_flag(vui.vcl_hrd_parameters_present_flag);
  bits_.write_flag(vui.pic_struct_present_flag);
  if (!bits_.write_flag(vui.bitstream_restriction_flag)) return;
  bits_.write_flag(vui.motion_vectors_over_pic_boundaries_flag);
  bits_.write_ue(vui.max_bytes_per_pic_denom);
  bits_.write_ue(vui.max_bits_per_mb_denom);
  bits_.write_ue(vui.log2_max_mv_length_horizontal);
  bits_.write_ue(vui.log2_max_mv_length_vertical);
  bits_.write_ue(vui.max_num_reorder_frames);
  bits_.write_ue(vui.max_dec_frame_buffering);
}

HeaderResult PPS::pic_parameter_set_rbsp(const SPS& sps) {
  if (!IsSupported(pps_)) return kUnsupportedHeader;
  bits_.nal_header(kParameterSetRefIdc, h264_nal::kPps);
  bits_.write_ue(pps_.pic_parameter_set_id);
  bits_.write_ue(pps_.seq_parameter_set_id);
  bits_.write_flag(pps_.entropy_coding_mode_flag);
  bits_.write_flag(pps_.bottom_field_pic_order_in_frame_present_flag);
  bits_.write_ue(pps_.num_slice_groups_minus1);
  for (const uint32_t count : pps_.num_ref_idx_default_active_minus1) bits_.write_ue(count);
  bits_.write_flag(pps_.weighted_pred_flag);
  bits_.write_u(pps_.weighted_bipred_idc, 2);
  bits_.write_se(pps_.pic_init_qp_minus26);
  bits_.write_se(pps_.pic_init_qs_minus26);
  bits_.write_se(pps_.chroma_qp_index_offset[0]);
  bits_.write_flag(pps_.deblocking_filter_control_present_flag);
  bits_.write_flag(pps_.constrained_intra_pred_flag);
  bits_.write_flag(pps_.redundant_pic_cnt_present_flag);
  WriteHighProfileTail(sps.record().chroma_format_idc);
  return Finish(bits_, pps_);
}

/// Written in every profile, although the standard has it only in the high ones.
void PPS::WriteHighProfileTail(uint32_t chroma_format_idc) {
  const bool transform_8x8 = bits_.write_flag(pps_.transform_8x8_mode_flag);
  if (bits_.write_flag(pps_.pic_scaling_matrix_present_flag)) {
    WriteScalingLists(bits_, scaling_,
                      kLists4x4 + (transform_8x8 ? Lists8x8(chroma_format_idc) : 0));
  }
  bits_.write_se(pps_.second_chroma_qp_index_offset[0]);
}

}  // namespace cendro
