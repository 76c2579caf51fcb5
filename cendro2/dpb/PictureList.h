// The reconstruction slots of one pass, as a list: the references first, newest first, then the
// free slots. The last is always free, and takes the next reconstruction.
//
// The links point into the object, so a copy is good only for copying back.
#pragma once

#include <array>
#include <cstdint>

#include "base/intrusive_list.h"
#include "cendro2/ratecontrol/Trace.h"
#include "cendro2/wire/frame_type.h"
#include "cendro2/wire/reference_buffers.h"

namespace cendro {

inline constexpr uint32_t kNoPoc = UINT32_MAX;

enum class ReferenceType : uint32_t { Invalid = 0, Short_term = 1 };

struct SlotBuffers {
  uint32_t luma;
  uint32_t side;
  uint32_t companion;
};

struct DpbEntry {
  base::ListLink<DpbEntry> link;
  SlotBuffers buffers{};
  uint32_t colocated = 0;

  ReferenceType reference_type = ReferenceType::Invalid;
  FrameType frame_type = FrameType::kUndecided;
  uint32_t frame_number = 0;
  /// How many frames, and how many references, came between the IDR and this one.
  uint32_t frames_before = 0;
  uint32_t references_before = 0;
  uint32_t poc = kNoPoc;
  uint16_t temporal_id = UINT16_MAX;
  uint16_t layer = UINT16_MAX;

  bool is_reference() const { return reference_type == ReferenceType::Short_term; }
};

class PictureList {
 public:
  using List = base::IntrusiveList<DpbEntry, &DpbEntry::link>;

  void Provide(uint32_t references, const ReferenceBuffers& buffers, unsigned pass);
  /// Frees every slot and restores their order.
  void Empty();

  const List& entries() const { return list_; }
  const DpbEntry& slot(unsigned number) const { return slots_[number]; }
  const DpbEntry* SlotWithLuma(uint32_t luma) const;
  uint32_t num_ref_frame() const { return num_ref_frame_; }
  uint32_t references_marked() const { return references_marked_; }

  /// Each of these says why when it fails.
  DpbEntry* DPBGetFrameRequested(uint32_t index, const Trace& log) const;
  DpbEntry* DPBFindEntryFromPOC(uint32_t poc, const Trace& log) const;
  /// The slot for the reconstruction; unless `even_if_used`, it must be free.
  DpbEntry* LastSlot(bool even_if_used, const Trace& log) const;
  void CheckLinks(const Trace& log) const;

  /// Makes the first slot the one reference of an empty list.
  DpbEntry& MarkIdr();
  /// Makes `entry` the newest reference, and frees the slot that is then the last.
  [[nodiscard]] bool MarkReference(DpbEntry& entry, const Trace& log);
  /// After references were given up out of order.
  void MoveFreeSlotsToTheEnd();

 private:
  /// Unlinks `entry`; it fails on the only entry of the list, which must stay.
  [[nodiscard]] bool RemoveDPBEntry(DpbEntry* entry, const Trace& log);
  /// Links `entry` in front of `position`, which must be an entry of the list.
  [[nodiscard]] bool InsertBeforeDPBEntry(DpbEntry* position, DpbEntry& entry, const Trace& log);

  std::array<DpbEntry, kDpbSlots> slots_{};
  List list_;
  uint32_t num_ref_frame_ = 0;
  uint32_t references_marked_ = 0;
};

}  // namespace cendro
