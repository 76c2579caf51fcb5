// The simulated-sensor table: the probes that make a sensor on the dummy bus with a simulation
// core, tried in order with the module description and the id asked for; a null row ends it.
#pragma once

#include <cstddef>

#include "q6isp/bases/probe_tables.h"

inline constexpr size_t kFakeSensorRows = 3;
extern const sFakeSensorProbeRow _fakeSensorArray[kFakeSensorRows];
