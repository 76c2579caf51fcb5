// The firmware's own choice of an HEVC picture's references: the slice's POC and type from the
// decided frame type, the reference set, the decoded-picture buffer's slots, the slice record
// that follows from them, and the rate-controlled QP.
#include <algorithm>
#include <cstring>

#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// The decoded-picture buffer's searches, as the reference sets of hierarchical streams use them.
class DpbReferenceSource final : public RpsReferenceSource {
 public:
  explicit DpbReferenceSource(const H265VideoEncoderDPB& dpb) : dpb_(dpb) {}

  std::optional<Found> ReferenceForP(uint32_t poc, uint32_t max_tid, uint32_t least_poc,
                                     std::optional<uint32_t> skip) const override {
    return Convert(dpb_.getValidRefPocForP(poc, max_tid, least_poc, skip));
  }
  std::optional<Found> Reference(uint32_t poc, bool after, uint32_t layer_limit, uint32_t tid_limit,
                                 std::optional<uint32_t> skip) const override {
    return Convert(dpb_.getValidRefPoc(poc, after, layer_limit, tid_limit, skip));
  }

 private:
  static std::optional<Found> Convert(std::optional<H265VideoEncoderDPB::FoundReference> found) {
    if (!found) return std::nullopt;
    return Found{found->poc, found->temporal_id, found->layer};
  }

  // Held by reference, not owned: the buffer must outlive this adapter. ChooseReferenceSet builds
  // one on the stack for a single calc_rps call, so the two never part.
  const H265VideoEncoderDPB& dpb_;
};

/// Bytes 4 to 19 of the update record: two byte limits, then their windows in 0.1 ms.
constexpr size_t kDataRateLimitBytes = 4, kDataRateLimitWindows = 12;

// Entries past count keep kNoPoc, and a count above kReferencesPerList is cut to it, so out is
// never overrun. Negative POCs wrap to unsigned: -1 is stored as 0xFFFFFFFF.
void ListPocs(H265ManageDPBBufferParams::PocList& out, const int32_t* pocs, uint32_t count) {
  out.fill(kNoPoc);
  for (uint32_t i = 0; i < std::min<uint32_t>(count, kReferencesPerList); ++i)
    out[i] = static_cast<uint32_t>(pocs[i]);
}

}  // namespace

// The reference set is chosen from what is known before the picture buffer runs, then chosen again
// if the buffer's answer changes an input to it. On false, the slice header has not been prepared
// and a pending follows_drop_ is still set for the next call.
bool CHEVCController::ChooseReferences(const sCmdInformation& job, HevcPipeContext& current) {
  wire::CCENDROControllerHevcEncodeCmd& command = CommandOf(job);
  wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  const uint32_t hierarchical_poc = picture.frame.hierarchical_number;
  // A type that the update does not know is logged there; the slice keeps its previous type and
  // the picture buffer decides whether the frame can be coded.
  (void)slice_setup_.CENDRO_HEVC_Update_POClsb_SliceType(
      slice, current.frame_type, current.frame_number, hierarchical_poc,
      static_cast<uint32_t>(hierarchical_mode_), maxPocLsb_);
  // Reduces the slice's value to the range below maxPocLsb_, which must not be zero: with 256, a
  // value of 260 gives 4.
  const uint32_t poc_lsb = slice.slice_pic_order_cnt_lsb % maxPocLsb_;
  UpdatePoc(current.frame_type, poc_lsb);
  // With an idr_period_ of 1 no set is chosen, here or after ManageDPB, and ManageDPB then passes
  // no POC lists to the buffer.
  if (idr_period_ != 1) ChooseReferenceSet(job, current, poc_lsb);
  // This value and refPocL0_ are saved before ManageDPB because it overwrites both, and the set
  // above was calculated from the old ones.
  const uint32_t nonRefMarked = reference_sets_.nonRefMarked();
  const uint32_t refPocL0 = refPocL0_;
  if (!ManageDPB(job, current)) return false;
  PrepareSliceHeader(job, current);
  const bool single_ref = job.closing_frame != 0;
  // If the set was calculated with a marking of 0 and ManageDPB then sets 1, it is stale and must
  // be chosen again. A changed list 0 POC alone matters only with a single reference or when the
  // earlier marking was not zero.
  if (reference_sets_.nonRefMarked() != nonRefMarked ||
      (refPocL0_ != refPocL0 && (single_ref || nonRefMarked != 0)) ||
      (follows_refusal_ && IsB(current.frame_type))) {
    if (idr_period_ != 1) ChooseReferenceSet(job, current, poc_lsb);
  }
  // Only the picture after a drop needs its own set for that reason.
  // A B picture after a refusal is no drop, whether or not others refer to it.
  if ((std::exchange(follows_drop_, false) || follows_refusal_) &&
      (!current.references.IsThisFrameNonReference ||
       (follows_refusal_ && IsB(current.frame_type))))
    reference_sets_.set_non_ref_marked(0);
  return true;
}

// Can run twice for one picture. The second run gets the same picture values but sees the marking
// and reference POCs that ManageDPB has stored in reference_sets_ meanwhile, so its result may
// differ.
void CHEVCController::ChooseReferenceSet(const sCmdInformation& job, HevcPipeContext& current,
                                         uint32_t poc_lsb) {
  const RpsPicture picture{.poc = currentPoc_,
                           .poc_lsb = poc_lsb,
                           .type = current.frame_type,
                           .temporal_id = job.ordering_a,
                           .layer = job.ordering_b,
                           .singleRefPerPass = job.closing_frame != 0};
  HEVC_RPS_PARAMS& rps = records_->rps;
  reference_sets_.SetRpsVars(picture, rps);
  const SliceType type = current.slice.slice_type;
  if (dpb_ != nullptr) {
    const DpbReferenceSource source(*dpb_);
    reference_sets_.calc_rps(picture, type, rps, &source);
  } else {
    reference_sets_.calc_rps(picture, type, rps, nullptr);
  }
  // The slice header codes what was chosen here, not what the host's block said.
  current.rps.short_term_ref_pic_set_sps_flag = rps.short_term_ref_pic_set_sps_flag;
  current.rps.short_term_ref_pic_set_idx = rps.short_term_ref_pic_set_idx;
  // Copied only when the slice codes its own set. With the flag at 1 the index picks one of the
  // SPS's sets, and current.rps.set keeps old contents that WriteSliceHeadersHevc does not read.
  if (rps.short_term_ref_pic_set_sps_flag == 0) current.rps.set = rps.slice_strps;
}

// Shared by ManageDPB and ManageLrmeDPB. All POC fields start as kNoPoc, and only ManageDPB fills
// them in afterwards.
H265ManageDPBBufferParams CHEVCController::HevcDpbFrameOf(wire::CENDRO_PICMGMT_PARAMS& picture,
                                                          const HevcPipeContext& current) const {
  const auto* limits = reinterpret_cast<const std::byte*>(&picture.rc_update);
  H265ManageDPBBufferParams frame{};
  // Assigns just the base part of the record, so the fields that the derived type adds are
  // untouched and are set below.
  static_cast<_sCENDROFrameInfo&>(frame) =
      DpbFrameOf(picture, current.frame_number, current.frame_type,
                 enc_.lookAheadPassRcIndex != 0 ? 1u : 0u, frame_counter_);
  for (unsigned i = 0; i < kDataRateLimits; ++i) {
    // Limits and windows lie in two separate runs of 32-bit words: entry 0 reads bytes 4 and 12,
    // entry 1 reads bytes 8 and 16.
    frame.limit_requests[i] = {.bytes = FieldOf<uint32_t>(limits, kDataRateLimitBytes + 4 * i),
                               .window = FieldOf<uint32_t>(limits, kDataRateLimitWindows + 4 * i)};
  }
  // Points into the command's own record, so the returned frame must not be used after the picture
  // it was built from is gone.
  frame.update_bitrate = &picture.rc_update.bitrate;
  for (auto& list : frame.reference_pocs) list.fill(kNoPoc);
  frame.kept_pocs.fill(kNoPoc);
  frame.poc = kNoPoc;
  return frame;
}

// Needs currentPoc_ and, unless idr_period_ is 1, the lists of reference_sets_ to be up to date,
// so UpdatePoc and ChooseReferenceSet come first. If the buffer finds no references, it returns
// before refPocL0_ and reference_sets_ are changed.
bool CHEVCController::ManageDPB(const sCmdInformation& job, HevcPipeContext& current) {
  CLogger::Print(" + CHEVCController::ProcessManageHevcDPB thread:%ld\n", 0L);
  wire::CENDRO_PICMGMT_PARAMS& picture = CommandOf(job).picture;
  H265ManageDPBBufferParams frame = HevcDpbFrameOf(picture, current);
  frame.poc = currentPoc_;
  frame.temporal_id = hierarchical_mode_ != HIERARCHICAL_MODE::kNone ? job.ordering_a : 0;
  frame.layer = hierarchical_mode_ != HIERARCHICAL_MODE::kNone ? job.ordering_b : 0;
  const FrameType type = current.frame_type;
  // For other types, such as IDR pictures, the lists stay at kNoPoc, so what reference_sets_ still
  // holds from an earlier picture is not passed on.
  if (idr_period_ != 1 && (type == FrameType::kI || type == FrameType::kP || IsB(type))) {
    const RpsPocLists& lists = reference_sets_.lists();
    ListPocs(frame.reference_pocs[0], lists.st_curr_before.data(), lists.num_st_curr_before);
    ListPocs(frame.kept_pocs, lists.st_foll.data(), lists.num_st_foll);
    if (IsB(type))
      ListPocs(frame.reference_pocs[1], lists.st_curr_after.data(), lists.num_st_curr_after);
  }
  // The buffer and the rate control must be on the same pass before ManageDPBBuffer, which works
  // on both.
  dpb_->SelectPass(enc_.lookAheadPassRcIndex);
  rate_control_->SelectPass(enc_.lookAheadPassRcIndex);
  ReferenceFrameInfoData& result = current.references;
  // With a separate LRME stage its buffer has left the references' companions here already.
  if (!lrme_enabled_) result = {};
  ReferencePointers pointers{};
  if (!dpb_->ManageDPBBuffer(*rate_control_, frame, lrme_enabled_, result, pointers)) {
    CLogger::Log("CHEVCController: no references for frame %d\n", current.frame_number);
    return false;
  }
  // Cleared only once the IDR picture has its buffer, and before the tests below, so the IDR
  // picture itself is no longer treated as following a refusal.
  if (IsIdr(current.frame_type)) follows_refusal_ = false;
  refPocL0_ = static_cast<uint32_t>(frame.first_reference_poc);
  std::optional<uint32_t> ref_poc_l1;
  // Sets built from the buffer's own pictures name only coded ones.
  const bool sets_from_buffer = hierarchical_mode_ != HIERARCHICAL_MODE::kNone;
  // Must precede the steps below: it can rewrite refPocL0_, the ordinals, the references and the
  // pointers, which are all handed on from here.
  if (follows_refusal_ && IsB(type) && !sets_from_buffer)
    ref_poc_l1 = KeepOnCodedPictures(frame, result, pointers);
  TakeReferencePointers(pointers, picture);
  // The rate control's own marking, not the frame's kind: a B picture that nothing refers to
  // still codes its set of references.
  const bool own_set = follows_drop_ || follows_refusal_;
  reference_sets_.set_non_ref_marked(frame.droppable || own_set ? 1 : 0);
  reference_sets_.set_ref_poc_l0(refPocL0_);
  reference_sets_.set_ref_poc_l1(ref_poc_l1);
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    std::array<uint32_t, HevcSliceSetup::kIds> ids{};
    std::array<int32_t, HevcSliceSetup::kIds> pocs{};
    for (unsigned i = 0; i < kReferencesPerList; ++i) {
      const ReferenceFrameInfoData::Reference& reference = result.references[list][i];
      ids[i] = frame.reference_ordinals[list][i];
      // A luma address of 0 means an empty entry, which gets POC -1. The arrays start zeroed, so
      // entries past kReferencesPerList stay 0.
      pocs[i] = reference.buffers.luma != 0 ? static_cast<int32_t>(reference.number) : -1;
    }
    slice_setup_.set_reference_ids(list, ids);
    slice_setup_.set_reference_pocs(list, pocs);
  }
  CLogger::Print(" - CHEVCController::ProcessManageDPB\n");
  return true;
}

// Returns the POC of the list 1 picture if it really lies after the current one. Otherwise returns
// nothing, and list 0 is moved to that picture unless it names it already.
std::optional<uint32_t> CHEVCController::KeepOnCodedPictures(H265ManageDPBBufferParams& frame,
                                                             ReferenceFrameInfoData& result,
                                                             ReferencePointers& pointers) {
  ReferenceFrameInfoData::Reference& past = result.references[0][0];
  const ReferenceFrameInfoData::Reference& later = result.references[1][0];
  if (later.buffers.luma == 0) return std::nullopt;
  // Derives the POC from the distance in frame numbers: with refPocL0_ 8 and numbers 20 and 24 it
  // is 12. An earlier picture works through unsigned wrap: numbers 20 and 16 give 4.
  const uint32_t later_poc = refPocL0_ + (later.number - past.number);
  if (later_poc > currentPoc_) return later_poc;
  // The later anchor was refused: both lists take the newest picture before this one, which is
  // what the set of one past picture names in both.
  if (later.buffers.luma != past.buffers.luma) {
    // A separate low-resolution stage left the earlier anchor's companion in list 0 already.
    const uint32_t companion =
        lrme_enabled_ ? pointers.references[0][0].companion : pointers.references[1][0].companion;
    past = {.buffers = {later.buffers.luma, later.buffers.side, companion}, .number = later.number};
    pointers.references[0][0] = pointers.references[1][0];
    // The line above copied list 1's companion along with the rest, so the one chosen before the
    // copy is put back.
    pointers.references[0][0].companion = companion;
    frame.reference_ordinals[0][0] = frame.reference_ordinals[1][0];
    // ManageDPB passes this on to reference_sets_, and ChooseReferences compares it with its saved
    // value.
    refPocL0_ = later_poc;
  }
  return std::nullopt;
}

// Works on the LRME stage's own context and buffer. A frame without references is no error here:
// both valid bits are cleared and the result is still 0.
int CHEVCController::ManageLrmeDPB(wire::CENDRO_PICMGMT_PARAMS& picture) {
  CLogger::Print(" + CHEVCController::ManageLrmeDPB\n");
  HevcPipeContext& lrme = context(enc_.lrme_context_id);
  H265ManageDPBBufferParams frame = HevcDpbFrameOf(picture, lrme);
  frame.info.intraBlockCount = intra_count_[enc_.lookAheadPassRcIndex != 0];
  lrme_dpb_->SelectPass(enc_.lookAheadPassRcIndex);
  rate_control_->SelectPass(enc_.lookAheadPassRcIndex);
  lrme.references = {};
  ReferencePointers pointers{};
  const auto found = lrme_dpb_->ManageLrmeDPBBuffer(*rate_control_, frame, lrme.frame_number,
                                                    lrme.frame_type, lrme.references, pointers);
  const bool earlier = found && found->earlier, later = found && found->later;
  constexpr uint32_t kValid = 1u << 31;
  // Replaces bit 31 alone and keeps the lower 31 bits: without an earlier reference, 0x80000005
  // becomes 0x00000005.
  slot_words_[0] = (slot_words_[0] & ~kValid) | (earlier ? kValid : 0);
  slot_words_[1] = (slot_words_[1] & ~kValid) | (later ? kValid : 0);
  CLogger::Print(" - CHEVCController::ManageLrmeDPB\n");
  return 0;
}

void CHEVCController::PrepareSliceHeader(const sCmdInformation& job, HevcPipeContext& current) {
  PrepareSliceHeader(slice_setup_, job.ordering_a, CommandOf(job).picture.frame.hierarchical_number,
                     current);
}

void CHEVCController::PrepareSliceHeader(HevcSliceSetup& setup, uint32_t temporal_id,
                                         uint32_t hierarchical_number, HevcPipeContext& current) {
  const FrameType type = current.frame_type;
  // Index into init_qp: 0 for intra, 1 for P, 2 for B. It counts only without rate control;
  // otherwise the QP comes from the current pass's slot.
  const unsigned qp_source = IsIntra(type) ? 0 : IsB(type) ? 2 : 1;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const uint8_t qp =
      rate_control_ != nullptr ? enc_.qp[slot] : static_cast<uint8_t>(enc_.init_qp[qp_source]);
  const SlicePerFrameFields fields{
      .frame_type = type,
      .temporal_id = hierarchical_mode_ != HIERARCHICAL_MODE::kNone ? temporal_id : 0u,
      .qp = qp,
      .poc = current.frame_number,
      .non_reference = static_cast<uint8_t>(current.references.IsThisFrameNonReference)};
  const HevcSliceSetup::Options options{
      .hierarchical = hierarchical_mode_ != HIERARCHICAL_MODE::kNone,
      .trailing_intra = false,
      .leading_bound = 0};
  (void)setup.CENDRO_HEVC_PrepareSliceHeader(records_->pps, current.slice, fields,
                                             hierarchical_number, options);
}

void CHEVCController::DecideRateControlledQp(HevcPipeContext& current) {
  HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const uint32_t qp = RateControlledQp(slot, slice.slice_type, frame_counter_, current.frame_number,
                                       slice.slice_type != SliceType::kB ? 1u : 0u);
  // The QP here includes the bit-depth offset, so the top of the range moves with it: 51 for an
  // offset of 0, 63 for 12.
  const uint32_t highest = 51 + qp_bit_depth_offset_;
  // Limited before the cast, since a value such as 300 would otherwise wrap to 44 in a byte.
  enc_.qp[slot] = static_cast<uint8_t>(std::min(qp, highest));
  // Takes off the base of 26, the picture parameter set's part and the bit-depth offset. With an
  // init_qp_minus26 of 0, QP 30 at offset 0 and QP 42 at offset 12 both give 4.
  slice.slice_qp_delta = qp > highest
                             ? 0
                             : static_cast<int32_t>(qp) - 26 - records_->pps.init_qp_minus26 -
                                   static_cast<int32_t>(qp_bit_depth_offset_);
  CLogger::Print("=========== Qp = %d, init qpm26 = %d, slice_qp_delta = %d, rc flag = %d \n",
                 enc_.qp[slot], records_->pps.init_qp_minus26, slice.slice_qp_delta,
                 enc_.rate_control_flag);
}

}  // namespace cendro
