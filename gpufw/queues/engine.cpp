// The work engine as the host link calls it: channels taken from the work rings into the graph,
// one scheduling pass over the priority levels, the questions of the background loop about
// pending work, and the firmware's stop requests.
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/graph/graph.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/queues/queues.h"
#include "gpufw/queues/tracking.h"
#include "gpufw/report.h"
#include "gpufw/work.h"
#include "hal/cpu.h"

namespace gpufw {

constinit StopFlags orvStopFlags[3];

namespace {

/// Dependencies that the host still has to release.
constinit uint32_t orvOutstandingDependencies = 0;

/// The data masters in the order a pass serves them.
constexpr uint32_t kPassOrder[3] = {1, 0, 2};

bool RingEmpty(const wire::GfxRingPointers& pointers) {
  const auto* indices = HostRecord<wire::GfxRingIndices>(pointers.indices);
  return indices == nullptr || wire::RingIndex(base::ReadOnce(indices->read)) ==
                                   wire::RingIndex(base::ReadOnce(indices->write));
}

}  // namespace

void OrvChannelIngest(DataMaster dm, const wire::GfxWorkEntry& entry) {
  const uint32_t d = static_cast<uint32_t>(dm);
  const uint64_t address = entry.work_record;
  auto* channel = HostRecord<wire::WorkChannel>(address);
  if (channel == nullptr) {
    orvLog("Work record %llx of ring %u is not mapped", static_cast<unsigned long long>(address),
           d);
    return;
  }
  base::WriteOnce(channel->write, static_cast<uint32_t>(entry.channel_value));
  base::WriteOnce(channel->kicked, 1u);
  if (const DmState state = DmState::Of(d)) {
    // A channel that finds no free index is tracked when its first job is submitted.
    (void)tracking::track_add(state.tracking(), *channel, address, d);
  }
  graph::channel_ingest(*channel, entry.channel, d);
}

bool OrvSchedulerPass() {
  for (uint32_t level = 0; level < 4; ++level) {
    for (const uint32_t dm : kPassOrder) {
      if (graph::dag_submit(level, dm)) return true;
    }
    for (const uint32_t dm : kPassOrder) {
      if (graph::dag_retire_scan(level, dm)) return true;
    }
  }
  if (graph::IngestStarved()) return true;
  if (graph::BarrierWaitTake()) {
    // A polled barrier is polled again on the next kick; the host must get to run meanwhile.
    hal::relax();
    return true;
  }
  return false;
}

bool OrvPartialRenderPending() { return graph::PartialRenderPending(); }
void OrvPartialRenderServe() { graph::PartialRenderServe(); }

bool OrvWorkPending() {
  for (const wire::GfxRingPointers& ring : orvHost.root->host_rings) {
    if (!RingEmpty(ring)) return true;
  }
  bool active = false;
  for (uint32_t dm = 0; dm < 3; ++dm) {
    const DmState state = DmState::Of(dm);
    if (!state) continue;
    const wire::GfxTracking& record = state.tracking();
    if (record.free_channels != ~0u) return true;
    for (const uint8_t lane : record.lanes) {
      if (lane != 0) return true;
    }
    OrvSlotReclaim(state.queue());
    active |= state.queue().active != 0;
  }
  return active;
}

bool OrvDmHasQueuedWork(DataMaster dm) {
  const DmState state = DmState::Of(static_cast<uint32_t>(dm));
  // Work stopped for a power-down stays in its slot and resumes after the power-up: only what
  // the GPU holds on a sub-queue keeps it up.
  return state && state.AnySubqueueBusy();
}

bool OrvVertexWorkOutstanding() {
  const DmState vertex = DmState::Of(0);
  if (!vertex) return false;
  for (const uint32_t offset : wire::kVertexStallWords) {
    if (base::ReadOnce(vertex.Word(offset)) != 0) return true;
  }
  return false;
}

void OrvDependencyReleased() {
  if (orvOutstandingDependencies != 0) --orvOutstandingDependencies;
}

void OrvStopRequest(DataMaster dm, uint32_t mask) {
  StopFlags& flags = orvStopFlags[static_cast<uint32_t>(dm)];
  flags.outstanding = true;
  OrvFwQueueCommand(static_cast<uint32_t>(dm), 0, mask);
  flags.outstanding = false;
}

void SamplerWake() { orvThreads.sampler.Post(1); }

void OrvPixelEventCount() {
  if (const DmState pixel = DmState::Of(1)) {
    uint32_t& count = pixel.Word(wire::kPixelEventStarts);
    base::WriteOnce(count, base::ReadOnce(count) + 1);
  }
}

}  // namespace gpufw
