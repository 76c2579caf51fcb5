// The Dialog PMU on the SPMI bus, as far as its ADC goes (register map 1): two ports that sum the
// codes of their channel list round by round while their control register holds a rate code,
// raise an event line after each round, and restart their sums when the acknowledge register is
// read. The test mode opens when the configured 4-byte sequence is written behind its register.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/kernel/spmi_master.h"

namespace rig {

class DialogPmu : public SpmiRegisterChip {
 public:
  DialogPmu(Board& board, SpmiMaster& master, std::array<uint32_t, 2> lines, uint32_t unlock);

  void SetCode(uint8_t channel, uint16_t code) { codes_[channel] = code & 0xFFF; }
  bool port_running(uint32_t port) { return SpmiRegisterChip::ReadRegister(kBases[port]) != 0; }
  bool test_mode() const { return test_mode_; }

 protected:
  uint8_t ReadRegister(uint16_t address) override;
  void WriteRegister(uint16_t address, uint8_t value) override;

 private:
  static constexpr uint16_t kBases[2] = {0x3008, 0x30AA};
  static constexpr uint16_t kUnlock = 0x7000;

  struct Port {
    std::array<uint32_t, 16> sums{};
    uint32_t rounds = 0;
  };
  void Round(uint32_t port);

  SpmiMaster& master_;
  std::array<uint32_t, 2> lines_;
  uint32_t unlock_;
  uint32_t unlock_written_ = 0;
  bool test_mode_ = false;
  std::array<Port, 2> ports_;
  std::array<Timer, 2> timers_;
  std::map<uint8_t, uint16_t> codes_;
};

}  // namespace rig
