/*
 * Fills the H.264 slice header fields of one picture from its frame type, its references and the
 * state kept in sCommonParams. CENDRO_H264_PrepareSliceHeader gathers the per-frame values and
 * hands them to prepareSliceHeaderForFW, which runs the setup for the frame type and then derives
 * the QP delta, the picture order and the override flag. The frame_num counter, the last IDR's
 * order and id and the previous picture's reference flag carry over between calls, so pictures
 * must be prepared in coding order. A nonzero hold prepares a picture ahead of time without
 * advancing the counter or recording the flag.
 */
#include "cendro2/avc/h264_slice_setup.h"

#include <algorithm>
#include <cstdlib>

#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr unsigned kList0 = 0, kList1 = 1;
/// The per-reference pipe value of list 1's first reference, before a B frame sets it.
constexpr int16_t kNoBackwardValue = 255;

// An index out of range falls back to slot 0, which keeps the per-sequence arrays in bounds.
unsigned Sequence(const sCommonParams& parameters) {
  return parameters.sequence_index < kSequences ? parameters.sequence_index : 0;
}

// A zero entry is an empty slot. The callers subtract one, so two references give 1 and an empty
// list gives -1.
int32_t PresentReferences(const sCommonParams& parameters, unsigned context, unsigned list) {
  int32_t count = 0;
  for (const uint32_t reference : parameters.references[context].list[list])
    count += reference != 0;
  return count;
}

uint8_t QpOfFrame(const sCommonParams& parameters, FrameType type) {
  uint32_t qp = 0;
  switch (type) {
    case FrameType::kI:
    case FrameType::kIdr:
      qp = parameters.init_qp[0];
      break;
    case FrameType::kP:
      qp = parameters.init_qp[1];
      break;
    case FrameType::kB:
    case FrameType::kReferenceB:
      qp = parameters.init_qp[2];
      break;
    default:
      break;
  }
  // With rate control on, its QP replaces the one chosen by frame type, and a nonzero look-ahead
  // index selects the second entry.
  if (parameters.rate_control_flag == CENDRO_RC_ON)
    qp = parameters.qp[parameters.lookAheadPassRcIndex != 0];
  return static_cast<uint8_t>(qp);
}

/// frame_num moves on unless this is the preparation for the low-resolution pass or the previous
/// picture was no reference.
void AdvanceFrameNum(sCommonParams& parameters, H264_SLICE_HEADER_PARAMS& slice, int hold) {
  // Starting from an IDR at 0, a reference P gets 1, a non-reference B gets 2, and the P after it
  // also gets 2 because the B was no reference.
  uint32_t& counter = parameters.frame_num_counter[Sequence(parameters)];
  if (hold == 0 && parameters.previous_non_reference == 0) ++counter;
  slice.frame_num = counter;
}

// Both values are relative: the QP to the picture parameter set's initial QP, the order to the
// sequence's last IDR. QP 30 with pic_init_qp_minus26 of 2 gives a delta of 2; order 48 after an
// IDR at 40 gives 8.
void SetQpAndOrder(const sCommonParams& parameters, const H264_PICTURE_HEADER_PARAMS& pps,
                   H264_SLICE_HEADER_PARAMS& slice, uint32_t poc, uint8_t qp) {
  slice.slice_qp_delta = qp - pps.pic_init_qp_minus26 - 26;
  slice.pic_order_cnt_lsb = poc - parameters.last_idr_poc[Sequence(parameters)];
}

// The flag is needed when a slice's reference count departs from the defaults. List 1 counts for B
// pictures only, since the -1 that a P slice holds there would otherwise raise it.
void SetOverride(const H264_PICTURE_HEADER_PARAMS& pps, H264_SLICE_HEADER_PARAMS& slice,
                 bool with_list1) {
  const auto differs = [&](unsigned list) {
    return slice.num_ref_idx_active_minus1[list] !=
           static_cast<int32_t>(pps.num_ref_idx_default_active_minus1[list]);
  };
  slice.num_ref_idx_active_override_flag = differs(kList0) || (with_list1 && differs(kList1));
}

void SetupIntra(sCommonParams& parameters, H264_SLICE_HEADER_PARAMS& slice, int hold) {
  slice.nal_ref_idc = 1;
  slice.nal_unit_type = h264_nal::kSlice;
  slice.IdrPicFlag = 0;
  slice.slice_type = SliceType::kI;
  AdvanceFrameNum(parameters, slice, hold);
  slice.num_ref_idx_active_minus1[kList0] = -1;
  slice.num_ref_idx_active_minus1[kList1] = -1;
}

void SetupP(sCommonParams& parameters, H264_SLICE_HEADER_PARAMS& slice, bool non_reference,
            unsigned context, int hold) {
  slice.nal_ref_idc = non_reference ? 0 : 1;
  slice.nal_unit_type = h264_nal::kSlice;
  slice.IdrPicFlag = 0;
  slice.slice_type = SliceType::kP;
  AdvanceFrameNum(parameters, slice, hold);
  slice.num_ref_idx_active_minus1[kList0] = PresentReferences(parameters, context, kList0) - 1;
  slice.num_ref_idx_active_minus1[kList1] = -1;
}

// Restarts frame_num and makes this picture the origin for later orders. H.264 wants successive
// IDR pictures to differ in idr_pic_id, so it toggles between 0 and 1, starting from 0 at order 0.
// The value it toggles from is stored by CENDRO_H264_PrepareSliceHeader, not here.
void SetupIdr(sCommonParams& parameters, H264_SLICE_HEADER_PARAMS& slice, uint32_t poc) {
  slice.nal_ref_idc = 1;
  slice.nal_unit_type = h264_nal::kIdrSlice;
  slice.IdrPicFlag = 1;
  slice.slice_type = SliceType::kI;
  parameters.frame_num_counter[Sequence(parameters)] = 0;
  slice.frame_num = 0;
  if (poc == 0) {
    slice.idr_pic_id = 0;
  } else {
    slice.idr_pic_id = parameters.last_idr_pic_id == 0 ? 1 : 0;
  }
  slice.num_ref_idx_active_minus1[kList0] = -1;
  slice.num_ref_idx_active_minus1[kList1] = -1;
  parameters.last_idr_poc[Sequence(parameters)] = poc;
}

int32_t Clip3(int32_t low, int32_t high, int32_t value) { return std::clamp(value, low, high); }

/// H.264 8.4.1.2.3 for the first reference of each list.
int16_t TemporalDirectScale(uint32_t poc, uint32_t forward_poc, uint32_t backward_poc) {
  const int32_t tb = Clip3(-128, 127, static_cast<int32_t>(poc - forward_poc));
  const int32_t td = Clip3(-128, 127, static_cast<int32_t>(backward_poc - forward_poc));
  const int32_t tx = td == 0 ? 0 : (16384 + std::abs(td / 2)) / td;
  return static_cast<int16_t>(Clip3(-1024, 1023, (tb * tx + 32) >> 6));
}

}  // namespace

// Returns 1 only when parameters is null. A null pps or slice is logged by the inner call and
// still returns 0.
int CENDRO_H264_PrepareSliceHeader(sCommonParams* parameters, H264_SEQUENCE_HEADER_PARAMS*,
                                   const H264_PICTURE_HEADER_PARAMS* pps,
                                   H264_SLICE_HEADER_PARAMS* slice, unsigned context, int hold) {
  if (parameters == nullptr) {
    CLogger::Log("CENDRO ERROR: CENDRO_H264_PrepareSliceHeader pEncParams == NULL\n");
    return 1;
  }
  context %= kFrameContexts;
  const FrameType type = parameters->frame_info[context].frame_type;
  const SlicePerFrameFields fields{.frame_type = type,
                                   .temporal_id = 0,
                                   .qp = QpOfFrame(*parameters, type),
                                   .poc = parameters->frame_info[context].poc,
                                   .non_reference = parameters->references[context].non_reference};
  prepareSliceHeaderForFW(parameters, pps, slice, &fields, context, hold);
  // The setups other than IDR leave idr_pic_id alone, so the id stored then is the one the slice
  // already held.
  if (slice != nullptr) {
    slice->header_requested = 1;
    parameters->last_frame_num = slice->frame_num;
    parameters->last_idr_pic_id = slice->idr_pic_id;
  }
  return 0;
}

// Each path returns 0, rejected input included; a refusal shows only in the log.
int prepareSliceHeaderForFW(sCommonParams* parameters, const H264_PICTURE_HEADER_PARAMS* pps,
                            H264_SLICE_HEADER_PARAMS* slice, const SlicePerFrameFields* fields,
                            unsigned context, int hold) {
  if (pps == nullptr) {
    CLogger::Log("CENDRO ERROR: prepareSliceHeaderForFW with pps = NULL \n");
    return 0;
  }
  if (slice == nullptr) {
    CLogger::Log("CENDRO ERROR: prepareSliceHeaderForFW with slice_header = NULL \n");
    return 0;
  }
  if (fields == nullptr || parameters == nullptr) {
    CLogger::Log("CENDRO ERROR: prepareSliceHeaderForFW with s = NULL \n");
    return 0;
  }
  context %= kFrameContexts;
  slice->reference_values[kList1][0] = kNoBackwardValue;
  const bool non_reference = fields->non_reference != 0;
  switch (fields->frame_type) {
    case FrameType::kI:
      SetupIntra(*parameters, *slice, hold);
      break;
    case FrameType::kP:
      SetupP(*parameters, *slice, non_reference, context, hold);
      break;
    case FrameType::kB:
    case FrameType::kReferenceB:
      Setup_B_Frame(parameters, pps, slice, fields->poc, fields->qp, non_reference, context, hold);
      break;
    case FrameType::kIdr:
      SetupIdr(*parameters, *slice, fields->poc);
      break;
    default:
      CLogger::Log("CENDRO ERROR: prepareSliceHeaderForFW frametype not recognized\n");
      return 0;
  }
  // This must follow the setup, because SetupIdr moves the origin that the order is measured from.
  SetQpAndOrder(*parameters, *pps, *slice, fields->poc, fields->qp);
  if (fields->frame_type == FrameType::kIdr) slice->pic_order_cnt_lsb = 0;
  SetOverride(*pps, *slice, IsB(fields->frame_type));
  // The low-resolution pass prepares the same picture ahead of the pipe: were it to record the
  // flag, the pipe's preparation would take the picture's own flag for its predecessor's.
  if (hold == 0) parameters->previous_non_reference = fields->non_reference;
  return 0;
}

// Repeats the context reduction and the QP and order step so that it also works when called
// directly. Through prepareSliceHeaderForFW the second calculation gives the same values.
void Setup_B_Frame(sCommonParams* parameters, const H264_PICTURE_HEADER_PARAMS* pps,
                   H264_SLICE_HEADER_PARAMS* slice, unsigned poc, unsigned char qp,
                   bool non_reference, unsigned context, int hold) {
  context %= kFrameContexts;
  slice->nal_ref_idc = non_reference ? 0 : 1;
  slice->nal_unit_type = h264_nal::kSlice;
  slice->IdrPicFlag = 0;
  slice->slice_type = SliceType::kB;
  AdvanceFrameNum(*parameters, *slice, hold);
  slice->num_ref_idx_active_minus1[kList0] = PresentReferences(*parameters, context, kList0) - 1;
  slice->num_ref_idx_active_minus1[kList1] = PresentReferences(*parameters, context, kList1) - 1;
  SetQpAndOrder(*parameters, *pps, *slice, poc, qp);
  const ContextReferences& references = parameters->references[context];
  // Only the first reference of each list enters the scale, and the result is kept with list 0.
  slice->reference_values[kList0][0] =
      TemporalDirectScale(poc, references.poc[kList0][0], references.poc[kList1][0]);
}

}  // namespace cendro
