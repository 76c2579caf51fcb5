// The audio codec on "i2cm0": 32-bit registers at 32-bit addresses, both sent most significant
// byte first, the address stepping by one a byte. What the driver uses of it: its identity, the
// internal RC oscillator's enable and its not-ready flag, which stays up for a few reads of the
// interrupt register after each switch, and plain storage for the clock and serial-port registers.
#pragma once

#include <cstdint>
#include <map>

#include "rig/devices/buses/slave.h"

namespace rig {

class Cs42l77 : public I2cRegisterChip {
 public:
  static constexpr uint8_t kAddress = 0x25;  ///< 7 bits.
  static constexpr uint32_t kDeviceIdRegister = 0, kDeviceId = 0x42A77;
  static constexpr uint32_t kBlockEnable = 0x010000, kRcoEnable = 1u << 6;
  static constexpr uint32_t kClockSelect = 0x020000, kSelectRco = 1u << 5;
  static constexpr uint32_t kCodecInterrupt = 0x040014, kRcoNotReady = 1u << 3;

  Cs42l77();

  uint32_t word(uint32_t address) const;
  void set_word(uint32_t address, uint32_t value) { words_[address] = value; }
  /// Reads of the interrupt register that show the oscillator unsettled after a switch; -1: never
  /// settles.
  void set_settle_reads(int reads) { settle_reads_ = reads; }
  bool rco_on() const { return (word(kBlockEnable) & kRcoEnable) != 0; }
  /// Complete 32-bit writes, per register.
  unsigned writes(uint32_t address) const;

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  void Store(uint32_t address, uint32_t value);

  std::map<uint32_t, uint32_t> words_;
  std::map<uint32_t, unsigned> writes_;
  uint32_t pending_ = 0;  ///< The bytes of the word being written.
  int settle_reads_ = 3;
  int unsettled_ = 0;
  bool showing_not_ready_ = false;
};

}  // namespace rig
