// The OV7739 and OV7736 chip model: see ov7739_model.h.
#include "rig/devices/camera/sensors/ov7739/ov7739_model.h"

#include "q6isp/drivers/SENSOR/OV7739/wire/ov7739.h"

namespace rig::camera::sensors {
namespace {

namespace reg = ov7739::reg;

constexpr RegisterPreset kPresets[] = {{reg::kIdentity, ov7739::kIdentityFirst}};

uint64_t PixelClock(const SensorModel& chip) {
  return uint64_t{1'425'000} * chip.Value({reg::kClockDivider, 1});
}

double AnalogueGain(uint32_t code) { return 1.0 + (code & 0x0F) / 16.0; }

constexpr SensorDescription kDescription{
    .name = "OV7739",
    .presets = kPresets,
    .mode_select = {},
    .software_reset = {},
    .timing = {.frame_length = {reg::kFrameLength, 2},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .x_addr_start = {reg::kXStart, 2},
               .y_addr_start = {reg::kYStart, 2},
               .pll_words = {{{reg::kClockDivider, 1}}},
               .pixel_clock = PixelClock},
    .exposure = {.coarse_integration = {reg::kExposure, 2},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = AnalogueGain},
    .latch_line = 9,
};

}  // namespace

Ov7739Model::Ov7739Model(Board& board, Kind kind) : SensorModel(board, kDescription), kind_(kind) {
  OnReset();
}

void Ov7739Model::OnReset() {
  (*this)[reg::kIdentity + 1] =
      kind_ == Kind::kOv7736 ? ov7739::kIdentityOV7736 : ov7739::kIdentityOV7739;
  (*this)[reg::kKindFlag] = 0;
}

void Ov7739Model::WriteRegister(uint32_t address, uint8_t value) {
  const uint8_t before = (*this)[reg::kOtpLoad];
  SensorModel::WriteRegister(address, value);
  if (address == reg::kSoftwareControl && (value & 0x80) != 0) {
    OnReset();
    if (kind_ == Kind::kOv7739As7736) (*this)[reg::kKindFlag] = 1;
  }
  if (address == reg::kOtpLoad && before == 0 && value == 1) {
    ++otp_loads_;
    for (uint32_t i = 0; i < ov7739::kOtpBytes; ++i) {
      (*this)[reg::kOtpBuffer + i] = i < otp_.size() ? otp_[i] : 0;
    }
  }
}

}  // namespace rig::camera::sensors
