// The VD56G0 chip model: its description for the sensor base and its firmware's boot.
#include "rig/devices/camera/sensors/vd56g0/vd56g0_model.h"

#include "q6isp/drivers/SENSOR/VD56G0/wire/vd56g0.h"

namespace rig::camera::sensors {
namespace {

namespace reg = vd56g0::reg;
namespace command = vd56g0::command;

// The clock stays the same whatever the host writes, so the parameter is unused and the
// description below names no PLL words.
uint64_t PixelClock(const SensorModel&) { return 162'000'000; }
// Code 0 gives 1.0, 16 gives 2.0 and 24 gives 4.0. The code has to stay below 32, where the
// divisor reaches zero.
double AnalogueGain(uint32_t code) { return 32.0 / (32.0 - code); }

// The stream command, not a mode-select bit, starts and stops the frames.
const SensorDescription kDescription{
    .name = "VD56G0",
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

Vd56g0Model::Vd56g0Model(Board& board, Identity identity)
    : SensorModel(board, kDescription), identity_(identity) {
  // A virtual call made while the base constructor runs can't reach this override, so the
  // registers are filled here. nvm_ is still empty at this point: an image given to SetNvm shows
  // in the window only after a later OnReset.
  OnReset();
}

void Vd56g0Model::OnReset() {
  SensorModel& self = *this;
  // Both words go out high byte first: device 0x5060 reads as 0x50, 0x60 and revision 0x0B05 as
  // 0x0B, 0x05.
  self[vd56g0::identity::kDeviceId] = static_cast<uint8_t>(identity_.device >> 8);
  self[vd56g0::identity::kDeviceId + 1] = static_cast<uint8_t>(identity_.device);
  self[vd56g0::identity::kDeviceId + 2] = static_cast<uint8_t>(identity_.revision >> 8);
  self[vd56g0::identity::kDeviceId + 3] = static_cast<uint8_t>(identity_.revision);
  // A provisioned chip reads 0x09, another one 0x01; Command answers the key request by the same
  // flag.
  self[reg::kSystemStatus] = static_cast<uint8_t>(0x01 | (identity_.provisioned ? 0x08 : 0));
  self[reg::kVersion] = identity_.version;
  self[reg::kState] = 0;
  self[reg::kNvmStatus] = 0x04;
  for (unsigned i = 0; i < nvm_.size() && i < vd56g0::kNvmBytes; ++i) {
    self[reg::kNvmWindow + i] = nvm_[i];
  }
  // Both logs restart with the chip, while the identity, the sensor key and the NVM image carry
  // over.
  commands_.clear();
  writes_.clear();
}

uint8_t Vd56g0Model::state() const { return const_cast<Vd56g0Model&>(*this)[reg::kState]; }

std::array<uint8_t, 56> Vd56g0Model::host_key() const {
  std::array<uint8_t, 56> key{};
  auto& self = const_cast<Vd56g0Model&>(*this);
  for (unsigned i = 0; i < key.size(); ++i) key[i] = self[reg::kHostKey + i];
  return key;
}

// The base takes the write first, so that what the command handling then puts in the registers
// stands. The log keeps the byte as the host sent it, nonce bit included.
void Vd56g0Model::WriteRegister(uint32_t address, uint8_t value) {
  SensorModel::WriteRegister(address, value);
  writes_.push_back({static_cast<uint16_t>(address), value});
  SensorModel& self = *this;
  if (address == reg::kBootCommand) {
    Command(value);
  } else if (address == reg::kStreamCommand) {
    // The nonce is taken at once; start commands move the state.
    self[reg::kStreamCommand] = static_cast<uint8_t>(value & ~vd56g0::stream::kNonceUpdate);
    // The whole byte is compared, so a nonce update alone (0x10) leaves the state and the frames
    // as they are.
    if (value == vd56g0::stream::kStart || value == vd56g0::stream::kStartSecure) {
      self[reg::kState] = vd56g0::state::kStreaming;
      StartStreaming();
    } else if (value == vd56g0::stream::kStop) {
      self[reg::kState] = vd56g0::state::kSoftwareStandby;
      StopStreaming();
    }
  }
}

void Vd56g0Model::Command(uint8_t value) {
  commands_.push_back(value);
  SensorModel& self = *this;
  switch (value) {
    case command::kClockDone:
      self[reg::kState] = vd56g0::state::kClockConfigured;
      break;
    case command::kCertificateDone:
      self[reg::kBootProgress] |= 0x06;
      break;
    case command::kPatchDone:
      self[reg::kBootStatus] |= 0x40;
      break;
    // Without provisioning the request is logged, but neither the key nor its ready bit appears.
    case command::kKeyRequest:
      if (!identity_.provisioned) break;
      for (unsigned i = 0; i < sensor_key_.size(); ++i) self[reg::kSensorKey + i] = sensor_key_[i];
      self[reg::kKeyStatus] |= 0x04;
      break;
    case command::kHostKeyWritten:
      self[reg::kKeyStatus] |= 0x10;
      self[reg::kBootProgress] |= 0x10;
      break;
    case command::kStartFirmware:
      self[reg::kState] = vd56g0::state::kSoftwareStandby;
      self[reg::kNvmRevision] = 0x02;
      // These check bytes are fixed and don't depend on either key.
      self[reg::kKeyCheck] = 0x11;
      self[reg::kKeyCheck + 1] = 0x22;
      self[reg::kKeyCheck + 2] = 0x33;
      break;
    default:
      break;
  }
}

}  // namespace rig::camera::sensors
