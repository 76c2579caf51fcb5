// The compute watchdog: a compute job that is still the current one of its sub-queue after ten
// checks is preempted, so that compute work that never leaves the hardware cannot hold it. The
// three sub-queues share one check count.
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

/// The three state words of each sub-queue, which read 1, 1, 0 while its job runs.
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

/// The command that is current on sub-queue `q`, or 0.
uint64_t CurrentJob(const DmState& state, uint32_t q) {
  const uint32_t slot = state.table().slot_of[q];
  if (slot >= kSlots) return 0;
  const wire::GfxStagingBlock& staged = state.queue().slots[slot].staged;
  const auto* channel = HostRecord<wire::WorkChannel>(staged.channel);
  return channel != nullptr ? ChannelCommand(*channel, staged.ring_index) : 0;
}

void PreemptionReport(uint64_t job) {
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
      count = 0;
      continue;
    }
    const uint64_t job = CurrentJob(state, q);
    if (job == 0) continue;
    ++count;
    if (job != watch.seen[q]) {
      watch.seen[q] = job;
      count = 1;
      continue;
    }
    if (count < kChecksBeforePreemption) continue;
    count = 0;
    if (!OrvFwQueueComputeCommand(1u << q)) continue;
    PreemptionReport(job);
    watch.seen[q] = 0;
  }
}

}  // namespace gpufw::progress
