/*
 * Codes an H.264 slice header field by field, in the order of the standard's syntax, and leaves
 * out what the slice type and the parameter sets rule out. generateSliceHeaderInKF resets the
 * writer, runs slice_header without first_mb_in_slice and copies the bits into the record;
 * slice_header can also append to a writer that already holds a NAL header. The checks on the
 * records come before the first field, so a refusal adds no bits. The helpers share the record and
 * the writer, and their order is part of the format: the fields carry no tags, so a decoder finds
 * them by position alone.
 */
#include "cendro2/bitstream/h264_slice_header.h"

#include <algorithm>

#include "cendro2/bitstream/common_syntax.h"
#include "cendro2/bitstream/h264_parameter_sets.h"

namespace cendro {
namespace {

using Modification = H264ListModification::Kind;
using Operation = H264MemoryOperation::Kind;

constexpr uint32_t kExplicitBipredWeights = 1;
constexpr uint32_t kDeblockingOff = 1;

// A B slice carries a table only in explicit mode, because in implicit mode (2) the decoder
// derives the weights from picture distances. Slices without reference lists have nothing to
// weight, whatever the picture parameter set says.
bool HasWeights(SliceType type, const H264_PICTURE_HEADER_PARAMS& pps) {
  if (type == SliceType::kB) return pps.weighted_bipred_idc == kExplicitBipredWeights;
  return ListsOf(type) != 0 && pps.weighted_pred_flag;
}

// The operands must follow the operation code in this order. The tests are separate because one
// operation can need two operands: kMakeLongTerm writes the picture difference and then the frame
// index. kEnd matches none of them and is coded as the bare operation.
void WriteMemoryOperation(WriteBits& bits, const H264MemoryOperation& entry) {
  const Operation operation = entry.memory_management_control_operation;
  bits.write_ue(static_cast<uint32_t>(operation));
  if (operation == Operation::kDropShortTerm || operation == Operation::kMakeLongTerm) {
    bits.write_ue(entry.difference_of_pic_nums_minus1);
  }
  if (operation == Operation::kDropLongTerm) bits.write_ue(entry.long_term_pic_num);
  if (operation == Operation::kMakeLongTerm || operation == Operation::kMarkCurrentLongTerm) {
    bits.write_ue(entry.long_term_frame_idx);
  }
  if (operation == Operation::kLimitLongTerm) bits.write_ue(entry.max_long_term_frame_idx_plus1);
}

}  // namespace

HeaderResult Slice::generateSliceHeaderInKF(const H264_SEQUENCE_HEADER_PARAMS& sps,
                                            const H264_PICTURE_HEADER_PARAMS& pps) {
  bits_.restWriteBits(/*emulation_prevention=*/false);
  const HeaderResult length = slice_header(sps, pps, /*omit_first_mb=*/true);
  if (!length) return length;
  // The length was taken before this padding, so the answer counts header bits and not whole
  // bytes.
  bits_.align();
  const HeaderResult copied = bits_.CopyTo(slice_.header);
  // A failed copy takes the place of the length, so a caller never gets a bit count for a header
  // that was not stored.
  return copied ? length : copied;
}

HeaderResult Slice::slice_header(const H264_SEQUENCE_HEADER_PARAMS& sps,
                                 const H264_PICTURE_HEADER_PARAMS& pps, bool omit_first_mb) {
  const SliceType type = slice_.slice_type;
  // The slice type is tested first because ListsAreWellFormed passes it to ListsOf.
  if (type > SliceType::kSi || !IsSupported(sps) || !IsSupported(pps) || !ListsAreWellFormed()) {
    return kUnsupportedHeader;
  }
  // The writer may already hold a NAL header, so the answer is a difference and not the writer's
  // total.
  const uint64_t start = bits_.total_bits();
  if (!omit_first_mb) bits_.write_ue(slice_.first_mb_in_slice);
  WritePictureIdentity(sps);
  WritePictureOrder(sps, pps);
  if (pps.redundant_pic_cnt_present_flag) bits_.write_ue(slice_.redundant_pic_cnt);
  if (type == SliceType::kB) bits_.write_flag(slice_.direct_spatial_mv_pred_flag);
  WriteReferenceCounts(pps);
  ref_pic_list_modification();
  // The chroma weights depend on ChromaArrayType and not on chroma_format_idc, since separately
  // coded colour planes are each treated as monochrome.
  if (HasWeights(type, pps)) pred_weight_table(ChromaArrayType(sps) != 0);
  // A picture that is not used for reference has no marking syntax at all.
  if (slice_.nal_ref_idc != 0) dec_ref_pic_marking();
  if (pps.entropy_coding_mode_flag && ListsOf(type) != 0) bits_.write_ue(slice_.cabac_init_idc);
  WriteQuantiser();
  if (pps.deblocking_filter_control_present_flag) WriteDeblocking();
  return bits_.total_bits() - start;
}

/// Every list that will be coded fits the record, and has its end mark.
bool Slice::ListsAreWellFormed() const {
  for (unsigned list = 0; list < ListsOf(slice_.slice_type); ++list) {
    // The field is one less than the count, and pred_weight_table uses it as its last index, so
    // kMaxWeightedReferences itself is already too large.
    if (slice_.num_ref_idx_active_minus1[list] >= int32_t{kMaxWeightedReferences}) return false;
    // ref_pic_list_modification stops at the end mark. Without one, a decoder would go on to read
    // the fields behind the list as further entries.
    if (slice_.ref_pic_list_modification_flag[list] &&
        std::ranges::count(slice_.list_modifications[list], Modification::kEnd,
                           &H264ListModification::modification_of_pic_nums_idc) == 0) {
      return false;
    }
  }
  // These are the conditions under which dec_ref_pic_marking reaches the operations; in other
  // slices a missing end mark does no harm.
  const bool marks =
      slice_.nal_ref_idc != 0 && !slice_.IdrPicFlag && slice_.adaptive_ref_pic_marking_mode_flag;
  return !marks ||
         std::ranges::count(slice_.memory_operations, Operation::kEnd,
                            &H264MemoryOperation::memory_management_control_operation) != 0;
}

void Slice::WritePictureIdentity(const H264_SEQUENCE_HEADER_PARAMS& sps) {
  bits_.write_ue(static_cast<uint32_t>(slice_.slice_type));
  bits_.write_ue(slice_.pic_parameter_set_id);
  if (sps.separate_colour_plane_flag) bits_.write_u(slice_.colour_plane_id, 2);
  // The width comes from the sequence parameter set: log2_max_frame_num_minus4 of 2 gives 6 bits,
  // enough for frame numbers 0 to 63.
  bits_.write_u(slice_.frame_num, sps.log2_max_frame_num_minus4 + 4);
  // write_flag hands back the flag it wrote, so bottom_field_flag follows only a set
  // field_pic_flag.
  if (!sps.frame_mbs_only_flag && bits_.write_flag(slice_.field_pic_flag)) {
    bits_.write_flag(slice_.bottom_field_flag);
  }
  if (slice_.IdrPicFlag) bits_.write_ue(slice_.idr_pic_id);
}

void Slice::WritePictureOrder(const H264_SEQUENCE_HEADER_PARAMS& sps,
                              const H264_PICTURE_HEADER_PARAMS& pps) {
  // With frame_mbs_only_flag set, field_pic_flag was not coded and a decoder takes it as 0, so the
  // record's value must not count here either.
  const bool is_field = !sps.frame_mbs_only_flag && slice_.field_pic_flag;
  const bool with_bottom = pps.bottom_field_pic_order_in_frame_present_flag && !is_field;
  // Type 2 writes nothing, because the decoder derives the output order from frame_num.
  if (sps.pic_order_cnt_type == 0) {
    bits_.write_u(slice_.pic_order_cnt_lsb, sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    if (with_bottom) bits_.write_se(slice_.delta_pic_order_cnt_bottom);
  } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    bits_.write_se(slice_.delta_pic_order_cnt[0]);
    if (with_bottom) bits_.write_se(slice_.delta_pic_order_cnt[1]);
  }
}

// The override flag is worked out here and not taken from the caller. With defaults of 0 and 0 and
// a B slice whose fields are 0 and 1, list 1 differs, so the flag is 1 and both fields follow.
// List 1 is compared only when the slice has two lists.
void Slice::WriteReferenceCounts(const H264_PICTURE_HEADER_PARAMS& pps) {
  const auto differs = [&](unsigned list) {
    return static_cast<uint32_t>(slice_.num_ref_idx_active_minus1[list]) !=
           pps.num_ref_idx_default_active_minus1[list];
  };
  const unsigned lists = ListsOf(slice_.slice_type);
  slice_.num_ref_idx_active_override_flag = differs(0) || (lists == 2 && differs(1));
  if (lists == 0 || !bits_.write_flag(slice_.num_ref_idx_active_override_flag)) return;
  for (unsigned list = 0; list < lists; ++list)
    bits_.write_ue(slice_.num_ref_idx_active_minus1[list]);
}

void Slice::ref_pic_list_modification() {
  for (unsigned list = 0; list < ListsOf(slice_.slice_type); ++list) {
    if (!bits_.write_flag(slice_.ref_pic_list_modification_flag[list])) continue;
    for (const H264ListModification& entry : slice_.list_modifications[list]) {
      const Modification kind = entry.modification_of_pic_nums_idc;
      bits_.write_ue(static_cast<uint32_t>(kind));
      // The end code itself has to be written before the loop stops.
      if (kind == Modification::kEnd) break;
      if (kind == Modification::kLongTerm) bits_.write_ue(entry.long_term_pic_num);
      // kAdd and the kinds below it carry a picture number difference; a long-term entry carries
      // its own number instead.
      if (kind <= Modification::kAdd) bits_.write_ue(entry.abs_diff_pic_num_minus1);
    }
  }
}

void Slice::pred_weight_table(bool with_chroma) {
  const CENDRO_PRED_WEIGHT_TABLE& table = slice_.weights;
  bits_.write_ue(table.luma_log2_weight_denom);
  if (with_chroma) bits_.write_ue(table.chroma_log2_weight_denom);
  for (unsigned list = 0; list < ListsOf(slice_.slice_type); ++list) {
    for (int32_t i = 0; i <= slice_.num_ref_idx_active_minus1[list]; ++i) {
      if (bits_.write_flag(table.luma_weight_flag[list][i])) {
        bits_.write_se(table.luma_weight[list][i]);
        bits_.write_se(table.luma_offset[list][i]);
      }
      // Without chroma not even the flag is coded, so the order of the two tests matters.
      if (!with_chroma || !bits_.write_flag(table.chroma_weight_flag[list][i])) continue;
      for (unsigned component = 0; component < kChromaComponents; ++component) {
        bits_.write_se(table.chroma_weight[list][i][component]);
        bits_.write_se(table.chroma_offset[list][i][component]);
      }
    }
  }
}

void Slice::dec_ref_pic_marking() {
  // An IDR picture drops the earlier reference pictures, so two flags take the place of the
  // operations.
  if (slice_.IdrPicFlag) {
    bits_.write_flag(slice_.no_output_of_prior_pics_flag);
    bits_.write_flag(slice_.long_term_reference_flag);
    return;
  }
  // A clear flag selects the sliding window, which needs no operations.
  if (!bits_.write_flag(slice_.adaptive_ref_pic_marking_mode_flag)) return;
  for (const H264MemoryOperation& entry : slice_.memory_operations) {
    WriteMemoryOperation(bits_, entry);
    if (entry.memory_management_control_operation == Operation::kEnd) break;
  }
}

void Slice::WriteQuantiser() {
  const SliceType type = slice_.slice_type;
  bits_.write_se(slice_.slice_qp_delta);
  if (type == SliceType::kSp) bits_.write_flag(slice_.sp_for_switch_flag);
  if (type == SliceType::kSp || type == SliceType::kSi) bits_.write_se(slice_.slice_qs_delta);
}

void Slice::WriteDeblocking() {
  bits_.write_ue(slice_.disable_deblocking_filter_idc);
  // The offsets are absent only when the filter is off; the other modes still need them.
  if (slice_.disable_deblocking_filter_idc == kDeblockingOff) return;
  bits_.write_se(slice_.slice_alpha_c0_offset_div2);
  bits_.write_se(slice_.slice_beta_offset_div2);
}

}  // namespace cendro
