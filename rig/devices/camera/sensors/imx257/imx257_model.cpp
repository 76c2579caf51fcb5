// The IMX257 chip model's description for the sensor base.
#include "rig/devices/camera/sensors/imx257/imx257_model.h"

#include "q6isp/drivers/SENSOR/IMX257/wire/imx257.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx257::reg;

// PixelClock and the description's pll_words share these four words, so the clock is worked out
// from the same registers that the description lists.
constexpr Register kPreDivider{reg::kPllPreDivider, 1};
constexpr Register kMultiplier{reg::kPllMultiplier, 2};
constexpr Register kDivider{reg::kPllDivider, 1};
constexpr Register kSystemDivider{reg::kPllSystemDivider, 1};
/// A model choice, as is the decode below: 24 MHz in.
constexpr uint64_t kInputClockHz = 24'000'000;

uint64_t PixelClock(const SensorModel& chip) {
  return DividedPixelClock(chip, kInputClockHz, kPreDivider, kMultiplier, kDivider, kSystemDivider);
}
// The exposure block names no gain register, so the gain is 1.0 whatever code is passed in.
double Unity(uint32_t) { return 1.0; }

const SensorDescription kDescription{
    .name = "IMX257",
    .presets = {},
    .mode_select = {reg::kModeSelect, 1},
    .software_reset = {},
    .timing = {.frame_length = {reg::kFrameWord, 3},
               .line_length = {reg::kLineWord, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .pll_words = {{kPreDivider, kMultiplier, kDivider, kSystemDivider}},
               .pixel_clock = PixelClock},
    .exposure = {.analogue_gain = Unity},
    .pattern = {},
    .orientation = {},
    .otp = {},
    .aux = {.base = imx257::aux::kAddress},
    .latch_line = 1,
};

}  // namespace

// The presets are empty, so the identity comes from OnReset. A virtual call made while the base is
// being constructed cannot reach this override, hence the explicit call here.
Imx257Model::Imx257Model(Board& board) : SensorModel(board, kDescription) { OnReset(); }

void Imx257Model::OnReset() {
  SensorModel& self = *this;
  // The high byte sits at the lower address and the low byte follows it.
  self[imx257::reg::kIdentity] = imx257::kIdentityHigh;
  self[imx257::reg::kIdentity + 1] = imx257::kIdentityLow;
  self[imx257::reg::kFirmwareReady] = 1;
}

}  // namespace rig::camera::sensors
