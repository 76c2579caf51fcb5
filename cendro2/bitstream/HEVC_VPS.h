// The writer of the HEVC video parameter set (ITU-T H.265 7.3.2.1), with a form of its extension
// for up to two layers that do not depend on each other.
#pragma once

#include "cendro2/bitstream/HEVC_PTL.h"

namespace cendro {

/// False for a record that announces contents which it cannot hold (HRD parameters, most of the
/// extension), or that has a count out of range.
bool IsSupported(const HEVC_VIDEO_HEADER_PARAMS& vps);

class HEVC_VPS {
 public:
  HEVC_VPS(HEVC_VIDEO_HEADER_PARAMS& record, WriteBits& bits)
      : vps_(record), extension_(record.extension), ptl_(record.PTL), bits_(bits) {}

  /// Codes one NAL unit into the record and answers its bytes.
  [[nodiscard]] HeaderResult video_header_parameter_set_rbsp();

 private:
  void WriteLayerSets();
  void WriteTiming();

  void vps_extension();
  void WriteScalability();
  /// Answers how many layer sets it added.
  uint32_t vps_encode_independent_layer_parameters();
  /// Answers how many output layer sets there are.
  uint32_t WriteOutputLayerSets(uint32_t layer_sets);
  uint32_t LayersInSet(uint32_t set) const;
  void WriteRepresentationFormats();
  void WriteDpbSize(uint32_t output_layer_sets);

  HEVC_VIDEO_HEADER_PARAMS& vps_;
  const HevcVpsExtension& extension_;
  HEVC_PTL ptl_;
  WriteBits& bits_;
};

}  // namespace cendro
