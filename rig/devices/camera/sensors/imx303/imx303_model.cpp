// The IMX303 chip model's descriptions for the sensor base, one a revision: they differ only in
// the revision code that the chip holds after power-up and reset.
#include "rig/devices/camera/sensors/imx303/imx303_model.h"

#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx303::reg;
namespace nvm = imx303::nvm;

constexpr Register kPreDivider{reg::kPllPreDivider, 2};
constexpr Register kMultiplier{reg::kPllMultiplier, 3};
constexpr Register kBinningEnable{reg::kBinningEnable, 1};
constexpr Register kBinningFactors{reg::kBinningFactors, 1};
constexpr uint32_t kMaxTemperatureCode = 0xFF;

uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t pre = chip.Value(kPreDivider);
  return pre == 0 ? 0 : uint64_t{imx303::kInputClock} * chip.Value(kMultiplier) / pre;
}
/// The driver reads celsius = code x 105 / 254 - 9 from one byte: the nearest code, held to the
/// byte's range (-9 degrees and below read 0).
uint32_t TemperatureCode(double celsius) {
  return NearestCode((celsius + 9.0) * 254.0 / 105.0, kMaxTemperatureCode);
}

constexpr RegisterPreset kEs1Presets[] = {
    {reg::kIdentity, 0x03}, {reg::kRevision, imx303::kRevisionEs1}, {reg::kPatchReady, 1}};
constexpr RegisterPreset kProductionPresets[] = {
    {reg::kIdentity, 0x03}, {reg::kRevision, 2}, {reg::kPatchReady, 1}};

constexpr SensorDescription Description(std::span<const RegisterPreset> presets) {
  return {
      .name = "IMX303",
      .presets = presets,
      .mode_select = {reg::kModeSelect, 1},
      .software_reset = {reg::kSoftwareReset, 1},
      .timing = {.frame_length = {reg::kFrameLength, 2},
                 .line_length = {reg::kLineLength, 2},
                 .x_output_size = {reg::kOutputWidth, 2},
                 .y_output_size = {reg::kOutputHeight, 2},
                 .x_addr_start = {reg::kStartX, 2},
                 .y_addr_start = {reg::kWindowYStart, 2},
                 .x_addr_end = {reg::kEndX, 2},
                 .y_addr_end = {reg::kWindowYEnd, 2},
                 .binning_words = {{kBinningEnable, kBinningFactors}},
                 .pll_words = {{kPreDivider, kMultiplier}},
                 .pixel_clock = PixelClock,
                 .binning = FactorBinning<kBinningEnable, kBinningFactors>},
      .exposure = {.coarse_integration = {reg::kCoarseIntegration, 2},
                   .analogue_code = {reg::kAnalogGain, 1},
                   .analogue_gain = InverseCodeGain,
                   .digital_gain = {}},
      .pattern = SolidColourPattern(reg::kTestPattern, reg::kSolidRed, reg::kSolidGr,
                                    reg::kSolidBlue, reg::kSolidGb),
      .orientation = {},
      // The driver reads the status right after the start: the page loads within that read.
      .otp = PageWindow(nvm::kStart, nvm::kStatus, nvm::kPage, nvm::kWindow, 1us, {nvm::kEcc, 1}),
      // A trained IMX303 link reports 2 in the third result byte.
      .aux = {.base = imx303::aux::kAddress, .link_result = {'M', 0, 2, 0}},
      .latch_line = 1,
      .temperature = {reg::kTemperature, 1},
      .temperature_code = TemperatureCode,
  };
}

constexpr SensorDescription kEs1 = Description(kEs1Presets);
constexpr SensorDescription kProduction = Description(kProductionPresets);

}  // namespace

Imx303Model::Imx303Model(Board& board, uint8_t revision)
    : SensorModel(board, revision == imx303::kRevisionEs1 ? kEs1 : kProduction) {}

}  // namespace rig::camera::sensors
