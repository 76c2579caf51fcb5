/*
 * Recycles a fixed set of reconstruction slots by relinking them, so a slot changes its role and
 * place while its buffers stay with it. Provide must run first, as it sets the slot count and
 * hands out the buffers; Empty and MarkIdr then start again from slot order. For a later frame,
 * LastSlot yields the slot at the end, and MarkReference brings it to the front and frees
 * whichever is last by then. The two DPB lookups walk the list, log a miss and return null,
 * whereas SlotWithLuma searches the array and misses silently.
 */
#include "cendro2/dpb/PictureList.h"

#include <algorithm>
#include <span>

namespace cendro {

void PictureList::Provide(uint32_t references, const ReferenceBuffers& buffers, unsigned pass) {
  num_ref_frame_ = references;
  // Runs one past the references for the slot that stays free, so `references` must be below
  // kDpbSlots.
  for (uint32_t i = 0; i <= references; ++i) {
    slots_[i].buffers = {.luma = buffers.slots[pass][i].luma,
                         .side = buffers.slots[pass][i].side,
                         .companion = buffers.companions[pass][i]};
    slots_[i].colocated = buffers.colocated[i];
  }
  Empty();
}

void PictureList::Empty() {
  list_ = {};
  references_marked_ = 0;
  for (DpbEntry& entry : std::span(slots_).first(num_ref_frame_ + 1)) {
    // Clears the link too, so list_ has to be reset before this loop and the slot linked again
    // after it.
    entry = {.buffers = entry.buffers, .colocated = entry.colocated};
    list_.PushBack(entry);
  }
}

const DpbEntry* PictureList::SlotWithLuma(uint32_t luma) const {
  for (const DpbEntry& entry : std::span(slots_).first(num_ref_frame_ + 1)) {
    if (entry.buffers.luma == luma) return &entry;
  }
  return nullptr;
}

DpbEntry* PictureList::DPBGetFrameRequested(uint32_t index, const Trace& log) const {
  for (DpbEntry& entry : list_) {
    if (index-- == 0) return &entry;
  }
  log("DPBGetFrameRequested ERROR: temp == NULL and i < IndexReferenceFrameToBeUsed -> cannot "
      "be\n");
  return nullptr;
}

DpbEntry* PictureList::DPBFindEntryFromPOC(uint32_t poc, const Trace& log) const {
  for (DpbEntry& entry : list_) {
    if (entry.poc == poc) return &entry;
  }
  log("DPBFindEntryFromPOC ERROR: finding entry for poc = %d temp == NULL\n", poc);
  return nullptr;
}

DpbEntry* PictureList::LastSlot(bool even_if_used, const Trace& log) const {
  DpbEntry* const entry = DPBGetFrameRequested(num_ref_frame_, log);
  if (!entry) {
    log("DPBBuffer ERROR: m_rec == NULL\n");
  } else if (even_if_used) {
    return entry;
  } else if (List::Next(*entry)) {
    log("DPBBuffer ERROR: m_rec->next != NULL\n");
  } else if (entry->is_reference()) {
    log("DPBBuffer ERROR: m_rec->reference_type != Invalid\n");
  } else {
    return entry;
  }
  return nullptr;
}

void PictureList::CheckLinks(const Trace& log) const {
  if (list_.Count() <= num_ref_frame_) log("DPBBuffer ERROR: next cannot be NULL.\n");
  uint32_t backwards = 0;
  for (const DpbEntry* entry = list_.back(); entry; entry = List::Previous(*entry)) ++backwards;
  if (backwards <= num_ref_frame_) log("DPBBuffer ERROR: previous cannot be NULL.\n");
}

DpbEntry& PictureList::MarkIdr() {
  Empty();
  references_marked_ = 1;
  slots_[0].reference_type = ReferenceType::Short_term;
  return slots_[0];
}

// With 2 references and the order 0, 1, 2 after an IDR, marking slot 2 gives 2, 0, 1; marking slot
// 1 then gives 1, 2, 0 and drops the IDR in slot 0.
bool PictureList::MarkReference(DpbEntry& entry, const Trace& log) {
  entry.reference_type = ReferenceType::Short_term;
  ++references_marked_;
  if (!RemoveDPBEntry(&entry, log)) {
    log("DPBBuffer ERROR: RemoveDPBEntry failed\n");
    return false;
  }
  // front() is read after the removal, so an entry that was already first is not linked in front
  // of itself.
  if (!InsertBeforeDPBEntry(list_.front(), entry, log)) return false;

  // The sliding window. Until the list has filled, this slot is free already.
  DpbEntry& oldest = *list_.back();
  oldest.reference_type = ReferenceType::Invalid;
  oldest.frame_type = FrameType::kUndecided;
  oldest.poc = kNoPoc;
  return true;
}

bool PictureList::RemoveDPBEntry(DpbEntry* entry, const Trace& log) {
  if (entry == nullptr) {
    log("RemoveDPBEntry ERROR: entry == NULL\n");
    return false;
  }
  if (List::Previous(*entry) == nullptr && List::Next(*entry) == nullptr) {
    log("RemoveDPBEntry ERROR: (entry->previous == NULL) && (entry->next == NULL)\n");
    return false;
  }
  list_.Remove(*entry);
  return true;
}

bool PictureList::InsertBeforeDPBEntry(DpbEntry* position, DpbEntry& entry, const Trace& log) {
  if (position == nullptr) {
    log("InsertBeforeDPBEntry ERROR: entry == NULL\n");
    return false;
  }
  list_.InsertBefore(position, entry);
  return true;
}

void PictureList::MoveFreeSlotsToTheEnd() {
  DpbEntry* entry = list_.front();
  for (uint32_t seen = 0; entry && seen < num_ref_frame_; ++seen) {
    // Taken before the move, which changes the entry's link. Counting to num_ref_frame_ ends the
    // walk before it meets the moved slots, and the references keep their order.
    DpbEntry* const next = List::Next(*entry);
    if (!entry->is_reference()) {
      list_.Remove(*entry);
      list_.PushBack(*entry);
    }
    entry = next;
  }
}

}  // namespace cendro
