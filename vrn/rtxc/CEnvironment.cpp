// The base environment on the camera's task kernel: construction, kernel start and teardown.
#include <cstdio>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "rtxc/rtxc.h"
#include "vrn/bsp/CSerialQz.h"
#include "vrn/bsp/console.h"
#include "vrn/bsp/exceptions.h"
#include "vrn/core/heap_array.h"
#include "vrn/heap/main_heap.h"
#include "vrn/link/CLoggerInterProcessor.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/os.h"
#include "vrn/os/platform.h"
#include "vrn/platform/build_information.h"
#include "vrn/rtxc/rtxc_port.h"

namespace {

constexpr CEnvironment::sResourceConfiguration kBaseResources = {
    .partitions = 0,
    .semaphores = 255,
    .signals = 127,
    .tasks = 63,
    .resources = 255,
    .timers = 16,
    .mailboxes = 39,
    .queues = 319,
};

constexpr uint64_t kSerialReferenceHz = 24'000'000;
constexpr uint64_t kSerialBaud = 115'200;
/// "MISC".
constexpr uint32_t kExtraHeapTag = 0x4D495343;

template <typename T>
std::span<T> ZeroedTable(size_t count) {
  return {static_cast<T*>(vrn::AllocateOrStop(count, sizeof(T))), count};
}

void StartKernel(const CEnvironment::sResourceConfiguration& counts) {
  int status = rtxc_mailbox_create(counts.mailboxes);
  status |= rtxc_partition_create(counts.partitions);
  status |= rtxc_queue_create(counts.queues);
  status |= rtxc_resource_create(counts.resources);
  status |= rtxc_semaphore_create(counts.semaphores);
  status |= rtxc_signal_create(counts.signals);
  status |= rtxc_task_create(counts.tasks);
  status |= rtxc_timer_create(counts.timers);
  if (status != 0) hal::Stop();
  rtxcinit();
}

}  // namespace

CEnvironment::CEnvironment(const char* name, bool page_wiring, size_t boot_argument_count,
                           size_t timer_count, const sResourceConfiguration* resources,
                           bool mmu_logger)
    : CObject(name, nullptr), resources_(resources ? *resources : kBaseResources) {
  BSP_init();
  bsp::console::Bind(nullptr, nullptr);
  new CMMU("MMUManager", this, page_wiring, mmu_logger);
  boot_arguments_ = ZeroedTable<uint32_t>(boot_argument_count);
  extra_heap_minimum_ = vrn::kBuild.sys_extra_heap_size_min;
  timers_ = ZeroedTable<CTimerManager*>(timer_count);
  logger_ = new CLoggerInterProcessor(bsp::console::VPrint, std::vsnprintf, false);
  infoOutputterDefault = CLogger::Print;
  instance = this;
}

CEnvironment::~CEnvironment() {
  // The services need the pools to end, so they go first; the pools are the oldest children but for
  // the managers below.
  delete logger_;
  while (CTaskPool::instance && Child(0) != CTaskPool::instance) delete Child(0);
  delete CGPIOManager::instance;
  delete CMMU::instance;
  delete CTaskPool::instance;
  delete CTimerPool::instance;
  delete CMailboxPool::instance;
  delete CSemaphorePool::instance;
  CObjectTree::Initialize(nullptr, nullptr, 0);
  BSP_heap_multitasking(nullptr, nullptr, 0);
  if (CResourcePool::instance) {
    os::ReturnMutex(tree_mutex_);
    os::ReturnMutex(heap_mutex_);
  }
  delete CResourcePool::instance;
  delete CQueuePool::instance;
  delete CSignalPool::instance;
  vrn::Deallocate(timers_.data());
  vrn::Deallocate(boot_arguments_.data());
  instance = nullptr;
}

void CEnvironment::OSInit() {
  StartKernel(resources_);
  new CQueuePool("QueuePool", this, resources_.queues);
  new CMailboxPool("MailboxPool", this, resources_.mailboxes);
  new CResourcePool("ResourcePool", this, resources_.resources);

  heap_mutex_ = os::AcquireMutex();
  BSP_heap_multitasking(os::Lock, os::Unlock, heap_mutex_);
  tree_mutex_ = os::AcquireMutex();
  CObjectTree::Initialize(os::Lock, os::Unlock, tree_mutex_);

  new CSemaphorePool("SemaphorePool", this, resources_.semaphores);
  new CSignalPool("SignalPool", this, resources_.signals);
  new CTimerPool("TimerPool", this, resources_.timers);
  new CTaskPool("TaskPool", this, resources_.tasks);
}

void CEnvironment::SerialIOInit() {
  if (serial_) {
    serial_->Init(kSerialReferenceHz, kSerialBaud);
    bsp::console::Bind(CSerial::PutChar, serial_);
  } else {
    BSP_serial_init(kSerialReferenceHz, kSerialBaud);
    bsp::console::Bind([](int character, void*) { BSP_putchar(character); }, nullptr);
  }
}

void CEnvironment::ExtraHeapAdd() {
  if (IsDiagsImage()) {
    extra_heap_.size = 0;
  } else if (simulated_host_ && extra_heap_minimum_ != 0) {
    const hal::Address block =
        CSharedMemory::instance->Malloc(extra_heap_minimum_ + CMMU::wiringPageMask, kExtraHeapTag);
    extra_heap_ = {.base = hal::Address(base::AlignUp(block.value(), CMMU::wiringPageSize)),
                   .size = block ? extra_heap_minimum_ : 0};
  }
  if (extra_heap_.size == 0) return;

  const auto bytes = hal::Resolve(BSP_SHARED_CACHED_VIRTUAL_VP(extra_heap_.base), extra_heap_.size);
  if (bytes) {
    _vrnHeapAddExtra(bytes->data(), bytes->size());
  } else {
    extra_heap_ = {};
  }
}

size_t CEnvironment::HeapUsed() { return heap_space_allocated(); }
