#include "vrn/rtxc/CPlatformEnvironment.h"

#include <cstdio>

#include "hal/registers.h"
#include "vrn/bsp/CPlatformISRManager.h"
#include "vrn/bsp/CPlatformTimerManager.h"
#include "vrn/bsp/CSerialQz.h"
#include "vrn/bsp/host_registers.h"
#include "vrn/bsp/processor.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLoggerSharedBuffer.h"
#include "vrn/link/CDebugAgent.h"
#include "vrn/link/CIPSynchro.h"
#include "vrn/link/CLoggerInterProcessor.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/CSharedMemoryHost.h"
#include "vrn/link/CTerminalOut.h"
#include "vrn/link/fake_channels.h"
#include "vrn/link/shared_heap.h"
#include "vrn/os/mmu.h"

using vrn::ChannelRef;
namespace wire = bsp::wire;

namespace {

constexpr CEnvironment::sResourceConfiguration kPlatformResources = {
    .partitions = 0,
    .semaphores = 2304,
    .signals = 1792,
    .tasks = 192,
    .resources = 768,
    .timers = 48,
    .mailboxes = 128,
    .queues = 1664,
};

constexpr size_t kGeneralPurposeTimers = 1;
constexpr uint32_t kMinPeriodNs = 100, kMaxPeriodNs = 1'000'000'000, kTickPeriodNs = 1'000'000;
constexpr uint64_t kHzPerMHz = 1'000'000;

namespace priority {
constexpr int kChannels = 30, kDebugAgent = 35;
// With a simulated host.
constexpr int kTargetChannels = 25, kTerminal = 28, kSharedMemoryHost = 29, kHostChannels = 30;
}  // namespace priority

hal::Window RegisterAt(uint64_t address) { return hal::Window(hal::Address(address)); }

ChannelRef HostEndOf(const char* name) {
  return {FakeChannelManagerHostGet(name), static_cast<size_t>(FakeChannelIndexHostGet(name))};
}

}  // namespace

CPlatformEnvironment* CPlatformEnvironment::Create(const Parameters& parameters) {
  return new CPlatformEnvironment("TAMBRO", parameters);
}

CPlatformEnvironment::CPlatformEnvironment(const char* name, const Parameters& parameters)
    : CEnvironment(name, parameters.page_wiring, parameters.boot_argument_count,
                   kGeneralPurposeTimers,
                   parameters.resources ? parameters.resources : &kPlatformResources,
                   parameters.mmu_logger) {
  simulated_host_ = parameters.simulated_host;
  CreatePlatformObjects();

  vrn::HostConfiguration host{};
  if (simulated_host_) {
    SimulateHost();
  } else {
    host = ConnectToHost(parameters.host_flag);
  }
  const ChannelRef terminal = ChannelRef::Named("TERMINAL");
  static_cast<CLoggerInterProcessor*>(logger_)->Channel(terminal.manager, terminal.index);

  ArmEnableInterrupts();
  UseLogBuffer(host.log_buffer, host.log_slot_size);
  state_machines_ = new CFSM("FSMMan", this);
  CTimerManager::rtosInstance->Start();
  Configuration(CLogger::Print, true);
  InstallExceptionPrinter();
  PrintSummary(parameters);
}

CPlatformEnvironment::~CPlatformEnvironment() {
  delete state_machines_;
  delete terminal_;
}

void CPlatformEnvironment::CreatePlatformObjects() {
  RegisterAt(wire::kRunControlRegister).update32(0, wire::kRun, true);
  CMMU::instance->InitLogger();
  new CPlatformGPIOManager("GPIO", this);
  if (simulated_host_) {
    serial_ = new CSerialQz("PRINT_UART", this, hal::Address(wire::kUartBase));
    SerialIOInit();
  }
  new CPlatformISRManager("ISRManager", this);
  OSInit();
  new CPlatformIPIManager("IPIManager", this, simulated_host_);
  CreateTimers();
  SystemClockSet(RegisterAt(wire::kClockRegister).read32(0) * kHzPerMHz);
}

void CPlatformEnvironment::CreateTimers() {
  auto* const tick = new CPlatformTimerManager("RTOSTimer", this, kMinPeriodNs, kMaxPeriodNs,
                                               wire::interrupt::kPhysicalTimer, true);
  tick->PeriodSet(kTickPeriodNs);
  timers_[0] = new CPlatformTimerManager("GPTimer0", this, kMinPeriodNs, kMaxPeriodNs,
                                         wire::interrupt::kVirtualTimer, false);
}

vrn::HostConfiguration CPlatformEnvironment::ConnectToHost(bool host_flag) {
  const vrn::HostConfiguration host =
      RealChannelCreateTarget(this, {.priority = priority::kChannels,
                                     .extra_heap_size = static_cast<uint32_t>(extra_heap_minimum_),
                                     .host_flag = host_flag,
                                     .boot_arguments = boot_arguments_});
  bsp_physical_base_set(hal::BusAddress(host.physical_base));
  shared_window_ = {host.shared_memory.base, host.shared_memory.size};
  extra_heap_ = {host.extra_heap.base, host.extra_heap.size};
  platform_id_ = host.platform_id;
  boot_arguments_ = boot_arguments_.first(host.boot_argument_count);

  vrn::WaitForHostGo();
  ExtraHeapAdd();
  ChannelMatching(RealChannelManagerTargetGet, RealChannelIndexTargetGet);
  new CSharedMemory("SharedMemoryManager", this, ChannelRef::Named("SHAREDMALLOC"));
  new CDebugAgent("DEBUG AGENT", this, priority::kDebugAgent, ChannelRef::Named("DEBUG"));
  new CIPSynchroReal("IPSynchro", this);
  vrn::AcknowledgeHostGo();
  return host;
}

void CPlatformEnvironment::SimulateHost() {
  sm_init();
  sm_info(&shared_window_.base, &shared_window_.size);
  FakeChannelCreate(this, priority::kHostChannels, priority::kTargetChannels);
  ChannelMatching(FakeChannelManagerTargetGet, FakeChannelIndexTargetGet);
  new CSharedMemoryHost("SharedMemoryHost", this, priority::kSharedMemoryHost,
                        HostEndOf("SHAREDMALLOC"));
  new CSharedMemory("SharedMemoryManager", this, ChannelRef::Named("SHAREDMALLOC"));
  ExtraHeapAdd();
  new CDebugAgent("DEBUG AGENT", this, priority::kDebugAgent, ChannelRef::Named("DEBUG"));
  terminal_ = new CTerminalOut("TERMINAL", this, priority::kTerminal, /*through_logger=*/false,
                               /*cached=*/false, HostEndOf("TERMINAL"));
  new CIPSynchroFake("IPSynchro", this);
}

/// The first logger stays: it holds the channel and the ring that the host gave it.
void CPlatformEnvironment::UseLogBuffer(vrn::AddressRange buffer, uint32_t slot_size) {
  if (!CLoggerSharedBuffer::IsUsable(buffer.size, slot_size)) return;
  if (const auto bytes = vrn::ResolveHostMemory(buffer.base, buffer.size)) {
    logger_ = new CLoggerSharedBuffer(std::vsnprintf, *bytes, slot_size);
  }
}

void CPlatformEnvironment::PrintSummary(const Parameters& parameters) const {
  const auto state = [](bool enabled) { return enabled ? "enabled" : "disabled"; };
  CLogger::Print("ExtraHeapAdd():%ld\n", extra_heap_.size / base::kMiB);
  CLogger::Print("page wiring: %s\n", state(parameters.page_wiring));
  CLogger::Print("mmu logger : %s\n", state(parameters.mmu_logger));
}
