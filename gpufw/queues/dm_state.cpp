#include "gpufw/queues/dm_state.h"

#include <algorithm>

#include "gpufw/access.h"
#include "kernel/abort.h"

namespace gpufw {
namespace {

/// Where each data master keeps its busy word in a sub-queue row, and what counts as busy.
struct BusyWord {
  uint32_t offset;
  uint32_t highest;
};
constexpr BusyWord kBusyWords[3] = {
    {offsetof(wire::GfxSubqueueRow, started), 1},
    {offsetof(wire::GfxPixelRow, kind), wire::GfxPixelRow::kReloaded},
    {offsetof(wire::GfxSubqueueRow, stall), 1},
};
/// Sub-queues that have rows: vertex has two.
constexpr uint32_t kRowCount[3] = {2, 3, 3};

/// The state records, as last resolved. Like the root record that names them, a record stays
/// where the host put it while the root names the same address, so each address is resolved once.
constinit DmRecord resolved[3];

constexpr bool WordFits(uint32_t offset) {
  return offset % 4 == 0 && offset <= wire::kDataMasterStateSize - sizeof(uint32_t);
}

/// Every view of the record is aligned when the record is.
constexpr size_t kRecordAlignment =
    std::max({alignof(wire::GfxHardwareQueue), alignof(wire::GfxTracking), alignof(uint32_t)});
static_assert(std::ranges::all_of(wire::kDataMasterLayouts, [](const wire::DataMasterLayout& l) {
  return l.queue % kRecordAlignment == 0 && l.tracking % kRecordAlignment == 0 &&
         l.queue + sizeof(wire::GfxHardwareQueue) <= wire::kDataMasterStateSize &&
         l.tracking + sizeof(wire::GfxTracking) <= wire::kDataMasterStateSize &&
         l.halt_count <= 3 && std::ranges::all_of(l.halts, WordFits) &&
         std::ranges::all_of(l.check_counters, WordFits);
}));

/// The first look at an address, or a look at one that did not resolve.
[[gnu::noinline]] const DmRecord* Resolve(DmRecord& known, uint32_t dm, uint64_t address) {
  const auto bytes = HostBytes(address, wire::kDataMasterStateSize);
  if (!bytes || reinterpret_cast<uintptr_t>(bytes->data()) % kRecordAlignment != 0) {
    // A record that no longer resolves leaves the last one in place for views still held.
    return nullptr;
  }
  known = {.address = address, .bytes = bytes->data(), .dm = dm};
  return &known;
}

}  // namespace

DmState DmState::Of(uint32_t dm) {
  DmState state;
  if (dm > 2 || orvHost.root == nullptr) return state;
  const uint64_t address = base::ReadOnce(orvHost.root->data_master_states[dm]);
  DmRecord& known = resolved[dm];
  state.record_ =
      address == known.address && known.bytes != nullptr ? &known : Resolve(known, dm, address);
  return state;
}

void DmState::Outside(uint32_t offset) {
  MRL_abort("data master state word at 0x%x is outside its record", offset);
}

bool DmState::SubqueueBusy(uint32_t subqueue) const {
  if (subqueue >= kRowCount[dm()]) return false;
  const BusyWord busy = kBusyWords[dm()];
  const uint32_t value =
      base::ReadOnce(Word(layout().rows + subqueue * layout().row_size + busy.offset));
  return value >= 1 && value <= busy.highest;
}

bool DmState::AnySubqueueBusy() const {
  for (uint32_t subqueue = 0; subqueue < kSubqueues; ++subqueue) {
    if (SubqueueBusy(subqueue)) return true;
  }
  return false;
}

bool DmState::Halted() const {
  std::byte* const bytes = record_->bytes;
  const wire::DataMasterLayout& words = layout();
  const auto set = [bytes](uint32_t offset) {
    return base::ReadOnce(*reinterpret_cast<uint32_t*>(bytes + offset)) != 0;
  };
  // Asked before every submission: at most three words, one per ordering class.
  return (words.halt_count > 0 && set(words.halts[0])) ||
         (words.halt_count > 1 && set(words.halts[1])) ||
         (words.halt_count > 2 && set(words.halts[2]));
}

void DmState::HaltsClear() const {
  std::byte* const bytes = record_->bytes;
  const wire::DataMasterLayout& words = layout();
  for (uint32_t i = 0; i < words.halt_count; ++i)
    base::WriteOnce(*reinterpret_cast<uint32_t*>(bytes + words.halts[i]), 0u);
}

uint32_t ComputeQueueOf(const wire::WorkChannel& channel) {
  const int32_t queue = base::ReadOnce(channel.compute_queue);
  return queue >= 0 && queue < 3 ? static_cast<uint32_t>(queue) : 0;
}

uint32_t DmState::LaneWord(const wire::WorkChannel& channel) const {
  const uint32_t row = dm() == 2 ? ComputeQueueOf(channel) : 0;
  const wire::GfxTracking& record = tracking();
  uint32_t word = 0;
  for (uint32_t level = 0; level < 4; ++level)
    word |= uint32_t{record.lanes[4 * row + level]} << 8 * level;
  return word;
}

uint8_t& DmState::Lane(const wire::WorkChannel& channel) const {
  const uint32_t row = dm() == 2 ? ComputeQueueOf(channel) : 0;
  return tracking().lanes[4 * row + (base::ReadOnce(channel.level) & 3)];
}

uint32_t DmState::Unit(const wire::WorkChannel& channel) const {
  return dm() == 2 ? 2 + ComputeQueueOf(channel) : dm();
}

}  // namespace gpufw
