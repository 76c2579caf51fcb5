// The LM3567 four-output flash-LED chip on I2C: register 0x00 powers up 0x80; the revision (0x1B,
// 0x41 unless a scenario sets another) and the flags (0x14-0x16) are a scenario's to set; the
// other registers keep what is written. LED k (0-3) lights while its enable bit of 0x01 is set:
// at its torch code's current while the mode register 0x02 holds the torch value 0xAA, at its
// flash code's while it holds 0xFF. Every write transaction is logged with its time.
#pragma once

#include <cstdint>

#include "rig/devices/camera/strobes/logged_chip.h"

namespace rig::camera {

class Lm3567Chip : public LoggedRegisterChip {
 public:
  enum class Output : uint8_t { kOff, kTorch, kFlash };
  struct Led {
    Output output;
    double milliamps;
  };

  explicit Lm3567Chip(const Board& board, uint8_t revision = 0x41);

  void SetRevision(uint8_t revision);
  void SetFlags(uint8_t a, uint8_t b, uint8_t c);
  /// LED1-LED4 as 0-3: 0 and 1 cool, 2 and 3 warm.
  Led led(unsigned index);
};

}  // namespace rig::camera
