// The writer of the HEVC slice segment header (ITU-T H.265 7.3.6).
//
// A flag of the slice record counts only if the parameter sets let it be coded: otherwise the
// header follows the value that a decoder infers.
#pragma once

#include "cendro2/bitstream/HEVC_RPS.h"
#include "cendro2/wire/hevc_parameter_sets.h"

namespace cendro {

class HEVC_Slice {
 public:
  /// `bits` is scratch: a member of the controller, so that a frame allocates nothing.
  HEVC_Slice(HEVC_SLICE_HEADER_PARAMS& record, const HEVC_SEQUENCE_HEADER_PARAMS& sps,
             const HEVC_PICTURE_HEADER_PARAMS& pps, const HEVC_RPS& rps, WriteBits& bits)
      : slice_(record), sps_(sps), pps_(pps), rps_(rps), bits_(bits) {}

  /// Codes the start code, the NAL unit header and the escaped, aligned slice segment header into
  /// the record's `header`, and answers all their bits. Also brings the record's override flag,
  /// deblocking flag and entry points into line with what was coded.
  [[nodiscard]] HeaderResult generateSliceHeaderInKF();

 private:
  bool IsIdr() const;
  bool HasChroma() const;
  bool UsesTemporalPrediction() const;
  bool UsesSao() const;
  uint32_t ReferencesIn(unsigned list) const { return slice_.num_ref_idx_active_minus1[list] + 1; }
  bool CountsAreValid() const;

  void slice_header();
  /// Answers whether the segment is a dependent one.
  bool WriteSegmentAddress();
  void WriteIndependentFields();
  void WriteReferenceSets();
  void WriteInterPrediction();
  void WriteReferenceCounts();
  void WriteListModifications();
  void WriteCollocatedPicture();
  void pred_weight_table();
  void WriteWeightsOf(unsigned list);
  void WriteQuantiser();
  void WriteLoopFilters();
  void WriteEntryPoints();
  void WriteExtension();

  HEVC_SLICE_HEADER_PARAMS& slice_;
  const HEVC_SEQUENCE_HEADER_PARAMS& sps_;
  const HEVC_PICTURE_HEADER_PARAMS& pps_;
  const HEVC_RPS& rps_;
  WriteBits& bits_;
};

}  // namespace cendro
