#include "kernel/arch/processor_sleep.h"

#include "hal/cpu.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/cpu.h"
#include "kernel/arch/hibernate.h"
#include "kernel/arch/mmu_context.h"
#include "kernel/arch/power_section.h"
#include "kernel/dev/platform.h"
#include "kernel/dev/wrapper_config.h"
#include "kernel/endpoints/management.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

namespace kernel::arch {
namespace {

constexpr uint32_t kTargetHookWait = 1;
constexpr uint32_t kMinimumStateAfterSave = 2;

/// Lets the wrapper power the core down while it waits for an interrupt.
void AllowPowerGating(bool allow) {
  MRL_dev_control(&MRL_dev_obk_config, MRL_WRAPPER_SET_ENABLE, allow);
}

/// Saving the context counts a sleep, and so does a wait with retention. This counts the others.
void CountLightSleep() {
  if (kImageConfig.power.light_idle && !_mrl_arch_has_retention())
    ++_mrl_power_section._arm_hb_sleep_count;
}

void WaitInLowPower(PowerState state) {
  if (state > PowerState::kRetainedHibernate || kImageConfig.power.clean_before_idle)
    _mrl_dcache_clean_whole();
  AllowPowerGating(true);
  if (!_mrl_arch_has_retention()) return _mrl_arch_wait_for_interrupt();

  ++_mrl_power_section._arm_hb_sleep_count;
  wait_for_interrupt_hwp_workaround();
  if (wait_for_interrupt_retention()) ++_mrl_power_section._arm_hb_wake_count;
}

[[noreturn]] void Stop(PowerState state, bool acknowledge) {
  CountLightSleep();
  _mrl_dcache_clean_whole();
  if (acknowledge) MRL_platform_ack_local_power_state(state);
  _mrl_arch_power_off();
}

/// The image's gate into its table writers lost its configuration with the context.
void ConfigureMmuGate() {
  if (const auto configure = kImageConfig.hooks.mmu_gate_configure) configure();
}

void WakeUp(PowerState state, bool context_was_saved) {
  AllowPowerGating(false);
  const auto set_minimum_power_state = kImageConfig.hooks.set_minimum_power_state;
  if (context_was_saved && set_minimum_power_state != nullptr)
    set_minimum_power_state(kMinimumStateAfterSave);
  MRL_platform_resume(state);
}

}  // namespace

void Idle(PowerState state) {
  const PowerConfig& config = kImageConfig.power;
  const bool through_hook = config.idle_mode == IdleMode::kTargetHook;
  MRL_platform_hibernate(state);
  if (through_hook) {
    if (kImageConfig.hooks.target_power != nullptr)
      kImageConfig.hooks.target_power(kTargetHookWait);
    _mrl_arch_wait_for_interrupt();
  } else if (config.light_idle) {
    CountLightSleep();
    WaitInLowPower(state);
  } else {
    _mrl_arch_hibernate([state] { WaitInLowPower(state); });
    ConfigureMmuGate();
  }
  WakeUp(state, /*context_was_saved=*/!through_hook && !config.light_idle);
}

void PowerDown(PowerState state, bool acknowledge) {
  MRL_platform_hibernate(state);
  if (state == PowerState::kOff) Stop(state, acknowledge);
  _mrl_arch_hibernate([=] { Stop(state, acknowledge); });
  ConfigureMmuGate();
  _mrl_mmu_shared_lock(/*parked=*/false);
  WakeUp(state, /*context_was_saved=*/true);
}

}  // namespace kernel::arch

void _mrl_arch_power_off() {
  _mrl_mmu_shared_lock(/*parked=*/true);
  for (;;) {
    _mrl_arch_wait_for_interrupt();
    hal::relax();
  }
}

uint32_t _mrl_arch_sleep_count() { return _mrl_power_section._arm_hb_sleep_count; }
uint32_t _mrl_arch_wake_count() { return _mrl_power_section._arm_hb_wake_count; }
