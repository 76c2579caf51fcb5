// The power and health side is not in the tree yet: the GPU counts as powered, power management
// is off, and faults are only recorded by the recovery thread's own rows.
//
// Until it is, the part of the GPU interrupt that the work engine needs lives here: line 0x10000
// posts bit 31 to the interrupt thread, whose rows read the interrupt status into the pending
// record, acknowledge it, and hand bits 3 to 5 to the vertex events and bits 2, 10, 11 and 17 to
// the control-list processor; bits 0 and 3 of its word go to the vertex event handler. Powering
// up resets the work engine's queue state and enables the line.
#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/scheduler_table.h"
#include "gpufw/settings.h"
#include "gpufw/work.h"
#include "kernel/core/lock.h"
#include "kernel/dev/interrupt.h"

namespace gpufw {
namespace {

constexpr mrl_interrupt_id kGpuLine = 0x10000;
constexpr uint64_t kEnable = 0x10A00, kStatus = 0x10A08, kAcknowledge = 0x10A10;
/// Detail registers in the order of the pending record's masks: status bits 17, 10, 11, 2, 3,
/// 4, 5. Each is acknowledged 8 bytes above.
constexpr uint64_t kDetails[7] = {0x10AC8, 0x10A98, 0x10AA8, 0x10A38, 0x10A48, 0x10A58, 0x10A68};
constexpr uint64_t kEnableMask = 0xA00020C3C, kEnableMaskSecondKind = 0xE00020C3C;
constexpr uint64_t kFaultBit = uint64_t{1} << 35, kSecondFaultBit = uint64_t{1} << 34;
constexpr uint64_t kVertexEvents = 0x38, kListEvents = 0x20C04, kBit33 = uint64_t{1} << 33;
constexpr uint32_t kServiceBit = 0x80000000;

uint64_t FaultBits() { return kFaultBit | (orvSettings.second_fault_kind ? kSecondFaultBit : 0); }

void orvGpuInterrupt(void*) {
  orvThreads.interrupt.Post(kServiceBit);
  MRL_interrupt_disable(kGpuLine);
  if ((Gpu().read64(kStatus) & FaultBits()) != 0) orvThreads.recovery.Post(recovery_event::kFault);
}

/// Reads the status and the queue masks into the pending record, OR-ing.
uint64_t orvReadInterruptStatus(GpuEvents& record, uint32_t (&masks)[7]) {
  const Registers gpu = Gpu();
  const uint64_t status = gpu.read64(kStatus);
  record.status |= status;
  for (uint32_t i = 0; i < 7; ++i) {
    masks[i] = (status & gpu_event::kMasked[i]) != 0 ? gpu.read32(kDetails[i]) : 0;
    record.masks[i] |= masks[i];
  }
  return status;
}

void orvGpuInterruptService(uint32_t, uint32_t*) {
  kernel::LockGuard hold(orvLocks.interrupt);
  uint32_t masks[7];
  const uint64_t status = orvReadInterruptStatus(orvIrqPending, masks);
  if ((status & FaultBits()) == 0) {
    const Registers gpu = Gpu();
    gpu.write64(kAcknowledge, status);
    for (uint32_t i = 0; i < 7; ++i) {
      if (masks[i] != 0) gpu.write32(kDetails[i] + 8, masks[i]);
    }
    MRL_interrupt_enable(kGpuLine);
  }
  if ((status & kVertexEvents) != 0) dm_event_handler(0, 0);
  if ((status & kBit33) != 0) orvIrqPending.status &= ~kBit33;
  if ((status & kListEvents) != 0 && !RecoveryPending()) OrvCommandPass();
}

void orvDmEventService(uint32_t kind, uint32_t*) {
  kernel::LockGuard hold(orvLocks.interrupt);
  dm_event_handler(kind, kind == 0 ? 1 : 0);
}

constexpr orvEventRow kPowerRows[] = {
    {power_event::Bit(power_event::kReset), orvPowerReset, 0},
};

constexpr orvEventRow kInterruptRows[] = {
    {kServiceBit, orvGpuInterruptService, 0},
    {interrupt_event::kBufferAnswer, orvDmEventService, 0},
    {interrupt_event::kResume, orvDmEventService, 3},
};

}  // namespace

void orvInterruptLinesSetup() {
  if (MRL_interrupt_attach(kGpuLine, orvGpuInterrupt, nullptr) != MRL_ST_OK)
    orvLog("GPU interrupt line not attached");
}

void orvPowerUp() {
  if ((orvBackgroundPower & background_power::kUp) != 0) return;
  OrvDmRoutinesInit();
  orvBackgroundPower = background_power::kUp;
  OrvQueuesResetAfterPowerUp();
  OrvTrackingRearm();
  orvIrqPending = {};
  Gpu().write64(kEnable, orvSettings.second_fault_kind ? kEnableMaskSecondKind : kEnableMask);
  MRL_interrupt_enable(kGpuLine);
  OrvDmMarkBusyIfWork();
}

bool orvPowerManagementEnabled() { return false; }
std::span<const orvEventRow> orvPowerRows() { return kPowerRows; }
std::span<const orvEventRow> orvInterruptRows() { return kInterruptRows; }
void orvRecoveryStatusRead() {}
void OrvFaultHandle() {}
void orvProgressCheck() {}
void orvPowerTimersCancel() {}

void orvInterruptThread(void*) { orvThreadLoop(orvThreads.interrupt, orvInterruptRows()); }
void orvPowerThread(void*) { orvThreadLoop(orvThreads.power, orvPowerRows()); }

}  // namespace gpufw
