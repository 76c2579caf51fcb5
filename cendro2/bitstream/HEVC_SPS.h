// The writer of the HEVC sequence parameter set (ITU-T H.265 7.3.2.2).
#pragma once

#include "cendro2/bitstream/HEVC_PTL.h"
#include "cendro2/bitstream/HEVC_RPS.h"

namespace cendro {

/// False for a record that announces contents which it cannot hold (overscan, timing, extensions),
/// or that has a count or a field width out of range.
bool IsSupported(const HEVC_SEQUENCE_HEADER_PARAMS& sps);

class HEVC_SPS {
 public:
  HEVC_SPS(HEVC_SEQUENCE_HEADER_PARAMS& record, WriteBits& bits) : sps_(record), bits_(bits) {}

  /// Codes one NAL unit into the record and answers its bytes.
  [[nodiscard]] HeaderResult seq_parameter_set_rbsp(const HEVC_RPS& rps);

 private:
  void WritePictureFormat();
  void WriteBlockSizes();
  void WriteCodingTools();
  void vui_parameters();
  void WriteBitstreamRestriction();

  HEVC_SEQUENCE_HEADER_PARAMS& sps_;
  WriteBits& bits_;
};

}  // namespace cendro
