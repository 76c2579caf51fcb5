// The fault side of the GPU firmware: what a fault or a hang left in the fault record, whether
// the GPU can go on, and the recovery of a fatal fault with the host.
//
// Fault states: 0 none, 1 recoverable (submission waits until the halted data masters are idle),
// 2 fatal (the GPU is reset with the host's help). The recovery flag stays set from the fatal
// decision until the scheduler tables are reset at the next power-up.
#pragma once

#include <cstdint>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {

/// 1 when a sub-queue of the data master's ordering class is busy in its state record.
uint32_t OrvDmQueueBusy(uint32_t dm, uint32_t ordering_class);

/// Does nothing on this GPU generation but say so, once per boot, while the GPU is powered.
void OrvHALWaitForIdle();

namespace recovery {

/// Ordering classes of each data master: vertex 1, pixel 2, compute 3.
inline constexpr uint32_t kClasses[3] = {1, 2, 3};

/// Requestor classes of a page fault.
enum RequestorClass : uint32_t {
  kUnexpected = 0,
  kAnyMaster = 1,
  kVertex = 2,
  kPixel = 4,
  kCompute = 8
};
RequestorClass ClassOf(uint32_t requestor);

/// Steps 1 and 2: the data master and sub-queue of a second-kind fault or a page fault.
void FaultLocate(wire::GfxFaultRecord& fault, uint64_t status);

/// Step 3: the hang's class and the fault state it leaves; false when it took no decision.
bool HangClassify(wire::GfxFaultRecord& fault);

/// The latest start of a running list over hardware queues 0 to 2.
uint64_t ProgressLimit();

/// The oldest of `set`'s sub-queues in hardware queue `queue`'s table, or none.
uint32_t OldestSubqueue(uint32_t queue, uint32_t set);

}  // namespace recovery
}  // namespace gpufw
