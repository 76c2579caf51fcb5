// The actuators' supply-voltage model of the lens controller, by board.
#pragma once

#include <cstdint>

#include "q6isp/filters/LensController/CLensController.h"

/// Loads the platform's resistance model (Q8 or Q6 boards) into `dv`, the limits and headrooms
/// of every board, and the default margin when none is set; false (and `dvEnabled` clear) for a
/// platform without a model.
bool DynamicVoltageLoad(sDynamicVoltageState& dv, bool q8, uint32_t platform);

/// The volts the worst-loaded coil of the two modules needs, `margin` added, bounded by the
/// board's limits: `a` and `b` the modules' raw currents, `temperature` in degrees Celsius.
float DynamicVoltageVolts(const sDynamicVoltageState& dv, const sDynamicVoltageCurrent& a,
                          const sDynamicVoltageCurrent& b, float temperature, float margin);
