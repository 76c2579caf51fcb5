// The memory-range trackers and completion events of the work commands. Sixteen hardware range
// trackers are shared by all data masters: a start takes a reference on a tracker of the same kind
// and owner that covers each of its ranges, or programs a free one; a finish drops its sub-queue's
// references, frees the trackers that no work uses any more and counts its completion events. The
// trackers' records live in the root record, where the host can read them.
#include <algorithm>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/controllist/list.h"

namespace gpufw::controllist {
namespace {

namespace tracker_regs = wire::tracker_regs;

struct Range {
  uint64_t address;
  uint32_t size;
  uint8_t kind;
  uint32_t shift;
};

Range RangeOf(const wire::GfxRangeEntry& entry) {
  return {
      .address = entry.address, .size = entry.size, .kind = entry.kind, .shift = entry.shift & 63u};
}

/// The tracker of the same kind and owner that covers `range`, or -1; a tracker that only
/// overlaps it ends the search.
int TrackerCovering(const wire::GfxRootRecord& root, const Range& range, uint32_t owner) {
  for (uint32_t used = root.trackers_of_kind[range.kind]; used != 0; used &= used - 1) {
    const uint32_t t = static_cast<uint32_t>(std::countr_zero(used));
    const wire::GfxRangeTracker& tracker = root.trackers[t];
    if (tracker.owner != owner) continue;
    const uint64_t from = tracker.address, to = from + tracker.size;
    if (from <= range.address && range.address + range.size <= to) return static_cast<int>(t);
    if (range.address < to && from < range.address + range.size) return -1;
  }
  return -1;
}

int TrackerTake(wire::GfxRootRecord& root, const Range& range, uint32_t owner) {
  const uint32_t free =
      ~root.trackers_in_use & static_cast<uint32_t>(base::LowBits(wire::kRangeTrackers));
  if (free == 0) return -1;
  const uint32_t t = static_cast<uint32_t>(std::countr_zero(free));
  wire::GfxRangeTracker& tracker = root.trackers[t];
  tracker.kind = range.kind;
  tracker.address = range.address;
  tracker.size = range.size;
  tracker.references = 0;
  tracker.owner = owner;
  root.trackers_in_use |= uint32_t{1} << t;
  root.trackers_of_kind[range.kind] |= static_cast<uint16_t>(1u << t);
  const Registers gpu = Gpu();
  namespace word = tracker_regs;
  const uint64_t start = tracker_regs::kStart + tracker_regs::kStride * t;
  const uint64_t end_register = tracker_regs::kEnd + tracker_regs::kStride * t;
  gpu.write64(end_register, 0);
  gpu.write64(start, uint64_t{owner} << word::kOwnerShift |
                         uint64_t{range.kind} << word::kKindShift |
                         range.address >> word::kGranuleShift | word::kOn.mask());
  const uint64_t end = range.address + (uint64_t{range.size} >> range.shift);
  gpu.write64(end_register, end >> word::kGranuleShift | word::kEndValid.mask());
  return static_cast<int>(t);
}

/// Counts each event of the finish command's mask, highest first, and signals those that reach
/// their target.
void EventsSignal(const wire::GfxEventMask& mask) {
  if (orvHost.root == nullptr) return;
  const Registers units = Window(wire::Window::kUnits);
  for (int word = wire::GfxEventMask::kWords - 1; word >= 0; --word) {
    uint64_t bits = mask.words[word];
    while (bits != 0) {
      const uint32_t bit = 63 - static_cast<uint32_t>(std::countl_zero(bits));
      bits &= ~(uint64_t{1} << bit);
      const uint32_t event = static_cast<uint32_t>(word) * 64 + bit;
      wire::GfxCompletionEvent& record = orvHost.root->completion_events[event];
      record.count += 1;
      if (record.count != record.target) continue;
      for (uint32_t unit = 0; unit < wire::unit_regs::kSignalUnits; ++unit)
        units.write32(wire::unit_regs::EventSignal(event, unit), 1);
      record.target = 0;
      record.count = 0;
    }
  }
}

}  // namespace

void TrackersProgram(uint32_t data_master, uint32_t subqueue, const wire::GfxRangeList& list,
                     uint32_t owner) {
  if (orvHost.root == nullptr) return;
  wire::GfxRootRecord& root = *orvHost.root;
  const uint32_t count = std::min<uint32_t>(list.count, wire::GfxRangeList::kEntries);
  for (uint32_t i = 0; i < count; ++i) {
    const Range range = RangeOf(list.entries[i]);
    int t = TrackerCovering(root, range, owner);
    if (t < 0) t = TrackerTake(root, range, owner);
    if (t < 0) continue;  // No tracker left: the range goes untracked.
    root.trackers[t].references += 1;
    root.trackers_of[data_master][subqueue] |= uint32_t{1} << t;
  }
}

void TrackersRelease(uint32_t data_master, uint32_t subqueue, const wire::GfxEventMask* events) {
  if (orvHost.root == nullptr) return;
  wire::GfxRootRecord& root = *orvHost.root;
  const Registers gpu = Gpu();
  for (uint32_t mask = root.trackers_of[data_master][subqueue]; mask != 0; mask &= mask - 1) {
    const uint32_t t = static_cast<uint32_t>(std::countr_zero(mask));
    wire::GfxRangeTracker& tracker = root.trackers[t];
    if (tracker.references == 0) continue;
    tracker.references -= 1;
    if (tracker.references != 0) continue;
    gpu.write64(tracker_regs::kEnd + tracker_regs::kStride * t, 0);
    root.trackers_in_use &= ~(uint32_t{1} << t);
    root.trackers_of_kind[tracker.kind] &= static_cast<uint16_t>(~(1u << t));
  }
  root.trackers_of[data_master][subqueue] = 0;
  if (events != nullptr) EventsSignal(*events);
}

}  // namespace gpufw::controllist
