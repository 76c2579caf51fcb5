// The projector module's temperature chip at 0x33 (16-bit register addresses, or one-byte ones
// where a board fits it so): identity 0E 74 at 0x00, the code at 30 °C in 0x0F (bits 5-0), status
// 0x24; writing 0x80 to 0x32 starts a conversion that is busy for 2 ms, and 0x32 then reads the
// code latched at its end (bits 5-0, bit 6 busy). The temperature is a scenario's; unnamed
// registers are storage.
#pragma once

#include <cstdint>

#include "rig/devices/camera/strobes/logged_chip.h"

namespace rig::camera {

class TukkoChip : public LoggedRegisterChip {
 public:
  static constexpr uint8_t kAddress = 0x33;

  explicit TukkoChip(const Board& board, uint8_t baseline = 0x20, unsigned address_bytes = 2);

  /// The code the next conversion latches: baseline + (°C - 30) / 2.58, rounded.
  void SetCelsius(double celsius);
  void SetCode(uint8_t code);
  /// A stuck chip answers busy for ever.
  void SetStuck(bool stuck) { stuck_ = stuck; }
  uint8_t baseline() const { return baseline_; }
  unsigned conversions() const { return conversions_; }

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  uint8_t baseline_;
  uint8_t code_;
  uint8_t latched_ = 0;
  bool converting_ = false;
  bool stuck_ = false;
  Time done_at_{};
  unsigned conversions_ = 0;
};

}  // namespace rig::camera
