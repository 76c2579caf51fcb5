// Ingestion: a channel's ring, from its read index to its write index, becomes entries of the
// graph. Work commands append an entry to their stamp's row; barriers link the next work to its
// producer, or mark it to be polled; attachments go to the entry about to be appended.
//
// Host input is checked where the graph would otherwise loop or write out of bounds: a stamp index
// of 128 or more, a ring of size 0 or a write index past it is logged and skipped; a full link
// table stops parsing at the barrier, which is parsed again once the retirement scan has freed
// links (or on the next kick).
#include <optional>
#include <span>

#include "gpufw/graph/state.h"
#include "gpufw/report.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"

namespace gpufw::graph {
namespace {

using wire::CommandType;
using wire::DagEntry;
using wire::WorkChannel;

constexpr auto kLastWork = static_cast<uint32_t>(CommandType::kCompute),
               kBarrierType = static_cast<uint32_t>(CommandType::kBarrier),
               kAttachment = static_cast<uint32_t>(CommandType::kAttachment),
               kAttachmentLong = static_cast<uint32_t>(CommandType::kAttachmentLong);
/// The type of a command record that could not be read.
constexpr uint32_t kNoType = 0xFFFFFFFF;

enum class Parse { kDone, kBlocked, kRetry };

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
  entry->command = command | DagEntry::kClass.of(data_master) |
                   DagEntry::kLevel.of(base::ReadOnce(channel.level) & 3);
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

/// A work command (types 0 to 3): appended to the row of its stamp index.
void AppendWork(WorkChannel& channel, uint64_t address, uint32_t type, uint32_t index) {
  const wire::CommandLayout& layout = wire::kCommandLayouts[type];
  const auto record = CleanedCommand(address, layout.size);
  if (!record) return;
  const std::span<std::byte> bytes = *record;
  const uint32_t stamp_index = static_cast<uint32_t>(bytes[layout.stamp_index]);
  const uint32_t value = *base::Load<base::Le<uint32_t>>(bytes, layout.stamp_value);
  if (stamp_index >= wire::kDagRows) {
    orvLog("DAG: stamp index %u of channel %p skipped", stamp_index, static_cast<void*>(&channel));
    return;
  }
  kernel::LockGuard hold(locks.graph_lock);
  dag_append(channel, address, stamp_index, value, wire::kCommandClass[type], index);
}

/// A barrier: the consumer entry waits on the producer's entry through a link, or is marked to be
/// polled. Stops the parse when the producer row has no entry buffer yet, or no link is free.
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

/// An attachment (types 5 and 6): it belongs to the entry at the row's append index.
void Attach(WorkChannel& channel, uint32_t row_index, uint32_t data_master, uint64_t address,
            uint32_t type) {
  const uint32_t size = wire::kAttachmentSizes[type - kAttachment];
  const auto bytes = HostBytes(address, size);
  if (!bytes) return;
  const uint32_t entry_index =
      static_cast<uint32_t>((*bytes)[wire::kAttachmentEntry[type - kAttachment]]) & 127;
  RowAdopt(row_index, channel, data_master, entry_index);
  DagRow& row = graph.rows[row_index];
  if (DagEntry* entry = EntryOf(row, row.append)) entry->attachment = address;
}

/// The command at ring position `index`, by its type; other types are skipped.
Parse ParseCommand(WorkChannel& channel, uint32_t row, uint32_t data_master, uint32_t index,
                   uint32_t* producer_row) {
  const uint64_t address = RingCommand(channel, index);
  const auto head = CleanedCommand(address, 4);
  if (!head) return Parse::kDone;
  const auto* type_word = base::View<uint32_t>(*head);
  const uint32_t type = type_word != nullptr ? *type_word : kNoType;
  if (type <= kLastWork) {
    AppendWork(channel, address, type, index);
  } else if (type == kBarrierType) {
    if (CleanCommand(address, wire::kBarrierSize))
      return Barrier(channel, row, data_master, address, producer_row);
  } else if (type == kAttachment || type == kAttachmentLong) {
    if (!CleanCommand(address, wire::kAttachmentSizes[type - kAttachment])) return Parse::kDone;
    kernel::LockGuard hold(locks.graph_lock);
    Attach(channel, row, data_master, address, type);
  }
  return Parse::kDone;
}

/// Whether the channel's ring and priority level can be parsed; logs why not.
bool RingUsable(const WorkChannel& channel, uint32_t size, uint32_t write) {
  if (size == 0 || write >= size || channel.read >= size) {
    orvLog("DAG: channel %p ring size %u read %u write %u: skipped",
           static_cast<const void*>(&channel), size, channel.read, write);
    return false;
  }
  if (const uint32_t level = base::ReadOnce(channel.level); level > 3) {
    orvLog("DAG: channel %p priority level %u: skipped", static_cast<const void*>(&channel), level);
    return false;
  }
  return true;
}

Parse channel_parse(WorkChannel& channel, uint32_t row, uint32_t data_master,
                    uint32_t* producer_row) {
  const uint32_t size = RingSize(channel);
  const uint32_t write = base::ReadOnce(channel.write);
  if (!RingUsable(channel, size, write)) return Parse::kDone;
  for (uint32_t index = channel.read; index != write; index = (index + 1) % size) {
    const Parse parse = ParseCommand(channel, row, data_master, index, producer_row);
    if (parse != Parse::kDone) {
      channel.read = index;
      return parse;
    }
  }
  channel.read = write;
  return Parse::kDone;
}

/// Row `row` stopped at a barrier on `producer`, whose row has no entry buffer yet.
void Await(uint32_t producer) {
  if (graph.awaited.Has(producer)) return;
  graph.awaited.Set(producer);
  ++graph.awaited_count;
}

void Unblock(uint32_t row) {
  graph.blocked.Clear(row);
  --graph.blocked_count;
}

/// The producer row `stamp_index` was ingested: the rows blocked on a barrier parse again.
void ParseBlocked(uint32_t stamp_index) {
  ForEach(graph.blocked, [&](uint32_t row) {
    WorkChannel* owner = ChannelOf(graph.rows[row]);
    if (owner == nullptr) return;
    uint32_t again = 0;
    const Parse result = channel_parse(*owner, row, graph.rows[row].data_master, &again);
    if (result == Parse::kDone) {
      Unblock(row);
    } else if (result == Parse::kRetry) {
      // It got past the barrier it waited at; what it lacks now is a free link.
      Unblock(row);
      graph.starved.Set(row);
    } else {
      Await(again);
    }
  });
  graph.awaited.Clear(stamp_index);
  --graph.awaited_count;
}

}  // namespace

uint32_t RingSize(const WorkChannel& channel) {
  const auto* info = HostRecord<wire::GfxChannelInfo>(channel.info);
  return info != nullptr ? base::ReadOnce(info->ring_size) : 0;
}

uint64_t RingCommand(const WorkChannel& channel, uint32_t index) {
  const auto* slot = HostRecord<uint64_t>(channel.ring + uint64_t{index} * 8);
  return slot != nullptr ? *slot : 0;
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
    Await(producer);
    return;
  }
  if (graph.awaited.Has(stamp_index)) ParseBlocked(stamp_index);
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

}  // namespace gpufw::graph
