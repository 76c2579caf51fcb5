// Trace records in the host's ring. A full ring never blocks interrupt context; a thread waits a
// bounded time for the host, and then counts what it drops in one lost-records record.
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/report.h"
#include "gpufw/ring_lock.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "kernel/core/thread.h"

namespace gpufw {
namespace {

constexpr uint64_t kWaitTicks = 264'000;
constexpr uint32_t kNoIndex = 0x100;

struct TraceState {
  uint32_t lost = 0;
  uint64_t first_lost = 0;
  uint32_t notified_read = kNoIndex;
};
constinit TraceState trace_state;

uint32_t ThreadCode() {
  if (!MRL_arch_in_thread_context()) return 5;
  const _mrl_thread* current = __mrl_current_thread;
  if (current == orvThreads.interrupt_thread) return 0;
  if (current == orvThreads.sampler_thread) return 2;
  if (current == orvThreads.power_thread) return 3;
  if (current == orvThreads.recovery_thread) return 4;
  return 1;
}

struct TraceRing {
  wire::GfxRingIndices* indices;
  std::span<std::byte> records;

  uint32_t Free() const {
    return wire::RingFree(base::ReadOnce(indices->read), base::ReadOnce(indices->write));
  }
  void Write(const wire::GfxTraceRecord& record) {
    const uint32_t index = wire::RingIndex(base::ReadOnce(indices->write));
    (void)base::Store(records, record, index * sizeof record);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    base::WriteOnce(indices->write, wire::RingNext(index));
  }
};

wire::GfxTraceRecord Record(uint32_t event, uint32_t thread, uint32_t argument, uint64_t a0,
                            uint64_t a1, uint64_t a2, uint64_t a3) {
  wire::GfxTraceRecord record{};
  record.kind = wire::GfxTraceRecord::kKind;
  record.time = orvNow().count();
  record.arguments[0] = a0;
  record.arguments[1] = a1;
  record.arguments[2] = a2;
  record.arguments[3] = a3;
  record.event_and_thread = static_cast<uint32_t>(wire::GfxTraceRecord::kEvent.of(event) |
                                                  wire::GfxTraceRecord::kThread.of(thread));
  record.argument = argument;
  return record;
}

/// Waits for room; false when the record is to be dropped.
bool AwaitRoom(TraceRing& ring, bool masked) {
  const uint32_t needed = trace_state.lost != 0 ? 2 : 1;
  if (ring.Free() >= needed) return true;
  if (masked) return false;
  OrvNotifyHost();
  if (trace_state.lost != 0) {
    ++trace_state.lost;
    return false;
  }
  const uint64_t start = orvNow().count();
  while (ring.Free() < needed) {
    if (orvTimeDelta(orvNow().count(), start) > kWaitTicks) {
      trace_state.lost = 1;
      trace_state.first_lost = orvNow().count();
      return false;
    }
    hal::relax();
  }
  return true;
}

void MaybeNotify(TraceRing& ring, uint32_t event, uint64_t a0) {
  const uint32_t read = base::ReadOnce(ring.indices->read);
  const bool few_free = ((read - base::ReadOnce(ring.indices->write)) & 0xC0) == 0;
  const bool marker = (event == 0x200 || event == 0x201) && a0 == 0;
  if (!marker && !few_free) {
    trace_state.notified_read = kNoIndex;
    return;
  }
  if (read == trace_state.notified_read) return;
  trace_state.notified_read = read;
  OrvNotifyHost();
}

}  // namespace

void gpu_trace(uint32_t event, uint32_t argument, uint64_t a0, uint64_t a1, uint64_t a2,
               uint64_t a3) {
  if (orvHost.root == nullptr) return;
  RingLockHold hold;
  if (!hold.taken()) return;
  TraceRing ring{HostRecord<wire::GfxRingIndices>(orvHost.root->trace.indices), {}};
  if (const auto bytes = HostBytes(orvHost.root->trace.entries, wire::kRingEntries * 56))
    ring.records = *bytes;
  if (ring.indices == nullptr || ring.records.empty()) return;
  if (!AwaitRoom(ring, hold.masked())) return;
  const uint32_t thread = ThreadCode();
  ring.Write(Record(event, thread, argument, a0, a1, a2, a3));
  if (trace_state.lost != 0) {
    const uint64_t span = orvTimeDelta(orvNow().count(), trace_state.first_lost);
    ring.Write(Record(trace_event::kLost, thread, 0, trace_state.lost, span, 0, 0));
    trace_state.lost = 0;
  }
  MaybeNotify(ring, event, a0);
}

}  // namespace gpufw
