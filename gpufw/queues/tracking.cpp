// Completion tracking: indices, entries, slot lists and the order of the entries. The record is
// host-visible; its entries are u32 words in the layout of `tracking::entry`.
#include "gpufw/queues/tracking.h"

#include <algorithm>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/memory.h"

namespace gpufw::tracking {
namespace {

using wire::GfxTracking;
using wire::WorkChannel;

constexpr uint32_t kTraceAccount = 0x502, kTracePreempt = 0x509, kTraceFairness = 0x50A,
                   kTraceStop = 0x407;
constexpr uint32_t kCategoryTracking = 5, kCategoryQueues = 4;
/// A waiting entry must be below the running channel's value by more than this to take its turn.
constexpr uint32_t kFairnessMargin = 21;
constexpr uint32_t kAllSubqueues = 7;

// A zero mask would give 32, which is no valid shift for a 32-bit mask, so callers check that a
// bit is set first.
uint32_t LowestSet(uint32_t mask) { return static_cast<uint32_t>(std::countr_zero(mask)); }

// Each word of next_slot packs eight links of four bits. Slot 10, for example, has its link in
// word 1 at bit 8.
uint32_t Link(const GfxTracking& record, uint32_t slot) {
  return record.next_slot[slot / 8] >> (4 * (slot % 8)) & 0xF;
}

// Replaces one four-bit link and leaves the other seven in its word as they were. The value is cut
// to four bits, enough for slots 0 to 15.
void SetLink(GfxTracking& record, uint32_t slot, uint32_t next) {
  const uint32_t shift = 4 * (slot % 8);
  const uint32_t word = record.next_slot[slot / 8];
  record.next_slot[slot / 8] = (word & ~(0xFu << shift)) | (next & 0xF) << shift;
}

bool Used(uint32_t word) { return !entry::kFree.in(word); }

/// The position of a tracked channel's entry, or none.
int PositionOf(const GfxTracking& record, const WorkChannel& channel) {
  // An untracked channel carries kNoChannel, 33, which fails this range check. Callers rely on the
  // -1 to skip the entry work.
  const uint32_t index = base::ReadOnce(channel.channel_index);
  if (index >= GfxTracking::kChannels) return -1;
  const uint32_t position = record.positions[index];
  return position < GfxTracking::kChannels ? static_cast<int>(position) : -1;
}

// Clears the field before the new value goes in, so old bits can't mix with it. Callers cap counts
// and keys to the field's width beforehand.
uint32_t WithField(uint32_t word, base::Field field, uint32_t value) {
  return (word & ~static_cast<uint32_t>(field.mask())) | field.of(value);
}

/// Compute channels take a sub-queue when first tracked: 0 for level 0, 2 for level 3, and 1 and
/// 2 in turn for the levels between.
void ChooseComputeQueue(GfxTracking& record, WorkChannel& channel) {
  // -1 means that no sub-queue was chosen yet. Release leaves the choice alone, so a channel that
  // is tracked again keeps its sub-queue.
  if (base::ReadOnce(channel.compute_queue) != -1) return;
  const uint32_t level = base::ReadOnce(channel.level) & 3;
  int32_t queue = level == 0 ? 0 : 2;
  if (level == 1 || level == 2) {
    // Levels 1 and 2 share one toggle: at 0 the channel gets sub-queue 1 and the toggle becomes 1,
    // so the next such channel gets 2 and the toggle returns to 0.
    queue = 1 + static_cast<int32_t>(record.toggle & 1);
    record.toggle = record.toggle ^ 1u;
  }
  base::WriteOnce(channel.compute_queue, queue);
}

/// Frees the entry at `position` and its channel's index; the channel keeps its time key.
void Release(GfxTracking& record, uint32_t position, WorkChannel& channel) {
  // The entry is read before it is overwritten below, because it holds both the channel's index
  // and the key to be saved.
  const uint32_t word = record.entries[position];
  const uint32_t index = entry::kChannel.in(word);
  base::WriteOnce(channel.time_key, static_cast<uint32_t>(entry::kKey.in(word)));
  record.entries[position] = GfxTracking::kFreeEntry;
  record.positions[index] = GfxTracking::kNoPosition;
  record.channels[index] = 0;
  record.free_positions |= 1u << position;
  record.free_channels |= 1u << index;
  // The freed position may leave a hole among the used entries. The next sort closes it.
  record.resort = 1;
  base::WriteOnce(channel.channel_index, kNoChannel);
  base::WriteOnce(channel.tracked, 0u);
  // track_add compares this epoch with the record's: if a key clearing in track_tick came in
  // between, the saved key is stale and counts as 0.
  base::WriteOnce(channel.epoch, static_cast<uint32_t>(record.epoch));
}

}  // namespace

void track_reset(GfxTracking& record, uint32_t dm) {
  // A record that already carries the marker keeps its state, so a repeated call loses no tracked
  // jobs.
  if (record.marker == GfxTracking::kMarker) return;
  for (uint32_t i = 0; i < GfxTracking::kChannels; ++i) {
    record.channels[i] = 0;
    record.entries[i] = GfxTracking::kFreeEntry;
    record.positions[i] = GfxTracking::kNoPosition;
  }
  record.next_slot[0] = record.next_slot[1] = 0;
  record.submissions = 0;
  // In these three masks a set bit means available: a slot that may be submitted, a free index, a
  // free position.
  record.not_submitted = ~0u;
  record.free_channels = ~0u;
  record.free_positions = ~0u;
  record.ticks = record.epoch = record.resort = record.jobs = 0;
  std::ranges::fill(record.lanes, uint8_t{0});
  record.toggle = 0;
  record.counted = 0;
  record.hold = 0;
  (void)dm;  // Compute's two words after the toggle are among those cleared above.
  // Written last, after the fields that it vouches for.
  record.marker = GfxTracking::kMarker;
}

bool track_add(GfxTracking& record, WorkChannel& channel, uint64_t address, uint32_t dm) {
  // A channel that is tracked or has pending jobs gets no second entry. The answer then just tells
  // whether it holds a valid index.
  if (base::ReadOnce(channel.tracked) != 0 || base::ReadOnce(channel.pending_jobs) != 0)
    return base::ReadOnce(channel.channel_index) < GfxTracking::kChannels;
  const uint32_t free_channels = record.free_channels;
  const uint32_t free_positions = record.free_positions;
  // Both masks must have a set bit before LowestSet turns them into an index and a position.
  // Nothing has been changed when this fails, so Track can reclaim an entry and call again.
  if (free_channels == 0 || free_positions == 0) return false;
  const uint32_t index = LowestSet(free_channels);
  const uint32_t position = LowestSet(free_positions);
  record.free_channels = free_channels & ~(1u << index);
  record.free_positions = free_positions & ~(1u << position);
  record.channels[index] = address;
  record.positions[index] = static_cast<uint8_t>(position);
  // Time used before the last clearing of keys no longer counts against the channel. Within the
  // same epoch it comes back with the key that Release saved.
  if (base::ReadOnce(channel.epoch) != record.epoch) base::WriteOnce(channel.time_key, 0u);
  const uint32_t key = std::min(base::ReadOnce(channel.time_key), kKeyLimit);
  // The job count and both slot fields start at 0 and the free bit is clear. Key 5, level 2 and
  // index 3 without the flag give 0x60805.
  record.entries[position] = entry::kKey.of(key) | entry::kLevel.of(channel.level & 3) |
                             entry::kChannel.of(index) |
                             entry::kFlag.of(base::ReadOnce(channel.flag) != 0);
  // The entry took the lowest free position, which need not be its place in the order.
  record.resort = 1;
  base::WriteOnce(channel.tracked, 1u);
  base::WriteOnce(channel.channel_index, index);
  if (dm == 2) ChooseComputeQueue(record, channel);
  return true;
}

void track_submit(const DmState& state, WorkChannel& channel, uint32_t slot) {
  GfxTracking& record = state.tracking();
  record.submissions += 1u;
  // Stage and Renumber keep the level in the top two bits of a slot priority and this count below
  // them. Renumbering starts the count again before it can grow into the level bits.
  if (record.submissions > 0x3FFFFFFEu) track_switch(state, nullptr);
  record.not_submitted &= ~(1u << slot);
  const int position = PositionOf(record, channel);
  if (position < 0) return;
  uint32_t word = record.entries[position];
  const uint32_t jobs = entry::kJobs.in(word);
  // The jobs form a linked list of slots. After jobs on slots 3 and 5, the first slot is 3, its
  // link is 5 and the last slot is 5. With no jobs held, the old slot fields mean nothing and are
  // replaced.
  if (jobs == 0) {
    word = WithField(word, entry::kFirstSlot, slot);
  } else {
    SetLink(record, entry::kLastSlot.in(word), slot);
  }
  SetLink(record, slot, kEndLink);
  word = WithField(word, entry::kLastSlot, slot);
  // 31 is the largest count that the five-bit field holds; one more would spill into the channel
  // index.
  record.entries[position] = WithField(word, entry::kJobs, std::min(jobs + 1, 31u));
}

void track_account(GfxTracking& record, uint32_t dm, uint32_t run_time, WorkChannel& channel,
                   uint32_t count) {
  // The old average must be saved before the next line replaces it. A batch of no jobs gives an
  // average of 0 rather than a division by zero.
  base::WriteOnce(channel.previous_average, base::ReadOnce(channel.average));
  base::WriteOnce(channel.average, count != 0 ? run_time / count : 0);
  const int position = PositionOf(record, channel);
  if (position < 0) return;
  // The level is taken from the channel again, so a level changed since the entry was made takes
  // effect here.
  uint32_t word = WithField(record.entries[position], entry::kLevel, channel.level & 3);
  // The key grows by one for every 16 µs and by at least one, so short work counts too: 1600 µs
  // add 100, 10 µs add 1. It stops at 1023 instead of running into the level bits.
  const uint32_t key = std::min(
      static_cast<uint32_t>(entry::kKey.in(word)) + std::max(run_time >> 4, 1u), kKeyLimit);
  word = WithField(word, entry::kKey, key);
  record.entries[position] = word;
  // The key only grows here, so it is compared just with the entry behind. The last position has
  // none, hence the bound.
  if (position + 1 < static_cast<int>(GfxTracking::kChannels)) {
    const uint32_t next = record.entries[position + 1];
    if (Used(next) && entry::kKey.in(next) < key) record.resort = 1;
  }
  // Fairness reads the key from the channel and not from the entry, so both copies must agree.
  base::WriteOnce(channel.time_key, key);
  if (TraceOn(5))
    gpu_trace(kTraceAccount, dm, base::ReadOnce(channel.channel_index), key, run_time);
}

void track_complete(const DmState& state, WorkChannel& channel, uint32_t count) {
  GfxTracking& record = state.tracking();
  const uint32_t jobs = record.jobs;
  // Subtracting no more than is there keeps the counter from wrapping below zero. The lane and
  // counted totals are treated the same way.
  record.jobs = jobs - std::min(jobs, count);
  uint8_t& lane = state.Lane(channel);
  lane = static_cast<uint8_t>(lane - std::min<uint32_t>(lane, count));
  if (base::ReadOnce(channel.counted) != 0) {
    const uint32_t counted = record.counted;
    record.counted = counted - std::min(counted, count);
  }
  const int position = PositionOf(record, channel);
  // The totals above are already lowered at this point, so they stay right for a channel without
  // an entry.
  if (position < 0) return;
  uint32_t word = record.entries[position];
  uint32_t held = entry::kJobs.in(word);
  uint32_t slot = entry::kFirstSlot.in(word);
  // The list is walked by its job count: 12 ends a list, but slot 12 is a slot like any other.
  for (uint32_t i = 0; i < count && held != 0; ++i, --held) {
    // The link is read before it is cleared. With slots 3 and 5 held and a count of 1, slot 3 is
    // released, 5 becomes the first slot and one job stays held.
    const uint32_t next = Link(record, slot);
    SetLink(record, slot, 0);
    record.not_submitted |= 1u << slot;
    slot = next;
  }
  // When the list runs empty, the first slot holds a leftover link. That does no harm, since
  // track_submit sets the field anew when the job count is 0.
  word = WithField(WithField(word, entry::kJobs, held), entry::kFirstSlot, slot);
  record.entries[position] = word;
  // Pending jobs or a kick that is still set keep the index, even with no slot held.
  if (held != 0 || base::ReadOnce(channel.pending_jobs) != 0 || base::ReadOnce(channel.kicked) != 0)
    return;
  Release(record, static_cast<uint32_t>(position), channel);
}

bool track_reclaim(GfxTracking& record) {
  // The search from the back only finds the right channel in a sorted table, where free entries
  // come last and the highest keys of the last level just before them.
  if (record.resort != 0) track_sort(record);
  // The last entry in the order without jobs is the channel that least needs its index.
  for (uint32_t position = GfxTracking::kChannels; position-- != 0;) {
    const uint32_t word = record.entries[position];
    if (!Used(word) || entry::kJobs.in(word) != 0) continue;
    auto* channel = HostRecord<WorkChannel>(record.channels[entry::kChannel.in(word)]);
    // Release writes the key and epoch back into the channel, so an entry whose channel can't be
    // resolved is passed over.
    if (channel == nullptr) continue;
    Release(record, position, *channel);
    return true;
  }
  return false;
}

// Sorts a copy, then rebuilds the positions and the free mask from it. Slot lists survive the
// move, because their ends travel in the entry and their links are stored by slot.
void track_sort(GfxTracking& record) {
  uint32_t words[GfxTracking::kChannels];
  for (uint32_t i = 0; i < GfxTracking::kChannels; ++i) words[i] = record.entries[i];
  // Used entries first, by level and then key; free ones behind them.
  const auto rank = [](uint32_t word) {
    // The level lies above the key in the order bits, so level 0 with key 1023 comes before level
    // 1 with key 0, which ranks 1024. Free entries get 4096 on top and so rank behind all used
    // ones.
    return (entry::kFree.in(word) ? 1u << 12 : 0u) | entry::kOrder.in(word);
  };
  const auto before = [&](uint32_t a, uint32_t b) { return rank(a) < rank(b); };
  // A heap sort works in place but isn't stable: entries of equal rank may change places.
  std::make_heap(words, words + GfxTracking::kChannels, before);
  std::sort_heap(words, words + GfxTracking::kChannels, before);
  uint32_t free_positions = 0;
  // Indices that no entry names must not keep an old position, so all are cleared before the used
  // ones are filled in.
  for (uint32_t i = 0; i < GfxTracking::kChannels; ++i)
    record.positions[i] = GfxTracking::kNoPosition;
  for (uint32_t position = 0; position < GfxTracking::kChannels; ++position) {
    const uint32_t word = words[position];
    record.entries[position] = word;
    if (!Used(word)) {
      free_positions |= 1u << position;
      continue;
    }
    record.positions[entry::kChannel.in(word)] = static_cast<uint8_t>(position);
  }
  record.free_positions = free_positions;
  record.resort = 0;
}

namespace {

uint32_t UsedPositions(const GfxTracking& record) {
  return static_cast<uint32_t>(std::popcount(~static_cast<uint32_t>(record.free_positions)));
}

/// The interrupt thread runs the processor with what changed.
void WakeProcessor() {
  // With a recovery pending, no resume event is posted.
  if (!RecoveryPending()) orvThreads.interrupt.Post(interrupt_event::kResume);
}

/// Stops the running channel's work through the firmware queue, the table marked as preempting.
void StopRunning(const DmState& state, uint64_t running) {
  SchedulerTable& table = state.table();
  table.preempting = 1;
  if (TraceOn(kCategoryQueues)) gpu_trace(kTraceStop, state.dm(), running, 0);
  OrvFwQueueCommand(state.dm(), running, kAllSubqueues);
  if (TraceOn(kCategoryQueues)) gpu_trace(kTraceStop, state.dm(), running, 1);
  // Cleared before the interrupt thread is woken. This also ends the mark that track_switch set
  // before calling here.
  table.preempting = 0;
  WakeProcessor();
}

/// Gives every slot of the channel's list a new priority.
void Renumber(const DmState& state, uint32_t word, uint32_t level) {
  GfxTracking& record = state.tracking();
  SchedulerTable& table = state.table();
  uint32_t slot = entry::kFirstSlot.in(word);
  for (uint32_t jobs = entry::kJobs.in(word); jobs != 0; --jobs) {
    record.submissions += 1u;
    table.priority[slot] = (level << 30) | (record.submissions & 0x3FFFFFFF);
    slot = Link(record, slot);
  }
}

/// How long the running channel's current job has run, in µs.
uint32_t CurrentRunTime(const DmState& state, uint64_t channel) {
  const SchedulerTable& table = state.table();
  const wire::GfxHardwareQueue& queue = state.queue();
  for (uint32_t subqueue = 0; subqueue < kSubqueues; ++subqueue) {
    const uint32_t slot = table.slot_of[subqueue];
    // A sub-queue without a valid slot is skipped before its number is used as an array index.
    if (slot >= kSlots || queue.slots[slot].staged.channel != channel) continue;
    const uint64_t start = table.slots[slot].start_time;
    const uint64_t now = orvNow().count();
    // The clock difference is divided by 24 to get µs, so 2400 ticks are 100 µs. A missing start
    // time, or one not yet passed, gives 0 instead of a wrapped difference.
    return start != 0 && now > start ? static_cast<uint32_t>((now - start) / 24) : 0;
  }
  return 0;
}

// Compares the running channel with the waiting ones in sorted order and switches when one is far
// enough below it. It gives up after two candidates that are too close.
void Fairness(const DmState& state) {
  GfxTracking& record = state.tracking();
  uint64_t channels[kSubqueues] = {};
  const uint32_t running = OrvQueueRunningJobs(state.queue(), channels, nullptr, nullptr);
  if (running == 0) return;
  if (record.resort != 0) track_sort(record);
  uint64_t chosen = channels[0];
  const auto* channel = HostRecord<WorkChannel>(chosen);
  if (channel == nullptr) return;
  // On data master 1, level 0 work is neither stopped for fairness nor, further down, a reason to
  // stop other work. The second running channel is judged instead, if there is one.
  if (state.dm() == 1 && (channel->level & 3) == 0) {
    if (running < 2) return;
    chosen = channels[1];
    channel = HostRecord<WorkChannel>(chosen);
    if (channel == nullptr) return;
  }
  const uint32_t level = channel->level & 3;
  // The current job isn't in the key yet, so its time is added in the same unit of 16 µs. Key 100
  // at level 1 after 1600 µs gives 200 + 1024 = 1224.
  const uint32_t value =
      (base::ReadOnce(channel->time_key) + CurrentRunTime(state, chosen) / 16) | level << 10;
  uint32_t passed = 0;
  for (uint32_t position = 0; position < GfxTracking::kChannels && passed < 2; ++position) {
    const uint32_t word = record.entries[position];
    if (!Used(word) || entry::kJobs.in(word) == 0) continue;
    const uint32_t index = static_cast<uint32_t>(entry::kChannel.in(word));
    if (record.channels[index] == chosen) continue;
    if (state.dm() == 1 && entry::kLevel.in(word) == 0) continue;
    const uint32_t order = static_cast<uint32_t>(entry::kOrder.in(word));
    // With a value of 1224, an entry at 1203 is still too close, while one at 1202 takes its turn.
    if (value <= order + kFairnessMargin) {
      ++passed;
      continue;
    }
    const auto* candidate = HostRecord<WorkChannel>(record.channels[index]);
    // Work of the same context is no reason to stop the running channel, and the search ends there
    // instead of trying the next entry.
    if (candidate == nullptr ||
        base::ReadOnce(candidate->context) == base::ReadOnce(channel->context))
      return;
    if (TraceOn(kCategoryTracking)) gpu_trace(kTraceFairness, state.dm(), chosen, value, order);
    track_switch(state, channel);
    return;
  }
}

}  // namespace

void track_tick(const DmState& state) {
  GfxTracking& record = state.tracking();
  const uint32_t ticks = record.ticks;
  // Every 64 ticks the keys move into the channels' accumulated time and start again from 0, so
  // old use stops weighing on the order. Level, jobs and slots in the entry stay.
  if ((ticks & 0x3F) == 0) {
    for (uint32_t position = 0; position < GfxTracking::kChannels; ++position) {
      const uint32_t word = record.entries[position];
      if (!Used(word)) continue;
      if (auto* channel = HostRecord<WorkChannel>(record.channels[entry::kChannel.in(word)])) {
        base::WriteOnce(channel->accumulated, base::ReadOnce(channel->accumulated) +
                                                  static_cast<uint32_t>(entry::kKey.in(word)));
        base::WriteOnce(channel->time_key, 0u);
      }
      record.entries[position] = word & ~static_cast<uint32_t>(entry::kKey.mask());
    }
    record.resort = 0;
    // Untracked channels aren't reached by the loop above. The new epoch makes track_add drop
    // their saved keys.
    record.epoch = ticks;
  }
  if (ticks % 3 == 0) {
    // Preemption by level goes first. Fairness follows only if nothing was stopped, and as both 3
    // and 8 must divide the tick, it runs at most every 24 ticks.
    const bool stopped = track_preempt_check(state);
    if (!stopped && record.hold == 0 && ticks % 8 == 0 && record.jobs != 0 &&
        UsedPositions(record) >= 2)
      Fairness(state);
  }
  record.ticks = ticks + 1;
}

bool track_preempt_check(const DmState& state) {
  GfxTracking& record = state.tracking();
  uint64_t channels[kSubqueues] = {};
  if (OrvQueueRunningJobs(state.queue(), channels, nullptr, nullptr) == 0) return false;
  if (record.resort != 0) track_sort(record);
  const auto* running = HostRecord<WorkChannel>(channels[0]);
  if (running == nullptr) return false;
  for (uint32_t position = 0; position < GfxTracking::kChannels; ++position) {
    const uint32_t word = record.entries[position];
    if (!Used(word) || entry::kJobs.in(word) == 0) continue;
    // Entries are sorted by level, so the first one with jobs settles the question. Lower numbers
    // win: level 1 stops a running level 2, while an equal level doesn't.
    if (entry::kLevel.in(word) >= (running->level & 3)) return false;
    if (TraceOn(kCategoryTracking)) gpu_trace(kTracePreempt, state.dm(), channels[0], word);
    StopRunning(state, channels[0]);
    return true;
  }
  return false;
}

// Hands out new priorities in table order, starting the count from zero. Without a running
// channel, as when the count runs out in track_submit, slots are renumbered and nothing is
// stopped.
void track_switch(const DmState& state, const WorkChannel* running) {
  GfxTracking& record = state.tracking();
  SchedulerTable& table = state.table();
  table.preempting = 1;
  record.submissions = 0;
  const int running_position = running != nullptr ? PositionOf(record, *running) : -1;
  const uint32_t running_word =
      running_position >= 0 ? uint32_t{record.entries[running_position]} : 0u;
  const uint32_t running_level = running != nullptr ? (running->level & 3) : 0;
  // A running channel without an entry has no slot list to renumber, so it counts as placed from
  // the start.
  bool placed = running_position < 0;
  for (uint32_t position = 0; position < GfxTracking::kChannels; ++position) {
    const uint32_t word = record.entries[position];
    if (!Used(word) || entry::kJobs.in(word) == 0 || static_cast<int>(position) == running_position)
      continue;
    const uint32_t level = static_cast<uint32_t>(entry::kLevel.in(word));
    // The running channel goes in just before the first entry of a later level. With levels 0, 1
    // (running), 1 and 2, the other level 1 entry is numbered ahead of it and level 2 after it.
    if (!placed && level > running_level) {
      Renumber(state, running_word, running_level);
      placed = true;
    }
    Renumber(state, word, level);
  }
  // No entry of a later level came up, so the running channel is numbered last.
  if (!placed) Renumber(state, running_word, running_level);
  if (running != nullptr) {
    // StopRunning clears the preempting mark and wakes the processor itself, so the lines below
    // serve only the case without a running channel.
    StopRunning(state, hal::AddressOf(running).value());
    return;
  }
  table.preempting = 0;
  WakeProcessor();
}

}  // namespace gpufw::tracking
