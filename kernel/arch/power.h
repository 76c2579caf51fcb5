// Power management. The "power" thread owns the state: others only record a request and wake it.
// After each transition it drops to priority 0, where it is the idle policy.
#pragma once

#include <cstdint>

#include "kernel/power_state.h"
#include "kernel/status.h"

/// Requests the running state and starts the "power" thread, which brings the callbacks up.
[[nodiscard]] MRL_status MRL_power_start();

/// Called on the power thread at each change of the local state: in registration order when coming
/// up, in reverse when going down. It must not wait for the power thread.
MRL_status MRL_power_register_callback(kernel::PowerCallback function, void* argument);
/// Called on the power thread, in registration order, at each change of the host's state.
MRL_status _mrl_power_register_state_handler(kernel::PowerCallback function, void* argument);
/// The one callback that runs before (from, to) and after (to, to) the host-state handlers.
void _mrl_power_set_host_state_callback(kernel::PowerCallback function, void* argument);

/// Takes or releases a hold; idle is entered only without holds. The kernel starts with one. Any
/// context.
void _mrl_power_hold_update(bool take);

/// Asks for a local state; nothing happens when it is the one already requested. Any context.
void _mrl_power_request_state(kernel::PowerState state);
/// Records the state that the host reports and hurries the power thread. Any context.
void _mrl_power_report_host_state(kernel::PowerState state);

kernel::PowerState _mrl_power_current_state();
/// The host's state as it last reported it.
kernel::PowerState _mrl_power_host_state_requested();

namespace kernel {

/// Keeps the processor out of idle for a scope.
class PowerHold {
 public:
  PowerHold() { _mrl_power_hold_update(true); }
  ~PowerHold() { _mrl_power_hold_update(false); }
  PowerHold(const PowerHold&) = delete;
  PowerHold& operator=(const PowerHold&) = delete;
};

}  // namespace kernel
