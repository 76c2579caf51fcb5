// The dependency graph's own state, shared by its files and by nothing else: the rows, the link
// table, the row masks and the three locks.
//
// Rows are indexed by stamp index; a row's entry n belongs to stamp value n modulo 128. Invariant
// per row: completion <= submit <= append (modulo 128), and the retire index runs between
// completion and submit. The graph lock guards appends, links and barriers; the entry lock wait
// counts, states and the ready rows; the retired lock the retired rows.
#pragma once

#include <bit>
#include <cstdint>

#include "gpufw/access.h"
#include "gpufw/graph/graph.h"
#include "kernel/core/lock.h"

namespace gpufw::graph {

/// One stamp index's row: its owner channel's entry buffer and where each stage stands in it.
struct DagRow {
  uint32_t retire = 0;
  uint8_t append = 0, submit = 0, completion = 0;
  uint64_t entries = 0;
  uint64_t owner = 0;
  uint8_t level = 0;
  uint32_t data_master = 0;
  /// The reorder slot: an entry whose stamp was retired ahead of its turn, and the pixel queue's
  /// count of bound slots of the row.
  uint64_t parked = 0;
  uint32_t parked_value = 0;
  uint32_t in_flight = 0;
};

/// 128 rows as a bit set. A bit is cleared with an OR and an XOR of it.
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

/// Visits the rows of `mask` in ascending order: rows 0-63, then 64-127.
template <typename Visit>
void ForEach(RowMask mask, Visit visit) {
  for (uint32_t w = 0; w < 2; ++w) {
    for (uint64_t bits = mask.words[w]; bits != 0; bits &= bits - 1)
      visit(w * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
  }
}

/// The link table: 6144 words in 1024 blocks of six, with a bitmap of full blocks and a summary
/// word of full bitmap words.
inline constexpr uint32_t kLinks = 6144, kLinkBlocks = 1024;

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
  /// Per priority level: entries that became ready, and pixel entries that became ready.
  uint8_t ready_counter[4] = {}, pixel_ready_counter[4] = {};
  uint32_t barrier_wait = 0;
};
extern constinit Graph graph;

struct GraphLocks {
  mrl_lock graph_lock, entry_lock, retired_lock;
};
extern constinit GraphLocks locks;

/// The four ready counters, and the four pixel-ready counters, as one word to watch.
inline uint32_t ReadyWatch() { return std::bit_cast<uint32_t>(graph.ready_counter); }
inline uint32_t PixelWatch() { return std::bit_cast<uint32_t>(graph.pixel_ready_counter); }

inline wire::DagEntry* EntryOf(const DagRow& row, uint32_t index) {
  return HostRecord<wire::DagEntry>(row.entries + (index & 127) * sizeof(wire::DagEntry));
}

inline wire::WorkChannel* ChannelOf(const DagRow& row) {
  return HostRecord<wire::WorkChannel>(row.owner);
}

/// The row of an entry, by the row number the entry carries.
inline DagRow& RowOf(const wire::DagEntry& entry) {
  return graph.rows[wire::DagEntry::kRow.in(entry.links)];
}

/// The ring's size, or 0 when the channel's ring cannot be used.
uint32_t RingSize(const wire::WorkChannel& channel);
/// The address of the command record at ring position `index`, or 0.
uint64_t RingCommand(const wire::WorkChannel& channel, uint32_t index);

/// Whether any partial-render request is pending.
inline bool AnyPartialRenderPending() {
  for (const uint32_t request : orvPartialRenders.request) {
    if (partial_render::kPending.in(request)) return true;
  }
  return false;
}

/// Makes row `index` the channel's, starting at `entry`, unless it already is.
void RowAdopt(uint32_t index, wire::WorkChannel& channel, uint32_t data_master, uint32_t entry);

/// Links the consumer to the producer's entry of `value`; false when the link table is full.
bool Link(wire::DagEntry& consumer, uint32_t consumer_row, uint32_t consumer_entry,
          DagRow& producer, uint32_t value);
/// Counts down the waits of the entry's dependents; those that reach 0 become ready.
void Wake(wire::DagEntry& entry);
/// Frees the entry's dependents list and writes the retired entry's marker.
void FreeDependents(wire::DagEntry& entry);

}  // namespace gpufw::graph
