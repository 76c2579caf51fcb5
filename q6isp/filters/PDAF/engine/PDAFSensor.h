// The system-wide description of a sensor for phase detection: the sensor's descriptor and its
// module's decoded calibration, tied to the current readout window. Copied by value between the
// filters; a null descriptor or unit means the sensor has no phase detection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFGrid.h"

namespace PDAF {

struct SensorDescr;
struct SensorUnit;

/// The descriptors built into the firmware, by the index of their table.
enum SensorID : int32_t {
  KA_IMX343_1x1HVC = 0,
  RE_IMX353_2x1HHC = 1,
  CV_VD56G0_1x1HV = 2,
  LI_IMX403_1x1HVD = 3,
  PA_IMX405_2x1HHC = 4,
  RE_IMX353_2x1HHC_Q6 = 5,
  BU_IMX503_1x1HVD = 6,
  GO_IMX714_2x1HVC = 7,
};
inline constexpr int32_t kSensorIDCount = 8;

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

  /// A rectangle given in units of `scale` of the readout window, in full-resolution pixels,
  /// clipped to the window (zero-sized at the clipped corner when nothing is left).
  Rect normalizedConfigToAbsoluteSensor(const Rect& normalized, int32_t scale) const;
};
static_assert(sizeof(Sensor) == 48 && offsetof(Sensor, x) == 16 && offsetof(Sensor, isPhoto) == 40);

}  // namespace PDAF
