// Completion tracking of one data master: the channels that have jobs on its hardware queue, kept
// in order of how much GPU time they had within their priority level, with the slots that their
// jobs hold; and the time slicing that stops running work for a channel that deserves the GPU more.
//
// Invariants: a used entry's channel index maps back to its position; a channel is tracked exactly
// when its index is below 32; a slot is out of the not-submitted mask exactly while a tracked job
// holds it; a job is only submitted for a tracked channel, and since the hardware queue has 16
// slots, an entry without jobs can always be reclaimed for it.
#pragma once

#include <cstdint>

#include "gpufw/queues/dm_state.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw::tracking {

/// A tracking entry.
namespace entry {
inline constexpr base::Field kKey{.shift = 0, .width = 10};
inline constexpr base::Field kLevel{.shift = 10, .width = 2};
inline constexpr base::Field kOrder{.shift = 0, .width = 12};
inline constexpr base::Field kJobs{.shift = 12, .width = 5};
inline constexpr base::Field kChannel{.shift = 17, .width = 5};
inline constexpr base::Bit kFree{22};
inline constexpr base::Bit kFlag{23};
inline constexpr base::Field kFirstSlot{.shift = 24, .width = 4};
inline constexpr base::Field kLastSlot{.shift = 28, .width = 4};
}  // namespace entry

inline constexpr uint32_t kNoChannel = 33, kEndLink = 12, kKeyLimit = 0x3FF;

/// Once per record: every entry free, every slot not submitted, the marker set.
void track_reset(wire::GfxTracking& record, uint32_t dm);
/// Gives `channel` an index and an entry; false when all 32 indices are taken (the work waits).
bool track_add(wire::GfxTracking& record, wire::WorkChannel& channel, uint64_t address,
               uint32_t dm);
/// A job of `channel` holds `slot` of the hardware queue.
void track_submit(const DmState& state, wire::WorkChannel& channel, uint32_t slot);
/// A retired batch of `count` jobs ran `run_time` µs in all.
void track_account(wire::GfxTracking& record, uint32_t dm, uint32_t run_time,
                   wire::WorkChannel& channel, uint32_t count);
/// `count` jobs of `channel` finished: their slots may be submitted again.
void track_complete(const DmState& state, wire::WorkChannel& channel, uint32_t count);
/// Frees the entry of a channel that has no job on the hardware queue, so that a channel whose
/// job is ready can be tracked; false when every entry has jobs. A channel keeps its index while
/// its work only waits in the graph, so more than 32 such channels would otherwise hold every
/// index and stop the one channel that they all wait for.
bool track_reclaim(wire::GfxTracking& record);
void track_sort(wire::GfxTracking& record);
/// The periodic decision, from the progress check.
void track_tick(const DmState& state);
/// True when it stopped running work for a channel of a higher level.
bool track_preempt_check(const DmState& state);
/// Renumbers the slot priorities from the current order, `running` (or none) behind its level,
/// and stops the running slot.
void track_switch(const DmState& state, const wire::WorkChannel* running);

}  // namespace gpufw::tracking
