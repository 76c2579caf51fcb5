#include "gpufw/queues/dm_state.h"

#include "gpufw/access.h"

namespace gpufw {
namespace {

/// Where each data master keeps its busy word in a sub-queue row, and what counts as busy.
struct BusyWord {
  uint32_t offset;
  uint32_t highest;
};
constexpr BusyWord kBusyWords[3] = {
    {offsetof(wire::GfxSubqueueRow, started), 1},
    {offsetof(wire::GfxPixelRow, kind), 3},
    {offsetof(wire::GfxSubqueueRow, stall), 1},
};
/// Sub-queues that have rows: vertex has two.
constexpr uint32_t kRowCount[3] = {2, 3, 3};

/// The state records, as last resolved. Like the root record that names them, a record stays
/// where the host put it while the root names the same address, so each address is resolved once:
/// the submission, idle and retirement paths ask for a record many times a job.
struct Resolved {
  uint64_t address = 0;
  std::span<std::byte> bytes;
};
constinit Resolved resolved[3];

}  // namespace

DmState DmState::Of(uint32_t dm) {
  DmState state;
  if (dm > 2 || orvHost.root == nullptr) return state;
  const uint64_t address = base::ReadOnce(orvHost.root->data_master_states[dm]);
  Resolved& known = resolved[dm];
  if (address != known.address || known.bytes.empty()) {
    const auto bytes = HostBytes(address, wire::kDataMasterStateSize);
    known = {.address = address, .bytes = bytes ? *bytes : std::span<std::byte>()};
  }
  if (!known.bytes.empty()) {
    state.dm_ = dm;
    state.address_ = address;
    state.bytes_ = known.bytes;
  }
  return state;
}

wire::GfxHardwareQueue& DmState::queue() const {
  return *base::View<wire::GfxHardwareQueue>(bytes_, layout().queue);
}

wire::GfxTracking& DmState::tracking() const {
  return *base::View<wire::GfxTracking>(bytes_, layout().tracking);
}

uint32_t& DmState::Word(uint32_t offset) const { return *base::View<uint32_t>(bytes_, offset); }

bool DmState::SubqueueBusy(uint32_t subqueue) const {
  if (subqueue >= kRowCount[dm_]) return false;
  const BusyWord busy = kBusyWords[dm_];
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
  for (uint32_t i = 0; i < layout().halt_count; ++i) {
    if (base::ReadOnce(Word(layout().halts[i])) != 0) return true;
  }
  return false;
}

void DmState::HaltsClear() const {
  for (uint32_t i = 0; i < layout().halt_count; ++i) base::WriteOnce(Word(layout().halts[i]), 0u);
}

void DmState::CheckCountersClear() const {
  for (uint32_t i = 0; i < layout().halt_count; ++i)
    base::WriteOnce(Word(layout().check_counters[i]), 0u);
}

uint32_t ComputeQueueOf(const wire::WorkChannel& channel) {
  const int32_t queue = base::ReadOnce(channel.compute_queue);
  return queue >= 0 && queue < 3 ? static_cast<uint32_t>(queue) : 0;
}

uint32_t DmState::LaneWord(const wire::WorkChannel& channel) const {
  const uint32_t row = dm_ == 2 ? ComputeQueueOf(channel) : 0;
  const wire::GfxTracking& record = tracking();
  uint32_t word = 0;
  for (uint32_t level = 0; level < 4; ++level)
    word |= uint32_t{record.lanes[4 * row + level]} << 8 * level;
  return word;
}

uint8_t& DmState::Lane(const wire::WorkChannel& channel) const {
  const uint32_t row = dm_ == 2 ? ComputeQueueOf(channel) : 0;
  return tracking().lanes[4 * row + (base::ReadOnce(channel.level) & 3)];
}

uint32_t DmState::Unit(const wire::WorkChannel& channel) const {
  return dm_ == 2 ? 2 + ComputeQueueOf(channel) : dm_;
}

}  // namespace gpufw
