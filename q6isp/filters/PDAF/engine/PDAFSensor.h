// The system-wide description of a sensor for phase detection: the sensor's descriptor and its
// module's decoded calibration, tied to the current readout window. Copied by value between the
// filters; a null descriptor or unit means the sensor has no phase detection.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDAF {

struct SensorDescr;
struct SensorUnit;

struct Sensor {
  const SensorDescr* descr;
  const SensorUnit* unit;  ///< Owned by the sensor driver.
  int32_t x;               ///< Origin of the readout window, full-resolution pixels.
  int32_t y;
  int32_t width;  ///< Output size × binning.
  int32_t height;
  int32_t binX;  ///< 1 = none.
  int32_t binY;
  int32_t isPhoto;
};
static_assert(sizeof(Sensor) == 48 && offsetof(Sensor, x) == 16 && offsetof(Sensor, isPhoto) == 40);

}  // namespace PDAF
