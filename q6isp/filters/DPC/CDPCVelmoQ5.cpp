/*
 * Spawns the task last and ends it first, while the bases are whole.
 */
#include "q6isp/filters/DPC/CDPCVelmoQ5.h"

CDPCVelmoQ5::CDPCVelmoQ5(const char* name, CObject* parent, int priority, size_t channel)
    : CDPCVelmoQ4(name, parent, priority, channel) {
  Spawn(kStackSize);
}

CDPCVelmoQ5::~CDPCVelmoQ5() { EndTask(); }
