// The graph's storage and its rows: which channel a row belongs to, and the pixel queue's count
// of bound slots of a row.
#include <memory>

#include "gpufw/graph/state.h"
#include "hal/memory.h"

namespace gpufw::graph {

constinit Graph graph;
constinit GraphLocks locks;

void Reset() {
  // In place: the graph is far larger than a thread's stack.
  std::construct_at(&graph);
  std::construct_at(&orvPartialRenders);
}

void RowAdopt(uint32_t index, wire::WorkChannel& channel, uint32_t data_master, uint32_t entry) {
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

namespace {

/// The row of an entry, by the address of the entry.
DagRow* RowOfEntry(uint64_t entry_address) {
  const auto* entry = HostRecord<wire::DagEntry>(entry_address);
  if (entry == nullptr) return nullptr;
  return &RowOf(*entry);
}

}  // namespace

uint32_t RowInFlight(uint64_t entry) {
  const DagRow* row = RowOfEntry(entry);
  return row != nullptr ? row->in_flight : 0;
}

void RowInFlightAdd(uint64_t entry, int step) {
  if (DagRow* row = RowOfEntry(entry)) row->in_flight += static_cast<uint32_t>(step);
}

}  // namespace gpufw::graph
