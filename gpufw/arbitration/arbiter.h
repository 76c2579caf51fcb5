// What the arbitration keeps between calls, shared by its two files: the bindings of contexts to
// sub-queues, and the counters, usage and time slices of the five units.
#pragma once

#include <cstdint>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"

namespace gpufw::arbitration {

inline constexpr uint32_t kBindings = 8, kLevels = 4, kClasses = 3, kNoContext = ~0u;
/// Counters per unit kind: vertex 2, pixel 3, compute one per queue.
inline constexpr uint32_t kCounters = 3;

struct Binding {
  uint32_t context = kNoContext;
  uint16_t queue = 0;
  uint8_t ordering_class = 0;
  uint8_t subqueue = 0;
};

struct Counter {
  uint64_t accumulated = 0;
  uint32_t last = 0;
};

struct Slice {
  uint16_t slice = 0;
  uint8_t kind = 0;
  uint8_t queue = 0;
};

struct Arbiter {
  Binding bindings[kBindings];
  uint32_t free = ~0u;
  /// Bound entries per hardware queue and ordering class, one byte per priority level.
  uint8_t bound[4][kClasses][kLevels] = {};
  uint32_t multi_context = 0;
  Counter counters[3][kCounters];
  uint32_t usage[kArbUnits][kLevels] = {};
  /// Everything each data master's counters counted so far, for the counter samples.
  uint64_t counted[3] = {};
  uint8_t selected[kArbUnits] = {};
  uint32_t updates = 0;
  Slice slices[kArbUnits];
};
extern constinit Arbiter orvArbiter;

/// The unit register of hardware queue `queue`'s sub-queue, by unit: vertex, pixel, compute q.
uint64_t UnitRegister(uint32_t unit);
uint32_t UnitOf(uint32_t queue, uint32_t subqueue);
/// Bit 0 of the configuration's arbitration word.
bool Disabled();
void Apply();
/// The lowest level with a bound entry in the class's counters, 3 with none.
uint32_t LowestBoundLevel(uint32_t queue, uint32_t ordering_class);
void FixedWeights();
/// The weights from lanes and usage, while several contexts are bound.
void OrvArbWeights();
uint16_t DefaultSlice();

}  // namespace gpufw::arbitration
