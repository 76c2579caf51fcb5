// The base environment on the real-time kernel: construction, the pools, and the summary.
#include <cstdio>
#include <cstdlib>

#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/image.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/heap.h"
#include "vrn/core/heap_array.h"
#include "vrn/link/CLoggerInterProcessor.h"
#include "vrn/marlo/crash_report.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"
#include "vrn/os/platform.h"
#include "vrn/platform/build_information.h"
#include "vrn/platform/printed.h"
#include "vrn/platform/summary.h"

namespace {

constexpr CEnvironment::sResourceConfiguration kBaseResources{
    .partitions = 0,
    .semaphores = 2028,
    .signals = 1024,
    .tasks = 128,
    .resources = 1024,
    .timers = 32,
    .mailboxes = 64,
    .queues = 1024,
};

template <typename T>
std::span<T> ZeroedTable(size_t count) {
  return {static_cast<T*>(vrn::AllocateOrStop(count, sizeof(T))), count};
}

/// These boards have no serial port: nothing is printed before the host's channel exists.
int PrintNowhere(const char*, va_list) { return 0; }

void PrintRange(vrn::PrintFunction print, const char* format, hal::Address base, size_t size) {
  print(format, vrn::Printed(base));
  vrn::PrintSize(print, size);
}

}  // namespace

CEnvironment::CEnvironment(const char* name, bool page_wiring, size_t boot_argument_count,
                           size_t timer_count, const sResourceConfiguration* resources,
                           bool mmu_logger)
    : CObject(name, nullptr), resources_(resources ? *resources : kBaseResources) {
  new CMMU("MMUManager", this, page_wiring, mmu_logger);
  boot_arguments_ = ZeroedTable<uint32_t>(boot_argument_count);
  extra_heap_minimum_ = vrn::kBuild.sys_extra_heap_size_min;
  timers_ = ZeroedTable<CTimerManager*>(timer_count);
  logger_ = new CLoggerInterProcessor(PrintNowhere, std::vsnprintf, /*cacheable=*/false);
  infoOutputterDefault = CLogger::Print;
  instance = this;
}

/// The services need the pools to end, so the children go newest first.
CEnvironment::~CEnvironment() {
  delete logger_;
  while (CResourcePool::instance && Child(0) != CResourcePool::instance) delete Child(0);
  CObjectTree::Initialize(nullptr, nullptr, 0);
  vrn::Deallocate(timers_.data());
  vrn::Deallocate(boot_arguments_.data());
  instance = nullptr;
}

void CEnvironment::OSInit() {
  new CQueuePool("QueuePool", this, resources_.queues);
  new CMailboxPool("MailboxPool", this, resources_.mailboxes);
  new CResourcePool("ResourcePool", this, resources_.resources);
  heap_mutex_ = os::AcquireMutex();
  tree_mutex_ = os::AcquireMutex();
  CObjectTree::Initialize(os::Lock, os::Unlock, tree_mutex_);

  new CSemaphorePool("SemaphorePool", this, resources_.semaphores);
  new CSignalPool("SignalPool", this, resources_.signals);
  new CTimerPool("TimerPool", this, resources_.timers);
  new CTaskPool("TaskPool", this, static_cast<int>(resources_.tasks));
}

/// The host does not touch the extra heap, so unlike its other memory this is cached.
void CEnvironment::ExtraHeapAdd() {
  const uint64_t first = base::AlignUp<uint64_t>(extra_heap_.base.value(), CMMU::wiringPageSize);
  const uint64_t end =
      base::AlignDown<uint64_t>(extra_heap_.base.value() + extra_heap_.size, CMMU::wiringPageSize);
  extra_heap_ = {};
  if (IsDiagsImage() || end <= first) return;

  const vrn::MemoryRange pages{hal::Address(first), end - first};
  const uint64_t page = MRL_mmu_page_for_address(first);
  if (MRL_mmu_map(page, page, MRL_mmu_pages_for_size(pages.size), kernel::map::kData) != MRL_ST_OK)
    return;
  const auto bytes = hal::Resolve(pages.base, pages.size);
  if (bytes && MRL_heap_add_pool(bytes->data(), bytes->size()) == MRL_ST_OK) extra_heap_ = pages;
}

void CEnvironment::InstallExceptionPrinter() {
  vrn::marlo::SetExceptionPrinter(CLoggerInterProcessor::ExcPrintInterProcessor);
}

size_t CEnvironment::HeapUsed() { return heap_space_allocated(); }

/// Every cold start loads the image afresh.
uint32_t CEnvironment::RestartCounter() const { return 0; }

void CEnvironment::LocalInfo(vrn::PrintFunction print) const {
  PrintIdentity(print);
  print("  Data Cache Line Size: %zu [%#zx]\n", CMMU::cacheLineSize, CMMU::cacheLineSize);
  print("  Data Cache Size: %zu \n", size_t{__arm_cache_info.data[0].size()});
  print("  Instruction Cache Line Size: %zu \n", size_t{MRL_cache_get_instruction_line_size()});
  print("  Instruction Cache Size: %zu \n", size_t{__arm_cache_info.instruction.size()});
  PrintBootArguments(print);

  PrintRange(print, "  Main memory :   base : %p\n", kernel::TextSegment().start,
             vrn::kBuild.sys_ram_size);
  if (extra_heap_.size != 0)
    PrintRange(print, "  Extra heap :    base : %p\n", extra_heap_.base, extra_heap_.size);
  PrintRange(print,
             CMMU::instance->IsPageWiringEnabled()
                 ? "  Shared window : base : %p [dynamic wiring]\n"
                 : "  Shared window : base : %p [static wiring]\n",
             hal::Address(vrn::kBuild.sys_shared_base), vrn::kBuild.sys_shared_size);
  vrn::PrintHeap(print);
  vrn::PrintBuild(print);
}
