// Reset, interrupts and suspend for an image inside the rig. The module lies outside the
// processor's RAM, so all of that but the first page is heap; and only a fresh load clears its
// data.
#include "hal/native/processor.h"
#include "hal/registers.h"
#include "rtxc/native/interrupt.h"
#include "vrn/bsp/exceptions.h"
#include "vrn/bsp/page_tables.h"
#include "vrn/bsp/processor.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/wire/startup.h"

// The linker's marks in the module.
extern "C" [[gnu::visibility("hidden")]] const char __ehdr_start[], _etext[], _edata[], _end[];

namespace bsp {
namespace {

namespace sysreg = hal::sysreg;
using hal::native::Fiber;

struct SavedState {
  uint64_t sctlr, tcr, mair, ttbr0;
  Fiber* suspended;
  Fiber* powering_down;
  Fiber* resuming;
};
constinit SavedState saved{};

bool HostAsksToResume() {
  const hal::Window scratch(
      hal::Address(wire::kHostInterfaceBase + wire::host_interface::kScratch));
  return scratch.read32(vrn::wire::scratch::kResume * sizeof(uint32_t)) != 0;
}

[[noreturn]] void Resume() {
  BSP_init();
  ArmSetTranslationTableBaseAddress(hal::BusAddress(saved.ttbr0));
  ArmSetTranslationControlRegisterEL1(saved.tcr);
  SetEL1MAIR(saved.mair);
  hal::Write<sysreg::kSctlr>(saved.sctlr);
  saved.resuming = hal::native::CurrentFiber();
  hal::native::SwitchTo(saved.suspended);
  hal::Stop();
}

}  // namespace

void SuspendProcessor(void (*power_down)()) {
  const auto call = [](void* function) { reinterpret_cast<void (*)()>(function)(); };
  saved = {
      .sctlr = hal::Read<sysreg::kSctlr>(),
      .tcr = hal::Read<sysreg::kTcr>(),
      .mair = hal::Read<sysreg::kMair>(),
      .ttbr0 = hal::Read<sysreg::kTtbr0>(),
      .suspended = hal::native::CurrentFiber(),
      .powering_down =
          hal::native::CreateFiber("power down", call, reinterpret_cast<void*>(power_down)),
  };
  hal::native::SwitchTo(saved.powering_down);
  hal::native::DestroyFiber(saved.powering_down);
  hal::native::DestroyFiber(saved.resuming);
}

ImageSizes MeasureImage() {
  return {.text = static_cast<size_t>(_etext - __ehdr_start),
          .data = static_cast<size_t>(_edata - _etext),
          .bss = static_cast<size_t>(_end - _edata)};
}

hal::Address WritableStart() { return ImageEnd(); }
hal::Address ImageEnd() { return hal::Address(wire::kRamBase + kPageSize); }

void ClearZeroInitialisedData() {
  const bool freshly_loaded = _bsp_restart_cntr == UINT64_MAX;
  if (!freshly_loaded) hal::Stop();
}

}  // namespace bsp

void hal::native::Reset(uint64_t) {
  SetEL1MAIR(bsp::kMemoryAttributes);
  const bool resume = bsp::HostAsksToResume() && _suspended != 0;
  low_level_init();
  if (resume) bsp::Resume();
  cstartup();
}

void BSP_init() {
  hal::native::SetInterruptVector([] { rtxc::port::RunInterrupt(irqc); });
}

size_t backtrace(std::span<uint64_t> table) {
  return hal::native::Backtrace(hal::native::CurrentFiber(), table);
}

// There is neither a cache nor an asynchronous exception.
void ArmEnableAsynchExceptions() {}
void ArmDisableAsynchExceptions() {}
void ArmInvalidateDataCacheEntryBySetWay(uint64_t) {}
void ArmCleanDataCacheEntryBySetWay(uint64_t) {}
void ArmCleanInvalidateDataCacheEntryBySetWay(uint64_t) {}
