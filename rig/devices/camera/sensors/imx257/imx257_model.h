// The IMX257 as the rig's chip model: its identity, the firmware-ready flag of its
// microcontroller, and its LPDP auxiliary window at 0x6180. It streams by its mode select over
// the frame that the link bring-up writes: the video dimension's output size and frame word
// (lines), the line word beside it (pixel clocks), and a pixel clock of 24 MHz / pre-divider x
// multiplier / divider / system divider (the input clock and the decode are model choices).
#pragma once

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx257Model : public SensorModel {
 public:
  explicit Imx257Model(Board& board);

 protected:
  void OnReset() override;
};

}  // namespace rig::camera::sensors
