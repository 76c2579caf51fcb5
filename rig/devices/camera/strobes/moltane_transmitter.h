// The time-of-flight laser transmitter on I2C at 0x33: its identity (0E 75), its one-time values
// (voltage setting 0x2E, bank codes 0x2F-0x30, type 0x3D), arming status 0x40, faults 0x43-0x46
// and state machine 0x57 are a scenario's to set and ignore writes; the configuration registers
// 0x25-0x3F otherwise keep what is written. The ADC converts the started channel's code (a
// scenario's, per channel), answering busy for one read first; the head-room sampler answers a
// scenario's code. It emits while 0x55 is 1 and the intensity 0x54 is not 0, and logs each change
// of emission with its time. Every write transaction is logged.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/devices/camera/strobes/logged_chip.h"

namespace rig::camera {

class MoltaneTransmitter : public LoggedRegisterChip {
 public:
  struct Emission {
    Time at;
    bool on;
  };

  explicit MoltaneTransmitter(const Board& board);

  void SetIdentity(uint8_t high, uint8_t low);
  /// Sets a register that the chip holds for itself (one-time values, status, faults).
  void Set(uint8_t reg, uint8_t value);
  /// The 10-bit code that a conversion of `channel` gives.
  void SetAdcCode(unsigned channel, uint16_t code);
  void SetSamplerCode(uint16_t code);

  bool emitting();
  const std::vector<Emission>& emissions() const { return emissions_; }
  /// Conversions started, by channel, in order.
  const std::vector<unsigned>& conversions() const { return conversions_; }

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  bool Held(uint32_t address) const;
  void NoteEmission();

  std::array<uint16_t, 16> adc_codes_{};
  uint16_t sampler_code_ = 0;
  int channel_ = -1;
  bool busy_ = false;
  bool was_emitting_ = false;
  std::vector<Emission> emissions_;
  std::vector<unsigned> conversions_;
};

/// The transmitter's over-voltage monitor at 0x34: its state (0x14, 3 when normal) and fault bits
/// (0x10) are a scenario's.
class MoltaneMonitor : public LoggedRegisterChip {
 public:
  explicit MoltaneMonitor(const Board& board, uint8_t state = 3, uint8_t faults = 0);
};

}  // namespace rig::camera
