// Start-up, and the power handshakes over the scratch registers.
#include "vrn/marlo/CPlatformEnvironment.h"

#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/hibernate.h"
#include "kernel/arch/image.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/semaphore.h"
#include "kernel/dev/platform.h"
#include "kernel/dev/wrapper_cpu.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"
#include "vrn/core/CFSM.h"
#include "vrn/link/CDebugAgent.h"
#include "vrn/link/CIPSynchro.h"
#include "vrn/link/CLoggerInterProcessor.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/real_channels.h"
#include "vrn/marlo/CPlatformISRManager.h"
#include "vrn/marlo/CPlatformTimerManager.h"
#include "vrn/marlo/host_interface.h"
#include "vrn/marlo/port_config.h"
#include "vrn/os/mmu.h"
#include "vrn/platform/build_information.h"
#include "vrn/wire/startup.h"

namespace {

using vrn::ChannelRef;
using vrn::marlo::kPortConfig;
namespace scratch = vrn::wire::scratch;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CPlatformEnvironment";

constexpr CEnvironment::sResourceConfiguration kPlatformResources{
    .partitions = 0,
    .semaphores = 1536,
    .signals = 1536,
    .tasks = 128,
    .resources = 512,
    .timers = 32,
    .mailboxes = 128,
    .queues = 1024,
};

constexpr size_t kGeneralPurposeTimers = 1;
constexpr uint32_t kMinPeriodNs = 100, kMaxPeriodNs = 1'000'000'000;
constexpr int kChannelPriority = 32, kDebugAgentPriority = 36;
constexpr size_t kPreallocatedThreads = 256, kPreallocatedSemaphores = 2048;
/// The core's device keeps the size that it knows itself.
constexpr uint64_t kCoreWindowSize = 0;

/// The host's buffers stay while the image is suspended.
constexpr kernel::PowerState kSuspendedState = kernel::PowerState::kRetainedSleep;

void WireRamBehindImage() {
  const kernel::Segment data = kernel::DataSegment();
  const uint64_t image_size = data.start + data.size - kernel::TextSegment().start;
  const hal::BusAddress base = *hal::Translate(kernel::TextSegment().start);
  if (image_size < vrn::kBuild.sys_ram_size) {
    CMMU::instance->WireHeap(base + image_size, vrn::kBuild.sys_ram_size - image_size);
  }
}

[[noreturn]] void AwaitPowerOff() {
  MRL_dcache_clean_invalidate_whole();
  CGPIOManager::instance->Write(scratch::kStopped, vrn::wire::kHandshake);
  _mrl_arch_power_off();
}

}  // namespace

CPlatformEnvironment* CPlatformEnvironment::Create(const Parameters& parameters) {
  return new CPlatformEnvironment(kPortConfig.environment_name, parameters);
}

CPlatformEnvironment::CPlatformEnvironment(const char* name, const Parameters& parameters)
    : CEnvironment(name, parameters.page_wiring, parameters.boot_argument_count,
                   kGeneralPurposeTimers,
                   parameters.resources ? parameters.resources : &kPlatformResources,
                   parameters.mmu_logger) {
  InitPlatform();
  CMMU::instance->InitLogger(kPortConfig.mmu_log);
  VRN_ASSERT(MRL_thread_create("System Thread", nullptr, nullptr, nullptr, 0,
                               kernel::kLowestThreadPriority));
  CreatePlatformObjects();
  if (!parameters.page_wiring) {
    const hal::Address window(vrn::kBuild.sys_shared_base);
    VRN_ASSERT(CMMU::instance->WireShared(window, vrn::kBuild.sys_shared_size, CMMU::kTopLevel,
                                          __LINE__, true) == 0);
  }
  ConnectToHost(parameters.host_flag);
  ExtraHeapAdd();
  new CFSM("FSMMan", this);
  PrintSummary(parameters);
}

void CPlatformEnvironment::InitPlatform() {
  if (kPortConfig.wires_heap) WireRamBehindImage();
  InstallExceptionPrinter();
  VRN_ASSERT(MRL_crashlog_init() == MRL_ST_OK);
  const vrn::wire::BoardMap& board = kPortConfig.board;
  MRL_dev_configure_mmio(MRL_DEV_OBKWRAP, hal::BusAddress(board.wrapper_base),
                         vrn::wire::kWrapperSize);
  MRL_dev_configure_mmio(MRL_DEV_OBK, hal::BusAddress(board.core_base), kCoreWindowSize);
  const MRL_status started = MRL_dev_control(MRL_DEV_OBKWRAP, MRL_DEV_INIT);
  if (started != MRL_ST_OK) MRL_abort("platform start: %x", started);
  _mrl_scheduler_init_quantum(0, kernel::kImageConfig.quantum);
  MRL_enable_interrupts();
  MRL_enable_fiq(true);
  MRL_thread_preallocate_thread_lists(kPreallocatedThreads);
  MRL_semaphore_preallocate(kPreallocatedSemaphores, 1);
}

void CPlatformEnvironment::CreatePlatformObjects() {
  new CPlatformGPIOManager("GPIO", this);
  OSInit();
  kPortConfig.create_interrupt_manager("ISRManager", this);
  new CPlatformIPIManager("IPIManager", this);
  new CPlatformTimerManager("RTOSTimer", nullptr, kMinPeriodNs, kMaxPeriodNs,
                            /*is_rtos_timer=*/true);
  timers_[0] = new CPlatformTimerManager("GPTimer0", this, kMinPeriodNs, kMaxPeriodNs,
                                         /*is_rtos_timer=*/false);
}

void CPlatformEnvironment::ConnectToHost(bool host_flag) {
  const vrn::HostConfiguration host =
      RealChannelCreateTarget(this, {.priority = kChannelPriority,
                                     .extra_heap_size = static_cast<uint32_t>(extra_heap_minimum_),
                                     .host_flag = host_flag,
                                     .boot_arguments = boot_arguments_});
  shared_window_ = {host.shared_memory.base, host.shared_memory.size};
  extra_heap_ = {host.extra_heap.base, host.extra_heap.size};
  platform_id_ = host.platform_id;
  boot_arguments_ = boot_arguments_.first(host.boot_argument_count);

  vrn::WaitForHostGo();
  ChannelMatching(RealChannelManagerTargetGet, RealChannelIndexTargetGet);
  (new CSharedMemory("SharedMemoryManager", this, ChannelRef::Named("SHAREDMALLOC")))
      ->RoundSynchronousRequests(kPortConfig.rounds_synchronous_shared_requests);
  new CDebugAgent("DEBUG AGENT", this, kDebugAgentPriority, ChannelRef::Named("DEBUG"));
  new CIPSynchroReal("IPSynchro", this);
  vrn::AcknowledgeHostGo();

  const ChannelRef terminal = ChannelRef::Named("TERMINAL");
  static_cast<CLoggerInterProcessor*>(logger_)->Channel(terminal.manager, terminal.index);
}

void CPlatformEnvironment::PrintSummary(const Parameters& parameters) const {
  const auto state = [](bool enabled) { return enabled ? "enabled" : "disabled"; };
  Configuration(CLogger::Print, true);
  CLogger::Print("(%s@%s) Marlo Version: %u.%u.%u\n", GetLinkDate(), GetLinkTime(),
                 kernel::kVersionMajor, kernel::kVersionMinor, kernel::kVersionPatch);
  CLogger::Print("page wiring: %s\n", state(parameters.page_wiring));
  CLogger::Print("mmu logger : %s\n", state(parameters.mmu_logger));
}

/// The scheduler does the idling. A thread that did it would share the lowest priority, and so half
/// the processor, with the tasks that run there.
void CPlatformEnvironment::Idle() {
  for (;;) MRL_thread_set_attribute(nullptr, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);
}

void CPlatformEnvironment::Shutdown() {
  const kernel::AllInterruptsMasked mask;
  for (CTimerManager* timer : timers_) timer->Stop();
  AwaitPowerOff();
}

void CPlatformEnvironment::Suspend() {
  CPlatformISRManager& interrupts = CPlatformISRManager::Instance();
  CallSuspendHook(/*resumed=*/false);
  interrupts.SaveIntMask();
  {
    const kernel::AllInterruptsMasked mask;
    MRL_dev_control(MRL_DEV_WRAPPER, MRL_DEV_IDLE, kSuspendedState);
    _mrl_arch_hibernate([] { AwaitPowerOff(); });
    MRL_dev_control(MRL_DEV_WRAPPER, MRL_DEV_WAKE, kSuspendedState);
  }
  interrupts.Init(/*resumed=*/true);
  CallSuspendHook(/*resumed=*/true);
  CGPIOManager::instance->Write(scratch::kResume, vrn::wire::kHandshake);
}
