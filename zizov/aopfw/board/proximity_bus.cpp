// This board hangs the proximity sensor on the bus of the second SCM module.
#include "zizov/SPU/board/AOPTarget.h"

spu::ProximityBus spu::BoardProximityBus() { return {.bus = 3, .scm = 1}; }
