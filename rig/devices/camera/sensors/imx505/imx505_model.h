// The IMX505 as the rig's chip model: the IMX405's register map with the identity 05 05.
#pragma once

#include "q6isp/drivers/SENSOR/IMX505/wire/imx505.h"
#include "rig/devices/camera/sensors/imx405/imx405_model.h"

namespace rig::camera::sensors {

inline Imx405Model::Identity Imx505Identity(uint8_t revision = 2) {
  return {.high = imx505::kIdentity[0], .low = imx505::kIdentity[1], .revision = revision};
}

}  // namespace rig::camera::sensors
