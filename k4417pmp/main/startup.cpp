#include "k4417pmp/main/startup.h"

#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/histogram/histogram.h"
#include "k4417pmp/pmp/link/link.h"
#include "kernel/arch/platform_start.h"
#include "kernel/arch/power.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/core/vm.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/qiv.h"
#include "kernel/dev/spmi.h"
#include "kernel/endpoints/management.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/endpoints/trace.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

constexpr uint32_t kDefaultTraceLimit = 0x8000;
constexpr base::Ticks kQuantum{10'000};
constexpr unsigned kMainPriority = 15;
/// Held at its level 2 floor from the start.
constexpr uint32_t kAlwaysOnDomain = 105;

/// The wrapper's registers, at start and again after every wake.
void ApplyWrapperRegisters(const Platform& platform) {
  if (platform.power_domains != nullptr && platform.power_domains->is_mapped()) {
    platform.power_domains->registers().write32(kPowerDomainControl,
                                                uint32_t{1} << platform.power_domain_bit);
  }
  const mrl_device* timers = platform.wrapper_timers.device;
  if (timers != nullptr && timers->is_mapped()) {
    for (uint64_t offset : kWrapperTimerEnables)
      timers->registers().set32(offset, kWrapperTimerEnable.mask());
    timers->registers().write32(kWrapperTimerMode, kWrapperTimerModeValue);
  }
}

/// Around sleep: the cascade goes quiet and the SPMI controller keeps its state.
void OnPowerChange(void* argument, kernel::PowerState from, kernel::PowerState to) {
  const auto& platform = *static_cast<const Platform*>(argument);
  using kernel::PowerState;
  mrl_spmi_controller* spmi = State().spmi();
  if (from == PowerState::kRunning && (to == PowerState::kOff || to == PowerState::kSuspended ||
                                       to == PowerState::kRetainedSleep)) {
    MRL_dev_wrapper_icu.Enable(kCascadeLine, false);
    if (spmi != nullptr) static_cast<void>(spmi->Control(MRL_DEV_IDLE, to));
  } else if (from == PowerState::kRetainedSleep && to == PowerState::kRunning) {
    ApplyWrapperRegisters(platform);
    if (spmi != nullptr) static_cast<void>(spmi->Control(MRL_DEV_WAKE, to));
    MRL_dev_wrapper_icu.Enable(kCascadeLine, true);
  }
}

MRL_status StartDevices(const Platform& platform) {
  if (platform.interrupt_controller != nullptr)
    platform.interrupt_controller->SetRouting(uint32_t{1} << platform.routing_line);
  if (platform.wrapper_timers.device != nullptr)
    MRL_TRY(State().MapWindow(platform.wrapper_timers));
  MRL_TRY(_mrl_platform_start());
  if (platform.power_domains != nullptr) MRL_TRY(platform.power_domains->Control(MRL_DEV_INIT));
  if (platform.interrupt_controller != nullptr)
    MRL_TRY(platform.interrupt_controller->Control(MRL_DEV_INIT));
  return MRL_ST_OK;
}

MRL_status StartTrace(const Platform& platform, const FeatureSwitches& switches) {
  const uint32_t limit =
      platform.trace_ring_limit != 0 ? platform.trace_ring_limit : kDefaultTraceLimit;
  const uint32_t records =
      TraceRecords(setting::kTraceCapacity.Read(), limit, switches.sampler != 0);
  return MRL_trace_init({
      .ring_entries = records + 1,
      .notify_threshold = records / 10,
      .enabled = platform.trace_enable != 0,
      .time_type = platform.trace_enable != 0 ? 1u : 0u,
      .overflow_code = trace_code::kOverflow,
      .owns_buffers = true,
  });
}

MRL_status MapSamplerWindow(const Platform& platform, const FeatureSwitches& switches) {
  SamplerWindow* window = platform.sampler_window;
  if (switches.sampler == 0 || window == nullptr || window->mapped) return MRL_ST_OK;
  const uint64_t size = window->SizeFor(true);
  window->mapped_base = MRL_vm_map_device(window->base, size);
  if (!window->mapped_base) return MRL_ST_NO_MEMORY;
  window->mapped_size = size;
  window->mapped = true;
  return MRL_ST_OK;
}

}  // namespace

FeatureSwitches DeriveSwitches(const Platform& platform) {
  FeatureSwitches switches{
      .debug = setting::kDebug.Read(),
      .relocate = setting::kRelocate.Read(),
      .dock = setting::kDock.Read(),
      .release_power_hold = setting::kReleasePowerHold.Read(),
      .clock_gating = setting::kClockGating.Read(),
      .dram_statistics = setting::kDramStatistics.Read(),
      .power_monitor = setting::kPowerMonitor.Read(),
      .telemetry = setting::kTelemetry.Read(),
      .sampler = setting::kSampler.Read(),
      .power_report = setting::kPowerReport.Read(),
      .battery = setting::kBattery.Read(),
  };
  const bool has_wrapper_unit = platform.wrapper_interrupts.device != nullptr;
  if (!has_wrapper_unit) switches.dock = 0;
  if (platform.dram_statistics == nullptr) switches.dram_statistics = 0;
  if (platform.power_monitor == nullptr || platform.telemetry == nullptr)
    switches.power_monitor = 0;
  if (platform.telemetry == nullptr) switches.telemetry = 0;
  if (platform.sampler == nullptr) switches.sampler = 0;
  if (switches.power_report != 3 && switches.power_report != 4) switches.power_report = 0;
  if (!has_wrapper_unit) switches.power_report = 0;
  if (platform.battery == nullptr || platform.telemetry == nullptr) switches.battery = 0;
  if (switches.sampler != 0) switches.relocate = 0;
  return switches;
}

uint32_t TraceRecords(uint32_t capacity, uint32_t limit, bool sampler_on) {
  return capacity < limit && !sampler_on ? capacity : limit;
}

MRL_status Startup(const Platform& platform) {
  const FeatureSwitches switches = DeriveSwitches(platform);
  State().Publish(platform, switches);
  if (platform.histogram_slots != 0) HistogramSetSlotCount(platform.histogram_slots);
  MRL_TRY(MapSamplerWindow(platform, switches));
  MRL_TRY(StartDevices(platform));
  MRL_TRY(StartTrace(platform, switches));
  ApplyWrapperRegisters(platform);
  if (platform.interrupt_controller != nullptr)
    MRL_TRY(platform.interrupt_controller->CascadeOn(kCascadeLine));
  MRL_TRY(LinkStart(platform));
  MRL_TRY(MRL_power_register_callback(OnPowerChange, const_cast<Platform*>(&platform)));
  if (platform.power_domains != nullptr)
    static_cast<void>(
        _mrl_pmgr_set_power_state(platform.power_domains, kAlwaysOnDomain, mrl_domain_state::kOn));
  MRL_TRY(_mrl_mbi_log_create());
  _mrl_scheduler_init_quantum_ticks(MRL_SCHEDULER_SKIP_STATIC_THREADS, kQuantum);
  MRL_enable_interrupts();
  if (MRL_thread_create("main", nullptr, nullptr, nullptr, 0, kMainPriority) == nullptr)
    return MRL_ST_NO_MEMORY;
  MRL_mgmt_wait_for_services();
  if (platform.energy_hub != nullptr)
    MRL_TRY(EnergyHubStart(*platform.energy_hub, setting::kAbortOnImplausibleEnergy.Read() != 0));
  return MRL_ST_OK;
}

}  // namespace k4417pmp
