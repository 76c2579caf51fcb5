// One of a processor's two generic timers: a comparison with the system counter.
#pragma once

#include <cstdint>

#include "rig/board/device.h"
#include "rig/board/timer.h"

namespace rig {

class GenericTimer {
 public:
  /// The registers, numbered as the last field of their encodings.
  enum class Register { kRemaining = 0, kControl = 1, kCompare = 2 };

  explicit GenericTimer(Board& board) : board_(board), expiry_(board, [this] { Update(); }) {}

  /// High while the timer is enabled, unmasked and expired. The board wires it to its interrupt
  /// controller.
  Line& output() { return output_; }
  /// How often the output has gone high: the periods of a kernel's tick, which a scenario can
  /// count where the image's own clock matters.
  uint64_t expiries() const { return expiries_; }

  uint64_t Read(Register which) const;
  void Write(Register which, uint64_t value);
  void Reset() { Write(Register::kControl, 0); }

 private:
  bool Expired() const { return enabled_ && board_.Counter() >= compare_; }
  void Update();

  Board& board_;
  Timer expiry_;
  Line output_;
  base::Ticks compare_;
  bool enabled_ = false;
  bool masked_ = false;
  uint64_t expiries_ = 0;
};

}  // namespace rig
