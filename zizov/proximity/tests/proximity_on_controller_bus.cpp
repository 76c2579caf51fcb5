// This board hangs the proximity sensor on bus 2, the always-on I2C bus whose master an
// I2CController drives, and no SCM module serves it.
#include "zizov/SPU/board/AOPTarget.h"

spu::ProximityBus spu::BoardProximityBus() { return {.bus = 2, .scm = AOPTarget::kNoBus}; }
