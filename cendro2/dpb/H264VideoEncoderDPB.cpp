/*
 * Places H.264 frames in the picture list and works out the list modifications that their
 * references need. ManageDPBBuffer gets list indices from rate control, has them vetted, and sends
 * the frame to PlaceIdr or PlacePredicted. The latter looks up the references, calls Reorder while
 * the list still stands as it was, and only then takes a slot and marks it. The count since the
 * IDR ties these steps together: Mark stores it in the slot, and Reorder computes picture number
 * differences from it.
 */
#include "cendro2/dpb/H264VideoEncoderDPB.h"

#include <algorithm>
#include <utility>

#include "base/arithmetic.h"

namespace cendro {
namespace {

struct Level {
  uint32_t level_idc;
  uint32_t MaxDpbMbs;
};

/// ITU-T H.264 table A-1.
constexpr Level kLevels[] = {{10, 396},    {11, 900},     {12, 2'376},   {13, 2'376},
                             {20, 2'376},  {21, 4'752},   {22, 8'100},   {30, 8'100},
                             {31, 18'000}, {32, 20'480},  {40, 32'768},  {41, 32'768},
                             {42, 34'816}, {50, 110'400}, {51, 184'320}, {52, 184'320}};
// A level_idc outside the table is not refused; it just gets this small limit.
constexpr uint32_t kSizeForUnknownLevels = 2;

uint32_t PicNum(uint32_t frames_since_idr) { return frames_since_idr % UINT16_MAX; }

}  // namespace

H264VideoEncoderDPB::H264VideoEncoderDPB(const DpbFormat& format, uint32_t profile_idc,
                                         uint32_t level_idc, Trace log)
    : CCENDROCommonDPB(format, {MaxDpbSize(format, level_idc), profile_idc, level_idc},
                       PlanesOf(format), log) {}

uint32_t H264VideoEncoderDPB::MaxDpbSize(const DpbFormat& format, uint32_t level_idc) {
  const Level* const level = std::ranges::find(kLevels, level_idc, &Level::level_idc);
  if (level == std::end(kLevels)) return kSizeForUnknownLevels;
  // At least one macroblock is assumed, so a picture under 16 pixels on a side does not cause a
  // division by zero. For 1920 x 1088 at level 40, 32,768 / 8,160 gives 4 references.
  const uint32_t macroblocks = std::max((format.width / 16) * (format.height / 16), 1u);
  return std::min(level->MaxDpbMbs / macroblocks, CENDROVIDEOENCODER_MaxDpbSize);
}

CCENDROCommonDPB::PlaneSizes H264VideoEncoderDPB::PlanesOf(const DpbFormat& format) {
  if (format.compressed_references) return CompressedPlanes(format, format.height / 8 + 1);
  // For 1920 x 1080 this gives 120 columns and 68 rows: luma is 120 * 68 * 256 = 2,088,960 bytes
  // and side is 7,680 * 68 = 522,240.
  const uint32_t columns = base::DivideRoundingUp(format.width, 16);
  const uint32_t rows = base::DivideRoundingUp(format.height, 16);
  return {.luma = base::AlignUp(columns * rows * 256, 512),
          .side = base::AlignUp(base::AlignUp(columns * 64, 128) * rows, 256)};
}

bool H264VideoEncoderDPB::ManageDPBBuffer(RateController& rate_control, _sCENDROFrameInfo frame,
                                          ReferenceFrameInfoData& result,
                                          ReferencePointers& pointers) {
  // `frame` is a copy, so what rate control and Vet change in it does not reach the caller's
  // frame.
  ReferenceIndices indices = AskRateControl(rate_control, frame);
  result.IsThisFrameNonReference = frame.info.isNonReference;
  // Reorder writes entries just where a modification is needed, so those of an earlier frame have
  // to be cleared first.
  std::ranges::fill(result.reorderings, ReferenceFrameInfoData::Reordering{});
  Vet(frame, indices);

  bool placed = true;
  if (IsIdr(frame.info.frameType)) {
    PlaceIdr(frame, result);
  } else {
    placed = PlacePredicted(frame, indices, result);
  }
  if (placed) setRefPointers(pointers, result);
  // This comes last because Reorder and Mark need the number of frames before this one. After an
  // IDR, which resets the count to 0, the next frame sees 1.
  ++context().FrameNumberFromIDR;
  return placed;
}

CCENDROCommonDPB::ReferenceIndices H264VideoEncoderDPB::AskRateControl(RateController& rate_control,
                                                                       _sCENDROFrameInfo& frame) {
  constexpr uint32_t kOnlyPass = 0;
  RCFrameInfo& info = frame.info;
  SetDroppableHint(frame);
  rate_control.calcFPSinstantaneous(info, frame.timing_number, kOnlyPass);
  // The flag is set before the index queries and setRateControlFrameInfo, which are all handed the
  // same `info`.
  info.isNonReference = rate_control.getIsThisFrameMarkedAsNonReference(info).non_reference;

  ReferenceIndices indices = kNoIndices;
  indices[0][0] = rate_control.getFrameIndexReferenceFrameL00(info);
  indices[0][1] = rate_control.getFrameIndexReferenceFrameL01(info);
  indices[1][0] = rate_control.getFrameIndexReferenceFrameL10(info);
  rate_control.setRateControlFrameInfo(info, frame.limits, kOnlyPass);
  return indices;
}

/// The pipe wants a valid first reference even where it predicts nothing.
void H264VideoEncoderDPB::PlaceIdr(const _sCENDROFrameInfo& frame, ReferenceFrameInfoData& result) {
  // BeginAtIdr leaves the first reference of list 0 alone, so it is filled in here, once the IDR
  // has been marked.
  BeginAtIdr(frame, result);
  result.references[0][0].buffers = pictures().slot(1).buffers;
}

bool H264VideoEncoderDPB::PlacePredicted(const _sCENDROFrameInfo& frame,
                                         const ReferenceIndices& indices,
                                         ReferenceFrameInfoData& result) {
  pictures().CheckLinks(log());
  TakeSideBlock(result);

  Chosen chosen{.first = Refer(indices[0][0], result.references[0][0])};
  if (!chosen.first) {
    log()("DPBBuffer ERROR: ref == NULL 2\n");
    return false;
  }
  chosen.second = Refer(indices[0][1], result.references[0][1]);
  // A null entry is an error only if an index was asked for; kNoReference simply means that the
  // frame has no second reference.
  if (!chosen.second && indices[0][1] != kNoReference) {
    log()("DPBBuffer ERROR: m_refL1 == NULL 2\n");
    return false;
  }
  if (!Refer(indices[1][0], result.references[1][0]) && indices[1][0] != kNoReference) {
    log()("DPBBuffer ERROR: m_refL1 == NULL 3\n");
    return false;
  }
  // `chosen` points into the list, so it is used up before Mark enters the new picture.
  if (!Reorder(frame.info.frameType, indices, chosen, result)) return false;

  DpbEntry* const slot = pictures().LastSlot(/*even_if_used=*/false, log());
  return slot && Mark(*slot, frame, result);
}

const DpbEntry* H264VideoEncoderDPB::Refer(uint32_t index,
                                           ReferenceFrameInfoData::Reference& reference) {
  // The result may still hold an earlier frame's address; a luma of 0 makes setRefPointers treat
  // the reference as absent.
  reference.buffers.luma = 0;
  const DpbEntry* const entry =
      index == kNoReference ? nullptr : pictures().DPBGetFrameRequested(index, log());
  if (entry) reference = {.buffers = entry->buffers, .number = entry->frame_number};
  return entry;
}

/// List 0 needs modifying where it is not simply the newest references in order.
bool H264VideoEncoderDPB::Reorder(FrameType type, const ReferenceIndices& indices, Chosen chosen,
                                  ReferenceFrameInfoData& result) {
  const bool first_moved = indices[0][0] != 0;
  // Index 1 is the second reference's natural place, so only a higher index calls for a
  // modification.
  const bool second_moved = chosen.second && indices[0][1] > 1;
  if (first_moved && second_moved) {
    log()(
        "DPBBuffer ERROR: IndexReferenceFrameToBeUsed %d && IndexReferenceFrameToBeUsedL1 %d -> "
        "not yet supported...\n",
        indices[0][0], indices[0][1]);
    return false;
  }
  // A B frame whose first reference alone has moved gets no modification, and the call still
  // succeeds.
  if (!second_moved && (!first_moved || IsB(type))) return true;

  const uint32_t first_number = PicNum(chosen.first->frames_before);
  if (!chosen.first->is_reference()) {
    log()("DPBBuffer ERROR: L0a PictureTypeToReorder Invalid (%x)-> cannot be\n",
          std::to_underlying(chosen.first->reference_type));
    return false;
  }
  // The field holds the difference minus one: with 5 frames since the IDR and a reference stored
  // at count 3, it is 5 - 3 - 1 = 1.
  result.reorderings[0] = {ReferenceType::Short_term,
                           PicNum(context().FrameNumberFromIDR) - first_number - 1};
  if (!second_moved) return true;

  if (!chosen.second->is_reference()) {
    log()("DPBBuffer ERROR: L0b PictureTypeToReorder Invalid (%x)-> cannot be\n",
          std::to_underlying(chosen.second->reference_type));
    return false;
  }
  // H.264 counts each further modification from the picture named just before, not from the
  // current frame. For references at counts 4 and 2 this is 4 - 2 - 1 = 1. That is why the first
  // reference is named above even if it has not moved.
  result.reorderings[1] = {ReferenceType::Short_term,
                           first_number - PicNum(chosen.second->frames_before) - 1};
  return true;
}

}  // namespace cendro
