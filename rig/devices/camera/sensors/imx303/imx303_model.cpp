// The IMX303 chip model's description for the sensor base.
#include "rig/devices/camera/sensors/imx303/imx303_model.h"

#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx303::reg;
namespace nvm = imx303::nvm;
constexpr uint64_t kInputClockHz = 12'000'000;

uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t pre = chip.Value({0x0304, 2});
  const uint32_t multiplier = chip.Value({0x0306, 3});
  return pre == 0 ? 0 : kInputClockHz * multiplier / pre;
}
Binning BinningOf(const SensorModel& chip) {
  if ((chip.Value({0x0900, 1}) & 1) == 0) return {};
  const uint32_t type = chip.Value({0x0901, 1});
  return {.horizontal = type >> 4, .vertical = type & 0xF};
}
double AnalogueGain(uint32_t code) { return 256.0 / (256.0 - (code & 0xFF)); }
uint32_t TemperatureCode(double celsius) {
  return static_cast<uint32_t>((celsius + 9.0) * 254.0 / 105.0) & 0xFF;
}

const SensorDescription kDescription{
    .name = "IMX303",
    .presets = {},
    .mode_select = {reg::kModeSelect, 1},
    .software_reset = {reg::kSoftwareReset, 1},
    .timing = {.frame_length = {reg::kFrameLength, 2},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .x_addr_start = {reg::kStartX, 2},
               .y_addr_start = {reg::kWindowYStart, 2},
               .x_addr_end = {reg::kStartX + 2, 2},
               .y_addr_end = {reg::kWindowYEnd, 2},
               .binning_words = {{{0x0900, 1}, {0x0901, 1}}},
               .pll_words = {{{0x0304, 2}, {0x0306, 3}}},
               .pixel_clock = PixelClock,
               .binning = BinningOf},
    .exposure = {.coarse_integration = {reg::kCoarseIntegration, 2},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = AnalogueGain,
                 .digital_gain = {}},
    .pattern = {.mode = {reg::kTestPattern, 2},
                .red = {reg::kSolidRed, 2},
                .green_red = {reg::kSolidGr, 2},
                .blue = {reg::kSolidBlue, 2},
                .green_blue = {reg::kSolidGb, 2}},
    .orientation = {},
    // The driver reads the status right after the start: the page loads within that read.
    .otp = {.trigger = {nvm::kStart, 1},
            .ready = {nvm::kStatus, 1},
            .page = {nvm::kPage, 1},
            .window = nvm::kWindow,
            .ecc_control = {nvm::kEcc, 1},
            .load_time = 1us},
    // A trained IMX303 link reports 2 in the third result byte.
    .aux = {.base = imx303::aux::kAddress, .link_result = {'M', 0, 2, 0}},
    .latch_line = 1,
    .temperature = {reg::kTemperature, 1},
    .temperature_code = TemperatureCode,
};

}  // namespace

Imx303Model::Imx303Model(Board& board, uint8_t revision)
    : SensorModel(board, kDescription), revision_(revision) {
  OnReset();
}

void Imx303Model::OnReset() {
  SensorModel& self = *this;
  self[reg::kRevision] = revision_;
  self[reg::kIdentity] = 0x03;
  // The output patch's firmware reports ready.
  self[reg::kPatchReady] = 1;
  self[nvm::kStatus] = 1;
}

}  // namespace rig::camera::sensors
