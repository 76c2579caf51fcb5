// The ISP's four hardware timers. A running timer counts the 24 MHz timer clock divided by
// (divisor + 1); when the count reaches the target it sets kTargetReached in its status and
// starts again from 0 (auto-reload) or stops there. Its line is high while status & enable has a
// bit. With the external trigger selected, the count waits for an edge of its source. The
// registers live in the storage of the block that holds them, so that what is written there
// directly stays visible.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig::camera {

class IspTimer {
 public:
  /// A start of the count: from a stop, from an edge of the external trigger, or again from 0
  /// with the clear bit while counting. `period` is what the target and divisor make of it.
  struct Start {
    Time at;
    uint32_t target;
    uint32_t divisor;  ///< The count's divisor, the register's value + 1.
    bool autoReload;
    Duration period;
  };

  IspTimer(Board& board, Storage& storage, uint64_t base);

  uint32_t Read(uint32_t offset);
  void Write(uint32_t offset, uint32_t value);
  /// An edge of an external trigger source, as the register's encoding numbers it.
  void ExternalTrigger(uint32_t source, bool falling);
  Line& line() { return line_; }
  /// As after a loss of power.
  void Reset();
  /// Every start since the board began or the last ClearStarts, oldest first.
  const std::vector<Start>& starts() const { return starts_; }
  void ClearStarts() { starts_.clear(); }

 private:
  uint32_t reg(uint32_t offset) const { return storage_.Peek32(base_ + offset); }
  void set_reg(uint32_t offset, uint32_t value) { storage_.Poke32(base_ + offset, value); }
  uint32_t divisor() const;
  /// The count as it stands, taken into the value register.
  uint32_t Count();
  /// Counting from `count` at this moment on, or held.
  void Run(uint32_t count, bool counting);
  void Schedule();
  void Expire();
  void Update();
  void NoteStart();

  Board& board_;
  Storage& storage_;
  const uint64_t base_;
  bool counting_ = false;
  base::Ticks counting_since_{};
  uint32_t count_at_since_ = 0;
  base::Ticks reaches_target_{};
  rig::Timer expiry_;
  Line line_;
  std::vector<Start> starts_;
};

/// The four timers, at their place in the host interface block.
class IspTimers {
 public:
  IspTimers(Board& board, Storage& storage);

  /// Whether `offset` of the block is a timer's register.
  static bool Holds(uint64_t offset);
  uint32_t Read(uint64_t offset);
  void Write(uint64_t offset, uint32_t value);

  IspTimer& timer(unsigned index) { return *timers_.at(index); }
  void Reset();

 private:
  std::array<std::unique_ptr<IspTimer>, 4> timers_;
};

}  // namespace rig::camera
