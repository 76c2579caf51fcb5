// What the stabiliser calibrations' sources share beyond the driver's own frame operations.
#pragma once

#include <cstdint>

namespace lens_calibration {

/// The kernel delay the calibrations pace themselves with.
void Delay(uint32_t milliseconds);

}  // namespace lens_calibration
