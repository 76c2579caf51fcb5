// A model's own timer: one action that can be scheduled, moved and called off.
#pragma once

#include <optional>
#include <utility>

#include "rig/board/board.h"

namespace rig {

class Timer {
 public:
  Timer(Board& board, Board::Action action) : board_(board), action_(std::move(action)) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { Stop(); }

  /// Each of these replaces what was scheduled before.
  void StartAt(Time time) { Schedule(time, Duration::zero()); }
  void Start(Duration delay) { StartAt(board_.now() + delay); }
  /// Fires every `period` from now on, without drift.
  void StartPeriodic(Duration period) { Schedule(board_.now() + period, period); }

  void Stop() {
    if (event_) board_.Cancel(*event_);
    event_.reset();
  }

  bool running() const { return event_.has_value(); }

 private:
  void Schedule(Time time, Duration period) {
    Stop();
    period_ = period;
    event_ = board_.At(time, [this] { Fire(); });
  }

  void Fire() {
    const Time due = event_->first;
    event_.reset();
    if (period_ > Duration::zero()) Schedule(due + period_, period_);
    action_();
  }

  Board& board_;
  Board::Action action_;
  Duration period_{};
  std::optional<Board::EventId> event_;
};

}  // namespace rig
