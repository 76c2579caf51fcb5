// The loopback image without its port: each port adds a start task that calls Start().
#pragma once

#include "hal/address.h"

namespace loopback {

/// Creates the controller "LOOPBACK", which then logs "loopback ready".
void Start();

/// Defined by the port: where this processor reaches a register.
hal::Address MapRegister(hal::BusAddress address);

}  // namespace loopback
