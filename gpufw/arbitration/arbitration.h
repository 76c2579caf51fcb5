// Arbitration between the five units that share the GPU's shader resources (vertex, pixel and
// three compute queues): the context bindings that tell whether several contexts are active, the
// work counters, and the weights and time slices programmed from them.
#pragma once

#include <cstdint>

namespace gpufw {

/// The arbitration units, in register order.
inline constexpr uint32_t kArbUnits = 5;
enum ArbUnitKind : uint32_t { kArbVertex = 0, kArbPixel = 1, kArbCompute = 2 };

/// The work's context starts on (hardware queue, sub-queue).
void OrvArbBind(uint32_t queue, uint64_t context, uint32_t subqueue);
void OrvArbUnbind(uint32_t queue, uint64_t context, uint32_t subqueue);
/// Frees every binding of the sub-queue, whatever its context; `level` is that of its work.
void OrvArbUnbindSubqueue(uint32_t queue, uint32_t subqueue, uint32_t level);
/// Reads the work counter of the hardware queue's sub-queue and adds the delta to the
/// sub-queue's accumulator; takes the counter lock.
void OrvArbAccumulate(uint32_t queue, uint32_t subqueue);
/// Reads the counters of `mask` of a unit kind (vertex 0-1, pixel 0-2, compute queues 0-2).
void OrvArbCountersRead(uint32_t kind, uint32_t mask);
/// Reads all counters of a unit kind and adds what they counted to the usage of its unit.
void OrvArbUsageCollect(uint32_t kind);
/// What the usage collection has counted of a unit kind since start-up; takes the counter lock.
uint64_t OrvArbCounted(uint32_t kind);
/// Every submit and retire: reprograms the weights when the lane word asks for it. `unit` is
/// 0 vertex, 1 pixel, 2 + q compute queue q.
void OrvArbNoteSubmit(uint32_t unit, uint32_t lanes, uint32_t level, bool retired);
/// The periodic update of usage, time slices and weights.
void OrvArbUpdate(bool no_reprogram);
void OrvArbSlicesApply();
/// Start-up and queue reset: all bindings free, one context.
void OrvArbReset();

}  // namespace gpufw
