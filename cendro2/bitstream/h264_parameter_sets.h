// The writers of the H.264 sequence and picture parameter sets (ITU-T H.264 7.3.2.1.1, 7.3.2.2).
// Each codes one NAL unit into its record, through a writer with emulation prevention on, and
// answers the number of bytes.
#pragma once

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/wire/h264_syntax.h"

namespace cendro {

/// False for a record that sets a presence flag whose contents it cannot hold (aspect ratio,
/// overscan, timing, HRD, slice groups) or a field width that the standard does not allow.
bool IsSupported(const H264_SEQUENCE_HEADER_PARAMS& sps);
bool IsSupported(const H264_PICTURE_HEADER_PARAMS& pps);

class SPS {
 public:
  SPS(H264_SEQUENCE_HEADER_PARAMS& record, WriteBits& bits) : sps_(record), bits_(bits) {}

  /// Also leaves in the record's scaling lists the values that a decoder derives.
  [[nodiscard]] HeaderResult seq_parameter_set_rbsp();

  const H264_SEQUENCE_HEADER_PARAMS& record() const { return sps_; }

 private:
  void WriteProfileAndLevel();
  void WriteHighProfileFields();
  void WritePictureOrder();
  void WritePictureSize();
  void vui_parameters();

  H264_SEQUENCE_HEADER_PARAMS& sps_;
  WriteBits& bits_;
};

class PPS {
 public:
  PPS(H264_PICTURE_HEADER_PARAMS& record, WriteBits& bits) : pps_(record), bits_(bits) {}

  [[nodiscard]] HeaderResult pic_parameter_set_rbsp(const SPS& sps);

 private:
  void WriteHighProfileTail(uint32_t chroma_format_idc);

  H264_PICTURE_HEADER_PARAMS& pps_;
  WriteBits& bits_;
  /// The record carries no picture-level lists, so each is coded as absent.
  H264ScalingLists scaling_{};
};

}  // namespace cendro
