// The background thread's kick: it drains the device-control ring and the three work rings up to
// what the host had written when the kick began, and runs the work scheduler until it is done.
#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/mmu.h"
#include "gpufw/power.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/work.h"
#include "kernel/arch/cache.h"
#include "kernel/core/thread.h"

namespace gpufw {
namespace {

/// Entries that one kick takes from the vertex, pixel and compute rings.
constexpr uint32_t kRingLimits[wire::kWorkRings] = {10, 10, 2};

void Barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

/// A ring's indices are read at every kick; its entries are reached only when it holds some.
struct HostRing {
  wire::GfxRingIndices* indices = nullptr;
  uint64_t entries_address = 0;
  std::span<std::byte> entries;

  explicit operator bool() const { return indices != nullptr; }
  /// Whether entries wait up to `until` and can be reached.
  bool Holds(uint32_t until) {
    if (read() == until) return false;
    if (entries.empty()) {
      if (const auto bytes = HostBytes(entries_address, wire::kRingEntries * 40)) entries = *bytes;
    }
    return !entries.empty();
  }
  uint32_t read() const { return wire::RingIndex(base::ReadOnce(indices->read)); }
  uint32_t write() const { return wire::RingIndex(base::ReadOnce(indices->write)); }
  void Advance() { base::WriteOnce(indices->read, wire::RingNext(read())); }
  std::span<const std::byte, 40> Entry(uint32_t index) const {
    return entries.subspan(index * 40).first<40>();
  }
};

HostRing RingOf(uint32_t ring) {
  const wire::GfxRingPointers& pointers = orvHost.root->host_rings[ring];
  HostRing host_ring;
  host_ring.indices = HostRecord<wire::GfxRingIndices>(pointers.indices);
  host_ring.entries_address = pointers.entries;
  return host_ring;
}

bool MayRun(uint32_t ring) {
  const uint32_t state = orvBackgroundPower;
  const bool quiet =
      (state & (background_power::kQuiescing | background_power::kPowerDownRequested)) == 0;
  if (quiet && OrvCanSubmit()) return true;
  return ring != 0 && OrvVertexWorkOutstanding() && OrvCanSubmit();
}

void DrainDeviceControl(HostRing& ring, uint32_t until) {
  while (ring.Holds(until)) {
    std::byte entry[40];
    std::ranges::copy(ring.Entry(ring.read()), entry);
    orvDeviceControl(entry);
    ring.Advance();
  }
}

/// Takes up to the ring's limit; answers whether the limit was reached.
bool DrainWork(uint32_t dm, HostRing& ring, uint32_t until) {
  uint32_t taken = 0;
  while (taken < kRingLimits[dm] && ring.Holds(until)) {
    const auto entry = *base::Load<wire::GfxWorkEntry>(ring.Entry(ring.read()));
    if (entry.kind == dm) {
      if (entry.clean != 0 && HostBytes(entry.work_record, wire::kWorkRecordHead))
        MRL_cache_clean(hal::Address(entry.work_record), wire::kWorkRecordHead);
      OrvChannelIngest(static_cast<DataMaster>(dm), entry);
    }
    ring.Advance();
    ++taken;
  }
  return taken == kRingLimits[dm];
}

void RunScheduler(bool rekick) {
  while (OrvPartialRenderPending()) OrvPartialRenderServe();
  const bool again = OrvSchedulerPass();
  if (again || rekick) orvThreads.background.Post(background_event::kAllKicks);
}

void DrainRings(uint32_t kicked) {
  HostRing rings[wire::kHostRings];
  uint32_t snapshot[wire::kHostRings] = {};
  for (uint32_t i = 0; i < wire::kHostRings; ++i) {
    rings[i] = RingOf(i);
    if (rings[i]) snapshot[i] = rings[i].write();
  }
  base::WriteOnce(orvHost.control->kick_busy, 1u);
  Barrier();
  orvServiceMapRing();
  if (rings[wire::kDeviceControlRing])
    DrainDeviceControl(rings[wire::kDeviceControlRing], snapshot[3]);
  bool rekick = false;
  if (kicked < wire::kWorkRings) {
    for (uint32_t dm = 0; dm < wire::kWorkRings; ++dm) {
      if (rings[dm]) rekick |= DrainWork(dm, rings[dm], snapshot[dm]);
    }
  }
  if (orvSampler.firmware_sampler && orvSampler.active == 0)
    orvBoostAndWaitIdle(orvThreads.sampler_thread);
  RunScheduler(rekick);
  base::WriteOnce(orvHost.control->kick_busy, 0u);
  Barrier();
}

}  // namespace

void orvKick(uint32_t ring, uint32_t*) {
  if ((orvBackgroundPower & background_power::kDown) != 0)
    orvThreads.power.Post(power_event::Bit(power_event::kCancelHoldRelease));
  const bool trace = TraceOn(trace_flag::kKick);
  if (trace) gpu_trace(trace_event::kKickEnter, ring);
  if (!MayRun(ring)) {
    if (TraceOn(trace_flag::kKickSkipped)) gpu_trace(trace_event::kKickSkipped, ring);
    return;
  }
  orvPowerUp();
  DrainRings(ring);
  if (trace) gpu_trace(trace_event::kKickExit, ring);
}

}  // namespace gpufw
