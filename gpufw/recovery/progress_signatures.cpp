// Whether the work of each busy ordering class still moves: a signature of GPU counters summed
// over the class's sub-queues is compared with the last one. A class that stands still while no
// hardware queue has started a list for a millisecond is stalled (verdict 2); one that stands
// still more briefly is busy without progress (1). After a power-up every signature is all ones,
// so the first sample always counts as progress.
#include <algorithm>
#include <array>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/irq/irq.h"
#include "gpufw/power.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/recovery/progress.h"
#include "gpufw/recovery/recovery.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/wire/work_layout.h"
#include "kernel/core/lock.h"

namespace gpufw::progress {
namespace {

constexpr uint32_t kTraceProgress = 272, kTraceBackgroundClass = 0;
constexpr uint64_t kSelect = wire::work_counters::kSelect, kValue = wire::work_counters::kValue;
constexpr base::Field kSelectSubqueue{.shift = 48, .width = 2};
constexpr base::Field kSelectUnit{.shift = 40, .width = 4};
constexpr base::Bit kSelectUnitRange{44};
/// A stall is a millisecond without a list start, counted in units of 64 ticks.
constexpr uint64_t kStallUnits = 375, kTickUnit = 64;
/// The pixel state record's word that joins each pixel signature.
constexpr uint32_t kPixelWord = 0x24;

struct Range {
  uint32_t unit;  ///< 0 for a single range.
  uint64_t first, last;
};
struct Counters {
  Range ranges[8];
  uint32_t range_count;
  uint64_t queue_counter;
  uint64_t status_bits;  ///< The data master's events in the interrupt status.
  uint32_t interval;     ///< Checks between samples of a class.
};
constexpr const uint64_t (&kProgress)[3] = wire::work_counters::kProgress;
constexpr const uint64_t (&kServe)[3] = wire::usc_regs::kServe;
constexpr Counters kCounters[3] = {
    {{{0, kProgress[0], kProgress[0]},
      {0, 0x14CF0, 0x14D00},
      {2, 0x14838, 0x14840},
      {1, kServe[0], kServe[0]}},
     4,
     kProgress[0],
     0x1C,
     10},
    {{{0, kProgress[1], kProgress[1]},
      {2, 0x13020, 0x13020},
      {2, 0x15150, 0x15150},
      {2, 0x15388, 0x15390},
      {2, 0x15510, 0x15518},
      {1, kServe[1], kServe[1]}},
     6,
     kProgress[1],
     0xC00,
     10},
    {{{0, kProgress[2], kProgress[2]}, {1, kServe[2], kServe[2]}}, 2, kProgress[2], 0x20000, 250},
};
static_assert(kServe[0] == 0x11218 && kProgress[2] == 0x10C60);

struct Signatures {
  /// By data master and ordering class: vertex 7 words, pixel 9, compute 2.
  uint64_t words[3][3][9] = {};
  /// The power record's count seen last; it starts at a count the record does not hold, so the
  /// first sample after start-up also starts from all ones.
  uint32_t power_ups[3] = {~0u, ~0u, ~0u};
};
constinit Signatures signatures;

/// The progress record of an ordering class: verdict, check counter, changed flag, sample time.
struct ProgressRecord {
  const DmState& state;
  uint32_t at;
  uint32_t& verdict() const { return state.Word(at); }
  uint32_t& checks() const { return state.Word(at + 4); }
  uint32_t& changed() const { return state.Word(at + 8); }
  void Stamp(uint64_t now) const {
    state.Word(at + 12) = static_cast<uint32_t>(now);
    state.Word(at + 16) = static_cast<uint32_t>(now >> 32);
  }
};

uint64_t CounterSum(uint64_t offset, uint32_t unit, uint32_t subqueues) {
  const Registers gpu = Gpu();
  uint64_t sum = 0;
  for (uint32_t rest = subqueues; rest != 0; rest &= rest - 1) {
    uint64_t selector =
        (offset & ~uint64_t{7}) | kSelectSubqueue.of(static_cast<uint32_t>(std::countr_zero(rest)));
    if (unit != 0) selector |= kSelectUnit.of(unit) | kSelectUnitRange.mask();
    gpu.write64(kSelect, selector);
    sum += gpu.read64(kValue);
  }
  return sum;
}

/// Step 5: the class's new signature; answers what changed.
uint64_t Sample(const DmState& state, uint32_t q, uint32_t mask) {
  const uint32_t dm = state.dm();
  const Counters& counters = kCounters[dm];
  uint64_t* words = signatures.words[dm][q];
  uint64_t change = 0;
  uint32_t w = 0;
  for (uint32_t r = 0; r < counters.range_count; ++r) {
    const Range& range = counters.ranges[r];
    for (uint64_t offset = range.first; offset <= range.last; offset += 8, ++w) {
      const uint64_t sum = mask != 0 ? CounterSum(offset, range.unit, mask) : 0;
      change |= mask != 0 ? words[w] ^ sum : words[w];
      words[w] = sum;
    }
  }
  change |= CounterSum(counters.queue_counter, 0, mask) ^ words[0];
  if (dm == 1) {
    const uint64_t word = base::ReadOnce(state.Word(kPixelWord));
    change |= words[8] ^ word;
    words[8] = word;
  }
  return change;
}

/// Step 3: after a power-up every signature starts from all ones.
void PowerUpNoted(uint32_t dm, const ProgressRecord& record) {
  const wire::GpuPowerRecord* power = orvPowerRecord();
  const uint32_t power_ups = power != nullptr ? uint32_t{power->power_ups} : 0;
  if (power_ups == signatures.power_ups[dm]) return;
  signatures.power_ups[dm] = power_ups;
  if (dm == 0) std::ranges::fill(signatures.words[0][0], ~uint64_t{0});
  for (auto& words : signatures.words[1]) std::ranges::fill(words, ~uint64_t{0});
  for (auto& words : signatures.words[2]) std::ranges::fill(words, ~uint64_t{0});
  record.changed() = 0;
}

bool Running(uint32_t dm, uint32_t mask) {
  return orvIrqPendingFor(kCounters[dm].status_bits, mask);
}

/// Step 7: under the interrupt lock, the verdict of a class that stood still.
bool StillVerdict(const ProgressRecord& record, uint32_t dm, uint32_t q, uint32_t mask) {
  kernel::LockGuard hold(orvLocks.interrupt);
  const uint64_t now = orvNow().count();
  record.Stamp(now);
  record.changed() = 0;
  const uint32_t old = record.verdict();
  if (OrvDmQueueBusy(dm, q) == 0 || Running(dm, mask)) {
    record.verdict() = 0;
    return old != 0;
  }
  const uint64_t since = orvTimeDelta(now, recovery::ProgressLimit());
  const uint32_t verdict = since / kTickUnit >= kStallUnits ? 2 : 1;
  record.verdict() = verdict;
  return verdict != old || verdict == 2;
}

/// Steps 2 to 7 for one class; answers whether a verdict is to be reported.
bool ClassCheck(const DmState& state, uint32_t q) {
  const uint32_t dm = state.dm();
  const ProgressRecord record{state, state.layout().halts[q]};
  if (record.checks() >= kCounters[dm].interval) record.checks() = 0;
  const bool sample = record.checks() == 0;
  ++record.checks();
  if (!sample) return false;
  if (TraceOn(kTraceBackgroundClass)) gpu_trace(kTraceProgress, dm);
  PowerUpNoted(dm, record);
  const uint32_t mask = state.table().classes[q].mask;
  if (Running(dm, mask)) return false;
  if (Sample(state, q, mask) == 0) return StillVerdict(record, dm, q, mask);
  record.Stamp(orvNow().count());
  record.changed() = 0;
  if (record.verdict() == 0) return false;
  record.verdict() = 0;
  return true;
}

bool Examined(const DmState& state, uint32_t q) {
  if (OrvDmQueueBusy(state.dm(), q) == 0) return false;
  if (state.dm() != 0) return true;
  return base::ReadOnce(state.Word(wire::kVertexStallWords[0])) == 0 &&
         base::ReadOnce(state.Word(wire::kVertexStallWords[1])) == 0;
}

}  // namespace

void OrvAcceleratorCheckGPUProgress() {
  bool report = false;
  for (uint32_t dm = 0; dm < 3; ++dm) {
    const DmState state = DmState::Of(dm);
    if (!state) continue;
    for (uint32_t q = 0; q < recovery::kClasses[dm]; ++q) {
      if (Examined(state, q)) report |= ClassCheck(state, q);
    }
  }
  if (report) orvThreads.recovery.Post(recovery_event::kRequest);
}

}  // namespace gpufw::progress
