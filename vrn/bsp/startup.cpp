#include "vrn/bsp/startup.h"

#include "hal/cpu.h"
#include "hal/memory.h"
#include "vrn/bsp/exceptions.h"
#include "vrn/bsp/wire/core_dump.h"
#include "vrn/heap/main_heap.h"
#include "vrn/os/pools.h"

constinit uint64_t _bsp_restart_cntr = UINT64_MAX;
constinit uint32_t _suspended = 0;

/// The language does not let a program call main() by its name.
int ImageMain() asm("main");

namespace {

constexpr int kMainPriority = 64;
constexpr size_t kMainStackSize = 1024;

constinit hal::BusAddress physical_base;
constinit bsp::StartFlags start_flags{};

/// The heap is what the image and the core dump leave of the RAM.
void cinitialize() {
  bsp::ClearZeroInitialisedData();
  ++_bsp_restart_cntr;
  const hal::Address start = bsp::ImageEnd();
  const auto heap = hal::Resolve(start, hal::Address(bsp::wire::kCoreDumpBase) - start);
  if (!heap) hal::Stop();
  _vrnHeapInit(heap->data(), heap->size());
}

}  // namespace

void low_level_init() {
  if (_suspended == 0) BSP_exception_register(nullptr);
}

void cstartup() {
  cinitialize();
  ImageMain();
  hal::Stop();
}

void bsp_physical_base_set(hal::BusAddress base) { physical_base = base; }
hal::BusAddress bsp_physical_base_get() { return physical_base; }

int go_application() {
  CTaskPool::instance->Spawn("MAIN", kMainPriority, kMainStackSize, target_task, &start_flags,
                             true);
  return 0;
}
