// The dependency graph. Rows are indexed by stamp index; a row's entry n belongs to stamp value n
// modulo 128. Invariant per row: completion <= submit <= append (modulo 128), and the retire index
// runs between completion and submit.
//
// Host input is checked where the graph would otherwise loop or write out of bounds: a stamp index
// of 128 or more, a ring of size 0 or a write index past it is logged and skipped; a full link
// table stops parsing at the barrier, which is parsed again once the retirement scan has freed
// links (or on the next kick); every barrier before a work command is polled, however many there
// are.
#include "gpufw/graph/graph.h"

#include <atomic>
#include <bit>
#include <memory>
#include <utility>

#include "gpufw/access.h"
#include "gpufw/report.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/lock.h"

namespace gpufw::graph {

constinit PartialRenderRequests orvPartialRenders;

namespace {

using wire::DagEntry;
using wire::WorkChannel;

constexpr uint32_t kLinks = 6144, kLinkBlocks = 1024, kLinkBelow = 6144;
constexpr base::Field kLinkRow{.shift = 0, .width = 7}, kLinkEntry{.shift = 7, .width = 7},
    kLinkNext{.shift = 14, .width = 14};
constexpr base::Bit kLinkUsed{28}, kLinkLast{29};

struct DagRow {
  uint32_t retire = 0;
  uint8_t append = 0, submit = 0, completion = 0;
  uint64_t entries = 0;
  uint64_t owner = 0;
  uint8_t level = 0;
  uint32_t data_master = 0;
  uint64_t parked = 0;
  uint32_t parked_value = 0;
  uint32_t in_flight = 0;
};

/// 128 rows as a bit set.
struct RowMask {
  uint64_t words[2] = {};
  void Set(uint32_t row) { words[row >> 6] |= uint64_t{1} << (row & 63); }
  void Clear(uint32_t row) {
    words[row >> 6] |= uint64_t{1} << (row & 63);
    words[row >> 6] ^= uint64_t{1} << (row & 63);
  }
  bool Has(uint32_t row) const { return (words[row >> 6] >> (row & 63) & 1) != 0; }
  RowMask operator&(const RowMask& other) const {
    return {{words[0] & other.words[0], words[1] & other.words[1]}};
  }
  bool Empty() const { return (words[0] | words[1]) == 0; }
};

template <typename Visit>
void ForEach(RowMask mask, Visit visit) {
  for (uint32_t w = 0; w < 2; ++w) {
    for (uint64_t bits = mask.words[w]; bits != 0; bits &= bits - 1)
      visit(w * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
  }
}

struct Graph {
  DagRow rows[wire::kDagRows] = {};
  uint32_t links[kLinks] = {};
  uint32_t link_bitmap[kLinkBlocks / 32] = {};
  uint32_t link_summary = 0;
  RowMask ready, retired, by_class[3], by_level[4], blocked, awaited;
  uint32_t blocked_count = 0, awaited_count = 0;
  /// Rows whose ingestion stopped at a barrier for want of a free link, and whether a link has
  /// been freed since they were last parsed.
  RowMask starved;
  bool links_freed = false;
  uint8_t ready_counter[4] = {}, pixel_ready_counter[4] = {};
  uint32_t barrier_wait = 0;
};
constinit Graph graph;

/// Appends, links and barriers; wait counts, states and the ready rows; the retired rows.
struct GraphLocks {
  mrl_lock graph_lock, entry_lock, retired_lock;
};
constinit GraphLocks locks;

uint32_t ReadyWatch() { return std::bit_cast<uint32_t>(graph.ready_counter); }
uint32_t PixelWatch() { return std::bit_cast<uint32_t>(graph.pixel_ready_counter); }

DagEntry* EntryOf(const DagRow& row, uint32_t index) {
  return HostRecord<DagEntry>(row.entries + (index & 127) * sizeof(DagEntry));
}

WorkChannel* ChannelOf(const DagRow& row) { return HostRecord<WorkChannel>(row.owner); }

/// The row of an entry, by the address of the entry.
DagRow* RowOfEntry(uint64_t entry_address) {
  const auto* entry = HostRecord<DagEntry>(entry_address);
  if (entry == nullptr) return nullptr;
  return &graph.rows[DagEntry::kRow.in(entry->links)];
}

void RowAdopt(uint32_t index, WorkChannel& channel, uint32_t data_master, uint32_t entry) {
  DagRow& row = graph.rows[index];
  const uint64_t owner = hal::AddressOf(&channel).value();
  if (row.owner == owner && row.entries != 0) return;
  if (row.owner != 0) {
    graph.by_class[row.data_master].Clear(index);
    graph.by_level[row.level].Clear(index);
  }
  row = {.retire = entry & 127,
         .append = static_cast<uint8_t>(entry & 127),
         .submit = static_cast<uint8_t>(entry & 127),
         .completion = static_cast<uint8_t>(entry & 127),
         .entries = channel.entries,
         .owner = owner,
         .level = static_cast<uint8_t>(base::ReadOnce(channel.level) & 3),
         .data_master = data_master};
  graph.by_class[data_master].Set(index);
  graph.by_level[row.level].Set(index);
}

/// The lowest free link, or none when all 6144 are taken.
int LinkAllocate() {
  if (graph.link_summary == 0xFFFFFFFF) return -1;
  const uint32_t word = std::countr_zero(~graph.link_summary);
  const uint32_t block = word * 32 + std::countr_zero(~graph.link_bitmap[word]);
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t link = block * 6 + i;
    if (kLinkUsed.in(graph.links[link])) continue;
    graph.links[link] = static_cast<uint32_t>(kLinkUsed.mask());
    bool full = true;
    for (uint32_t j = 0; j < 6; ++j) full &= kLinkUsed.in(graph.links[block * 6 + j]);
    if (full) graph.link_bitmap[word] |= uint32_t{1} << (block % 32);
    if (graph.link_bitmap[word] == 0xFFFFFFFF) graph.link_summary |= uint32_t{1} << word;
    return static_cast<int>(link);
  }
  return -1;
}

void LinkFree(uint32_t link) {
  graph.links[link] = 0;
  const uint32_t block = link / 6;
  graph.link_bitmap[block / 32] &= ~(uint32_t{1} << (block % 32));
  graph.link_summary &= ~(uint32_t{1} << (block / 32));
  graph.links_freed = true;
}

uint32_t LinkNext(uint32_t link) {
  const uint32_t next = kLinkNext.in(graph.links[link]);
  return next == kLinkBelow ? link - 1 : next;
}

/// The bytes of a command record, cleaned and invalidated from the data cache before they are
/// read; none when the record is not mapped.
std::optional<std::span<std::byte>> CleanedCommand(uint64_t address, uint32_t size) {
  const auto bytes = HostBytes(address, size);
  if (bytes) MRL_cache_clean_invalidate(hal::Address(address), size);
  return bytes;
}

bool CleanCommand(uint64_t address, uint32_t size) {
  return CleanedCommand(address, size).has_value();
}

uint32_t CommandType(uint64_t address) {
  const auto* type = HostRecord<uint32_t>(address);
  return type != nullptr ? *type : 0xFFFFFFFF;
}

void MakeReady(uint32_t row) {
  kernel::LockGuard hold(locks.entry_lock);
  graph.ready.Set(row);
}

enum class Parse { kDone, kBlocked, kRetry };

void dag_append(WorkChannel& channel, uint64_t command, uint32_t stamp_index, uint32_t value,
                uint32_t data_master, uint32_t ring_index) {
  RowAdopt(stamp_index, channel, data_master, value);
  DagRow& row = graph.rows[stamp_index];
  const uint32_t e = value & 127;
  if (e != row.append)
    MRL_abort(
        "DAG: Non Sequential Stamp Updates seen entryIdx 0x%x roots.dag 0x%x stampIdx 0x%x "
        "stampValue 0x%x channel %p channelRingCommandIndex 0x%x",
        e, row.append, stamp_index, value, static_cast<void*>(&channel), ring_index);
  DagEntry* entry = EntryOf(row, e);
  if (entry == nullptr) return;
  entry->command = command | data_master | (base::ReadOnce(channel.level) & 3) << 2;
  entry->state = DagEntry::kAppended;
  // The barriers before the command have counted into this word already; only the row is set.
  entry->links = static_cast<uint32_t>(DagEntry::kRow.with(entry->links, stamp_index));
  entry->ring_index = ring_index;
  if (row.append == row.submit) {
    kernel::LockGuard hold(locks.entry_lock);
    if (entry->waits == 0) graph.ready.Set(stamp_index);
  }
  row.append = static_cast<uint8_t>((row.append + 1) & 127);
}

/// Links the consumer to its producer; false when the link table is full.
bool Link(DagEntry& consumer, uint32_t consumer_row, uint32_t consumer_entry, DagRow& producer,
          uint32_t value) {
  DagEntry* produced = EntryOf(producer, value);
  if (produced == nullptr) return true;
  const int link = LinkAllocate();
  if (link < 0) return false;
  const auto index = static_cast<uint32_t>(link);
  uint32_t word = static_cast<uint32_t>(kLinkUsed.mask() | kLinkRow.of(consumer_row) |
                                        kLinkEntry.of(consumer_entry));
  if (DagEntry::kHasDependents.in(produced->links)) {
    const uint32_t head = DagEntry::kDependents.in(produced->links);
    word |= static_cast<uint32_t>(kLinkNext.of(head + 1 == index ? kLinkBelow : head));
  } else {
    word |= static_cast<uint32_t>(kLinkLast.mask());
  }
  graph.links[index] = word;
  produced->links =
      static_cast<uint32_t>((produced->links & ~DagEntry::kDependents.mask()) |
                            DagEntry::kHasDependents.mask() | DagEntry::kDependents.of(index));
  ++consumer.waits;
  return true;
}

Parse Barrier(WorkChannel& channel, uint32_t row_index, uint32_t data_master, uint64_t address,
              uint32_t* producer_row) {
  const auto barrier = base::Load<wire::GfxBarrier>(*HostBytes(address, wire::kBarrierSize));
  kernel::LockGuard hold(locks.graph_lock);
  RowAdopt(row_index, channel, data_master, barrier->consumer & 127);
  DagRow& row = graph.rows[row_index];
  DagEntry* consumer = EntryOf(row, barrier->consumer & 127);
  if (consumer == nullptr) return Parse::kDone;
  const auto* stamp = HostRecord<uint32_t>(barrier->stamp);
  const int32_t missing =
      static_cast<int32_t>(barrier->value - (stamp != nullptr ? base::ReadOnce(*stamp) : 0));
  const uint32_t producer = barrier->producer & 127;
  if (missing >= 1) {
    if (barrier->poll_only != 0) {
      consumer->links |= static_cast<uint32_t>(DagEntry::kPolled.mask());
    } else if (graph.rows[producer].entries == 0) {
      *producer_row = producer;
      return Parse::kBlocked;
    } else if (!Link(*consumer, row_index, barrier->consumer & 127, graph.rows[producer],
                     barrier->value)) {
      return Parse::kRetry;
    }
  }
  const uint32_t count = (DagEntry::kBarriers.in(consumer->links) + 1) & 7;
  consumer->links = static_cast<uint32_t>((consumer->links & ~DagEntry::kBarriers.mask()) |
                                          DagEntry::kBarriers.of(count));
  return Parse::kDone;
}

void Attach(WorkChannel& channel, uint32_t row_index, uint32_t data_master, uint64_t address,
            uint32_t type) {
  const uint32_t size = wire::kAttachmentSizes[type - 5];
  const auto bytes = HostBytes(address, size);
  if (!bytes) return;
  const uint32_t entry_index = static_cast<uint32_t>((*bytes)[type == 5 ? 20 : 28]) & 127;
  RowAdopt(row_index, channel, data_master, entry_index);
  DagRow& row = graph.rows[row_index];
  if (DagEntry* entry = EntryOf(row, row.append)) entry->attachment = address;
}

/// The ring's size, or 0 when the channel's ring cannot be used.
uint32_t RingSize(const WorkChannel& channel) {
  const auto* info = HostRecord<wire::GfxChannelInfo>(channel.info);
  return info != nullptr ? base::ReadOnce(info->ring_size) : 0;
}

uint64_t RingCommand(const WorkChannel& channel, uint32_t index) {
  const auto* slot = HostRecord<uint64_t>(channel.ring + uint64_t{index} * 8);
  return slot != nullptr ? *slot : 0;
}

Parse channel_parse(WorkChannel& channel, uint32_t row, uint32_t data_master,
                    uint32_t* producer_row) {
  const uint32_t size = RingSize(channel);
  const uint32_t write = base::ReadOnce(channel.write);
  if (size == 0 || write >= size || channel.read >= size) {
    orvLog("DAG: channel %p ring size %u read %u write %u: skipped", static_cast<void*>(&channel),
           size, channel.read, write);
    return Parse::kDone;
  }
  if (const uint32_t level = base::ReadOnce(channel.level); level > 3) {
    orvLog("DAG: channel %p priority level %u: skipped", static_cast<void*>(&channel), level);
    return Parse::kDone;
  }
  for (uint32_t index = channel.read; index != write; index = (index + 1) % size) {
    const uint64_t address = RingCommand(channel, index);
    const auto head = CleanedCommand(address, 4);
    if (!head) continue;
    const auto* type_word = base::View<uint32_t>(*head);
    const uint32_t type = type_word != nullptr ? *type_word : 0xFFFFFFFF;
    if (type <= 3) {
      const wire::CommandLayout& layout = wire::kCommandLayouts[type];
      const auto record = CleanedCommand(address, layout.size);
      if (!record) continue;
      const std::span<std::byte> bytes = *record;
      const uint32_t stamp_index = static_cast<uint32_t>(bytes[layout.stamp_index]);
      const uint32_t value = *base::Load<base::Le<uint32_t>>(bytes, layout.stamp_value);
      if (stamp_index >= wire::kDagRows) {
        orvLog("DAG: stamp index %u of channel %p skipped", stamp_index,
               static_cast<void*>(&channel));
        continue;
      }
      kernel::LockGuard hold(locks.graph_lock);
      dag_append(channel, address, stamp_index, value, wire::kCommandClass[type], index);
    } else if (type == 4) {
      if (!CleanCommand(address, wire::kBarrierSize)) continue;
      const Parse parse = Barrier(channel, row, data_master, address, producer_row);
      if (parse != Parse::kDone) {
        channel.read = index;
        return parse;
      }
    } else if (type == 5 || type == 6) {
      if (!CleanCommand(address, wire::kAttachmentSizes[type - 5])) continue;
      kernel::LockGuard hold(locks.graph_lock);
      Attach(channel, row, data_master, address, type);
    }
  }
  channel.read = write;
  return Parse::kDone;
}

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
    const uint32_t type = CommandType(address);
    if (type == 5 || type == 6) continue;
    if (type != 4) {
      if ((barriers & DagEntry::kBarriers.max()) != count)
        MRL_abort("command type is %d channel %p commandIndex %d totalBarriers %d index %d", type,
                  static_cast<const void*>(&channel), index, count, i);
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

bool Preempted(uint32_t level, uint32_t dm, uint32_t watch) {
  const uint32_t now = PixelWatch();
  const uint32_t levels = dm == 1 ? (1u << level) - 1 : (2u << level) - 1;
  for (uint32_t l = 0; l < 4; ++l) {
    if ((levels >> l & 1) != 0 && ((now ^ watch) >> (8 * l) & 0xFF) != 0) return true;
  }
  if (dm == 1) return false;
  for (const uint32_t request : orvPartialRenders.request) {
    if ((request >> 14 & 1) != 0) return true;
  }
  return false;
}

void LeaveReady(uint32_t row) {
  kernel::LockGuard hold(locks.entry_lock);
  graph.ready.Clear(row);
}

void ServedCheck(uint32_t row, DagEntry& entry) {
  kernel::LockGuard graph_hold(locks.graph_lock);
  kernel::LockGuard entry_hold(locks.entry_lock);
  const uint32_t k = DagEntry::kServedClass.in(entry.flags) & 7;
  uint32_t& served = orvPartialRenders.served[k];
  const DagRow& origin = graph.rows[served >> 7 & 127];
  const DagEntry* vertex = EntryOf(origin, served & 127);
  if (vertex != nullptr && vertex->state != DagEntry::kRetired) graph.ready.Clear(row);
  served &= ~(3u << 14);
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
    if (entry->waits != 0) {
      kernel::LockGuard hold(locks.entry_lock);
      if (entry->waits != 0) {
        graph.ready.Clear(index);
        return false;
      }
    }
    // A polled barrier not yet reached holds back this row only: ending the scan here would
    // keep a later row of the same level, which may be the producer, from ever running.
    if (DagEntry::kPolled.in(entry->links) &&
        !barrier_check(*channel, entry->ring_index, DagEntry::kBarriers.in(entry->links)))
      return false;
    entry->state = DagEntry::kSubmitted;
    last = orvDmRoutines.submit[dm](*channel, entry->command & ~uint64_t{15}, entry->attachment,
                                    *entry);
    if (last == 2) {
      // A partial render ran the entry ahead of its turn: it stays at the submit position,
      // waiting again, so that a later partial render or its own turn submits it once more.
      ServedCheck(index, *entry);
      return false;
    }
    // Refused: the entry keeps its submitted state and is offered again on the next pass.
    if (last != 1) return true;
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

void Wake(DagEntry& entry) {
  if (!DagEntry::kHasDependents.in(entry.links)) return;
  for (uint32_t link = DagEntry::kDependents.in(entry.links); link < kLinks;
       link = LinkNext(link)) {
    const uint32_t word = graph.links[link];
    if (!kLinkUsed.in(word)) break;
    const uint32_t row = kLinkRow.in(word);
    if (DagEntry* consumer = EntryOf(graph.rows[row], kLinkEntry.in(word))) {
      if (consumer->waits != 0 && --consumer->waits == 0) {
        graph.ready.Set(row);
        const uint32_t level = (consumer->command >> 2) & 3;
        ++graph.ready_counter[level];
        if ((consumer->command & 3) == 1) ++graph.pixel_ready_counter[level];
      }
    }
    if (kLinkLast.in(word)) break;
  }
}

/// The row of an entry, by the row number the entry carries.
DagRow& RowOf(const DagEntry& entry) { return graph.rows[DagEntry::kRow.in(entry.links)]; }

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

void FreeDependents(DagEntry& entry) {
  if (DagEntry::kHasDependents.in(entry.links)) {
    for (uint32_t link = DagEntry::kDependents.in(entry.links); link < kLinks;) {
      const uint32_t word = graph.links[link];
      if (!kLinkUsed.in(word)) break;
      const uint32_t next = LinkNext(link);
      LinkFree(link);
      if (kLinkLast.in(word)) break;
      link = next;
    }
  }
  entry.links &= ~static_cast<uint32_t>(DagEntry::kHasDependents.mask() | DagEntry::kPolled.mask() |
                                        DagEntry::kBarriers.mask());
  entry.waits = 0;
  entry.command = DagEntry::kMarker;
  entry.attachment = 0;
  entry.ring_index = DagEntry::kMarker;
}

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

/// The rows of a retirement scan that has candidates; true when it was preempted.
[[gnu::noinline]] bool RetireRows(RowMask candidates, uint32_t level, uint32_t dm) {
  const uint32_t watch = ReadyWatch();
  bool accepted_any = false;
  bool preempted = false;
  ForEach(candidates, [&](uint32_t index) {
    if (preempted) return;
    DagRow& row = graph.rows[index];
    WorkChannel* channel = ChannelOf(row);
    if (channel == nullptr) return;
    bool accepted = false;
    while (row.completion != row.retire) {
      DagEntry* entry = EntryOf(row, row.completion);
      if (entry == nullptr ||
          orvDmRoutines.retire[dm](channel, entry->command & ~uint64_t{15}, 0, entry) == 0)
        break;
      {
        kernel::LockGuard hold(locks.graph_lock);
        FreeDependents(*entry);
      }
      accepted = true;
      row.completion = static_cast<uint8_t>((row.completion + 1) & 127);
      const uint32_t changed = ReadyWatch() ^ watch;
      if ((changed & static_cast<uint32_t>(base::LowBits(8 * (level + 1)))) != 0) {
        preempted = true;
        break;
      }
    }
    {
      // Compared under the lock: a stamp retired meanwhile on the interrupt thread keeps the row.
      kernel::LockGuard hold(locks.retired_lock);
      if (row.completion == row.retire) graph.retired.Clear(index);
    }
    if (accepted) orvDmRoutines.retire[dm](channel, 0, 1, nullptr);
    accepted_any |= accepted;
    if (row.append == row.completion && !graph.blocked.Has(index) && !graph.starved.Has(index))
      RowRelease(index, *channel);
  });
  if (accepted_any) orvDmRoutines.retire[dm](nullptr, 0, 2, nullptr);
  return preempted;
}

}  // namespace

void Reset() {
  // In place: the graph is far larger than a thread's stack.
  std::construct_at(&graph);
  std::construct_at(&orvPartialRenders);
}

void channel_ingest(WorkChannel& channel, uint32_t stamp_index, uint32_t data_master) {
  if (stamp_index >= wire::kDagRows || data_master > 2) {
    orvLog("DAG: stamp index %u of a kick skipped", stamp_index);
    return;
  }
  if (graph.blocked.Has(stamp_index)) return;
  uint32_t producer = 0;
  const Parse parse = channel_parse(channel, stamp_index, data_master, &producer);
  if (parse == Parse::kRetry) {
    graph.starved.Set(stamp_index);
    return;
  }
  graph.starved.Clear(stamp_index);
  if (parse == Parse::kBlocked) {
    graph.blocked.Set(stamp_index);
    ++graph.blocked_count;
    if (!graph.awaited.Has(producer)) {
      graph.awaited.Set(producer);
      ++graph.awaited_count;
    }
    return;
  }
  if (!graph.awaited.Has(stamp_index)) return;
  ForEach(graph.blocked, [&](uint32_t row) {
    WorkChannel* owner = ChannelOf(graph.rows[row]);
    if (owner == nullptr) return;
    uint32_t again = 0;
    const Parse result = channel_parse(*owner, row, graph.rows[row].data_master, &again);
    if (result == Parse::kDone) {
      graph.blocked.Clear(row);
      --graph.blocked_count;
    } else if (result == Parse::kRetry) {
      // It got past the barrier it waited at; what it lacks now is a free link.
      graph.blocked.Clear(row);
      --graph.blocked_count;
      graph.starved.Set(row);
    } else if (!graph.awaited.Has(again)) {
      graph.awaited.Set(again);
      ++graph.awaited_count;
    }
  });
  graph.awaited.Clear(stamp_index);
  --graph.awaited_count;
}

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

void ContinuationTaken(DagEntry& entry) {
  kernel::LockGuard hold(locks.graph_lock);
  ++entry.waits;
  entry.flags &= 0x80000000u;
}

uint32_t RowInFlight(uint64_t entry) {
  const DagRow* row = RowOfEntry(entry);
  return row != nullptr ? row->in_flight : 0;
}

void RowInFlightAdd(uint64_t entry, int step) {
  if (DagRow* row = RowOfEntry(entry)) row->in_flight += static_cast<uint32_t>(step);
}

bool IngestStarved() {
  if (!graph.links_freed || graph.starved.Empty()) return false;
  graph.links_freed = false;
  ForEach(graph.starved, [](uint32_t row) {
    if (WorkChannel* owner = ChannelOf(graph.rows[row])) {
      channel_ingest(*owner, row, graph.rows[row].data_master);
    } else {
      graph.starved.Clear(row);
    }
  });
  return true;
}

bool BarrierWaitTake() { return std::exchange(graph.barrier_wait, 0u) != 0; }

bool PartialRenderPending() {
  for (const uint32_t request : orvPartialRenders.request) {
    if ((request >> 14 & 1) != 0) return true;
  }
  return false;
}

void PartialRenderServe() {
  for (uint32_t k = 0; k < 8; ++k) {
    uint32_t& request = orvPartialRenders.request[k];
    if ((request >> 14 & 1) == 0) continue;
    DagRow& row = graph.rows[request >> 7 & 127];
    if (row.entries == 0) {
      if ((request >> 15 & 1) == 0) {
        request |= 1u << 15;
        ++orvPartialRenders.waiting;
      }
      continue;
    }
    if ((request >> 15 & 1) != 0) {
      request &= ~(1u << 15);
      --orvPartialRenders.waiting;
    }
    orvPartialRenders.served[k] = orvPartialRenders.origin[k];
    DagEntry* entry = EntryOf(row, request & 127);
    if (entry != nullptr) {
      kernel::LockGuard hold(locks.graph_lock);
      if (entry->waits != 0) --entry->waits;
      entry->flags = (entry->flags & 0x80000000u) | 1u | k << 1;
    }
    MakeReady(request >> 7 & 127);
    request &= ~(3u << 14);
  }
}

}  // namespace gpufw::graph
