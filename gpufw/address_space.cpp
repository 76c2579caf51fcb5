// Entering and leaving a GPU context's address space: the firmware's lower translation base is
// switched to the context's tables, after the GPU has finished the context's memory traffic.
// One context at a time; maps of the same context nest.
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/guarded/gate.h"
#include "gpufw/settings.h"
#include "gpufw/variant.h"
#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu_context.h"
#include "kernel/core/scheduler.h"

namespace gpufw {

constinit GpuVaMapping orvGpuVa;

namespace {

MRL_status SwitchTo(uint32_t context) {
  if (kVariant.guarded) return JkgSwitchContext(0, context);
  return ::_mrl_mmu_switch_region_base_by_contextID(context);
}

bool FaultStops() {
  const uint64_t status = Gpu().read64(wire::regs::kFaultStatus);
  if (wire::regs::fault_status::kPageFault.in(status)) return true;
  return orvSettings.second_fault_kind && wire::regs::fault_status::kSecondKind.in(status);
}

/// With the scheduler paused nothing else can set the recovery flag: a halt request or a GPU fault
/// ends the wait instead.
bool WaitEnds() {
  if (!_mrl_preemption_disabled) return RecoveryPending();
  const wire::GfxFaultRecord* fault =
      HostRecord<wire::GfxFaultRecord>(orvHost.root != nullptr ? orvHost.root->fault_record : 0);
  if (fault != nullptr && base::ReadOnce(fault->halt_request) != 0) return true;
  return FaultStops();
}

void CleanRange(uint64_t address, uint64_t length) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!__arm_cache_info.has_data_cache) return;
  MRL_cache_clean_invalidate(hal::Address(address), length);
}

}  // namespace

void OrvContextCommand(uint32_t context, uint32_t operation, uint32_t selector) {
  namespace command = wire::regs::context_command;
  const uint64_t word = command::kContext.of(context) | command::kSelector.of(selector) |
                        command::kOperation.of(operation);
  const Registers gpu = Gpu();
  std::atomic_thread_fence(std::memory_order_seq_cst);
  gpu.write64(wire::regs::kContextCommand, word);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  while (wire::regs::kContextBusy.in(gpu.read32(wire::regs::kContextStatus))) {
    if (WaitEnds()) break;
    hal::relax();
  }
}

uint64_t OrvMapGPUVA(uint64_t address, uint32_t context) {
  if (context == 0) MRL_abort("Attempting to map GPU VA for context ID 0!");
  if (orvGpuVa.active && orvGpuVa.context != context)
    MRL_abort("Attempting to create a GPU VA map before unmapping the previous one!");
  if (orvGpuVa.context != context) {
    orvGpuVa.active = true;
    orvGpuVa.last_address = address;
    orvGpuVa.context = context;
    OrvContextCommand(context, wire::regs::context_command::kBeforeMap, 0);
    if (SwitchTo(context) != MRL_ST_OK)
      MRL_abort("Failed to switch TTBR0 for context ID %d!", static_cast<int>(context));
  }
  ++orvGpuVa.uses;
  return address;
}

void OrvUnmapGPUVA(uint64_t address, uint32_t context, uint64_t length) {
  if (context == 0) MRL_abort("Attempting to unmap GPU VA for context ID 0!");
  if (!orvGpuVa.active) MRL_abort("Attempting to unmap a GPU VA when no mapping exists!");
  CleanRange(address, length);
  if (--orvGpuVa.uses != 0) return;
  if (SwitchTo(0) != MRL_ST_OK) MRL_abort("Failed to switch TTBR0 for context ID %d!", 0);
  orvGpuVa.context = 0;
  orvGpuVa.active = false;
}

}  // namespace gpufw
