// The compute watchdog: a compute job that was told to stop and is still the current one of its
// sub-queue after ten checks is preempted, so that compute work that never leaves the hardware
// cannot hold it. The three sub-queues share one check count; a sub-queue with work that is not
// waiting for its stop clears it, one without work leaves it alone, so that a single stuck job is
// preempted at its tenth check.
#include <bit>

#include "gpufw/access.h"
#include "gpufw/queues/command_record.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/queues/queues.h"
#include "gpufw/recovery/progress.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"

namespace gpufw::progress {
namespace {

constexpr uint32_t kComputeDataMaster = 2;
constexpr uint32_t kSharedCount = 0xD48;
constexpr uint32_t kChecksBeforePreemption = 10;
constexpr uint32_t kStoppedSubtype = 2;
constexpr uint32_t kTracePreempted = 25, kTraceEventClass = 0;

/// The three state words of each sub-queue, which read 1, 1, 0 while its job runs after a stop
/// of the sub-queues marked its row, until a preemption marks the third.
struct StateWords {
  uint32_t running, bound, stopped;
};
constexpr StateWords kStateWords[3] = {
    {0xCB8, 0xCC0, 0xCBC}, {0xCD0, 0xCD8, 0xCD4}, {0xCE8, 0xCF0, 0xCEC}};

struct Watch {
  uint64_t seen[3] = {};  ///< The job each sub-queue had current at the last check.
  uint32_t preemptions = 0;
};
constinit Watch watch;

bool Running(const DmState& state, uint32_t q) {
  const StateWords& words = kStateWords[q];
  return base::ReadOnce(state.Word(words.running)) == 1 &&
         base::ReadOnce(state.Word(words.bound)) == 1 &&
         base::ReadOnce(state.Word(words.stopped)) == 0;
}

bool Bound(const DmState& state, uint32_t q) {
  return base::ReadOnce(state.Word(kStateWords[q].bound)) != 0;
}

/// What sub-queue `q` runs: its channel, when it has an active one, and the command now current
/// there (0 for none).
struct Current {
  wire::WorkChannel* channel = nullptr;
  uint64_t job = 0;
};
Current CurrentOf(const DmState& state, uint32_t q) {
  const uint32_t slot = state.table().slot_of[q];
  if (slot >= kSlots) return {};
  const wire::GfxStagingBlock& staged = state.queue().slots[slot].staged;
  auto* channel = HostRecord<wire::WorkChannel>(staged.channel);
  if (channel == nullptr || base::ReadOnce(channel->stopped) != 0) return {};
  const auto* info = HostRecord<wire::GfxChannelInfo>(channel->info);
  if (info == nullptr || base::ReadOnce(info->ring_size) == 0) return {};
  return {.channel = channel, .job = ChannelCommand(*channel, staged.ring_index)};
}

void PreemptionReport(wire::WorkChannel& channel, uint64_t job) {
  base::WriteOnce(channel.preemptions, base::ReadOnce(channel.preemptions) + 1);
  ++watch.preemptions;
  wire::GfxWorkStoppedEvent event{};
  event.type = wire::GfxEvent::kWorkStopped;
  event.subtype = kStoppedSubtype;
  // The job is known by its command record's address.
  event.tag = job >> 32 | job << 32;
  OrvEventPost(std::bit_cast<wire::GfxEvent>(event));
  if (TraceOn(kTraceEventClass)) gpu_trace(kTracePreempted, static_cast<uint32_t>(job));
}

}  // namespace

void ComputeWatchdog() {
  const DmState state = DmState::Of(kComputeDataMaster);
  if (!state) return;
  uint32_t& count = state.Word(kSharedCount);
  for (uint32_t q = 0; q < kSubqueues; ++q) {
    if (!Running(state, q)) {
      if (Bound(state, q)) count = 0;
      continue;
    }
    const Current current = CurrentOf(state, q);
    if (current.channel == nullptr) continue;
    ++count;
    if (current.job == 0 || current.job != watch.seen[q]) {
      watch.seen[q] = current.job;
      count = current.job != 0 ? 1 : 0;
      continue;
    }
    if (count < kChecksBeforePreemption) continue;
    count = 0;
    if (!OrvFwQueueComputeCommand(1u << q)) continue;
    PreemptionReport(*current.channel, current.job);
    watch.seen[q] = 0;
  }
}

}  // namespace gpufw::progress
