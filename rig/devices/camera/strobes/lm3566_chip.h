// The LM3566 dual flash-LED chip on I2C: register 0x01 powers up 0x80; the revision (0x0C) and the
// flags (0x0A, 0x0B) are a scenario's to set; the other registers keep what is written. Each LED's
// output follows the enable register and its code: a torch value (bit 3) lights the LEDs whose
// enable bits are set at the torch code's current, a flash value (bit 5 without bit 3) at the
// flash code's current. Every write transaction is logged with its time.
#pragma once

#include <cstdint>

#include "rig/devices/camera/strobes/logged_chip.h"

namespace rig::camera {

class Lm3566Chip : public LoggedRegisterChip {
 public:
  enum class Output : uint8_t { kOff, kTorch, kFlash };
  struct Led {
    Output output;
    double milliamps;  ///< 0 while off.
  };

  explicit Lm3566Chip(const Board& board, uint8_t revision = 3);

  void SetRevision(uint8_t revision);
  void SetFlags(uint8_t a, uint8_t b);
  /// LED 0 (LED1, cool) or 1 (LED2, warm).
  Led led(unsigned index);
};

}  // namespace rig::camera
