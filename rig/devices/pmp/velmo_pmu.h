// The Velmo PMU on the SPMI bus, as far as its ADC goes: two conversion ports that sum 12-bit codes
// round by round and raise an event line after each round, and the battery telemetry block.
//
// A port runs while its rate register's bits 2-3 are 01 and the master enable's bit 0 is set; its
// rate code sets the interval of its rounds. Writing its second start register restarts its sums.
// A scenario sets the code that each input channel converts to, and the battery's state.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/kernel/spmi_master.h"

namespace rig {

class VelmoPmu : public SpmiRegisterChip {
 public:
  /// `lines` are the master's event lines of the two ports.
  VelmoPmu(Board& board, SpmiMaster& master, std::array<uint32_t, 2> lines);

  /// What input `channel` converts to, from now on.
  void SetCode(uint8_t channel, uint16_t code) { codes_[channel] = code & 0xFFF; }
  /// The battery as its telemetry block shows it while it runs: 16.16 mW, mV and A.
  void SetBattery(double milliwatts, double millivolts, double amperes);

  /// Rounds converted on a port since power-on.
  uint64_t rounds(uint32_t port) const { return ports_[port].total_rounds; }
  /// Rounds after which the port's event line was raised.
  uint64_t events(uint32_t port) const { return ports_[port].events; }
  bool port_running(uint32_t port);
  bool battery_running() { return ReadRegister(kBatteryControl) == kBatteryStart; }
  /// The interval of a port's rounds as its rate code gives it.
  Duration interval(uint32_t port);

 protected:
  uint8_t ReadRegister(uint16_t address) override;
  void WriteRegister(uint16_t address, uint8_t value) override;

 private:
  static constexpr uint16_t kMasterEnable = 0x1818;
  static constexpr uint16_t kBatteryBlock = 0x8200;
  static constexpr uint16_t kBatteryControl = 0x7E0B;
  static constexpr uint8_t kBatteryStart = 0x87;

  struct Port {
    uint16_t control, list, results, rounds, mask;
    std::array<uint32_t, 16> sums{};
    uint32_t round_count = 0;
    uint64_t total_rounds = 0;
    uint64_t events = 0;
  };

  void Round(uint32_t port);
  void Schedule(uint32_t port);
  void PutBattery(uint32_t offset, double value);

  SpmiMaster& master_;
  std::array<uint32_t, 2> lines_;
  std::array<Port, 2> ports_;
  std::array<Timer, 2> timers_;
  std::map<uint8_t, uint16_t> codes_;
};

}  // namespace rig
