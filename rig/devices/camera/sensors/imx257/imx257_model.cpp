// The IMX257 chip model's description for the sensor base.
#include "rig/devices/camera/sensors/imx257/imx257_model.h"

#include "q6isp/drivers/SENSOR/IMX257/wire/imx257.h"

namespace rig::camera::sensors {
namespace {

uint64_t NoClock(const SensorModel&) { return 0; }
double Unity(uint32_t) { return 1.0; }

const SensorDescription kDescription{
    .name = "IMX257",
    .presets = {},
    .mode_select = {},
    .software_reset = {},
    .timing = {.pixel_clock = NoClock},
    .exposure = {.analogue_gain = Unity},
    .pattern = {},
    .orientation = {},
    .otp = {},
    .aux = {.base = imx257::aux::kAddress},
    .latch_line = 1,
};

}  // namespace

Imx257Model::Imx257Model(Board& board) : SensorModel(board, kDescription) { OnReset(); }

void Imx257Model::OnReset() {
  SensorModel& self = *this;
  self[imx257::reg::kIdentity] = imx257::kIdentityHigh;
  self[imx257::reg::kIdentity + 1] = imx257::kIdentityLow;
  self[imx257::reg::kFirmwareReady] = 1;
}

}  // namespace rig::camera::sensors
