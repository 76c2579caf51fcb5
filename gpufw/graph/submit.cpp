// Submission: the ready rows of one priority level and class hand their entries, in stamp order,
// to the data master's submit routine, until a routine refuses or higher work becomes ready.
//
// Every polled barrier before a work command is polled, however many there are.
#include <utility>

#include "gpufw/graph/state.h"
#include "kernel/abort.h"

namespace gpufw::graph {
namespace {

using wire::CommandType;
using wire::DagEntry;
using wire::WorkChannel;

/// The submit routine's results: taken, and taken ahead of its turn by a partial render.
constexpr uint32_t kTaken = 1, kDeferred = 2;

/// Whether every polled barrier before the command at `index` has been reached. All barriers
/// back to the previous command are walked, since `count` of the entry keeps only three bits of
/// their number; a number that does not match it means the ring changed under the graph.
bool barrier_check(const WorkChannel& channel, uint32_t index, uint32_t count) {
  const uint32_t size = RingSize(channel);
  if (size == 0) return true;
  uint32_t barriers = 0;
  for (uint32_t i = (index + size - 1) % size, walked = 0; walked + 1 < size;
       i = (i + size - 1) % size, ++walked) {
    const uint64_t address = RingCommand(channel, i);
    const auto* type_word = HostRecord<uint32_t>(address);
    const auto type = type_word != nullptr ? static_cast<CommandType>(*type_word)
                                           : static_cast<CommandType>(0xFFFFFFFF);
    if (type == CommandType::kAttachment || type == CommandType::kAttachmentLong) continue;
    if (type != CommandType::kBarrier) {
      if ((barriers & DagEntry::kBarriers.max()) != count)
        MRL_abort("command type is %d channel %p commandIndex %d totalBarriers %d index %d",
                  static_cast<uint32_t>(type), static_cast<const void*>(&channel), index, count, i);
      break;
    }
    const auto bytes = HostBytes(address, wire::kBarrierSize);
    if (!bytes) break;
    ++barriers;
    const auto barrier = *base::Load<wire::GfxBarrier>(*bytes);
    const auto* stamp = HostRecord<uint32_t>(barrier.stamp);
    const uint32_t now = stamp != nullptr ? base::ReadOnce(*stamp) : 0;
    if (barrier.poll_only != 0 && static_cast<int32_t>(barrier.value - now) > 0) {
      graph.barrier_wait = 1;
      return false;
    }
  }
  return true;
}

/// Whether work of a higher priority became ready since `watch` was read, or, for the vertex and
/// compute data masters, a partial render waits to be served.
bool Preempted(uint32_t level, uint32_t dm, uint32_t watch) {
  const uint32_t now = PixelWatch();
  const uint32_t levels = dm == 1 ? (1u << level) - 1 : (2u << level) - 1;
  for (uint32_t l = 0; l < 4; ++l) {
    if ((levels >> l & 1) != 0 && ((now ^ watch) >> (8 * l) & 0xFF) != 0) return true;
  }
  if (dm == 1) return false;
  return AnyPartialRenderPending();
}

void LeaveReady(uint32_t row) {
  kernel::LockGuard hold(locks.entry_lock);
  graph.ready.Clear(row);
}

/// A deferred pixel entry waits while the vertex work of its served request is not retired.
void ServedCheck(uint32_t row, DagEntry& entry) {
  kernel::LockGuard graph_hold(locks.graph_lock);
  kernel::LockGuard entry_hold(locks.entry_lock);
  const uint32_t k = DagEntry::kServedClass.in(entry.flags) & 7;
  uint32_t& served = orvPartialRenders.served[k];
  const DagRow& origin = graph.rows[partial_render::kRow.in(served)];
  const DagEntry* vertex = EntryOf(origin, partial_render::kEntry.in(served));
  if (vertex != nullptr && vertex->state != DagEntry::kRetired) graph.ready.Clear(row);
  served &=
      ~static_cast<uint32_t>(partial_render::kPending.mask() | partial_render::kWaiting.mask());
}

/// Whether the entry still waits on a dependency, rechecked under the entry lock; a row whose
/// entry waits leaves the ready set.
bool StillWaits(uint32_t index, const DagEntry& entry) {
  if (entry.waits == 0) return false;
  kernel::LockGuard hold(locks.entry_lock);
  if (entry.waits == 0) return false;
  graph.ready.Clear(index);
  return true;
}

/// One row's part of `dag_submit`; true when the scan must end.
bool SubmitRow(uint32_t index, uint32_t level, uint32_t dm, uint32_t watch, uint32_t& last,
               bool& preempted) {
  DagRow& row = graph.rows[index];
  WorkChannel* channel = ChannelOf(row);
  if (channel == nullptr) return false;
  while (row.submit != row.append) {
    DagEntry* entry = EntryOf(row, row.submit);
    if (entry == nullptr) return true;
    if (StillWaits(index, *entry)) return false;
    // A polled barrier not yet reached holds back this row only: ending the scan here would
    // keep a later row of the same level, which may be the producer, from ever running.
    if (DagEntry::kPolled.in(entry->links) &&
        !barrier_check(*channel, entry->ring_index, DagEntry::kBarriers.in(entry->links)))
      return false;
    entry->state = DagEntry::kSubmitted;
    last = orvDmRoutines.submit[dm](*channel, entry->command & ~DagEntry::kTags.mask(),
                                    entry->attachment, *entry);
    if (last == kDeferred) {
      // A partial render ran the entry ahead of its turn: it stays at the submit position,
      // waiting again, so that a later partial render or its own turn submits it once more.
      ServedCheck(index, *entry);
      return false;
    }
    // Refused: the entry keeps its submitted state and is offered again on the next pass.
    if (last != kTaken) return true;
    row.submit = static_cast<uint8_t>((row.submit + 1) & 127);
    if (Preempted(level, dm, watch)) {
      preempted = true;
      return true;
    }
  }
  if (base::ReadOnce(channel->read) == base::ReadOnce(channel->write)) channel->kicked = 0;
  LeaveReady(index);
  return false;
}

void Idle(uint32_t dm, uint32_t last) {
  if (orvDmRoutines.idle[dm] != nullptr) orvDmRoutines.idle[dm](last);
}

/// The rows of a submission scan that has candidates; true when it was preempted.
[[gnu::noinline]] bool SubmitRows(RowMask candidates, uint32_t level, uint32_t dm) {
  const uint32_t watch = PixelWatch();
  uint32_t last = 0;
  bool preempted = false;
  bool ended = false;
  ForEach(candidates, [&](uint32_t row) {
    if (!ended) ended = SubmitRow(row, level, dm, watch, last, preempted);
  });
  if (!preempted) Idle(dm, last);
  return preempted;
}

}  // namespace

// Most scans of a pass find no candidate: they cost a few masks, and an empty submission scan
// still ends with the data master's idle call.
bool dag_submit(uint32_t level, uint32_t dm) {
  const RowMask candidates = graph.ready & graph.by_level[level] & graph.by_class[dm];
  if (candidates.Empty()) {
    Idle(dm, 0);
    return false;
  }
  return SubmitRows(candidates, level, dm);
}

bool BarrierWaitTake() { return std::exchange(graph.barrier_wait, 0u) != 0; }

}  // namespace gpufw::graph
