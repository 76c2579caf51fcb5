// The VD56G0 B revisions as the rig's chip model: identity, the firmware's boot states and
// progress bits as the boot commands move them, the public-key exchange, the nonce handshake of
// secure streaming and the NVM window, on the sensor base.
//
// Boot commands (register 0x0100): 0x01 takes the chip to clock configured (4); 0x04 sets the
// certificate bits, 0x08 the patch bit; 0x10 then 0x20 offer the sensor's key; 0x40 takes the
// host key written to its upload window and reaches the epoch; 0x80 starts the firmware
// (software standby, 7). A nonce update (0x0102 = 0x10) is taken at once. Stream commands
// (0x0102): 2 and 4 (secure) stream from the frame length, line length and output size that the
// settings wrote, at 162 MHz; 1 stops.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Vd56g0Model : public SensorModel {
 public:
  struct Identity {
    uint16_t device = 0x5060;
    uint16_t revision = 0x0B05;
    bool provisioned = true;
    uint8_t version = 0x0B;
  };
  struct Write {
    uint16_t reg;
    uint8_t value;
  };

  Vd56g0Model(Board& board, Identity identity);

  void SetSensorKey(const std::array<uint8_t, 56>& key) { sensor_key_ = key; }
  void SetNvm(std::vector<uint8_t> image) { nvm_ = std::move(image); }

  uint8_t state() const;
  std::array<uint8_t, 56> host_key() const;
  /// Boot commands received, in order.
  const std::vector<uint8_t>& commands() const { return commands_; }
  /// Every register write since power-up, in order.
  const std::vector<Write>& writes() const { return writes_; }

 protected:
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  void Command(uint8_t value);

  Identity identity_;
  std::array<uint8_t, 56> sensor_key_{};
  std::vector<uint8_t> nvm_;
  std::vector<uint8_t> commands_;
  std::vector<Write> writes_;
};

}  // namespace rig::camera::sensors
