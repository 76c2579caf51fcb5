// The "pmp" endpoint: the hello, the host's set-up of the shared region, and the dispatcher that
// answers every request but those of the performance manager.
#pragma once

#include <cstdint>

#include "k4417pmp/main/platform.h"
#include "kernel/status.h"

namespace k4417pmp {

/// Installs the endpoint's handler and the dispatcher on the endpoint work loop.
[[nodiscard]] MRL_status LinkStart(const Platform& platform);
/// Sends the hello and blocks until the host has set up the shared region.
void LinkHelloAndWait();
/// The hello's payload under the switches in force.
uint64_t LinkHelloPayload(const Platform& platform, const FeatureSwitches& switches);

}  // namespace k4417pmp
