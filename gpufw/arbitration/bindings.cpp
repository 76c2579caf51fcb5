// Context bindings: which GPU context runs on which hardware queue and sub-queue. With one context
// the units take the level of their most urgent bound work and no time slice; several contexts
// make the weights dynamic.
#include <bit>
#include <cstring>

#include "gpufw/arbitration/arbiter.h"
#include "gpufw/report.h"
#include "gpufw/scheduler_table.h"
#include "gpufw/work.h"

namespace gpufw {
namespace arbitration {

// Records which context works on which hardware queue and sub-queue, and derives from that how the
// units are programmed. A bind takes one of eight entries and an unbind gives it back; both adjust
// a count per queue, ordering class and level, from which LowestBoundLevel finds the level for a
// unit. With a single context bound, the unit's level follows those counts. Once a second context
// appears, multi_context is set and the weights are computed from lanes and usage instead. The
// state shared with the weight code is orvArbiter.
constinit Arbiter orvArbiter;

namespace {

using wire::arbitration_regs::kLevel, wire::arbitration_regs::kSlice;
constexpr uint32_t kNoSlice = 0xFFFF;

struct Context {
  uint32_t id;
  uint32_t level;
};

// A record that can't be reached counts as context 0 at level 3. The mask keeps the level within 0
// to 3, because it indexes the bound counts.
Context ContextOf(uint64_t record) {
  const auto* channel = HostRecord<wire::WorkChannel>(record);
  if (channel == nullptr) return {0, 3};
  return {base::ReadOnce(channel->context), base::ReadOnce(channel->level) & 3};
}

uint32_t ClassOf(uint32_t queue, uint32_t subqueue) {
  return orvProcessor.tables[queue & 3].class_of[subqueue % kSubqueues] % kClasses;
}

// Compares the bound entries with the first one found, so the flag drops again once the other
// contexts have gone; a bind can only set it.
void Recount() {
  Arbiter& arbiter = orvArbiter;
  uint32_t first = kNoContext;
  arbiter.multi_context = 0;
  for (const Binding& binding : arbiter.bindings) {
    if (binding.context == kNoContext) continue;
    if (first == kNoContext) first = binding.context;
    if (binding.context != first) arbiter.multi_context = 1;
  }
}

/// Frees the entry, with its count.
void Free(uint32_t index, uint32_t level) {
  Arbiter& arbiter = orvArbiter;
  Binding& binding = arbiter.bindings[index];
  // The count is found through the entry's own queue and class, so this must happen before the
  // entry is wiped below.
  uint8_t& count = arbiter.bound[binding.queue & 3][binding.ordering_class][level];
  // Stopping at 0 matters: a wrap to 255 would make the level look bound to LowestBoundLevel.
  if (count != 0) --count;
  binding = {};
  arbiter.free |= 1u << index;
}

/// Step 3 of a bind: the unit's level follows its most urgent bound class.
void LevelWrite(uint32_t queue, uint32_t subqueue, bool only_lower) {
  if (Disabled()) return;
  const uint64_t reg = UnitRegister(UnitOf(queue, subqueue));
  if (reg == 0) return;
  const Registers gpu = Gpu();
  const uint64_t value = gpu.read64(reg);
  const uint32_t level = LowestBoundLevel(queue, ClassOf(queue, subqueue));
  // On a bind the level may only move to a smaller, more urgent number. An unbind passes false, so
  // that the level can rise again when the urgent work has left.
  if (only_lower && level >= kLevel.in(value)) return;
  gpu.write64(reg, kLevel.with(value, level));
  Apply();
}

void SlicesOff() {
  if (Disabled()) return;
  const Registers gpu = Gpu();
  for (uint32_t unit = 0; unit < kArbUnits; ++unit) {
    const uint64_t reg = UnitRegister(unit);
    gpu.write64(reg, kSlice.with(gpu.read64(reg), kNoSlice));
  }
}

}  // namespace

// Reads the four count bytes as one little-endian word, in which the lowest nonzero byte is the
// most urgent bound level. Counts {0, 2, 0, 1} give 0x01000200; its lowest set bit is 9, and 9 / 8
// is level 1.
uint32_t LowestBoundLevel(uint32_t queue, uint32_t ordering_class) {
  uint32_t counts = 0;
  std::memcpy(&counts, orvArbiter.bound[queue & 3][ordering_class % kClasses], sizeof counts);
  return counts == 0 ? 3 : static_cast<uint32_t>(std::countr_zero(counts)) / 8;
}

}  // namespace arbitration

using arbitration::orvArbiter;

void OrvArbBind(uint32_t queue, uint64_t record, uint32_t subqueue) {
  if (queue >= kHardwareQueues || subqueue >= kSubqueues) return;
  auto& arbiter = orvArbiter;
  const arbitration::Context context = arbitration::ContextOf(record);
  const uint32_t ordering_class = arbitration::ClassOf(queue, subqueue);
  bool change = false;
  // Looks at the entries before the new one is added: a different context turns on multi_context,
  // while the same context on another queue or class, or any repeat on the compute queue, is noted
  // as a change that switches the slices off below.
  for (const arbitration::Binding& binding : arbiter.bindings) {
    if (binding.context == arbitration::kNoContext) continue;
    if (binding.context != context.id) {
      arbiter.multi_context = 1;
    } else if (queue == kQueueOfDataMaster[2] || binding.queue != queue ||
               binding.ordering_class != ordering_class) {
      change = true;
    }
  }
  // Only the low eight bits of the free mask stand for entries; the mask itself starts as all
  // ones.
  const uint32_t free = arbiter.free & 0xFF;
  if (free == 0) {
    // All eight entries are taken: the work runs unbound.
    orvLog("Arbitration: no binding for context %u", context.id);
    return;
  }
  const uint32_t index = static_cast<uint32_t>(std::countr_zero(free));
  arbiter.free &= ~(1u << index);
  arbiter.bindings[index] = {.context = context.id,
                             .queue = static_cast<uint16_t>(queue),
                             .ordering_class = static_cast<uint8_t>(ordering_class),
                             .subqueue = static_cast<uint8_t>(subqueue)};
  ++arbiter.bound[queue][ordering_class][context.level];
  if (arbiter.multi_context == 0) arbitration::LevelWrite(queue, subqueue, true);
  if (arbiter.multi_context == 0 || change) arbitration::SlicesOff();
}

void OrvArbUnbind(uint32_t queue, uint64_t record, uint32_t subqueue) {
  if (queue >= kHardwareQueues || subqueue >= kSubqueues) return;
  auto& arbiter = orvArbiter;
  const arbitration::Context context = arbitration::ContextOf(record);
  const uint32_t ordering_class = arbitration::ClassOf(queue, subqueue);
  uint32_t others = 0;
  for (uint32_t i = 0; i < arbitration::kBindings; ++i) {
    const arbitration::Binding& binding = arbiter.bindings[i];
    if (binding.context != context.id) continue;
    if (binding.queue == queue && binding.ordering_class == ordering_class &&
        binding.subqueue == subqueue) {
      arbitration::Free(i, context.level);
    } else {
      ++others;
    }
  }
  // The flag must be recomputed after the entries are freed, since the choice below depends on who
  // is still bound.
  arbitration::Recount();
  if (arbiter.multi_context == 0) {
    arbitration::LevelWrite(queue, subqueue, false);
  } else if (others < 2) {
    OrvArbSlicesApply();
  }
}

void OrvArbUnbindSubqueue(uint32_t queue, uint32_t subqueue, uint32_t level) {
  for (uint32_t i = 0; i < arbitration::kBindings; ++i) {
    const arbitration::Binding& binding = orvArbiter.bindings[i];
    if (binding.context == arbitration::kNoContext || binding.queue != queue ||
        binding.subqueue != subqueue)
      continue;
    arbitration::Free(i, level & 3);
  }
  arbitration::Recount();
}

// Entries, free mask and counts are reset together because they describe the same bindings. Usage,
// slices and the unit registers are left as they are.
void OrvArbReset() {
  for (arbitration::Binding& binding : orvArbiter.bindings) binding = {};
  orvArbiter.free = ~0u;
  std::memset(orvArbiter.bound, 0, sizeof orvArbiter.bound);
  orvArbiter.multi_context = 0;
}

// Clears the flag alone; bindings and counts stay, so a later Recount can set it again.
void OrvArbitrationReset() { orvArbiter.multi_context = 0; }

}  // namespace gpufw
