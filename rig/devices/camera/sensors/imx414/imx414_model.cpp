// The IMX414 chip model: its description for the sensor base and its secure boot.
#include "rig/devices/camera/sensors/imx414/imx414_model.h"

#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx414::reg;
namespace boot = imx414::boot;
namespace nvm = imx414::nvm;

constexpr Register kPreDivider{reg::kPllPreDivider, 2};
constexpr Register kMultiplier{reg::kPllMultiplier, 2};
constexpr Register kHorizontalBinning{reg::kHorizontalBinning, 1};
constexpr Register kVerticalBinning{reg::kVerticalBinning, 1};

uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t pre = chip.Value(kPreDivider);
  return pre == 0 ? 0 : uint64_t{imx414::kInputClock} * chip.Value(kMultiplier) / pre;
}
/// Each binning register holds the factor less one.
Binning BinningOf(const SensorModel& chip) {
  return {.horizontal = chip.Value(kHorizontalBinning) + 1,
          .vertical = chip.Value(kVerticalBinning) + 1};
}

const SensorDescription kDescription{
    .name = "IMX414",
    .presets = {},
    .mode_select = {reg::kModeSelect, 1},
    .software_reset = {reg::kSoftwareReset, 1},
    .timing = {.frame_length = {reg::kFrameLength, 3},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .x_addr_start = {reg::kStartX, 2},
               .y_addr_start = {reg::kStartY, 2},
               .x_addr_end = {reg::kEndX, 2},
               .y_addr_end = {reg::kEndY, 2},
               .binning_words = {{kHorizontalBinning, kVerticalBinning}},
               .pll_words = {{kPreDivider, kMultiplier}},
               .pixel_clock = PixelClock,
               .binning = BinningOf},
    .exposure = {.coarse_integration = {reg::kCoarseIntegration, 3},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = InverseCodeGain,
                 .digital_gain = {reg::kDigitalGain, 2}},
    .pattern = {.mode = {reg::kTestPattern, 2},
                .red = {reg::kTestRed, 2},
                .green_red = {reg::kTestGreenRed, 2},
                .blue = {reg::kTestBlue, 2},
                .green_blue = {reg::kTestGreenBlue, 2}},
    .orientation = {},
    .otp = {},
    .aux = {.base = imx414::link::kAuxAddressHigh},
    .latch_line = 1,
};

}  // namespace

Imx414Model::Imx414Model(Board& board, Identity identity)
    : SensorModel(board, kDescription), identity_(identity) {
  OnReset();
}

void Imx414Model::SetUniqueId(const std::array<uint8_t, 16>& id) {
  unique_id_ = id;
  OnReset();
}

void Imx414Model::SetKeys(const std::array<uint8_t, 128>& keys) { keys_ = keys; }

void Imx414Model::OnReset() {
  SensorModel& self = *this;
  self[imx414::identity::kIdentity] = identity_.model_high;
  self[imx414::identity::kIdentity + 1] = identity_.model_low;
  self[imx414::identity::kFrev0] = identity_.frev0;
  self[imx414::identity::kFrev1] = identity_.frev1;
  self[boot::kFuseType] = identity_.fuse;
  for (unsigned i = 0; i < unique_id_.size(); ++i) self[boot::kUniqueId + i] = unique_id_[i];
  self[nvm::kStatus] = 0x01;
  clock_configured_ = false;
  booted_ = false;
  trigger_a_ = false;
  template_writes_ = 0;
  writes_.clear();
}

void Imx414Model::WriteRegister(uint32_t address, uint8_t value) {
  SensorModel::WriteRegister(address, value);
  writes_.push_back({static_cast<uint16_t>(address), value});
  if (address == boot::kTriggerA || address == boot::kTriggerB) {
    Trigger(address, value);
  } else if (clock_configured_ && address >= boot::kHostKeyTemplate &&
             address < boot::kHostKeyTemplate + boot::kHostKeyBytes) {
    host_key_[address - boot::kHostKeyTemplate] = value;
    ++template_writes_;
    trigger_a_ = false;
  } else if (address == nvm::kPage) {
    LoadPage(value);
  }
}

void Imx414Model::Trigger(uint32_t address, uint8_t value) {
  if (value != 1) return;
  if (address == boot::kTriggerA) {
    trigger_a_ = true;
    return;
  }
  if (!trigger_a_) return;
  trigger_a_ = false;
  if (!clock_configured_) {
    SensorModel& self = *this;
    clock_configured_ = self[boot::kClockA] == 0x0C;
    return;
  }
  if (template_writes_ >= boot::kHostKeyBytes) ShowBooted();
}

void Imx414Model::ShowBooted() {
  booted_ = true;
  SensorModel& self = *this;
  self[boot::kBootFlags] |= 0x02;  // bit 49 of the state word
  self[boot::kProgress + 2] = 0x02;
  self[boot::kProgress + 3] = 0x13;
  const bool provisioned =
      std::any_of(unique_id_.begin(), unique_id_.end(), [](uint8_t b) { return b != 0; });
  if (!provisioned) return;
  for (unsigned i = 0; i < keys_.size(); ++i) self[boot::kFirstKey + i] = keys_[i];
}

void Imx414Model::LoadPage(uint8_t page) {
  ++nvm_pages_;
  SensorModel& self = *this;
  for (unsigned i = 0; i < nvm::kPageBytes; ++i) {
    const size_t at = size_t{page} * nvm::kPageBytes + i;
    self[nvm::kWindow + i] = at < nvm_.size() ? nvm_[at] : 0;
  }
}

}  // namespace rig::camera::sensors
