/*
 * Places H.265 frames, taking references either as indices from rate control or, when poc_driven_
 * is set, from the POC sets that the frame carries. ManageDPBBuffer and ManageLrmeDPBBuffer both
 * lead to Manage, which applies data rate limits, chooses and vets references, places the frame,
 * fills the pointers and raises the count. The stage decides how many references are used and
 * whose companion address is kept. The slot descriptions written on placing are what later POC
 * lookups, anchor searches and the getValidRef queries read.
 */
#include "cendro2/dpb/H265VideoEncoderDPB.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {
namespace {

using Frame = H265ManageDPBBufferParams;

// ProvideReferenceFrames refuses more references than this; unlike H.264, the limit does not
// depend on size or level.
constexpr uint32_t kMaxReferences = 4;

void TakeDataRateLimits(Frame& frame) {
  constexpr float kLongestSeconds = 8;
  for (unsigned i = 0; i < kDataRateLimits; ++i) {
    DataRateLimit& limit = frame.limits[i];
    // The window comes in units of 0.1 ms and the amount in bytes, so 10,000 and 500,000 become 1
    // second and 4,000,000 bits.
    limit = {.seconds = frame.limit_requests[i].window / 10'000.0f,
             .bits = frame.limit_requests[i].bytes * 8.0f};
    if (!limit.applies()) continue;
    if (limit.seconds > kLongestSeconds) {
      // Bits shrink with the window, so the average rate stays: 40,000,000 bits in 10 seconds
      // become 32,000,000 in 8.
      limit = {.seconds = kLongestSeconds, .bits = limit.bits * kLongestSeconds / limit.seconds};
    }
    // Each limit is compared with the rate that the previous ones left, so the bitrate ends no
    // higher than the lowest average.
    if (frame.info.bitrate > limit.average()) {
      frame.info.bitrate = base::SaturateCast<uint32_t>(limit.average());
      if (frame.update_bitrate != nullptr) *frame.update_bitrate = frame.info.bitrate;
    }
  }
}

void Describe(DpbEntry& slot, const Frame& frame) {
  slot.frame_type = frame.info.frameType;
  slot.poc = frame.poc;
  slot.temporal_id = frame.temporal_id;
  slot.layer = frame.layer;
}

std::span<const uint32_t> Listed(const Frame::PocList& pocs) {
  // The first kNoPoc ends the list, and whatever follows it is ignored. A full list has no
  // terminator.
  return {pocs.begin(), std::ranges::find(pocs, kNoPoc)};
}

unsigned ListsOf(FrameType type) { return IsB(type) ? 2 : 1; }

// Returns the first match in list order, which need not be the one with the nearest POC. The
// values are copied, so the answer does not depend on later changes to the list.
template <typename Test>
std::optional<H265VideoEncoderDPB::FoundReference> NewestReference(const PictureList& pictures,
                                                                   Test suits) {
  for (const DpbEntry& entry : pictures.entries()) {
    if (entry.is_reference() && suits(entry)) return {{entry.poc, entry.temporal_id, entry.layer}};
  }
  return std::nullopt;
}

}  // namespace

H265VideoEncoderDPB::H265VideoEncoderDPB(const DpbFormat& format, bool poc_driven, Trace log)
    : CCENDROCommonDPB(format, {kMaxReferences}, PlanesOf(format), log), poc_driven_(poc_driven) {}

CCENDROCommonDPB::PlaneSizes H265VideoEncoderDPB::PlanesOf(const DpbFormat& format) {
  // 1080 lines make 34 rows of 32 pixels. Uncompressed, that is 68 rows of 16 and, at a width of
  // 1920, 68 * 16 * 1920 = 2,088,960 bytes of luma; compressed, it is 137 block rows.
  const uint32_t ctb_rows = base::DivideRoundingUp(format.height, 32);
  if (format.compressed_references) return CompressedPlanes(format, 4 * ctb_rows + 1);
  const uint32_t rows = 2 * ctb_rows;  // Of 16 pixels.
  const uint32_t width = base::AlignUp(format.width, 32);
  return {.luma = rows * 16 * width, .side = base::AlignUp(rows * 4 * width, 512)};
}

bool H265VideoEncoderDPB::ManageDPBBuffer(RateController& rate_control, Frame& frame,
                                          bool lrme_stage, ReferenceFrameInfoData& result,
                                          ReferencePointers& pointers) {
  uint32_t& frames = context().FrameNumberFromIDR;
  // This offsets the increment at the end of Manage: a count of 1 drops to 0 and returns to 1. At
  // 0 nothing is taken off, since the unsigned count would wrap.
  if (lrme_stage && frames != 0) --frames;
  return Manage(rate_control, frame, lrme_stage ? Stage::kPipeAfterLrme : Stage::kOnly, result,
                pointers);
}

std::optional<H265VideoEncoderDPB::AnchorsFound> H265VideoEncoderDPB::ManageLrmeDPBBuffer(
    RateController& rate_control, Frame& frame, uint32_t lrme_number, FrameType lrme_type,
    ReferenceFrameInfoData& result, ReferencePointers& pointers) {
  // The search must precede Manage: Refer keeps the companions stored here, and placing the frame
  // changes the list being searched.
  const AnchorsFound found = TakeAnchorCompanions(lrme_number, lrme_type, result);
  if (!Manage(rate_control, frame, Stage::kLrme, result, pointers)) return std::nullopt;
  return found;
}

bool H265VideoEncoderDPB::Manage(RateController& rate_control, Frame& frame, Stage stage,
                                 ReferenceFrameInfoData& result, ReferencePointers& pointers) {
  // Limits can lower the bitrate, so they are applied before rate control receives the frame's
  // info.
  TakeDataRateLimits(frame);
  SetDroppableHint(frame);
  std::optional<ReferenceIndices> indices = ChooseReferences(rate_control, frame, stage);
  rate_control.setRateControlFrameInfo(frame.info, frame.limits, pass());
  result.IsThisFrameNonReference = frame.info.isNonReference;
  // Refer writes ordinals just for references it finds, so the others, and those of an IDR, read
  // as 0.
  for (auto& list : frame.reference_ordinals) std::ranges::fill(list, 0);

  bool placed = indices.has_value();
  if (placed) {
    Vet(frame, *indices);
    if (IsIdr(frame.info.frameType)) {
      Describe(BeginAtIdr(frame, result), frame);
    } else {
      placed = PlacePredicted(frame, *indices, stage, result);
    }
  }
  if (placed) setRefPointers(pointers, result);
  ++context().FrameNumberFromIDR;
  return placed;
}

std::optional<CCENDROCommonDPB::ReferenceIndices> H265VideoEncoderDPB::ChooseReferences(
    RateController& rate_control, Frame& frame, Stage stage) {
  RCFrameInfo& info = frame.info;
  info.isNonReference = false;
  // With every frame its own period, rate control is not asked for references and the frame stays
  // a reference.
  if (frame.ui32IdrPeriod == 1) return kNoIndices;

  rate_control.calcFPSinstantaneous(info, frame.timing_number, pass());
  const Marking marking = rate_control.getIsThisFrameMarkedAsNonReference(info);
  info.isNonReference = marking.non_reference;
  // A droppable mark that the caller has already set is kept.
  frame.droppable |= marking.droppable;
  if (info.frameType == FrameType::kIdr) last_idr_number_ = info.frameNumber;
  if (poc_driven_) return IndicesByPoc(frame, stage);

  ReferenceIndices indices = kNoIndices;
  indices[0][0] = rate_control.getFrameIndexReferenceFrameL00(info);
  indices[1][0] = rate_control.getFrameIndexReferenceFrameL10(info);
  // With a separate LRME stage the indices stop at the first reference of each list.
  if (stage != Stage::kOnly) return indices;
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    for (unsigned position = 1; position < kReferencesPerList; ++position)
      indices[list][position] = (rate_control.*kReferenceIndexQueries[list][position])(info);
  }
  return indices;
}

/// Fails if the buffer does not hold a picture that the frame's sets name.
std::optional<CCENDROCommonDPB::ReferenceIndices> H265VideoEncoderDPB::IndicesByPoc(
    const Frame& frame, Stage stage) {
  const FrameType type = frame.info.frameType;
  if (type != FrameType::kI && type != FrameType::kP && !IsB(type)) return kNoIndices;
  // KeepOnly frees and moves slots, so indices can be looked up only after it.
  if (!KeepOnly(frame)) return std::nullopt;

  ReferenceIndices indices = kNoIndices;
  for (unsigned list = 0; list < ListsOf(type); ++list) {
    const std::span pocs = Listed(frame.reference_pocs[list]);
    // With an LRME stage list 0 is cut to its first POC, while list 1 keeps up to
    // kReferencesPerList.
    const size_t usable = list == 0 && stage != Stage::kOnly ? 1 : kReferencesPerList;
    for (size_t i = 0; i < std::min(pocs.size(), usable); ++i)
      indices[list][i] = IndexOfReference(pocs[i]);
  }
  return indices;
}

bool H265VideoEncoderDPB::KeepOnly(const Frame& frame) {
  // All marks are dropped, then restored for the POCs that the frame names. With 8, 4 and 0 held
  // and 8 and 0 named, 4 becomes free.
  for (DpbEntry& entry : pictures().entries()) entry.reference_type = ReferenceType::Invalid;
  bool all_held = true;
  const auto keep = [&](const Frame::PocList& pocs) {
    for (const uint32_t poc : Listed(pocs)) {
      DpbEntry* const entry = pictures().DPBFindEntryFromPOC(poc, log());
      if (entry) entry->reference_type = ReferenceType::Short_term;
      // A missing POC does not stop the loop, so the remaining named pictures are still marked
      // before the call reports failure.
      all_held &= entry != nullptr;
    }
  };
  keep(frame.kept_pocs);
  for (unsigned list = 0; list < ListsOf(frame.info.frameType); ++list)
    keep(frame.reference_pocs[list]);
  pictures().MoveFreeSlotsToTheEnd();
  return all_held;
}

uint32_t H265VideoEncoderDPB::IndexOfReference(uint32_t poc) const {
  uint32_t index = 0;
  for (const DpbEntry& entry : context().pictures.entries()) {
    if (entry.is_reference() && entry.poc == poc) return index;
    // Entries that do not match are counted too, free ones included, because the index is a
    // position in the whole list.
    ++index;
  }
  return kNoReference;
}

bool H265VideoEncoderDPB::PlacePredicted(Frame& frame, const ReferenceIndices& indices, Stage stage,
                                         ReferenceFrameInfoData& result) {
  TakeSideBlock(result);
  // Every position is visited, even those without an index, so that Refer clears the addresses
  // left there before.
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    for (unsigned position = 0; position < kReferencesPerList; ++position) {
      if (Refer(frame, list, position, indices[list][position], stage, result)) continue;
      log()(list == 0 ? "DPBBuffer ERROR: ref == NULL 2\n" : "DPBBuffer ERROR: ref == NULL 3\n");
      return false;
    }
  }
  // Without POCs the reference's number is a frame number, so the last IDR's is taken off: frame
  // 65 after an IDR at 60 gives 5.
  frame.first_reference_poc = result.references[0][0].number - (poc_driven_ ? 0 : last_idr_number_);

  const bool even_if_used = stage == Stage::kLrme && frame.info.frameType != FrameType::kI;
  DpbEntry* const slot = pictures().LastSlot(even_if_used, log());
  if (!slot) return false;
  Describe(*slot, frame);
  // Read before Mark, so the ordinal counts the references that came before this frame. Refer
  // later hands it out in reference_ordinals.
  if (stage != Stage::kLrme && !frame.info.isNonReference)
    slot->references_before = pictures().references_marked();
  return Mark(*slot, frame, result);
}

bool H265VideoEncoderDPB::Refer(Frame& frame, unsigned list, unsigned position, uint32_t index,
                                Stage stage, ReferenceFrameInfoData& result) {
  ReferenceFrameInfoData::Reference& reference = result.references[list][position];
  reference.buffers.luma = 0;
  const bool required = list == 0 && position == 0;
  // Only the first reference of list 0 must exist. Elsewhere kNoReference succeeds, with a luma of
  // 0 standing for none.
  if (index == kNoReference && !required) return true;
  const DpbEntry* const entry = pictures().DPBGetFrameRequested(index, log());
  if (!entry) return false;

  const bool keeps_anchor = stage != Stage::kOnly && frame.info.frameType != FrameType::kI;
  // With an LRME stage the companion already in the result stays, even if it belongs to another
  // picture than the entry. It is read before `reference` is overwritten.
  const uint32_t companion = keeps_anchor ? reference.buffers.companion : entry->buffers.companion;
  reference = {.buffers = {entry->buffers.luma, entry->buffers.side, companion},
               .number = poc_driven_ ? entry->poc : entry->frame_number};
  frame.reference_ordinals[list][position] = entry->references_before;
  return true;
}

/// Free slots count too: a slot keeps its picture until it is used again.
H265VideoEncoderDPB::AnchorsFound H265VideoEncoderDPB::TakeAnchorCompanions(
    uint32_t number, FrameType type, ReferenceFrameInfoData& result) const {
  constexpr uint32_t kFarthestLater = 100;
  const DpbEntry* earlier = nullptr;
  const DpbEntry* later = nullptr;
  for (const DpbEntry& entry : context().pictures.entries()) {
    const bool anchor = entry.frame_type == FrameType::kP || entry.frame_type == FrameType::kIdr ||
                        (entry.frame_type == FrameType::kReferenceB && type == FrameType::kB);
    if (!anchor || (type != FrameType::kP && !IsB(type))) continue;
    const uint32_t held = entry.frame_number;
    // Keeps the nearest anchor on each side: for a B frame numbered 6 and anchors at 0, 4, 8 and
    // 12, these are 4 and 8. A later anchor must be less than 100 frames away, and P frames look
    // backwards only.
    if (held < number && (!earlier || held >= earlier->frame_number)) earlier = &entry;
    if (IsB(type) && held > number &&
        held < (later ? later->frame_number : number + kFarthestLater))
      later = &entry;
  }

  const uint32_t before = earlier ? earlier->buffers.companion : 0;
  const uint32_t after = later ? later->buffers.companion : 0;
  result.references[0][0].buffers.companion = before;
  result.references[1][0].buffers.companion = after;
  // An anchor whose slot has no companion address is reported as not found.
  return {.earlier = before != 0, .later = after != 0};
}

void H265VideoEncoderDPB::DPBContextBookkeeping(bool restore) {
  if (restore) {
    // The whole pass context comes back: list, count and side block turn. Each pass has one
    // backup, so a second save replaces the first.
    context() = backups_[pass()];
  } else {
    backups_[pass()] = context();
  }
}

std::optional<H265VideoEncoderDPB::FoundReference> H265VideoEncoderDPB::getValidRefPocForP(
    uint32_t poc, uint32_t max_temporal_id, uint32_t least_poc,
    std::optional<uint32_t> skip) const {
  return NewestReference(context().pictures, [&](const DpbEntry& entry) {
    const FrameType type = entry.frame_type;
    const bool forward = type == FrameType::kI || type == FrameType::kP || type == FrameType::kIdr;
    // `entry.poc < poc` is tested first, so the unsigned subtraction cannot wrap. `skip` is a
    // distance minus one: for POC 8, a skip of 3 rules out POC 4. An empty `skip` rules out
    // nothing.
    return forward && entry.poc < poc && entry.poc >= least_poc &&
           entry.temporal_id <= max_temporal_id && skip != poc - entry.poc - 1;
  });
}

std::optional<H265VideoEncoderDPB::FoundReference> H265VideoEncoderDPB::getValidRefPoc(
    uint32_t poc, bool after, uint32_t layer_limit, uint32_t temporal_id_limit,
    std::optional<uint32_t> skip) const {
  return NewestReference(context().pictures, [&](const DpbEntry& entry) {
    // Signed 64-bit arithmetic makes a picture on the wrong side come out negative, and one with
    // the same POC 0, so the test below drops both.
    const int64_t distance = after ? int64_t{entry.poc} - poc : int64_t{poc} - entry.poc;
    // Both limits are exclusive, unlike max_temporal_id in getValidRefPocForP: a temporal_id_limit
    // of 2 admits 0 and 1.
    return distance > 0 && entry.layer < layer_limit && entry.temporal_id < temporal_id_limit &&
           skip != distance - 1;
  });
}

}  // namespace cendro
