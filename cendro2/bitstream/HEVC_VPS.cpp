#include "cendro2/bitstream/HEVC_VPS.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "base/arithmetic.h"
#include "cendro2/bitstream/common_syntax.h"

namespace cendro {
namespace {

constexpr uint32_t kReservedOnes = 0xFFFF;
constexpr uint8_t kMaxDimensionBitsMinus1 = 7;
/// The default_output_layer_idc with which every output layer set lists its output layers.
constexpr uint8_t kExplicitOutputLayers = 2;

bool IsSupported(const HevcVpsExtension& extension, uint32_t max_layers_minus1) {
  const bool lacks_contents =
      extension.view_id_len || extension.vps_sub_layers_max_minus1_present_flag ||
      extension.max_tid_ref_present_flag || extension.chroma_and_bit_depth_vps_present_flag ||
      extension.conformance_window_vps_flag || extension.rep_format_idx_present_flag ||
      extension.vps_non_vui_extension_length || extension.vps_vui_present_flag ||
      extension.direct_dependency_all_layers_flag ||
      (max_layers_minus1 > 0 && extension.direct_dependency_flag[1][0]);
  return !lacks_contents && max_layers_minus1 < HevcVpsExtension::kLayers &&
         extension.num_add_layer_sets <= HevcVpsExtension::kAddedLayerSets &&
         std::ranges::max(extension.dimension_id_len_minus1) <= kMaxDimensionBitsMinus1;
}

}  // namespace

bool IsSupported(const HEVC_VIDEO_HEADER_PARAMS& vps) {
  return vps.vps_max_sub_layers_minus1 <= kMaxSubLayersMinus1 &&
         vps.vps_max_layer_id < HEVC_VIDEO_HEADER_PARAMS::kLayerIds &&
         vps.vps_num_layer_sets_minus1 < HEVC_VIDEO_HEADER_PARAMS::kLayerSets &&
         !(vps.vps_timing_info_present_flag && vps.vps_num_hrd_parameters != 0) &&
         (!vps.vps_extension_flag || IsSupported(vps.extension, vps.vps_max_layers_minus1));
}

HeaderResult HEVC_VPS::video_header_parameter_set_rbsp() {
  if (!IsSupported(vps_)) return kUnsupportedHeader;
  BeginParameterSet(bits_, hevc_nal::kVps);
  bits_.write_u(vps_.vps_video_parameter_set_id, 4);
  bits_.write_flag(vps_.vps_base_layer_internal_flag);
  bits_.write_flag(vps_.vps_base_layer_available_flag);
  bits_.write_u(vps_.vps_max_layers_minus1, 6);
  bits_.write_u(vps_.vps_max_sub_layers_minus1, 3);
  bits_.write_flag(vps_.vps_temporal_id_nesting_flag);
  bits_.write_u(kReservedOnes, 16);
  ptl_.ptl_parameters(bits_, /*profile_present=*/true, vps_.vps_max_sub_layers_minus1);
  WriteOrdering(bits_, vps_.ordering, vps_.vps_max_sub_layers_minus1);
  WriteLayerSets();
  if (bits_.write_flag(vps_.vps_timing_info_present_flag)) WriteTiming();
  if (bits_.write_flag(vps_.vps_extension_flag)) {
    while (!bits_.byte_aligned()) bits_.write_flag(true);
    vps_extension();
    bits_.write_flag(false);  // vps_extension2_flag
  }
  return FinishParameterSet(bits_, vps_);
}

void HEVC_VPS::WriteLayerSets() {
  bits_.write_u(vps_.vps_max_layer_id, 6);
  bits_.write_ue(vps_.vps_num_layer_sets_minus1);
  for (uint32_t set = 1; set <= vps_.vps_num_layer_sets_minus1; ++set) {
    for (uint32_t id = 0; id <= vps_.vps_max_layer_id; ++id) {
      bits_.write_flag(vps_.layer_id_included_flag[set][id]);
    }
  }
}

void HEVC_VPS::WriteTiming() {
  bits_.write_u(vps_.vps_num_units_in_tick, 32);
  bits_.write_u(vps_.vps_time_scale, 32);
  if (bits_.write_flag(vps_.vps_poc_proportional_to_timing_flag)) {
    bits_.write_ue(vps_.vps_num_ticks_poc_diff_one_minus1);
  }
  bits_.write_ue(vps_.vps_num_hrd_parameters);
}

void HEVC_VPS::vps_extension() {
  const bool two_layers = vps_.vps_max_layers_minus1 != 0;
  if (two_layers && vps_.vps_base_layer_internal_flag) {
    ptl_.ptl_parameters(bits_, /*profile_present=*/false, vps_.vps_max_sub_layers_minus1);
  }
  WriteScalability();
  bits_.write_u(extension_.view_id_len, 4);
  if (two_layers) bits_.write_flag(extension_.direct_dependency_flag[1][0]);
  const uint32_t added_sets = vps_encode_independent_layer_parameters();

  bits_.write_flag(extension_.vps_sub_layers_max_minus1_present_flag);
  bits_.write_flag(extension_.max_tid_ref_present_flag);
  bits_.write_flag(extension_.default_ref_layers_active_flag);
  bits_.write_ue(extension_.vps_num_profile_tier_level_minus1);
  const uint32_t output_sets =
      WriteOutputLayerSets(vps_.vps_num_layer_sets_minus1 + 1 + added_sets);
  WriteRepresentationFormats();
  bits_.write_flag(extension_.max_one_active_ref_layer_flag);
  bits_.write_flag(false);  // vps_poc_lsb_aligned_flag
  WriteDpbSize(output_sets);

  bits_.write_ue(extension_.direct_dep_type_len_minus2);
  bits_.write_flag(extension_.direct_dependency_all_layers_flag);
  bits_.write_ue(extension_.vps_non_vui_extension_length);
  bits_.write_flag(extension_.vps_vui_present_flag);
}

void HEVC_VPS::WriteScalability() {
  const bool splitting = bits_.write_flag(extension_.splitting_flag);
  for (unsigned type = 0; type < HevcVpsExtension::kScalabilityTypes; ++type) {
    bits_.write_flag(extension_.scalability_mask_flag >> type & 1);
  }
  const int types = std::popcount(extension_.scalability_mask_flag);
  for (int type = 0; type < types - splitting; ++type) {
    bits_.write_u(extension_.dimension_id_len_minus1[type], 3);
  }

  const bool ids_present = bits_.write_flag(extension_.vps_nuh_layer_id_present_flag);
  for (uint32_t layer = 1; layer <= vps_.vps_max_layers_minus1; ++layer) {
    if (ids_present) bits_.write_u(extension_.layer_id_in_nuh[layer], 6);
    for (int type = 0; !splitting && type < types; ++type) {
      bits_.write_u(extension_.dimension_id[layer][type],
                    extension_.dimension_id_len_minus1[type] + 1);
    }
  }
}

/// No layer depends on another, so each is independent and alone in its tree partition.
uint32_t HEVC_VPS::vps_encode_independent_layer_parameters() {
  constexpr uint32_t kLayersInTreePartition = 1;
  const uint32_t independent_layers = vps_.vps_max_layers_minus1 + 1;
  if (independent_layers == 1) return 0;

  bits_.write_ue(extension_.num_add_layer_sets);
  for (uint32_t set = 0; set < extension_.num_add_layer_sets; ++set) {
    for (uint32_t layer = 1; layer < independent_layers; ++layer) {
      bits_.write_u(extension_.highest_layer_idx_plus1[set][layer],
                    base::CeilLog2(kLayersInTreePartition + 1));
    }
  }
  return extension_.num_add_layer_sets;
}

uint32_t HEVC_VPS::WriteOutputLayerSets(uint32_t layer_sets) {
  if (layer_sets == 1) return 1;
  bits_.write_ue(extension_.num_add_olss);
  bits_.write_u(extension_.default_output_layer_idc, 2);

  const uint32_t output_sets = layer_sets + extension_.num_add_olss;
  for (uint32_t output_set = 1; output_set < output_sets; ++output_set) {
    if (output_set > vps_.vps_num_layer_sets_minus1 ||
        extension_.default_output_layer_idc == kExplicitOutputLayers) {
      // An added output layer set stands for layer set 1. Every layer is an output.
      const uint32_t layers = LayersInSet(output_set < layer_sets ? output_set : 1);
      for (uint32_t layer = 0; layer < layers; ++layer) bits_.write_flag(true);
    }
    bits_.write_flag(false);  // alt_output_layer_flag
  }
  return output_sets;
}

uint32_t HEVC_VPS::LayersInSet(uint32_t set) const {
  if (set > vps_.vps_num_layer_sets_minus1) {
    const auto added =
        std::span(extension_.highest_layer_idx_plus1[set - vps_.vps_num_layer_sets_minus1 - 1]);
    return std::accumulate(added.begin() + 1, added.end(), 0u);
  }
  const auto included =
      std::span(vps_.layer_id_included_flag[set]).first(vps_.vps_max_layer_id + 1);
  return included.size() - std::ranges::count(included, 0);
}

/// The record holds one format, which stands for all of them.
void HEVC_VPS::WriteRepresentationFormats() {
  bits_.write_ue(extension_.vps_num_rep_formats_minus1);
  for (uint32_t format = 0; format <= extension_.vps_num_rep_formats_minus1; ++format) {
    bits_.write_u(extension_.pic_width_vps_in_luma_samples, 16);
    bits_.write_u(extension_.pic_height_vps_in_luma_samples, 16);
    bits_.write_flag(extension_.chroma_and_bit_depth_vps_present_flag);
    bits_.write_flag(extension_.conformance_window_vps_flag);
  }
  if (extension_.vps_num_rep_formats_minus1 > 0) {
    bits_.write_flag(extension_.rep_format_idx_present_flag);
  }
}

void HEVC_VPS::WriteDpbSize(uint32_t output_layer_sets) {
  for (uint32_t set = 1; set < output_layer_sets; ++set) {
    bits_.write_flag(base::ShiftRight(extension_.sub_layer_flag_info_present_flag, set) & 1);
    WriteOrderingOf(bits_, vps_.ordering, 0);
  }
}

}  // namespace cendro
