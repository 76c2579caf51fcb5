// The IMX229 chip model: see imx229_model.h.
#include "rig/devices/camera/sensors/imx229/imx229_model.h"

#include "q6isp/drivers/SENSOR/IMX229/wire/imx229.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx229::reg;

constexpr RegisterPreset kPresets[] = {{reg::kIdentity, 0x02},
                                       {reg::kIdentity + 1, imx229::kIdentitySecond}};

constexpr Register kPreDivider{reg::kPrePllDivider, 1};
constexpr Register kMultiplier{reg::kPllMultiplier, 2};
constexpr Register kPixelDivider{reg::kPixelDivider, 1};
constexpr Register kSystemDivider{reg::kSystemDivider, 1};

/// Twice the divided clock: the chip reads two pixels a clock.
uint64_t PixelClock(const SensorModel& chip) {
  // With pre-divider 4, multiplier 200, pixel divider 5 and system divider 2: 12 MHz x 200 / 4 / 5
  // / 2 = 60 MHz, doubled to 120 MHz. A zero divider gives 0, which doubling leaves at 0.
  return DividedPixelClock(chip, Imx229Model::kInputClockHz, kPreDivider, kMultiplier,
                           kPixelDivider, kSystemDivider) *
         2;
}

Binning BinningOf(const SensorModel& chip) {
  return {.horizontal = chip.Value({reg::kHorizontalBinning, 1}) != 0 ? 2U : 1U,
          .vertical = chip.Value({reg::kVerticalBinning, 1}) != 0 ? 2U : 1U};
}

uint32_t TemperatureCode(double celsius) {
  // 25 °C hands 35 x 127 / 105 = 42.3 to NearestCode; -10 °C gives 0 and 95 °C gives 127, the ends
  // of the range.
  return NearestCode((celsius + 10.0) * 127.0 / 105.0, 127);
}

constexpr SensorDescription kDescription{
    .name = "IMX229",
    .presets = kPresets,
    .mode_select = {reg::kModeSelect, 1},
    .software_reset = {reg::kSoftwareReset, 1},
    .timing = {.frame_length = {reg::kFrameLength, 2},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .x_addr_start = {reg::kCropXStart, 2},
               .y_addr_start = {reg::kCropYStart, 2},
               .x_addr_end = {reg::kCropXEnd, 2},
               .y_addr_end = {reg::kCropYEnd, 2},
               .binning_words = {{{reg::kHorizontalBinning, 1}, {reg::kVerticalBinning, 1}}},
               .pll_words = {{kPixelDivider, kSystemDivider, kPreDivider, kMultiplier}},
               .pixel_clock = PixelClock,
               .binning = BinningOf},
    .exposure = {.coarse_integration = {reg::kCoarseIntegration, 2},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = InverseCodeGain,
                 .digital_gain = {reg::kDigitalGain, 2}},
    .pattern = {.mode = {reg::kTestPatternMode, 2}, .solid_code = 1, .bars_code = 2},
    .orientation = {reg::kOrientation, 1},
    .otp = PageWindow(reg::kOtpEnable, reg::kOtpEnable + 1, reg::kOtpPage, reg::kOtpWindow,
                      Duration(0)),
    .latch_line = 1,
    .temperature = {reg::kTemperature, 1},
    .temperature_code = TemperatureCode,
};

}  // namespace

// The base keeps a reference to the description, so it has to be an object that outlives every
// chip, as this namespace constant does.
Imx229Model::Imx229Model(Board& board) : SensorModel(board, kDescription) {}

// WriteRegister copies from this image at a page select, so a new image leaves a page already in
// the window as it is.
void Imx229Model::SetOtp(std::vector<uint8_t> image) { otp_ = std::move(image); }

// A reset locks the memory again; the image and the two counters stay.
void Imx229Model::OnReset() { unlock_step_ = 0; }

uint64_t Imx229Model::LinkHz() const {
  const uint32_t pre = Value({reg::kLinkPrePllDivider, 1});
  // The division comes first and drops its remainder: pre-divider 7 with multiplier 700 gives
  // 1,714,285 x 700 = 1,199,999,500 Hz.
  return pre == 0 ? 0 : kInputClockHz / pre * Value({reg::kLinkPllMultiplier, 2});
}

void Imx229Model::Unlock(uint32_t address, uint8_t value) {
  struct Step {
    uint32_t address;
    uint8_t value;
  };
  static constexpr Step kSequence[kUnlocked] = {
      {reg::kAccessCode, imx229::kAccessFirst},  {reg::kAccessCode, imx229::kAccessSecond},
      {reg::kAccessKeyHigh, imx229::kAccessKey}, {reg::kAccessKeyLow, imx229::kAccessKey},
      {reg::kAccessCode, imx229::kAccessFirst},  {reg::kAccessCode, imx229::kAccessOtp}};
  // Once complete, the unlock holds until OnReset, whatever is written to the access registers.
  if (unlock_step_ == kUnlocked) return;
  if (kSequence[unlock_step_].address == address && kSequence[unlock_step_].value == value) {
    ++unlock_step_;
  } else if (address == reg::kAccessCode) {
    // A wrong byte at the access code register starts the sequence over, and the first code itself
    // counts as step 1, so sending it twice does no harm. A write to any other address, even a
    // wrong key byte, leaves the step as it was.
    unlock_step_ = value == imx229::kAccessFirst ? 1 : 0;
  }
}

uint8_t Imx229Model::ReadRegister(uint32_t address) {
  const uint32_t within = address - reg::kOtpWindow;
  // Counts one for every four bytes, so reading a whole 64-byte page adds 16, locked or not.
  if (address >= reg::kOtpWindow && within < imx229::kOtpPageBytes && within % 4 == 0) {
    ++window_reads_;
  }
  return SensorModel::ReadRegister(address);
}

void Imx229Model::WriteRegister(uint32_t address, uint8_t value) {
  Unlock(address, value);
  SensorModel::WriteRegister(address, value);
  // The enable byte is read back from the registers, so it must be written before the page number.
  if (address != reg::kOtpPage || !Unlocked() || Value({reg::kOtpEnable, 1}) != 1) return;
  ++page_selects_;
  for (uint32_t i = 0; i < imx229::kOtpPageBytes; ++i) {
    // Page 10 of a 688-byte image starts at 640: its first 48 bytes come from the image and the
    // last 16 read 0.
    const size_t at = size_t{value} * imx229::kOtpPageBytes + i;
    (*this)[reg::kOtpWindow + i] = at < otp_.size() ? otp_[at] : 0;
  }
}

}  // namespace rig::camera::sensors
