// What the probe's start-up code of either port calls.
#pragma once

#include "hal/tests/probe/wire/probe.h"

extern "C" {
[[noreturn]] void ProbeMain(probe::Job job);
void ProbeInterrupt();
/// Only arm64 has this vector.
[[noreturn]] void ProbeFastInterrupt();
}
