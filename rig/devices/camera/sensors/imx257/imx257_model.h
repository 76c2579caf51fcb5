// The IMX257 as the rig's chip model: its identity, the firmware-ready flag of its
// microcontroller, and its LPDP auxiliary window at 0x6180. The bring-up driver never streams
// it, so it has no timing registers.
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
