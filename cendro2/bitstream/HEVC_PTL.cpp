#include "cendro2/bitstream/HEVC_PTL.h"

namespace cendro {
namespace {

/// The profiles that have constraint flags: the format range extensions, and in a sub-layer also
/// the three after them.
constexpr uint32_t kRangeExtensionProfile = 4;
constexpr uint32_t kLastExtendedProfile = 7;
/// What follows the constraint flags, all zeros.
constexpr uint32_t kReservedBits = 35;

}  // namespace

void HEVC_PTL::ptl_parameters(WriteBits& bits, bool profile_present,
                              uint32_t max_sub_layers_minus1) const {
  if (profile_present) WriteGeneralProfile(bits);
  bits.write_u(ptl_.general_level_idc, 8);

  for (unsigned layer = 0; layer < max_sub_layers_minus1; ++layer) {
    bits.write_flag(ptl_.sub_layer_profile_present_flag[layer]);
    bits.write_flag(ptl_.sub_layer_level_present_flag[layer]);
  }
  if (max_sub_layers_minus1 > 0) {
    bits.write_u(0, 2 * (HEVC_PTL_PARAMS::kSubLayers - max_sub_layers_minus1));
  }
  for (unsigned layer = 0; layer < max_sub_layers_minus1; ++layer) {
    if (ptl_.sub_layer_profile_present_flag[layer]) WriteSubLayerProfile(bits, layer);
    if (ptl_.sub_layer_level_present_flag[layer]) bits.write_u(ptl_.sub_layer_level_idc[layer], 8);
  }
}

void HEVC_PTL::WriteGeneralProfile(WriteBits& bits) const {
  bits.write_u(ptl_.general_profile_space, 2);
  bits.write_flag(ptl_.general_tier_flag);
  bits.write_u(ptl_.general_profile_idc, 5);
  for (const uint8_t flag : ptl_.general_profile_compatibility_flag) bits.write_flag(flag);
  for (const uint8_t flag : ptl_.general_source_flag) bits.write_flag(flag);

  const bool constrained = ptl_.general_profile_idc == kRangeExtensionProfile ||
                           ptl_.general_profile_compatibility_flag[kRangeExtensionProfile];
  for (const uint8_t flag : ptl_.general_constraint_flag) bits.write_flag(constrained && flag);
  bits.write_u(0, kReservedBits);
}

void HEVC_PTL::WriteSubLayerProfile(WriteBits& bits, unsigned layer) const {
  const auto& compatible = ptl_.sub_layer_profile_compatibility_flag[layer];
  bits.write_u(ptl_.sub_layer_profile_space[layer], 2);
  bits.write_flag(ptl_.sub_layer_tier_flag[layer]);
  bits.write_u(ptl_.sub_layer_profile_idc[layer], 5);
  for (const uint8_t flag : compatible) bits.write_flag(flag);
  for (const auto& flags : ptl_.sub_layer_source_flag) bits.write_flag(flags[layer]);

  bool constrained = false;
  for (uint32_t profile = kRangeExtensionProfile; profile <= kLastExtendedProfile; ++profile) {
    constrained |= ptl_.sub_layer_profile_idc[layer] == profile || compatible[profile];
  }
  for (const auto& flags : ptl_.sub_layer_constraint_flag)
    bits.write_flag(constrained && flags[layer]);
  bits.write_u(0, kReservedBits);
}

}  // namespace cendro
