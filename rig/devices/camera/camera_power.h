// The camera's power rails as the board wires them: each rail follows a pin or an expander output,
// every switch is logged with its time, and a chip on a rail that is off refuses its address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"

namespace rig::camera {

class CameraPower {
 public:
  struct Event {
    Time at;
    std::string text;  ///< "strobe enable on", "BUCK0 1800 mV".
  };
  using Rail = unsigned;

  explicit CameraPower(Board& board);
  CameraPower(const CameraPower&) = delete;
  CameraPower& operator=(const CameraPower&) = delete;
  ~CameraPower();

  Rail AddRail(std::string name, bool on = false);
  /// Logs a change.
  void Set(Rail rail, bool on);
  bool on(Rail rail) const { return rails_.at(rail).on; }
  const std::string& name(Rail rail) const { return rails_.at(rail).name; }
  /// A line of the log that is no switch, such as a regulator's new voltage.
  void Note(std::string text);

  /// Hears every switch of a rail, after it is logged. Listeners stay until the supply goes.
  void OnSwitch(std::function<void(Rail rail, bool on)> listener) {
    listeners_.push_back(std::move(listener));
  }

  /// Puts `chip` on `bus` at `address`, answering only while every rail of `rails` is on.
  void Attach(I2cBus& bus, uint8_t address, I2cSlave& chip, std::vector<Rail> rails);

  const std::vector<Event>& log() const { return log_; }
  bool Logged(std::string_view text) const;

 private:
  struct RailState {
    std::string name;
    bool on;
  };
  class PoweredChip;

  Board& board_;
  std::vector<RailState> rails_;
  std::vector<std::unique_ptr<PoweredChip>> chips_;
  std::vector<Event> log_;
  std::vector<std::function<void(Rail, bool)>> listeners_;
};

}  // namespace rig::camera
