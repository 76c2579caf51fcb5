// The GPU's power controller (register window 0) as the performance-state register shows it: a
// request of state | 0x10 keeps bit 4 set for the change's busy time, after which bits 0 to 3
// read the state in force. The model keeps how long the GPU spent in each state and the states it
// entered, and tells the GPU's other blocks when it goes off: their work is lost. Its cycle
// counter runs at each state's frequency, so that it reads the cycles the GPU has clocked.
//
//   PowerController& harrow = gpu.gpu().power();
//   harrow.state();           // 0 while the GPU is off
//   harrow.time_in(3);        // virtual time spent at performance state 3
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class PowerController : public Storage {
 public:
  static constexpr uint32_t kStates = 16;
  /// How long a change takes.
  static constexpr Duration kChangeTime = std::chrono::microseconds(20);

  explicit PowerController(Board& board);

  uint32_t state() const { return state_; }
  /// Changes the firmware asked for, over the model's life.
  uint32_t changes() const { return changes_; }
  /// Virtual time spent at `state`, up to now.
  Duration time_in(uint32_t state) const;
  /// Every state entered, in order.
  const std::vector<uint32_t>& entered() const { return entered_; }
  /// The clock of each performance state, MHz; the board's truth.
  void SetFrequencies(const std::array<uint32_t, kStates>& mhz) { mhz_ = mhz; }
  /// GPU cycles clocked so far.
  uint64_t cycles() const;
  /// Called whenever the GPU reaches state 0.
  void OnOff(std::function<void()> off) { off_ = std::move(off); }

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Enter(uint32_t state);

  Board& board_;
  uint32_t state_ = 0;
  uint32_t changes_ = 0;
  Time since_{};
  std::array<Duration, kStates> time_{};
  std::vector<uint32_t> entered_;
  std::array<uint32_t, kStates> mhz_{};
  std::function<void()> off_;
};

}  // namespace rig
