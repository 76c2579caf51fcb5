// The IMX303 as the rig's chip model: its revision code, its module memory behind the OTP page
// window, its LPDP auxiliary window at 0xB180, and its timing registers on the sensor base
// (pixel clock = 12 MHz x the 24-bit multiplier / the 16-bit pre-divider, a model choice). The
// temperature register holds the nearest code of the driver's reading, within its byte.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx303Model : public SensorModel {
 public:
  /// `revision`: 1 the first engineering sample; any other value the production part (2).
  Imx303Model(Board& board, uint8_t revision);

  /// The 4,096-byte module memory behind the page window.
  void SetModuleImage(std::vector<uint8_t> image) { SetOtpImage(std::move(image)); }
};

}  // namespace rig::camera::sensors
