/*
 * Holds the steps by which both codecs' buffers turn a frame into slot addresses. Each pass has
 * its own picture list, side blocks and count since the last IDR, which ProvideReferenceFrames
 * must fill before a frame is placed. A codec's buffer runs Vet on the requested indices, then
 * BeginAtIdr for an IDR or TakeSideBlock and Mark for another frame, and last setRefPointers,
 * which expands the chosen slots into plane addresses. That buffer, not this code, raises the
 * count afterwards.
 */
#include "cendro2/dpb/CCENDROCommonDPB.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {

bool CCENDROCommonDPB::ProvideReferenceFrames(uint32_t num_ref_frame,
                                              const ReferenceBuffers& buffers,
                                              uint32_t lookAheadPassIndex) {
  if (num_ref_frame > limit_.m_MaxDpbSizeForThisProfileAndLevel) {
    log_(
        "H264 DPB ERROR (%d): num_ref_frame (%d) > m_MaxDpbSizeForThisProfileAndLevel (%d).(P %d L "
        "%d) fail.\n",
        format_.instance_id, num_ref_frame, limit_.m_MaxDpbSizeForThisProfileAndLevel,
        limit_.profile, limit_.level);
    return false;
  }
  if (lookAheadPassIndex >= CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES) {
    log_("H264 DPB ERROR: lookAheadPassIndex (%d )> CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES (%d)\n",
         lookAheadPassIndex, CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES);
    return false;
  }

  // The pipe reads and writes each slot it is given; a slot the host left at 0 would be read at
  // address 0.
  for (uint32_t slot = 0; slot <= num_ref_frame; ++slot) {
    // The bound is inclusive because a frame needs a slot beside its references: with
    // num_ref_frame 2, slots 0, 1 and 2 must have an address.
    if (buffers.slots[lookAheadPassIndex][slot].luma != 0) continue;
    log_("H264 DPB ERROR: reference slot %d of pass %d has no luma address. fail.\n", slot,
         lookAheadPassIndex);
    return false;
  }

  PassContext& target = contexts_[lookAheadPassIndex];
  target.pictures.Provide(num_ref_frame, buffers, lookAheadPassIndex);
  target.fixed = std::to_array(buffers.fixed);
  target.side_blocks = {std::to_array(buffers.side_blocks[0]),
                        std::to_array(buffers.side_blocks[1])};
  target.FrameNumberFromIDR = 0;
  target.side_block_index = 0;
  return true;
}

CCENDROCommonDPB::PlaneSizes CCENDROCommonDPB::CompressedPlanes(const DpbFormat& format,
                                                                uint32_t block_rows) {
  // For 1920 x 1088 at 8 bits and 137 block rows there are 120 columns: luma takes 120 * 137 * 8 *
  // 16 = 2,104,320 bytes, and side takes 18 rows of 3,840 = 69,120. Both are already multiples of
  // 512.
  const uint32_t columns = format.width / 16;
  const uint32_t side_stride = base::AlignUp(columns * 32, 128);
  return {.luma = base::AlignUp(columns * block_rows * format.bit_depth * 16, 512),
          .side = base::AlignUp(base::DivideRoundingUp(block_rows, 8) * side_stride, 512)};
}

void CCENDROCommonDPB::SetDroppableHint(_sCENDROFrameInfo& frame) {
  // With a period of 30 this marks frames 1, 31 and 61.
  frame.info.droppableHint = base::Remainder(frame.info.frameNumber, frame.ui32IdrPeriod) == 1;
}

void CCENDROCommonDPB::Vet(_sCENDROFrameInfo& frame, ReferenceIndices& indices) const {
  if (IsIntra(frame.info.frameType)) {
    indices = kNoIndices;
    // The placing code of both codecs fails without a first reference in list 0, so an intra frame
    // names entry 0.
    indices[0][0] = 0;
  }
  if (frame.ui32IdrPeriod != 1) DPBSanityCheck(frame.info, indices[0][0]);
}

void CCENDROCommonDPB::DPBSanityCheck(RCFrameInfo& frame, uint32_t& first_index) const {
  if (frame.isNonReference && IsIdr(frame.frameType)) {
    log_(
        "DPBBuffer (%d) ####### WARNING (frame %d) #######: selected IsThisFrameNonReference but "
        "current "
        "frame is intra frame. will not honor it\n\n",
        format_.instance_id, frame.frameNumber);
    frame.isNonReference = false;
  }

  // Beside a separate LRME stage the frame count stands still, and only the references count on.
  const PassContext& state = context();
  const uint32_t held = std::max(state.FrameNumberFromIDR, state.pictures.references_marked());
  // With 4 references allowed and 2 frames held, index 1 stands and index 2 falls back to 0. While
  // nothing is counted yet, num_ref_frame is the sole bound.
  if (first_index >= state.pictures.num_ref_frame() || (held != 0 && first_index >= held)) {
    log_(
        "DPBBuffer (%d) ####### WARNING (frame %d) #######: frame index out of bound "
        "(IndexReferenceFrameToBeUsedL0a %d FrameNumberFromIDR %d num_ref_frame %d) -> default to "
        "0.\n\n",
        format_.instance_id, frame.frameNumber, first_index, state.FrameNumberFromIDR,
        state.pictures.num_ref_frame());
    first_index = 0;
  }
}

DpbEntry& CCENDROCommonDPB::BeginAtIdr(const _sCENDROFrameInfo& frame,
                                       ReferenceFrameInfoData& result) {
  context().FrameNumberFromIDR = 0;
  DpbEntry& slot = pictures().MarkIdr();
  slot.frame_number = frame.info.frameNumber;

  result.IsThisFrameNonReference = false;
  result.reconstruction = slot.buffers;
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    // List 0 starts at position 1, so its first reference stays as the caller has it. Clearing
    // luma alone already means none, and spares the companion address.
    for (unsigned position = list == 0; position < kReferencesPerList; ++position) {
      result.references[list][position].buffers.luma = 0;
    }
  }
  return slot;
}

void CCENDROCommonDPB::TakeSideBlock(ReferenceFrameInfoData& result) {
  PassContext& state = context();
  result.side_block = state.side_blocks[state.side_block_index];
  // The index flips after use, so successive calls give blocks 0, 1, 0, 1. An IDR does not come
  // here and leaves the turn as it is.
  if (format_.two_side_blocks) state.side_block_index ^= 1;
}

bool CCENDROCommonDPB::Mark(DpbEntry& slot, const _sCENDROFrameInfo& frame,
                            ReferenceFrameInfoData& result) {
  result.reconstruction = slot.buffers;
  result.IsThisFrameNonReference = frame.info.isNonReference;
  slot.frame_number = frame.info.frameNumber;
  if (frame.info.isNonReference) return true;
  // The H.264 list modification derives picture numbers from this count, so it must be stored
  // before the caller raises it for this frame.
  slot.frames_before = context().FrameNumberFromIDR;
  return pictures().MarkReference(slot, log_);
}

PicturePointers CCENDROCommonDPB::PointersTo(const SlotBuffers& buffers) const {
  // Adding plane offsets to 0 would give addresses that look real. The companion is still passed
  // on, because the LRME stage can have one without a picture.
  if (buffers.luma == 0) return {.companion = buffers.companion};
  return {.luma = buffers.luma,
          .chroma = buffers.luma + planes_.luma,
          .side = buffers.side,
          .side_second_plane = buffers.side + planes_.side,
          .companion = buffers.companion};
}

void CCENDROCommonDPB::setRefPointers(ReferencePointers& pointers,
                                      const ReferenceFrameInfoData& result) const {
  const PassContext& state = context();
  pointers.reconstruction = PointersTo(result.reconstruction);
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    for (unsigned position = 0; position < kReferencesPerList; ++position) {
      pointers.references[list][position] = PointersTo(result.references[list][position].buffers);
    }
  }

  // The result carries addresses, not entries, so the slot is found again by its luma address.
  // Without a match, pointers.colocated keeps its earlier value.
  if (const DpbEntry* const own = state.pictures.SlotWithLuma(result.reconstruction.luma)) {
    pointers.colocated = own->colocated;
  }
  const uint32_t backward_luma = result.references[1][0].buffers.luma;
  const DpbEntry* const backward =
      backward_luma != 0 ? state.pictures.SlotWithLuma(backward_luma) : nullptr;
  if (backward) pointers.backward_colocated = backward->colocated;

  std::ranges::copy(state.fixed, pointers.fixed);
  std::ranges::copy(result.side_block, pointers.side_block);
}

}  // namespace cendro
