// The projector module's capacitance monitor on I2C at 0x66: 16-bit register addresses,
// big-endian 32-bit registers 0x20 apart, unnamed registers storage. Its identity (0x3FE0), status
// word with the arm state (0x8860), scale (0x0880), raw count (0x1800) and OTP blocks (0x4000 +
// 0x200 n) are a scenario's. A measurement starts when 0x88A0 and 0x88C0 are both written 3 (an
// unarmed chip) or when the two command words reach 0x8820 and 0x8840 in that order (an armed
// one); 0x88E0 bit 0 rises a settable 3-5 ms later. The key word's arrival is counted.
#pragma once

#include <cstdint>
#include <span>

#include "rig/devices/camera/strobes/logged_chip.h"

namespace rig::camera {

class ZelkorChip : public LoggedRegisterChip {
 public:
  static constexpr uint8_t kAddress = 0x66;

  explicit ZelkorChip(const Board& board);

  void SetWord(uint16_t reg, uint32_t value);
  uint32_t Word(uint16_t reg);
  void SetStatus(uint32_t status) { SetWord(0x8860, status); }
  void SetScale(uint32_t low, uint32_t high) { SetWord(0x0880, high << 10 | low); }
  void SetCount(uint32_t count) { SetWord(0x1800, count); }
  /// The module record, laid over the OTP blocks 64 bytes a block.
  void SetOtp(std::span<const uint8_t> record);
  void SetMeasureDelay(Duration delay) { delay_ = delay; }
  unsigned key_writes() const { return key_writes_; }
  unsigned measurements() const { return measurements_; }

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  void WordWritten(uint16_t reg, uint32_t value);
  void StartMeasurement();

  Duration delay_ = std::chrono::milliseconds(4);
  Time ready_at_{};
  bool measuring_ = false;
  bool start_a_ = false, start_b_ = false, command0_ = false;
  unsigned key_writes_ = 0;
  unsigned measurements_ = 0;
};

}  // namespace rig::camera
