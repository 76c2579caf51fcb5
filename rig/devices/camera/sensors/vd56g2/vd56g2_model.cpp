// The VD56G2 chip model: its description for the sensor base and its firmware's boot.
#include "rig/devices/camera/sensors/vd56g2/vd56g2_model.h"

#include <cmath>

#include "q6isp/drivers/SENSOR/VD56G2/wire/vd56g2.h"

namespace rig::camera::sensors {
namespace {

namespace reg = vd56g2::reg;
namespace command = vd56g2::command;

// The values from here to kStreaming are what the state register reads; kStop and kStart are
// stream commands.
constexpr uint8_t kClockConfigured = 4;
constexpr uint8_t kSoftwareStandby = 7;
constexpr uint8_t kStreaming = 8;
constexpr uint8_t kNvmReady = 0x04;
constexpr uint8_t kStop = 1;
constexpr uint8_t kStart = 2;
// Equal to kStart, but written to the temperature request register, so the two can't be confused.
constexpr uint8_t kTemperatureLatch = 2;

uint64_t PixelClock(const SensorModel&) { return 168'000'000; }
// Code 16 gives 2.0 and 28 gives 8.0; the code has to stay below 32, where the divisor reaches
// zero.
double AnalogueGain(uint32_t code) { return 32.0 / (32.0 - code); }

// The stream command, not a mode-select bit, starts and stops the frames.
const SensorDescription kDescription{
    .name = "VD56G2",
    .presets = {},
    .mode_select = {},
    .software_reset = {},
    .timing = {.frame_length = {reg::kFrameLength, 2},
               .line_length = {reg::kLineLength, 2},
               .x_output_size = {reg::kOutputWidth, 2},
               .y_output_size = {reg::kOutputHeight, 2},
               .pixel_clock = PixelClock},
    .exposure = {.coarse_integration = {reg::kCoarseIntegration, 2},
                 .analogue_code = {reg::kAnalogGain, 1},
                 .analogue_gain = AnalogueGain,
                 .digital_gain = {reg::kDigitalGain, 2}},
    .latch_line = 9,
};

}  // namespace

Vd56g2Model::Vd56g2Model(Board& board, Identity identity)
    : SensorModel(board, kDescription), identity_(identity) {
  // Needed here because the base constructor can't dispatch to this override. The NVM image is
  // still empty, so one set later needs another OnReset to reach the window.
  OnReset();
}

void Vd56g2Model::OnReset() {
  SensorModel& self = *this;
  // The identity addresses and the NVM size are those of the VD56G0 definitions, while state, NVM
  // status and window use this chip's own.
  self[vd56g0::identity::kDeviceId] = static_cast<uint8_t>(identity_.device >> 8);
  self[vd56g0::identity::kDeviceId + 1] = static_cast<uint8_t>(identity_.device);
  self[vd56g0::identity::kDeviceId + 2] = static_cast<uint8_t>(identity_.revision >> 8);
  self[vd56g0::identity::kDeviceId + 3] = static_cast<uint8_t>(identity_.revision);
  self[vd56g0::reg::kSystemStatus] = 0x01;
  self[reg::kState] = 0;
  self[reg::kNvmStatus] = kNvmReady;
  // A short image fills only the start of the window, and bytes beyond kNvmBytes are dropped.
  for (unsigned i = 0; i < nvm_.size() && i < vd56g0::kNvmBytes; ++i) {
    self[reg::kNvmWindow + i] = nvm_[i];
  }
  commands_.clear();
  writes_.clear();
}

// The cast gives access to the register subscript from a const method; the byte is only read.
uint8_t Vd56g2Model::state() const { return const_cast<Vd56g2Model&>(*this)[reg::kState]; }

// The write reaches the base and the log before it takes effect, so a command that changes nothing
// is still recorded.
void Vd56g2Model::WriteRegister(uint32_t address, uint8_t value) {
  SensorModel::WriteRegister(address, value);
  writes_.push_back({static_cast<uint16_t>(address), value});
  SensorModel& self = *this;
  if (address == reg::kBootCommand) {
    Command(value);
  } else if (address == reg::kStreamCommand) {
    if (value == kStart) {
      self[reg::kState] = kStreaming;
      StartStreaming();
    }
    if (value == kStop) {
      self[reg::kState] = kSoftwareStandby;
      StopStreaming();
    }
  } else if (address == reg::kTemperatureRequest && value == kTemperatureLatch) {
    // The reading is signed quarter degrees, high byte first: 25.0 gives 100, stored as 0x00,
    // 0x64, and -10.25 gives -41, stored as 0xFF, 0xD7. A later SetDieTemperature stays unseen
    // until the next request.
    const auto quarters = static_cast<int16_t>(std::lround(die_celsius_ * 4.0));
    self[reg::kTemperature] = static_cast<uint8_t>(static_cast<uint16_t>(quarters) >> 8);
    self[reg::kTemperature + 1] = static_cast<uint8_t>(quarters);
  }
}

// Just two commands move the state; the certificate and patch commands leave only their log entry.
void Vd56g2Model::Command(uint8_t value) {
  commands_.push_back(value);
  if (value == command::kClockDone) (*this)[reg::kState] = kClockConfigured;
  if (value == command::kStartFirmware) (*this)[reg::kState] = kSoftwareStandby;
}

}  // namespace rig::camera::sensors
