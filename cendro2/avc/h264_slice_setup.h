// The per-picture fields of an H.264 slice header, from the frame's entry in the encoding
// parameters: NAL reference and type, slice type, frame_num, idr_pic_id, the picture order count,
// the reference counts, the QP delta and, for B pictures, the temporal-direct scale factor. The
// header's bits are then coded by the slice writer.
//
// It runs twice a frame when the low-resolution pass runs on its own: first for that pass with
// `hold` set, then at the pipe start. Only the second moves the frame numbering on.
#pragma once

#include <cstdint>

#include "cendro2/wire/common_params.h"
#include "cendro2/wire/h264_syntax.h"

namespace cendro {

/// What the preparation takes from the frame's context.
struct SlicePerFrameFields {
  FrameType frame_type;
  uint32_t temporal_id;  ///< HEVC only.
  uint8_t qp;
  uint32_t poc;
  uint8_t non_reference;
};

/// 1 for a null `parameters`, else 0.
int CENDRO_H264_PrepareSliceHeader(sCommonParams* parameters, H264_SEQUENCE_HEADER_PARAMS* sps,
                                   const H264_PICTURE_HEADER_PARAMS* pps,
                                   H264_SLICE_HEADER_PARAMS* slice, unsigned context, int hold);

/// Always 0; logs and changes nothing for a null record or an unknown frame type.
int prepareSliceHeaderForFW(sCommonParams* parameters, const H264_PICTURE_HEADER_PARAMS* pps,
                            H264_SLICE_HEADER_PARAMS* slice, const SlicePerFrameFields* fields,
                            unsigned context, int hold);

void Setup_B_Frame(sCommonParams* parameters, const H264_PICTURE_HEADER_PARAMS* pps,
                   H264_SLICE_HEADER_PARAMS* slice, unsigned poc, unsigned char qp,
                   bool non_reference, unsigned context, int hold);

}  // namespace cendro
