// The IMX343 family's chip model: its description for the sensor base and the few registers
// with a meaning of their own.
#include "rig/devices/camera/sensors/imx343/imx343_model.h"

#include <cmath>

#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx343::reg;

// OnReset writes these same three registers from the chip's own identity_, which is how family
// members with other identities can share the presets.
constexpr RegisterPreset kPresets[] = {
    {reg::kIdentity, imx343::kIdentityHigh},
    {reg::kIdentity + 1, imx343::kIdentityLow},
    {reg::kRevision, 2},
};

/// Pixel clock = input / pre-divider x multiplier / post-divider.
uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t pre = chip.Value({reg::kPllPreDivider, 1});
  const uint32_t multiplier = chip.Value({reg::kPllMultiplier, 2});
  const uint32_t post = chip.Value({reg::kPllPostDivider, 1});
  // Either divider at 0 gives a clock of 0 instead of a division by zero. With pre-divider 2,
  // multiplier 334 and post-divider 5, the model's test expects 801.6 MHz.
  if (pre == 0 || post == 0) return 0;
  return uint64_t{imx343::kPllInputHz} / pre * multiplier / post;
}

/// 0x0900 bit 0 bins; 0x0901 holds horizontal << 4 | vertical.
Binning BinningOf(const SensorModel& chip) {
  if ((chip.Value({reg::kBinningEnable, 1}) & 1) == 0) return {};
  const uint32_t type = chip.Value({reg::kBinningType, 1});
  // Type 0x22, as the test writes it, gives 2 horizontally and 2 vertically.
  return {.horizontal = type >> 4, .vertical = type & 0xF};
}

/// The inverse of the driver's reading: celsius = code x 105 / 254 - 9.
uint32_t TemperatureCode(double celsius) {
  const double code = std::round((celsius + 9.0) * 254.0 / 105.0);
  // Codes are held to 0 to 254, that is -9 to 96 degrees; 25 degrees gives 82.2, so 82. The range
  // check comes before the cast because converting a negative double to an unsigned type is
  // undefined.
  return code < 0 ? 0 : code > 254 ? 254 : static_cast<uint32_t>(code);
}

// The other chips' descriptions start as copies of this one and replace single fields, so a change
// here reaches them too unless they override that field.
constexpr SensorDescription Imx343Description() {
  return SensorDescription{
      .name = "IMX343",
      .presets = kPresets,
      .mode_select = {reg::kStreamControl, 1},
      .software_reset = {reg::kSoftwareReset, 1},
      .timing = {.frame_length = {reg::kFrameLength, 3},
                 .line_length = {reg::kLineLength, 2},
                 .x_output_size = {reg::kOutputWidth, 2},
                 .y_output_size = {reg::kOutputHeight, 2},
                 .x_addr_start = {reg::kReadoutXStart, 2},
                 .y_addr_start = {reg::kReadoutYStart, 2},
                 .x_addr_end = {reg::kReadoutXEnd, 2},
                 .y_addr_end = {reg::kReadoutYEnd, 2},
                 .binning_words = {{{reg::kBinningEnable, 1}, {reg::kBinningType, 1}}},
                 .pll_words = {{{reg::kPllPostDivider, 1},
                                {reg::kPllPreDivider, 1},
                                {reg::kPllMultiplier, 2}}},
                 .pixel_clock = PixelClock,
                 .binning = BinningOf},
      .exposure = {.coarse_integration = {reg::kCoarseIntegration, 3},
                   .analogue_code = {reg::kAnalogGain, 1},
                   .analogue_gain = InverseCodeGain,
                   .digital_gain = {reg::kDigitalGain, 1},
                   .digital_gain_shift = 3},
      .pattern = {.mode = {reg::kTestPattern, 2},
                  .solid_code = 1,
                  .bars_code = 2,
                  .red = {reg::kSolidRed, 2},
                  .green_red = {reg::kSolidGreenRed, 2},
                  .blue = {reg::kSolidBlue, 2},
                  .green_blue = {reg::kSolidGreenBlue, 2}},
      .otp = {.trigger = {reg::kNvmTrigger, 1},
              .read_command = 1,
              .ready = {reg::kNvmStatus, 1},
              .ready_bit = 0x01,
              .page = {reg::kNvmPage, 1},
              .window = reg::kNvmWindow,
              .ecc_control = {reg::kNvmEcc, 1}},
      .aux = {.base = reg::kAuxWindowFirst},
      .latch_line = 1,
      .black_level = 16,
      .temperature = {reg::kTemperature, 1},
      .temperature_code = TemperatureCode,
  };
}

}  // namespace

const SensorDescription Imx343::kDescription = Imx343Description();

Imx343::Imx343(Board& board, Identity identity)
    : SensorModel(board, kDescription), identity_(identity) {}

// ---- IMX353 and IMX356.

namespace {

/// Twice the PLL's clock: the line-length register counts half pixel clocks.
uint64_t PixelClockImx353(const SensorModel& chip) { return 2 * PixelClock(chip); }

/// The chips' reading: celsius = code x 105 / 254 - 10.
uint32_t TemperatureCodeImx353(double celsius) {
  // The same scale as above with an offset of 10: 25 degrees gives 35 x 254 / 105 = 84.7, so 85.
  const double code = std::round((celsius + 10.0) * 254.0 / 105.0);
  return code < 0 ? 0 : code > 254 ? 254 : static_cast<uint32_t>(code);
}

constexpr SensorDescription Imx353Description() {
  SensorDescription d = Imx343Description();
  d.name = "IMX353";
  // Line length and pixel clock must change together. A line of 2216 clocks at 801.6 MHz is held
  // here as 4432 at 1603.2 MHz, and both last about 2.764 us; changing one alone would halve or
  // double the frame period.
  d.timing.line_length = {imx353::reg::kLineLengthDouble, 2};
  d.timing.pixel_clock = PixelClockImx353;
  d.temperature_code = TemperatureCodeImx353;
  return d;
}

}  // namespace

const SensorDescription Imx343::kDescriptionImx353 = Imx353Description();

// A hidden identity reads 0 after a reset, but identity_shown_ is not cleared, so one already
// revealed stays visible. The counters and the transfer log also survive; only the access sequence
// and the slave's stop start afresh.
void Imx343::OnReset() {
  (*this)[reg::kIdentity] = IdentityShown() ? identity_.high : 0;
  (*this)[reg::kIdentity + 1] = IdentityShown() ? identity_.low : 0;
  (*this)[reg::kRevision] = identity_.generation;
  (*this)[reg::kRevision2] = identity_.revision2;
  access_step_ = 0;
  slave_stopped_ = false;
}

unsigned Imx343::SyncMode() const {
  switch (Value({reg::kMultiSyncMode, 1})) {
    case imx343::kMultiSyncMaster:
      return 1;
    case imx343::kMultiSyncSlave:
      return 2;
    default:
      return 0;
  }
}

// Stream control need not be set to 1 first: a slave follows as soon as its sync mode is written,
// until a stream control write with bit 0 clear stops it.
bool Imx343::FollowsFrameStarts() const { return SyncMode() == 2 && !slave_stopped_; }

void Imx343::WriteRegister(uint32_t address, uint8_t value) {
  // Both flags are settled before the base handles the write, so if it asks FollowsFrameStarts
  // meanwhile, the stop state is already the new one. Any write to the sync mode lifts the stop,
  // even one that repeats the old value.
  if (address == reg::kMultiSyncMode) slave_stopped_ = false;
  if (address == reg::kStreamControl) slave_stopped_ = (value & 1) == 0;
  SensorModel::WriteRegister(address, value);
  // The four writes must follow one another directly: any other register write in between breaks
  // the run. A mismatch that is itself the sequence's first write counts as step 1, otherwise the
  // step returns to 0. Once at 4 it stays there until a reset.
  if (access_step_ < 4) {
    const imx343::AccessWrite& next = imx343::kAccessSequence[access_step_];
    access_step_ =
        next.reg == address && next.value == value ? access_step_ + 1
        : imx343::kAccessSequence[0].reg == address && imx343::kAccessSequence[0].value == value
            ? 1
            : 0;
  }
  if (address == reg::kTemperatureLatch && (value & 1) != 0) ++temperature_latches_;
  // This applies only to a chip made with a hidden identity; on the others the scratch register is
  // plain storage.
  if (hidden_identity_ && address == imx503::reg::kScratch && value == 1) ShowIdentity();
  if (address == reg::kNvmTrigger && value == 1) ++nvm_page_loads_;
}

bool Imx343::Start(bool read) {
  const bool acknowledged = SensorModel::Start(read);
  if (!acknowledged) {
    // A refused start ends any pending write, so a later read opens a record of its own instead of
    // joining the old one.
    in_write_ = false;
    return false;
  }
  // A read right after a write of the register address is the same transaction.
  if (!(read && in_write_)) transfers_.push_back({.at = board().now()});
  // Only the first read start after a write joins its record; this clears the flag, so a second
  // read start opens a new one.
  in_write_ = !read;
  return true;
}

bool Imx343::Write(uint8_t byte) {
  const bool acknowledged = SensorModel::Write(byte);
  // Refused bytes are not logged. The register address bytes are, as they arrive here like data,
  // so a register read shows them in `written` and its data count in `read`.
  if (acknowledged && !transfers_.empty()) transfers_.back().written.push_back(byte);
  return acknowledged;
}

uint8_t Imx343::Read() {
  // The log can be empty here if ClearTransfers was called between a write and the read that
  // continues it, since that read start adds no record.
  if (!transfers_.empty()) ++transfers_.back().read;
  return SensorModel::Read();
}

// ---- s2: the IMX403 and IMX503.

namespace {

/// The line length register counts half pixel clocks: the clock is doubled to match.
uint64_t DoubledPixelClock(const SensorModel& chip) { return 2 * PixelClock(chip); }

/// The inverse of the drivers' reading: celsius = code × 105 / 2047 − 10.
uint32_t TemperatureCode403(double celsius) {
  // The register has two bytes, hence the limit. For example, 25 degrees gives 35 x 2047 / 105 =
  // 682.3, so 682.
  return NearestCode((celsius + 10.0) * 2047.0 / 105.0, 0xFFFF);
}

SensorDescription Imx4x3Description(const char* name) {
  SensorDescription d = Imx343::kDescription;
  d.name = name;
  d.timing.line_length = {imx403::reg::kLineLengthHalf, 2};
  d.timing.pixel_clock = DoubledPixelClock;
  d.temperature = {imx403::reg::kTemperature, 2};
  d.temperature_code = TemperatureCode403;
  return d;
}

}  // namespace

// These copy kDescription at start-up and rely on its being defined earlier in this same source
// file, which fixes the order of initialisation.
const SensorDescription Imx343::kDescription403 = Imx4x3Description("IMX403");
const SensorDescription Imx343::kDescription503 = Imx4x3Description("IMX503");

// The identity and the description are passed separately and not checked against each other, so
// the caller must pair them.
Imx343::Imx343(Board& board, Identity identity, const SensorDescription& description,
               bool hiddenIdentity)
    : SensorModel(board, description), identity_(identity), hidden_identity_(hiddenIdentity) {}

// The flag makes later resets keep the identity; the two writes replace the zeros that OnReset
// left, so it reads correctly at once.
void Imx343::ShowIdentity() {
  identity_shown_ = true;
  (*this)[reg::kIdentity] = identity_.high;
  (*this)[reg::kIdentity + 1] = identity_.low;
}

// ---- s2 end.

}  // namespace rig::camera::sensors
