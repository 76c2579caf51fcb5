// The dependency graph of stamped work: 128 rows, one per stamp index, each with the 128 entries
// of its owner channel's entry buffer. Ingestion appends the channel's commands, barriers link
// consumers to producers, submission hands ready entries to the data masters by priority level,
// stamps are retired in stamp order, and the retirement scan hands finished entries back.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw::graph {

/// The data-master routines that the submission layer fills.
struct Routines {
  uint32_t (*submit[3])(wire::WorkChannel& channel, uint64_t command, uint64_t attachment,
                        wire::DagEntry& entry) = {};
  void (*idle[3])(uint32_t last) = {};
  uint32_t (*retire[3])(wire::WorkChannel* channel, uint64_t command, uint32_t phase,
                        wire::DagEntry* entry) = {};
};
/// Constant: the submission layer defines it.
extern const Routines orvDmRoutines;

/// Clears every row, link and mask, and the partial-render requests.
void Reset();

/// Consumes the channel's ring up to its write index, unless the row is blocked on a barrier.
void channel_ingest(wire::WorkChannel& channel, uint32_t stamp_index, uint32_t data_master);
/// Hands ready work of level `level` to data master `dm`; true when higher work became ready.
bool dag_submit(uint32_t level, uint32_t dm);
/// Hands retired entries back; true when higher work became ready.
bool dag_retire_scan(uint32_t level, uint32_t dm);
/// Retires the stamp of the entry at `entry`, or parks it; then the parked one if it follows.
void RetireInOrder(uint64_t entry, uint64_t stamp, uint32_t value);

/// A partial render's continuation was placed on a slot: the entry waits once more, and only its
/// flag word's bit 31 stays.
void ContinuationTaken(wire::DagEntry& entry);

/// The pixel queue's count of bound slots of the entry's row.
uint32_t RowInFlight(uint64_t entry);
void RowInFlightAdd(uint64_t entry, int step);

/// Parses again the channels that stopped for want of a free link, once links have been freed;
/// true when it did, so that the kick handling runs another pass.
bool IngestStarved();
/// A polled barrier was not reached in the last pass: the kick handling polls it again.
bool BarrierWaitTake();

/// A word of the partial-render requests, indexed by class: the work's row (stamp index) and
/// entry. A request word is pending until it is served, and waiting while its row has no entry
/// buffer yet; an origin word, naming the stalled vertex work, is marked pending too.
namespace partial_render {
inline constexpr base::Field kEntry{.shift = 0, .width = 7}, kRow{.shift = 7, .width = 7};
inline constexpr base::Bit kPending{14}, kWaiting{15};
}  // namespace partial_render

/// Partial-render requests (vertex side writes, kick handling serves).
struct PartialRenderRequests {
  uint32_t request[8] = {};
  uint32_t origin[8] = {};
  uint32_t served[8] = {};
  uint32_t waiting = 0;
};
extern constinit PartialRenderRequests orvPartialRenders;
bool PartialRenderPending();
void PartialRenderServe();

}  // namespace gpufw::graph
