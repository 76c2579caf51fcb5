// The GPU interrupt line and the interrupt thread's rows: the service of the GPU's status, the
// vertex data master's events and the interrupt mode that the power side asks for.
#include "gpufw/access.h"
#include "gpufw/irq/irq.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/wire/power_registers.h"
#include "kernel/abort.h"
#include "kernel/core/lock.h"
#include "kernel/dev/interrupt.h"

namespace gpufw {

constinit GpuEvents orvIrqRecoveryPending;

namespace {

namespace irq_regs = wire::irq_regs;

constexpr uint32_t kTraceServiceEnter = 258, kTraceServiceExit = 259;
constexpr uint32_t kTraceInterruptClass = 1;

bool Traced() { return TraceOn(kTraceInterruptClass); }

/// Writes what this pass read back to the acknowledge registers.
void Acknowledge(uint64_t status, const uint32_t (&masks)[7]) {
  const Registers gpu = Gpu();
  gpu.write64(irq_regs::kAcknowledge, status);
  for (uint32_t i = 0; i < 7; ++i) {
    if (masks[i] != 0) gpu.write64(irq_regs::kDetails[i] + irq_regs::kDetailAcknowledge, masks[i]);
  }
}

void orvGpuInterruptService(uint32_t, uint32_t*) {
  kernel::LockGuard hold(orvLocks.interrupt);
  uint32_t masks[7] = {};
  const uint64_t status = orvReadInterruptStatus(orvIrqPending, &masks);
  if ((orvIrqPending.status & orvFaultBits()) == 0) {
    Acknowledge(status, masks);
    MRL_interrupt_enable(kGpuLine);
  }
  if (Traced()) gpu_trace(kTraceServiceEnter, static_cast<uint32_t>(status));
  if ((status & irq_regs::kDataMasterEvents) != 0) dm_event_handler(0, 0);
  if (irq_regs::kBit33.in(status)) orvIrqPending.status &= ~irq_regs::kBit33.mask();
  if ((status & irq_regs::kListEvents) != 0 && !RecoveryPending()) OrvCommandPass();
  if (Traced()) gpu_trace(kTraceServiceExit, static_cast<uint32_t>(status));
}

void orvDmEventService(uint32_t kind, uint32_t*) {
  kernel::LockGuard hold(orvLocks.interrupt);
  if (Traced()) gpu_trace(kTraceServiceEnter, kind);
  dm_event_handler(kind, 1);
  if (Traced()) gpu_trace(kTraceServiceExit, kind);
}

void orvIrqModeIdle(uint32_t, uint32_t*) { orvInterruptMode = interrupt_mode::kIdle; }

void orvIrqModeSet(uint32_t request, uint32_t*) {
  switch (request) {
    case interrupt_bit::kModeBusy:
      orvInterruptMode = interrupt_mode::kBusy;
      break;
    case interrupt_bit::kModeIdleRequest:
      orvInterruptMode = interrupt_mode::kIdle;
      break;
    case interrupt_bit::kModeQuiesce:
      orvInterruptMode |= interrupt_mode::kQuiescing;
      break;
  }
}

constexpr orvEventRow kInterruptRows[] = {
    {interrupt_bit::kService, orvGpuInterruptService, 0},
    {interrupt_bit::kModeIdle, orvIrqModeIdle, 0},
    {interrupt_bit::kModeBusy, orvIrqModeSet, interrupt_bit::kModeBusy},
    {interrupt_bit::kModeIdleRequest, orvIrqModeSet, interrupt_bit::kModeIdleRequest},
    {interrupt_bit::kModeQuiesce, orvIrqModeSet, interrupt_bit::kModeQuiesce},
    {interrupt_event::kBufferAnswer, orvDmEventService, 0},
    {interrupt_event::kResume, orvDmEventService, 3},
};

}  // namespace

uint64_t orvFaultBits() {
  return irq_regs::kFault.mask() |
         (orvSettings.second_fault_kind ? irq_regs::kSecondFault.mask() : 0);
}

uint64_t orvInterruptEnableMask() {
  return orvSettings.second_fault_kind ? irq_regs::kEnableMaskSecondKind : irq_regs::kEnableMask;
}

uint64_t orvReadInterruptStatus(GpuEvents& record, uint32_t (*masks)[7]) {
  const Registers gpu = Gpu();
  const uint64_t status = gpu.read64(irq_regs::kStatus);
  record.status |= status;
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t mask = (status & gpu_event::kMasked[i]) != 0
                              ? static_cast<uint32_t>(gpu.read64(irq_regs::kDetails[i]))
                              : 0;
    record.masks[i] |= mask;
    if (masks != nullptr) (*masks)[i] = mask;
  }
  return status;
}

bool orvIrqPendingFor(uint64_t status_mask, uint32_t queue_mask) {
  const Registers gpu = Gpu();
  const uint64_t status = gpu.read64(irq_regs::kStatus) & status_mask;
  if (queue_mask == 0xFFFFFFFF) return status != 0;
  for (uint32_t i = 0; i < 7; ++i) {
    if ((status & gpu_event::kMasked[i]) != 0 &&
        (gpu.read64(irq_regs::kDetails[i]) & queue_mask) != 0)
      return true;
  }
  return false;
}

void orvGpuInterrupt(void*) {
  orvThreads.interrupt.Post(interrupt_bit::kService);
  MRL_interrupt_disable(kGpuLine);
  if ((Gpu().read64(irq_regs::kStatus) & orvFaultBits()) != 0)
    orvThreads.recovery.Post(recovery_event::kFault);
}

void orvInterruptLinesSetup() {
  for (const uint32_t line : wire::lines::kUnused)
    MRL_interrupt_disable(kernel::wire::ExternalInterrupt(line));
  if (MRL_interrupt_attach(kAlarmLine, orvQIVInterruptHandler, nullptr) != MRL_ST_OK ||
      MRL_interrupt_attach(kGpuLine, orvGpuInterrupt, nullptr) != MRL_ST_OK)
    MRL_abort("GFX: interrupt lines not attached");
}

std::span<const orvEventRow> orvInterruptRows() { return kInterruptRows; }

void orvInterruptThread(void*) { orvThreadLoop(orvThreads.interrupt, orvInterruptRows()); }

void orvRecoveryStatusRead() { orvReadInterruptStatus(orvIrqRecoveryPending); }

}  // namespace gpufw
