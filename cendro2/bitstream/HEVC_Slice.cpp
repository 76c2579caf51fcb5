#include "cendro2/bitstream/HEVC_Slice.h"

#include "base/arithmetic.h"
#include "cendro2/bitstream/HEVC_PPS.h"
#include "cendro2/bitstream/HEVC_SPS.h"
#include "cendro2/bitstream/common_syntax.h"

namespace cendro {
namespace {

constexpr uint32_t kMaxOffsetBitsMinus1 = 31;

/// H.265 numbers P and B the other way round.
uint32_t CodedSliceType(SliceType type) {
  if (type == SliceType::kI) return 2;
  return type == SliceType::kP ? 1 : 0;
}

}  // namespace

HeaderResult HEVC_Slice::generateSliceHeaderInKF() {
  if (!IsSupported(sps_) || !IsSupported(pps_) || !CountsAreValid()) return kUnsupportedHeader;
  bits_.restWriteBits(/*emulation_prevention=*/true);
  slice_header();
  // byte_alignment() has the form of the trailing bits.
  const HeaderResult bytes = bits_.RbspTrailingBits(slice_.header);
  return bytes ? 8 * *bytes : bytes;
}

bool HEVC_Slice::IsIdr() const {
  return slice_.nal_unit_type == hevc_nal::kIdrWithLeading ||
         slice_.nal_unit_type == hevc_nal::kIdrWithoutLeading;
}

bool HEVC_Slice::HasChroma() const { return ChromaArrayType(sps_) != 0; }

bool HEVC_Slice::UsesTemporalPrediction() const {
  return !IsIdr() && sps_.sps_temporal_mvp_enabled_flag && slice_.slice_temporal_mvp_enabled_flag;
}

bool HEVC_Slice::UsesSao() const {
  return sps_.sample_adaptive_offset_enabled_flag &&
         (slice_.slice_sao_luma_flag || (HasChroma() && slice_.slice_sao_chroma_flag));
}

bool HEVC_Slice::CountsAreValid() const {
  if (slice_.slice_type > SliceType::kI || (!IsIdr() && !rps_.SliceSetsAreValid())) return false;
  for (unsigned list = 0; list < ListsOf(slice_.slice_type); ++list) {
    const uint32_t last = slice_.num_ref_idx_active_minus1[list];
    if (last >= HevcListModification::kEntries) return false;
  }
  return slice_.num_entry_point_offsets <= HEVC_SLICE_HEADER_PARAMS::kMaxEntryPoints &&
         (slice_.num_entry_point_offsets == 0 ||
          slice_.offset_len_minus1 <= kMaxOffsetBitsMinus1) &&
         slice_.slice_segment_header_extension_length <=
             HEVC_SLICE_HEADER_PARAMS::kMaxExtensionBytes;
}

void HEVC_Slice::slice_header() {
  const uint32_t nal_unit_type = slice_.nal_unit_type;
  bits_.hevc_nal_header(nal_unit_type, /*nuh_layer_id=*/0, slice_.TemporalId + 1);
  const bool first = bits_.write_flag(slice_.first_slice_segment_in_pic_flag);
  if (nal_unit_type >= hevc_nal::kFirstRandomAccess &&
      nal_unit_type <= hevc_nal::kLastRandomAccess) {
    bits_.write_flag(slice_.no_output_of_prior_pics_flag);
  }
  bits_.write_ue(slice_.slice_pic_parameter_set_id);

  const bool dependent = !first && WriteSegmentAddress();
  if (!dependent) WriteIndependentFields();
  if (pps_.tiles_enabled_flag || pps_.entropy_coding_sync_enabled_flag) WriteEntryPoints();
  if (pps_.slice_segment_header_extension_present_flag) WriteExtension();
}

bool HEVC_Slice::WriteSegmentAddress() {
  const bool dependent = pps_.dependent_slice_segments_enabled_flag &&
                         bits_.write_flag(slice_.dependent_slice_segment_flag);
  bits_.write_u(slice_.slice_segment_address,
                base::CeilLog2(sps_.picWidthInCtbsY * sps_.picHeightInCtbsY));
  return dependent;
}

void HEVC_Slice::WriteIndependentFields() {
  bits_.write_u(0, pps_.num_extra_slice_header_bits);  // slice_reserved_flag
  bits_.write_ue(CodedSliceType(slice_.slice_type));
  if (pps_.output_flag_present_flag) bits_.write_flag(slice_.pic_output_flag);
  if (sps_.separate_colour_plane_flag) bits_.write_u(slice_.colour_plane_id, 2);
  if (!IsIdr()) WriteReferenceSets();
  if (sps_.sample_adaptive_offset_enabled_flag) {
    bits_.write_flag(slice_.slice_sao_luma_flag);
    if (HasChroma()) bits_.write_flag(slice_.slice_sao_chroma_flag);
  }
  if (slice_.slice_type != SliceType::kI) WriteInterPrediction();
  WriteQuantiser();
  WriteLoopFilters();
}

void HEVC_Slice::WriteReferenceSets() {
  const uint32_t poc_bits = sps_.log2_max_pic_order_cnt_lsb_minus4 + 4;
  bits_.write_u(slice_.slice_pic_order_cnt_lsb, poc_bits);
  rps_.WriteSliceSets(bits_, poc_bits);
  if (sps_.sps_temporal_mvp_enabled_flag) bits_.write_flag(slice_.slice_temporal_mvp_enabled_flag);
}

void HEVC_Slice::WriteInterPrediction() {
  const bool bidirectional = slice_.slice_type == SliceType::kB;
  WriteReferenceCounts();
  if (pps_.lists_modification_present_flag && rps_.NumPicTotalCurr() > 1) WriteListModifications();
  if (bidirectional) bits_.write_flag(slice_.mvd_l1_zero_flag);
  if (pps_.cabac_init_present_flag) bits_.write_flag(slice_.cabac_init_flag);
  if (UsesTemporalPrediction()) WriteCollocatedPicture();
  if (bidirectional ? pps_.weighted_bipred_flag : pps_.weighted_pred_flag) pred_weight_table();
  bits_.write_ue(slice_.five_minus_max_num_merge_cand);
}

void HEVC_Slice::WriteReferenceCounts() {
  const unsigned lists = ListsOf(slice_.slice_type);
  for (unsigned list = 0; list < lists; ++list) {
    if (ReferencesIn(list) - 1 != pps_.num_ref_idx_default_active_minus1[list]) {
      slice_.num_ref_idx_active_override_flag = true;
    }
  }
  if (!bits_.write_flag(slice_.num_ref_idx_active_override_flag)) return;
  for (unsigned list = 0; list < lists; ++list) bits_.write_ue(ReferencesIn(list) - 1);
}

void HEVC_Slice::WriteListModifications() {
  for (unsigned list = 0; list < ListsOf(slice_.slice_type); ++list) {
    const HevcListModification& modification = slice_.ref_pic_list_mod[list];
    if (!bits_.write_flag(modification.ref_pic_list_modification_flag)) continue;
    for (const uint32_t entry : std::span(modification.list_entry).first(ReferencesIn(list))) {
      bits_.write_u(entry, base::CeilLog2(rps_.NumPicTotalCurr()));
    }
  }
}

void HEVC_Slice::WriteCollocatedPicture() {
  const bool from_l0 =
      slice_.slice_type != SliceType::kB || bits_.write_flag(slice_.collocated_from_l0_flag);
  if (ReferencesIn(from_l0 ? 0 : 1) > 1) bits_.write_ue(slice_.collocated_ref_idx);
}

void HEVC_Slice::pred_weight_table() {
  bits_.write_ue(slice_.wp.luma_log2_weight_denom);
  if (HasChroma()) bits_.write_se(slice_.wp.delta_chroma_log2_weight_denom);
  for (unsigned list = 0; list < ListsOf(slice_.slice_type); ++list) WriteWeightsOf(list);
}

/// Every reference has its flags, as none has the current picture's order count.
void HEVC_Slice::WriteWeightsOf(unsigned list) {
  const CENDRO_PRED_WEIGHT_TABLE& table = slice_.wp;
  const HevcWeightDeltas& deltas = slice_.wp_deltas;
  const uint32_t references = ReferencesIn(list);
  for (uint32_t i = 0; i < references; ++i) bits_.write_flag(table.luma_weight_flag[list][i]);
  if (HasChroma()) {
    for (uint32_t i = 0; i < references; ++i) bits_.write_flag(table.chroma_weight_flag[list][i]);
  }

  for (uint32_t i = 0; i < references; ++i) {
    if (table.luma_weight_flag[list][i]) {
      bits_.write_se(deltas.delta_luma_weight[list][i]);
      bits_.write_se(table.luma_offset[list][i]);
    }
    if (!HasChroma() || !table.chroma_weight_flag[list][i]) continue;
    for (unsigned component = 0; component < kChromaComponents; ++component) {
      bits_.write_se(deltas.delta_chroma_weight[list][i][component]);
      bits_.write_se(deltas.delta_chroma_offset[list][i][component]);
    }
  }
}

void HEVC_Slice::WriteQuantiser() {
  bits_.write_se(slice_.slice_qp_delta);
  if (pps_.pps_slice_chroma_qp_offsets_present_flag) {
    bits_.write_se(slice_.slice_cb_qp_offset);
    bits_.write_se(slice_.slice_cr_qp_offset);
  }
  if (HasRangeExtension(pps_) && pps_.range.chroma_qp_offset_list_enabled_flag) {
    bits_.write_flag(slice_.cu_chroma_qp_offset_enabled_flag);
  }
}

void HEVC_Slice::WriteLoopFilters() {
  const bool controlled = pps_.deblocking_filter_control_present_flag;
  const bool overridden = controlled && pps_.deblocking_filter_override_enabled_flag &&
                          bits_.write_flag(slice_.deblocking_filter_override_flag);
  if (!overridden) {
    slice_.slice_deblocking_filter_disabled_flag =
        controlled && pps_.pps_deblocking_filter_disabled_flag;
  } else if (!bits_.write_flag(slice_.slice_deblocking_filter_disabled_flag)) {
    bits_.write_se(slice_.slice_beta_offset_div2);
    bits_.write_se(slice_.slice_tc_offset_div2);
  }

  const bool filtered = UsesSao() || !slice_.slice_deblocking_filter_disabled_flag;
  if (pps_.pps_loop_filter_across_slices_enabled_flag && filtered) {
    bits_.write_flag(slice_.slice_loop_filter_across_slices_enabled_flag);
  }
}

void HEVC_Slice::WriteEntryPoints() {
  bits_.write_ue(slice_.num_entry_point_offsets);
  if (slice_.num_entry_point_offsets == 0) return;
  bits_.write_ue(slice_.offset_len_minus1);
  for (uint32_t i = 0; i < slice_.num_entry_point_offsets; ++i) {
    slice_.entry_point_offset_minus1[i] = slice_.entry_point_offsets[i] - 1;
    bits_.write_u(slice_.entry_point_offset_minus1[i], slice_.offset_len_minus1 + 1);
  }
}

void HEVC_Slice::WriteExtension() {
  bits_.write_ue(slice_.slice_segment_header_extension_length);
  for (uint32_t i = 0; i < slice_.slice_segment_header_extension_length; ++i) {
    bits_.write_u(slice_.slice_segment_header_extension_data_byte[i], 8);
  }
}

}  // namespace cendro
