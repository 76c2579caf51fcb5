// Work counters, usage and the unit registers: what each unit completed is measured through its
// 16-bit work counters; with several contexts the weights follow the most urgent lane and the
// least usage, and the time slices shrink for units far behind the busiest one.
#include <algorithm>
#include <bit>

#include "gpufw/arbitration/arbiter.h"
#include "gpufw/events.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/scheduler_table.h"
#include "kernel/core/lock.h"

namespace gpufw {
namespace arbitration {
namespace {

namespace counters = wire::work_counters;
using wire::arbitration_regs::kLevel, wire::arbitration_regs::kSlice,
    wire::arbitration_regs::kWeight;
// Bounds the counter index by kind. The vertex kind has two, so its third Counter is never read
// and adds 0 to the usage sum.
constexpr uint32_t kCounterCount[3] = {2, 3, 3};
// In unit order: vertex, pixel, then the compute queues. FixedWeights writes these without the cap
// of 63 that WeightWrite applies, so they have to stay within it.
constexpr uint32_t kFixedWeights[kArbUnits] = {6, 17, 5, 5, 5};
constexpr uint32_t kShares = 32, kFullShare = 255, kUsageGap = 500, kSliceStep = 0x4000;
/// Every sixth update closes the usage window.
constexpr uint32_t kWindow = 6;

uint32_t QueueOfKind(uint32_t kind) { return kQueueOfDataMaster[kind % 3]; }

// Vertex and pixel each have one base word and put the index into its field. For compute the index
// picks a word of its own, and the index field is cleared.
uint64_t Selector(uint32_t kind, uint32_t index) {
  if (kind == kArbCompute)
    return counters::kCompute[index % 3] & ~uint64_t{7} & ~counters::kIndex.mask();
  return (kind == kArbVertex ? counters::kVertex : counters::kPixel) | counters::kIndex.of(index);
}

/// Reads one counter; its delta goes to the accumulator of the sub-queue it counts for.
void CounterRead(uint32_t kind, uint32_t index) {
  const Registers gpu = Gpu();
  // The select write decides which counter the following read returns, so the order is fixed.
  gpu.write64(counters::kSelect, Selector(kind, index));
  const uint32_t value = static_cast<uint32_t>(gpu.read64(counters::kValue) & 0xFFFF);
  // A reading of 0 changes nothing: with last at 100, a 0 followed by 150 adds 50.
  if (value == 0) return;
  Counter& counter = orvArbiter.counters[kind][index];
  // A wrap adds 0xFFFF, not 0x10000.
  const uint32_t delta =
      value >= counter.last ? value - counter.last : value + 0xFFFF - counter.last;
  counter.last = value;
  counter.accumulated += delta;
  // The Timestamp command stores this host address when work begins and clears it when the work
  // ends. Without reachable bytes there, the delta still counts towards usage.
  const uint64_t host = orvProcessor.state.accumulator[QueueOfKind(kind)][index];
  if (const auto bytes = HostBytes(host, 8)) {
    const uint64_t total = *base::Load<base::Le<uint64_t>>(*bytes) + delta;
    (void)base::Store(*bytes, base::Le<uint64_t>(total));
  }
}

/// The lane-occupancy word of a unit: one byte per priority level.
uint32_t LaneWord(uint32_t unit) {
  // The compute units share one state and differ by row: unit 4 reads row 2, lanes 8 to 11.
  // Without a state the unit looks idle.
  const DmState state = DmState::Of(unit < 2 ? unit : 2);
  if (!state) return 0;
  const uint32_t row = unit < 2 ? 0 : unit - 2;
  const wire::GfxTracking& record = state.tracking();
  uint32_t word = 0;
  for (uint32_t level = 0; level < kLevels; ++level)
    word |= uint32_t{record.lanes[4 * row + level]} << 8 * level;
  return word;
}

// Level 0 sits in the lowest byte, so 0x00030000 has its first set bit at 16 and gives level 2. An
// empty word gives 3, the least urgent.
uint32_t LowestLevel(uint32_t lanes) {
  return lanes == 0 ? 3 : static_cast<uint32_t>(std::countr_zero(lanes)) / 8;
}

// Changes level and weight in one register write and keeps the other fields. The caller has to
// call Apply after the last unit.
void WeightWrite(uint32_t unit, uint32_t level, uint32_t weight) {
  const Registers gpu = Gpu();
  const uint64_t reg = UnitRegister(unit);
  uint64_t value = gpu.read64(reg);
  value = kLevel.with(value, level);
  gpu.write64(reg, kWeight.with(value, std::min<uint32_t>(weight, 63)));
}

}  // namespace

uint64_t UnitRegister(uint32_t unit) {
  return unit < kArbUnits ? wire::arbitration_regs::kUnits[unit] : 0;
}

// A queue without a unit gives kArbUnits, for which UnitRegister returns 0; LevelWrite relies on
// that to skip it. Compute sub-queues fold onto three units, so sub-queue 4 maps to unit 3.
uint32_t UnitOf(uint32_t queue, uint32_t subqueue) {
  switch (kDataMasterOfQueue[queue & 3]) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 2 + subqueue % 3;
    default:
      return kArbUnits;
  }
}

bool Disabled() {
  return orvHost.config != nullptr && base::Bit{0}.in(orvHost.config->arbitration);
}

void Apply() { Gpu().set64(wire::regs::kArbitrationApply, wire::regs::kApply.mask()); }

uint16_t DefaultSlice() { return orvHost.control != nullptr ? orvHost.control->time_slice : 0; }

void FixedWeights() {
  const Registers gpu = Gpu();
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    const uint64_t reg = UnitRegister(unit);
    gpu.write64(reg, kWeight.with(gpu.read64(reg), kFixedWeights[unit]));
  }
  Apply();
}

// Ranks the units by a key, turns the distance to the best key into shares of 32, and then scales
// pixel and compute shares within their level.
void OrvArbWeights() {
  uint32_t lanes[kArbUnits];
  bool any = false;
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    lanes[unit] = LaneWord(unit);
    any |= lanes[unit] != 0;
  }
  // With no lane occupied there is nothing to rank, and the registers keep their values.
  if (!any) return;
  uint32_t keys[kArbUnits];
  uint32_t winner = 0;
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    const uint32_t level = LowestLevel(lanes[unit]);
    // Also read by OrvArbUsageCollect and OrvArbUpdate, which book and compare usage at this
    // level.
    orvArbiter.selected[unit] = static_cast<uint8_t>(level);
    // The smallest key wins: bit 31 puts idle units last, bits 29 and 30 hold the level, and usage
    // decides within a level. Level 0 with usage 5000 (0x1388) beats level 1 with usage 100
    // (0x20000064). Usage must stay below 2^29 for this order to hold.
    keys[unit] = orvArbiter.usage[unit][level] | (lanes[unit] == 0 ? 0x80000000u : level << 29);
    if (keys[unit] < keys[winner]) winner = unit;
  }
  uint32_t shares[kArbUnits];
  uint32_t total = 0;
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    // Can't go below 0, as the winner has the smallest key. A gap of 55 leaves a share of 200, and
    // a gap of 255 or more leaves 0.
    const uint32_t gap = keys[unit] - keys[winner];
    shares[unit] = unit == winner ? kFullShare : (gap < kFullShare ? kFullShare - gap : 0);
    total += shares[unit];
  }
  uint32_t scaled_total = 0;
  for (uint32_t& share : shares) {
    // The winner's 255 keeps the total above 0. Shares of 255 and 200 total 455 and become 17 and
    // 14.
    share = share * kShares / total;
    scaled_total += share;
  }
  // Rounding down loses a little; pixel receives the rest so that the shares add up to 32. In the
  // example above that is 1.
  if (scaled_total < kShares) shares[1] += kShares - scaled_total;
  uint32_t level_sums[kLevels] = {};
  for (uint32_t unit = 0; unit < kArbUnits; ++unit)
    level_sums[orvArbiter.selected[unit]] += shares[unit];
  // A level whose units all have share 0 would otherwise cause a division by zero below.
  for (uint32_t& sum : level_sums) sum = std::max(sum, 1u);
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    const uint32_t level = orvArbiter.selected[unit];
    const uint32_t sum = level_sums[level];
    uint32_t weight = shares[unit];
    // Pixel rounds up and compute rounds down, while vertex keeps its share. Pixel alone on a
    // level with a share of 1 gets the full 32.
    if (unit == 1) weight = (shares[unit] * kShares + sum - 1) / sum;
    if (unit >= 2) weight = shares[unit] * kShares / sum;
    WeightWrite(unit, level, weight);
  }
  Apply();
}

}  // namespace arbitration

using arbitration::orvArbiter;

void OrvArbAccumulate(uint32_t queue, uint32_t subqueue) {
  const uint32_t kind = kDataMasterOfQueue[queue & 3];
  // Checked before the lock is taken: queues without a counter kind, and sub-queues beyond the
  // kind's counters, are ignored.
  if (kind > 2 || subqueue >= arbitration::kCounterCount[kind]) return;
  kernel::LockGuard hold(orvLocks.counter);
  arbitration::CounterRead(kind, subqueue);
}

void OrvArbCountersRead(uint32_t kind, uint32_t mask) {
  if (kind > 2) return;
  // Mask bits beyond the kind's counters have no effect, so a mask of 7 reads two counters for
  // vertex.
  for (uint32_t index = 0; index < arbitration::kCounterCount[kind]; ++index) {
    if ((mask >> index & 1) != 0) arbitration::CounterRead(kind, index);
  }
}

void OrvArbUsageCollect(uint32_t kind) {
  if (kind > 2) return;
  OrvArbCountersRead(kind, 7);
  kernel::LockGuard hold(orvLocks.counter);
  uint64_t sum = 0;
  for (arbitration::Counter& counter : orvArbiter.counters[kind]) {
    sum += counter.accumulated;
    // Drained here so that no delta is booked twice.
    counter.accumulated = 0;
  }
  // All three compute queues count for the first compute unit.
  const uint32_t unit = kind;
  orvArbiter.usage[unit][orvArbiter.selected[unit] & 3] += static_cast<uint32_t>(sum);
  // Unlike usage, this total is not cleared when the window closes.
  orvArbiter.counted[kind] += sum;
}

uint64_t OrvArbCounted(uint32_t kind) {
  if (kind > 2) return 0;
  kernel::LockGuard hold(orvLocks.counter);
  return orvArbiter.counted[kind];
}

void OrvArbNoteSubmit(uint32_t, uint32_t lanes, uint32_t level, bool) {
  // Goes on only if the lanes are empty or hold something more urgent than `level`. Lanes
  // 0x00000100 mean level 1: a call with level 1 returns here, one with level 2 reprograms.
  if (lanes != 0 && arbitration::LowestLevel(lanes) >= level) return;
  if (arbitration::Disabled()) return;
  if (orvArbiter.multi_context != 0) {
    arbitration::OrvArbWeights();
  } else {
    arbitration::FixedWeights();
  }
}

void OrvArbSlicesApply() {
  if (arbitration::Disabled()) return;
  const Registers gpu = Gpu();
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    const uint64_t reg = arbitration::UnitRegister(unit);
    gpu.write64(reg, arbitration::kSlice.with(gpu.read64(reg), orvArbiter.slices[unit].slice));
  }
  arbitration::Apply();
}

void OrvArbUpdate(bool no_reprogram) {
  if (arbitration::Disabled()) return;
  // Closing the window comes before collecting, so what is collected now already belongs to the
  // new window. Clearing three units is enough, because collection books nothing on units 3 and 4.
  if (++orvArbiter.updates % arbitration::kWindow == 0) {
    for (const uint32_t unit : {0u, 1u, 2u}) {
      for (uint32_t& sum : orvArbiter.usage[unit]) sum = 0;
    }
    for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
      orvArbiter.slices[unit] = {.slice = arbitration::DefaultSlice(),
                                 .kind = static_cast<uint8_t>(std::min(unit, 2u)),
                                 .queue = static_cast<uint8_t>(unit < 2 ? 0 : unit - 2)};
    }
  }
  for (const uint32_t kind : {0u, 1u, 2u}) OrvArbUsageCollect(kind);
  const auto usage = [](uint32_t unit) {
    return orvArbiter.usage[unit][orvArbiter.selected[unit] & 3];
  };
  uint32_t top = 0;
  for (uint32_t unit = 1; unit < kArbUnits; ++unit) {
    // On a tie the later unit becomes the top one; its slice is left alone in this update.
    if (usage(unit) >= usage(top)) top = unit;
  }
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    if (unit == top) continue;
    uint16_t& slice = orvArbiter.slices[unit].slice;
    if (usage(top) - usage(unit) > arbitration::kUsageGap) {
      // Shrinks by one step per update and stops at 0, for example 0x6000, 0x2000, 0. Once the gap
      // is 500 or less, the full default returns at once.
      slice = static_cast<uint16_t>(
          slice > arbitration::kSliceStep ? slice - arbitration::kSliceStep : 0);
    } else {
      slice = arbitration::DefaultSlice();
    }
  }
  // The slices computed above stay in orvArbiter either way; OrvArbSlicesApply is what writes them
  // to the registers.
  if (no_reprogram) return;
  if (orvArbiter.multi_context != 0) {
    arbitration::OrvArbWeights();
  } else {
    arbitration::FixedWeights();
  }
}

}  // namespace gpufw
