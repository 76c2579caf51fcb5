// The writer of the HEVC picture parameter set (ITU-T H.265 7.3.2.3).
#pragma once

#include "cendro2/bitstream/HEVC_PTL.h"

namespace cendro {

/// False for a record that announces the multilayer extension, or that has a count out of range.
bool IsSupported(const HEVC_PICTURE_HEADER_PARAMS& pps);

constexpr bool HasRangeExtension(const HEVC_PICTURE_HEADER_PARAMS& pps) {
  return pps.pps_extension_flag && pps.pps_range_extension_flag;
}

class HEVC_PPS {
 public:
  HEVC_PPS(HEVC_PICTURE_HEADER_PARAMS& record, WriteBits& bits) : pps_(record), bits_(bits) {}

  /// Codes one NAL unit, appends it to those that the record holds, and answers its bytes.
  [[nodiscard]] HeaderResult pic_parameter_set_rbsp();

 private:
  void WriteSliceControls();
  void WriteQuantiser();
  void WriteTiles();
  void WriteDeblocking();
  void WriteExtensions();
  void WriteRangeExtension();

  HEVC_PICTURE_HEADER_PARAMS& pps_;
  WriteBits& bits_;
};

}  // namespace cendro
