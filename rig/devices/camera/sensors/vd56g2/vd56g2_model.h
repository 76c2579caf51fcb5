// The VD56G2 as the rig's chip model: identity, the firmware's boot states as the boot commands
// move them, the streaming commands, the temperature reading and the NVM window, on the sensor
// base. The chip never reports itself provisioned and offers no key.
//
// Boot commands (register 0x0200): 0x01 takes the chip to clock configured (4); 0x02, 0x04 and
// 0x40 close the certificate and the two patches; 0x80 starts the firmware (software standby,
// 7). Stream commands (0x0202): 2 streams (8), 1 stops (7). The frames run from the frame
// length, line length and output size that the settings wrote, at 168 MHz.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Vd56g2Model : public SensorModel {
 public:
  struct Identity {
    uint16_t device = 0x5062;
    uint16_t revision = 0x0B03;
  };
  struct Write {
    uint16_t reg;
    uint8_t value;
  };

  Vd56g2Model(Board& board, Identity identity);

  void SetNvm(std::vector<uint8_t> image) { nvm_ = std::move(image); }
  /// The die temperature that the next temperature request latches, in °C (quarter degrees).
  void SetDieTemperature(double celsius) { die_celsius_ = celsius; }

  uint8_t state() const;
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
  double die_celsius_ = 25.0;
  std::vector<uint8_t> nvm_;
  std::vector<uint8_t> commands_;
  std::vector<Write> writes_;
};

}  // namespace rig::camera::sensors
