// The platform objects of a framework image. They are declared once, here; what does not depend on
// the kernel is defined in vrn/platform, the rest by each port (vrn/rtxc with vrn/bsp, vrn/marlo).
// Every one is a singleton that the platform environment creates before the first task runs.
#pragma once

#include "vrn/os/environment.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/mmu.h"
#include "vrn/os/pools.h"
#include "vrn/os/timer_manager.h"
