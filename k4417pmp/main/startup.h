// The image's start-up: from the kernel's bootstrap to a running "main" thread that the host has
// completed the handshake with.
#pragma once

#include "k4417pmp/main/platform.h"
#include "kernel/status.h"

namespace k4417pmp {

/// The switches that the settings give under the platform's consistency rules.
FeatureSwitches DeriveSwitches(const Platform& platform);
/// Entries of the kernel trace ring for `TCAP`, the platform's limit and the sampler switch.
uint32_t TraceRecords(uint32_t capacity, uint32_t limit, bool sampler_on);

/// Builds the kernel's run-time state on the platform and returns as thread "main".
[[nodiscard]] MRL_status Startup(const Platform& platform);
/// The image on `platform`, from the start-up to "PMP started"; never returns.
[[noreturn]] void RunImage(const Platform& platform);

}  // namespace k4417pmp
