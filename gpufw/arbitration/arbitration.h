// Arbitration between the five units that share the GPU's shader resources (vertex, pixel and
// three compute queues): the context bindings that tell whether several contexts are active, the
// work counters, and the weights and time slices programmed from them.
#pragma once

#include <cstdint>

namespace gpufw {

/// The work's context starts on (hardware queue, sub-queue).
void OrvArbBind(uint32_t queue, uint64_t context, uint32_t subqueue);
void OrvArbUnbind(uint32_t queue, uint64_t context, uint32_t subqueue);
/// Frees every binding of the sub-queue, whatever its context.
void OrvArbUnbindSubqueue(uint32_t queue, uint32_t subqueue);
/// Reads the unit's work counters and adds the deltas to the sub-queue's accumulator.
void OrvArbAccumulate(uint32_t queue, uint32_t subqueue);
/// Every submit and retire: reprograms the weights when the lane word asks for it.
void OrvArbNoteSubmit(uint32_t unit, uint32_t lanes, uint32_t level, bool retired);
/// Start-up and queue reset: all bindings free, one context.
void OrvArbReset();

}  // namespace gpufw
