// The management endpoint: the handshake with the host, pings, and both sides' power states.
#pragma once

#include <cstdint>

#include "kernel/power_state.h"
#include "kernel/status.h"

/// Tells the host which state the co-processor has reached. For the power thread. Only the running
/// state may block; the others are sent with interrupts masked.
MRL_status MRL_platform_ack_local_power_state(kernel::PowerState state);

/// Tells the host that its own change of state has been handled. For the power thread.
MRL_status MRL_platform_ack_remote_power_state(kernel::PowerState state);

/// Blocks until the handshake is complete and the host has started its endpoints.
void MRL_mgmt_wait_for_services();

/// Blocks until the host has reported itself running, and that has been acknowledged.
void MRL_mgmt_wait_for_host();

/// The flags of the host's hello reply; 0 while disconnected.
uint32_t MRL_mgmt_host_flags();
