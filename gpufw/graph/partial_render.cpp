// Partial renders on the graph's side: the kick handling serves each pending request by making
// the pixel entry it names ready ahead of its turn; a continuation placed on a slot waits again.
#include "gpufw/graph/state.h"

namespace gpufw::graph {

constinit PartialRenderRequests orvPartialRenders;

namespace {

using wire::DagEntry;

/// Serves the request of class `k`, unless its row has no entry buffer yet: then it is counted
/// once as waiting.
void Serve(uint32_t k) {
  uint32_t& request = orvPartialRenders.request[k];
  const uint32_t row_index = partial_render::kRow.in(request);
  DagRow& row = graph.rows[row_index];
  if (row.entries == 0) {
    if (!partial_render::kWaiting.in(request)) {
      request |= static_cast<uint32_t>(partial_render::kWaiting.mask());
      ++orvPartialRenders.waiting;
    }
    return;
  }
  if (partial_render::kWaiting.in(request)) {
    request &= ~static_cast<uint32_t>(partial_render::kWaiting.mask());
    --orvPartialRenders.waiting;
  }
  orvPartialRenders.served[k] = orvPartialRenders.origin[k];
  DagEntry* entry = EntryOf(row, partial_render::kEntry.in(request));
  if (entry != nullptr) {
    kernel::LockGuard hold(locks.graph_lock);
    if (entry->waits != 0) --entry->waits;
    entry->flags =
        (entry->flags & DagEntry::kKeptFlags) |
        static_cast<uint32_t>(DagEntry::kContinuation.mask() | DagEntry::kServedClass.of(k));
  }
  {
    kernel::LockGuard hold(locks.entry_lock);
    graph.ready.Set(row_index);
  }
  request &=
      ~static_cast<uint32_t>(partial_render::kPending.mask() | partial_render::kWaiting.mask());
}

}  // namespace

bool PartialRenderPending() { return AnyPartialRenderPending(); }

void PartialRenderServe() {
  for (uint32_t k = 0; k < 8; ++k) {
    if (partial_render::kPending.in(orvPartialRenders.request[k])) Serve(k);
  }
}

void ContinuationTaken(DagEntry& entry) {
  kernel::LockGuard hold(locks.graph_lock);
  ++entry.waits;
  entry.flags &= DagEntry::kKeptFlags;
}

}  // namespace gpufw::graph
