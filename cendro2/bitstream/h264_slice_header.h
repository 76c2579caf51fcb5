// The writer of the H.264 slice header (ITU-T H.264 7.3.3).
#pragma once

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/wire/h264_syntax.h"

namespace cendro {

class Slice {
 public:
  /// `bits` is scratch: a member of the controller, so that a frame allocates nothing.
  Slice(H264_SLICE_HEADER_PARAMS& record, WriteBits& bits) : slice_(record), bits_(bits) {}

  /// Codes what all slices of the picture share into the record's `header`, and answers its bits.
  /// The pipe puts the NAL header and first_mb_in_slice before it, and does the escaping.
  [[nodiscard]] HeaderResult generateSliceHeaderInKF(const H264_SEQUENCE_HEADER_PARAMS& sps,
                                                     const H264_PICTURE_HEADER_PARAMS& pps);

  /// Appends the header to the writer and answers its bits. Sets the record's
  /// num_ref_idx_active_override_flag.
  [[nodiscard]] HeaderResult slice_header(const H264_SEQUENCE_HEADER_PARAMS& sps,
                                          const H264_PICTURE_HEADER_PARAMS& pps,
                                          bool omit_first_mb);

 private:
  bool ListsAreWellFormed() const;
  void WritePictureIdentity(const H264_SEQUENCE_HEADER_PARAMS& sps);
  void WritePictureOrder(const H264_SEQUENCE_HEADER_PARAMS& sps,
                         const H264_PICTURE_HEADER_PARAMS& pps);
  void WriteReferenceCounts(const H264_PICTURE_HEADER_PARAMS& pps);
  void ref_pic_list_modification();
  void pred_weight_table(bool with_chroma);
  void dec_ref_pic_marking();
  void WriteQuantiser();
  void WriteDeblocking();

  H264_SLICE_HEADER_PARAMS& slice_;
  WriteBits& bits_;
};

}  // namespace cendro
