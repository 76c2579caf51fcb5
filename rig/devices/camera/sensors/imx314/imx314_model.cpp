// The IMX314 and IMX354 chip model: see imx314_model.h.
#include "rig/devices/camera/sensors/imx314/imx314_model.h"

#include "q6isp/drivers/SENSOR/IMX314/wire/imx314.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx314::reg;

// OnReset does not write the identity, only the two revision registers, so 03 14 has to come from
// these presets.
constexpr RegisterPreset kPresets[] = {{reg::kIdentity, imx314::kIdentity[0]},
                                       {reg::kIdentity + 1, imx314::kIdentity[1]}};

constexpr Register kPreDivider{reg::kPrePllDivider, 1};
constexpr Register kMultiplier{reg::kPllMultiplier, 2};
constexpr Register kPixelDivider{reg::kPixelDivider, 1};
constexpr Register kSystemDivider{reg::kSystemDivider, 1};

uint64_t PixelClock(const SensorModel& chip) {
  return DividedPixelClock(chip, Imx314Model::kInputClockHz, kPreDivider, kMultiplier,
                           kPixelDivider, kSystemDivider);
}

// Only bit 0 counts: 0x03 gives a vertical factor of 2, 0x02 gives 1. The horizontal factor stays
// 1.
Binning BinningOf(const SensorModel& chip) {
  return {.horizontal = 1, .vertical = (chip.Value({reg::kBinning, 1}) & 1) != 0 ? 2U : 1U};
}

// For example, 25 degrees gives 34 x 254 / 105 = 82.2, so code 82, which converts back to about
// 24.9.
uint32_t TemperatureCode(double celsius) {
  return NearestCode((celsius + 9.0) * 254.0 / 105.0, 255);
}

constexpr SensorDescription kDescription{
    .name = "IMX314/354",
    .presets = kPresets,
    .mode_select = {reg::kModeSelect, 1},
    .software_reset = {reg::kSoftwareReset, 1},
    .timing = {.frame_length = {reg::kFrameLength, 2},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .x_addr_start = {reg::kXStart, 2},
               .y_addr_start = {reg::kYStart, 2},
               .x_addr_end = {reg::kXEnd, 2},
               .y_addr_end = {reg::kYEnd, 2},
               .binning_words = {{{reg::kBinning, 1}, {}}},
               .pll_words = {{kPixelDivider, kSystemDivider, kPreDivider, kMultiplier}},
               .pixel_clock = PixelClock,
               .binning = BinningOf},
    .exposure = {.coarse_integration = {reg::kCoarseIntegration, 2},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = InverseCodeGain,
                 .digital_gain = {reg::kDigitalGain, 2}},
    .pattern =
        SolidColourPattern(reg::kTestPatternMode, reg::kTestPatternRed, reg::kTestPatternGreenR,
                           reg::kTestPatternBlue, reg::kTestPatternGreenB),
    .otp = PageWindow(reg::kOtpEnable, reg::kOtpEnable + 1, reg::kOtpPage, reg::kOtpWindow,
                      Duration(0)),
    .latch_line = 1,
    .temperature = {reg::kTemperature, 1},
    .temperature_code = TemperatureCode,
};

}  // namespace

// Both chips share one description; the variant matters only in ReadRegister, for the second
// identity.
Imx314Model::Imx314Model(Board& board, Variant variant)
    : SensorModel(board, kDescription), variant_(variant) {}

// The values are kept in members so that later resets restore them; calling OnReset puts them in
// the registers at once. It also clears the access step, so an access code written earlier has to
// be written again.
void Imx314Model::SetRevision(uint8_t revisionByte, uint8_t revision) {
  revision_byte_ = revisionByte;
  revision_ = revision;
  OnReset();
}

// The base gets its image first, because the move leaves nothing dependable in `image`. LoadPage
// reads from otp_.
void Imx314Model::SetOtp(std::vector<uint8_t> image) {
  SetOtpImage(image);
  otp_ = std::move(image);
}

// The page-load count is left alone, so it runs on across resets.
void Imx314Model::OnReset() {
  (*this)[reg::kRevisionByte] = revision_byte_;
  (*this)[reg::kRevision] = revision_;
  access_step_ = 0;
}

uint64_t Imx314Model::LinkHz() const {
  const uint32_t pre = Value({reg::kLinkPrePllDivider, 1});
  // The division comes first and drops its remainder: pre-divider 2 and multiplier 200 give
  // 6,000,000 x 200 = 1.2 GHz. A pre-divider of 0 yields 0 instead of a division by zero.
  return pre == 0 ? 0 : kInputClockHz / pre * Value({reg::kLinkPllMultiplier, 2});
}

void Imx314Model::LoadPage(uint8_t page) {
  ++page_loads_;
  for (uint32_t i = 0; i < imx314::kOtpPageBytes; ++i) {
    // With 64-byte pages, page 2 starts at image byte 128. Bytes beyond the image read 0, so a
    // page past its end, or any page before SetOtp, fills the window with zeros.
    const size_t at = size_t{page} * imx314::kOtpPageBytes + i;
    (*this)[reg::kOtpWindow + i] = at < otp_.size() ? otp_[at] : 0;
  }
}

uint8_t Imx314Model::ReadRegister(uint32_t address) {
  // These two addresses are answered here and never from the register storage: 0 for an IMX314,
  // and for an IMX354 until the access code is complete.
  if (address == reg::kImx354Identity || address == reg::kImx354Identity + 1u) {
    if (variant_ != Variant::kImx354 || !Accessed()) return 0;
    return imx314::kImx354Identity[address - reg::kImx354Identity];
  }
  return SensorModel::ReadRegister(address);
}

void Imx314Model::WriteRegister(uint32_t address, uint8_t value) {
  SensorModel::WriteRegister(address, value);
  // The access code: 0x30EB = 0x05, 0x30EB = 0x0C, 0x300A = 0xFF, 0x300B = 0xFF.
  if (address == reg::kAccessCode) {
    // The first code value starts the sequence from any step, so 0x05, 0x05, 0x0C still reaches
    // step 2. Any other value here, or 0x0C out of turn, drops to 0, even after access was gained.
    // Writes to unrelated registers leave the step as it is.
    access_step_ = value == imx314::kAccessFirst                         ? 1
                   : value == imx314::kAccessSecond && access_step_ == 1 ? 2
                                                                         : 0;
  } else if (address == reg::kAccessKey && value == 0xFF && access_step_ == 2) {
    access_step_ = 3;
  } else if (address == reg::kAccessKey + 1u && value == 0xFF && access_step_ == 3) {
    access_step_ = kAccessDone;
  }
  // The page write is what loads, so the enable must already be 1; enabling afterwards loads
  // nothing until a page number is written again.
  if (address == reg::kOtpPage && Value({reg::kOtpEnable, 1}) == 1) LoadPage(value);
}

}  // namespace rig::camera::sensors
