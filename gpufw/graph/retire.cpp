// Retirement: the control-list processor retires stamps in stamp order, parking one that comes
// early, and wakes the work that waited on them; the retirement scan then hands the finished
// entries back to their data master and releases a row once all its entries are back.
#include <atomic>
#include <utility>

#include "gpufw/graph/state.h"
#include "kernel/abort.h"

namespace gpufw::graph {
namespace {

using wire::DagEntry;
using wire::WorkChannel;

/// The phases of a data master's retire routine: each entry, after a row, at the end of a scan.
constexpr uint32_t kEachEntry = 0, kAfterRow = 1, kAfterScan = 2;

void stamp_retire(DagEntry& entry, uint64_t entry_address, uint64_t stamp, uint32_t value) {
  DagRow& row = RowOf(entry);
  const uint32_t n = static_cast<uint32_t>((entry_address - row.entries) / sizeof(DagEntry));
  if (n != row.retire) {
    row.parked = entry_address;
    row.parked_value = value;
    return;
  }
  row.retire = (row.retire + 1) & 127;
  {
    kernel::LockGuard hold(locks.retired_lock);
    graph.retired.Set(DagEntry::kRow.in(entry.links));
  }
  kernel::LockGuard graph_hold(locks.graph_lock);
  kernel::LockGuard entry_hold(locks.entry_lock);
  entry.state = DagEntry::kRetired;
  Wake(entry);
  if (auto* word = HostRecord<uint32_t>(stamp)) base::WriteOnce(*word, value);
}

/// The row's channel gets its read index back, and the row is free for another channel.
void RowRelease(uint32_t index, WorkChannel& channel) {
  DagRow& row = graph.rows[index];
  graph.by_class[row.data_master].Clear(index);
  graph.by_level[row.level].Clear(index);
  if (auto* info = HostRecord<wire::GfxChannelInfo>(channel.info))
    base::WriteOnce(info->consumed, base::ReadOnce(channel.read));
  std::atomic_thread_fence(std::memory_order_seq_cst);
  row.entries = 0;
  row.owner = 0;
}

/// Hands the row's retired entries back, from its completion index; true when higher work became
/// ready meanwhile. `accepted` tells whether the routine took any.
bool RetireEntries(DagRow& row, WorkChannel& channel, uint32_t level, uint32_t dm, uint32_t watch,
                   bool& accepted) {
  while (row.completion != row.retire) {
    DagEntry* entry = EntryOf(row, row.completion);
    if (entry == nullptr ||
        orvDmRoutines.retire[dm](&channel, entry->command & ~DagEntry::kTags.mask(), kEachEntry,
                                 entry) == 0)
      return false;
    {
      kernel::LockGuard hold(locks.graph_lock);
      FreeDependents(*entry);
    }
    accepted = true;
    row.completion = static_cast<uint8_t>((row.completion + 1) & 127);
    const uint32_t changed = ReadyWatch() ^ watch;
    if ((changed & static_cast<uint32_t>(base::LowBits(8 * (level + 1)))) != 0) return true;
  }
  return false;
}

/// One row's part of a retirement scan; true when the scan was preempted.
bool RetireRow(uint32_t index, uint32_t level, uint32_t dm, uint32_t watch, bool& accepted_any) {
  DagRow& row = graph.rows[index];
  WorkChannel* channel = ChannelOf(row);
  if (channel == nullptr) return false;
  bool accepted = false;
  const bool preempted = RetireEntries(row, *channel, level, dm, watch, accepted);
  {
    // Compared under the lock: a stamp retired meanwhile on the interrupt thread keeps the row.
    kernel::LockGuard hold(locks.retired_lock);
    if (row.completion == row.retire) graph.retired.Clear(index);
  }
  if (accepted) orvDmRoutines.retire[dm](channel, 0, kAfterRow, nullptr);
  accepted_any |= accepted;
  if (row.append == row.completion && !graph.blocked.Has(index) && !graph.starved.Has(index))
    RowRelease(index, *channel);
  return preempted;
}

/// The rows of a retirement scan that has candidates; true when it was preempted.
[[gnu::noinline]] bool RetireRows(RowMask candidates, uint32_t level, uint32_t dm) {
  const uint32_t watch = ReadyWatch();
  bool accepted_any = false;
  bool preempted = false;
  ForEach(candidates, [&](uint32_t index) {
    if (!preempted) preempted = RetireRow(index, level, dm, watch, accepted_any);
  });
  if (accepted_any) orvDmRoutines.retire[dm](nullptr, 0, kAfterScan, nullptr);
  return preempted;
}

}  // namespace

bool dag_retire_scan(uint32_t level, uint32_t dm) {
  const RowMask candidates = graph.retired & graph.by_level[level] & graph.by_class[dm];
  return !candidates.Empty() && RetireRows(candidates, level, dm);
}

void RetireInOrder(uint64_t entry_address, uint64_t stamp, uint32_t value) {
  DagEntry* entry = HostRecord<DagEntry>(entry_address);
  if (entry == nullptr) return;
  stamp_retire(*entry, entry_address, stamp, value);
  DagRow& row = RowOf(*entry);
  if (row.parked == 0) return;
  if (row.parked_value == value + 1) {
    const uint64_t parked = std::exchange(row.parked, 0);
    if (DagEntry* next = HostRecord<DagEntry>(parked))
      stamp_retire(*next, parked, stamp, value + 1);
  } else if (row.parked_value != value) {
    const auto* now = HostRecord<uint32_t>(stamp);
    MRL_abort(
        "Noncontig stamp value retire: stampAddress %p input Stamp Value 0x%x ROB Stamp Value "
        "0x%x current current value at addr is 0x%x",
        reinterpret_cast<void*>(stamp), value, row.parked_value, now != nullptr ? *now : 0);
  }
}

}  // namespace gpufw::graph
