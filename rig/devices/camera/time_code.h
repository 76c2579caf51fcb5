// The ISP's 64-bit time code: a counter of the 24 MHz reference divided by 2^mode, which runs only
// while enabled. It is continuous across changes of the mode, held while off and 0 at power-on. A
// read of the low half latches the high half, so that the pair is read as one value.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "rig/board/board.h"

namespace rig::camera {

class TimeCode {
 public:
  explicit TimeCode(Board& board) : board_(board) {}

  /// A write of the control word: the mode and the enable.
  void Control(uint32_t word);
  uint32_t control() const { return control_; }
  /// The low half, which latches the high half.
  uint32_t ReadLow();
  uint32_t latched_high() const { return latched_high_; }
  /// The count as it stands, without touching the latch.
  uint64_t Now() const;

  /// Makes the counter run `factor` times as fast as the reference, for a clock that has drifted.
  void SpeedUp(uint32_t factor);
  /// As after a loss of power.
  void Reset();

 private:
  /// Takes the count up to now, so that a change applies from here on.
  void Fold();
  uint64_t TicksSinceFold() const;

  Board& board_;
  uint32_t control_ = 0;
  uint32_t latched_high_ = 0;
  uint32_t factor_ = 1;
  uint64_t count_ = 0;
  /// Reference ticks not yet worth a whole count in the current mode.
  uint64_t remainder_ = 0;
  base::Ticks folded_at_{};
};

}  // namespace rig::camera
