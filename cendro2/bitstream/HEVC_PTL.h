// What the HEVC parameter sets share: profile, tier and level (ITU-T H.265 7.3.3), the buffering
// needs of the sub-layers, and the way a coded set is left in its record.
#pragma once

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/wire/hevc_parameter_sets.h"

namespace cendro {

inline constexpr uint32_t kMaxSubLayersMinus1 = 6;

class HEVC_PTL {
 public:
  explicit HEVC_PTL(const HEVC_PTL_PARAMS& record) : ptl_(record) {}

  void ptl_parameters(WriteBits& bits, bool profile_present, uint32_t max_sub_layers_minus1) const;

 private:
  void WriteGeneralProfile(WriteBits& bits) const;
  void WriteSubLayerProfile(WriteBits& bits, unsigned layer) const;

  const HEVC_PTL_PARAMS& ptl_;
};

template <unsigned kSubLayers>
void WriteOrderingOf(WriteBits& bits, const HevcSubLayerOrdering<kSubLayers>& ordering,
                     uint32_t layer) {
  bits.write_ue(ordering.max_dec_pic_buffering_minus1[layer]);
  bits.write_ue(ordering.max_num_reorder_pics[layer]);
  bits.write_ue(ordering.max_latency_increase_plus1[layer]);
}

template <unsigned kSubLayers>
void WriteOrdering(WriteBits& bits, const HevcSubLayerOrdering<kSubLayers>& ordering,
                   uint32_t max_sub_layers_minus1) {
  const bool all = bits.write_flag(ordering.sub_layer_ordering_info_present_flag);
  for (uint32_t layer = all ? 0 : max_sub_layers_minus1; layer <= max_sub_layers_minus1; ++layer) {
    WriteOrderingOf(bits, ordering, layer);
  }
}

inline void BeginParameterSet(WriteBits& bits, uint8_t nal_unit_type) {
  bits.hevc_nal_header(nal_unit_type, /*nuh_layer_id=*/0, /*nuh_temporal_id_plus1=*/1);
}

/// Ends the NAL unit and stores it `offset` bytes into the record's area.
template <typename Record>
HeaderResult FinishParameterSet(WriteBits& bits, Record& record, uint32_t offset = 0) {
  if (offset > sizeof record.header) return std::unexpected(HeaderError::kTooLong);
  const HeaderResult bytes = bits.RbspTrailingBits(std::span(record.header).subspan(offset));
  if (bytes) {
    record.header_len = 8 * (offset + *bytes);
    record.epc = bits.overhead_bits();
  }
  return bytes;
}

}  // namespace cendro
