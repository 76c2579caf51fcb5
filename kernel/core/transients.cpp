#include "kernel/core/transients.h"

#include "kernel/abort.h"
#include "kernel/arch/mmu.h"
#include "kernel/arch/power.h"
#include "kernel/core/mc.h"
#include "kernel/interrupts.h"

namespace kernel {
namespace {

constinit uint32_t holds = 0;
constinit bool held_for_host = false;

void HoldForHost(bool hold) {
  InterruptsMasked masked;
  if (hold == held_for_host) return;
  held_for_host = hold;
  hold ? _mrl_mc_transients_hold() : _mrl_mc_transients_release();
}

// Runs before the host-state handlers, and again with `from == to` after them: they can use their
// buffers in both directions.
void OnHostState(void*, PowerState from, PowerState to) {
  if (to == PowerState::kRunning) HoldForHost(true);
  if (from == to && IsDeep(to)) HoldForHost(false);
}

}  // namespace

void FollowHostWithTransients() {
  HoldForHost(true);
  _mrl_power_set_host_state_callback(OnHostState, nullptr);
}

}  // namespace kernel

void _mrl_mc_transients_hold() {
  kernel::InterruptsMasked masked;
  if (kernel::holds++ == 0) MRL_mmu_transients_enable(true);
}

void _mrl_mc_transients_release() {
  kernel::InterruptsMasked masked;
  if (kernel::holds == 0) MRL_abort("Unbalanced transients");
  if (--kernel::holds == 0) MRL_mmu_transients_enable(false);
}
