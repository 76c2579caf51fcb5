// The OV9762 chip model: see ov9762_model.h.
#include "rig/devices/camera/sensors/ov9762/ov9762_model.h"

#include "q6isp/drivers/SENSOR/OV9762/wire/ov9762.h"

namespace rig::camera::sensors {
namespace {

namespace reg = ov9762::reg;

constexpr RegisterPreset kPresets[] = {{reg::kIdentity, ov9762::kChipId >> 8},
                                       {reg::kIdentity + 1, ov9762::kChipId & 0xFF}};

uint64_t PixelClock(const SensorModel& chip) {
  return uint64_t{1'530'612} * chip.Value({reg::kPllMultiplier, 1});
}

Binning BinningOf(const SensorModel& chip) {
  return {.horizontal = chip.Value({reg::kXSkip, 1}) == 3 ? 2U : 1U,
          .vertical = chip.Value({reg::kYSkip, 1}) == 3 ? 2U : 1U};
}

double AnalogueGain(uint32_t code) { return (code & 0xFF) / 16.0; }

uint32_t TemperatureCode(double celsius) {
  const int value = celsius < -128 ? -128 : celsius > 127 ? 127 : static_cast<int>(celsius);
  return static_cast<uint8_t>(value);
}

constexpr SensorDescription kDescription{
    .name = "OV9762",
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
               .binning_words = {{{reg::kXSkip, 1}, {reg::kYSkip, 1}}},
               .pll_words = {{{reg::kPllMultiplier, 1}}},
               .pixel_clock = PixelClock,
               .binning = BinningOf},
    .exposure = {.coarse_integration = {reg::kExposure, 3},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = AnalogueGain},
    .latch_line = 11,
    .temperature = {reg::kTemperature, 1},
    .temperature_code = TemperatureCode,
};

}  // namespace

Ov9762Model::Ov9762Model(Board& board) : SensorModel(board, kDescription) {}

bool Ov9762Model::TimingWritten() const {
  const TimingRegisters& t = kDescription.timing;
  for (const Register r :
       {t.frame_length, t.line_length, t.x_output_size, t.y_output_size, t.x_addr_start,
        t.y_addr_start, t.x_addr_end, t.y_addr_end, t.pll_words[0]}) {
    if (!Written(r)) return false;
  }
  return true;
}

void Ov9762Model::OnReset() {
  hold_ = Hold::kNone;
  held_.clear();
}

void Ov9762Model::WriteRegister(uint32_t address, uint8_t value) {
  if (address == reg::kGroupHold) {
    SensorModel::WriteRegister(address, value);
    if (value == ov9762::kGroupHoldStart) {
      hold_ = Hold::kCollecting;
      held_.clear();
    } else if (value == ov9762::kGroupHoldEnd && hold_ == Hold::kCollecting) {
      hold_ = Hold::kClosed;
    } else if (value == ov9762::kGroupHoldLaunch) {
      const auto held = std::move(held_);
      held_.clear();
      hold_ = Hold::kNone;
      for (const auto& [at, byte] : held) SensorModel::WriteRegister(at, byte);
    }
    return;
  }
  if (hold_ == Hold::kCollecting) {
    held_.emplace_back(address, value);
    return;
  }
  // The memory is read with the sensor switched on before its lists are in: it then runs its
  // readout of the memory, not frames.
  if (address == reg::kModeSelect && !TimingWritten()) {
    (*this)[address] = value;
    return;
  }
  SensorModel::WriteRegister(address, value);
  if (address == reg::kOtpLoad && value == 1) {
    ++page_loads_;
    const uint32_t page = Value({reg::kOtpPage, 1}) & 0x3F;
    for (uint32_t i = 0; i < ov9762::kOtpPageBytes; ++i) {
      const size_t at = size_t{page} * ov9762::kOtpPageBytes + i;
      (*this)[reg::kOtpBuffer + i] = at < otp_.size() ? otp_[at] : 0;
    }
  }
}

}  // namespace rig::camera::sensors
