// How GPU hardware events reach the firmware. The handlers of the GPU line and of the thermal
// alarm line run in interrupt context: they read and latch status, mask their line and post event
// bits. The interrupt thread services the GPU's status under the interrupt lock.
//
// Line 0x10000 is enabled by the power-up and by every service pass that found no fault; after a
// fault it stays masked until recovery. Line 0x10004 is enabled by the power-up and after every
// handled alarm.
#pragma once

#include <cstdint>
#include <span>

#include "gpufw/events.h"
#include "gpufw/scheduler_table.h"
#include "kernel/dev/wire/interrupt_id.h"

namespace gpufw {

inline constexpr mrl_interrupt_id kGpuLine = kernel::wire::ExternalInterrupt(0);
inline constexpr mrl_interrupt_id kAlarmLine = kernel::wire::ExternalInterrupt(4);

/// The status that the recovery path reads (`orvRecoveryStatusRead`).
extern constinit GpuEvents orvIrqRecoveryPending;

/// The fault bits of the status: bit 35, and bit 34 with the second-fault-kind setting.
uint64_t orvFaultBits();
/// The interrupt enable mask.
uint64_t orvInterruptEnableMask();

/// ORs the status and the queue masks of the events it shows into `record`; answers the status.
/// `masks`, when given, receives this read's masks.
uint64_t orvReadInterruptStatus(GpuEvents& record, uint32_t (*masks)[7] = nullptr);
/// Whether the live status, ANDed with `status_mask`, has a bit whose detail register meets
/// `queue_mask`; with a queue mask of all ones, whether any masked status bit is set.
bool orvIrqPendingFor(uint64_t status_mask, uint32_t queue_mask);

void orvGpuInterrupt(void* argument);
void orvQIVInterruptHandler(void* argument);

/// Events of the interrupt thread's word besides the work engine's (`interrupt_event`).
namespace interrupt_bit {
inline constexpr uint32_t kModeIdle = 0x10;
inline constexpr uint32_t kModeBusy = 0x10000000, kModeIdleRequest = 0x20000000,
                          kModeQuiesce = 0x40000000, kService = 0x80000000;
}  // namespace interrupt_bit

/// Interrupt modes.
namespace interrupt_mode {
inline constexpr uint32_t kBusy = 2, kIdle = 4, kQuiescing = 8;
}

}  // namespace gpufw
