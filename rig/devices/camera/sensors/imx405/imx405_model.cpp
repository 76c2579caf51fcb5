// The IMX405 chip model's description for the sensor base.
#include "rig/devices/camera/sensors/imx405/imx405_model.h"

#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx405::reg;
namespace nvm = imx405::nvm;

uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t pre = chip.Value({reg::kPllPreDivider, 1});
  const uint32_t multiplier = chip.Value({reg::kPllMultiplier, 2});
  return pre == 0 ? 0 : uint64_t{imx405::kInputClock} / pre * multiplier;
}
constexpr Register kBinningEnable{reg::kBinningEnable, 1};
constexpr Register kBinningFactors{reg::kBinningFactors, 1};
/// The driver's reading: raw x 105 / 2047 - 9 degrees; -9 degrees and below read 0.
uint32_t TemperatureCode(double celsius) {
  return NearestCode((celsius + 9.0) * 2047.0 / 105.0, 0xFFFF);
}

const SensorDescription kDescription{
    .name = "IMX405",
    .presets = {},
    .mode_select = {reg::kModeSelect, 1},
    .software_reset = {reg::kSoftwareReset, 1},
    .timing = {.frame_length = {reg::kFrameLength, 3},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .x_addr_start = {reg::kStartX, 2},
               .y_addr_start = {reg::kWindowFirst, 2},
               .x_addr_end = {reg::kEndX, 2},
               .y_addr_end = {reg::kWindowFirst + 2, 2},
               .binning_words = {{kBinningEnable, kBinningFactors}},
               .pll_words = {{{reg::kPllPreDivider, 1}, {reg::kPllMultiplier, 2}}},
               .pixel_clock = PixelClock,
               .binning = FactorBinning<kBinningEnable, kBinningFactors>},
    .exposure = {.coarse_integration = {reg::kCoarseIntegration, 3},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = InverseCodeGain,
                 .digital_gain = {}},
    .pattern = SolidColourPattern(reg::kTestPattern, reg::kSolidRed, reg::kSolidGr, reg::kSolidBlue,
                                  reg::kSolidGb),
    .orientation = {},
    .otp = PageWindow(nvm::kStart, nvm::kStatus, nvm::kPage, nvm::kWindow, 1us, {nvm::kEcc, 1}),
    .aux = {.base = imx405::aux::kAddress},
    .latch_line = 1,
    .black_level = 16,
    .temperature = {reg::kTemperature, 2},
    .temperature_code = TemperatureCode,
};

}  // namespace

Imx405Model::Imx405Model(Board& board, Identity identity)
    : SensorModel(board, kDescription), identity_(identity) {
  OnReset();
}

void Imx405Model::OnReset() {
  SensorModel& self = *this;
  self[reg::kIdentity] = identity_.high;
  self[reg::kIdentity + 1] = identity_.low;
  self[reg::kRevision] = identity_.revision;
  self[nvm::kStatus] = 1;
}

}  // namespace rig::camera::sensors
