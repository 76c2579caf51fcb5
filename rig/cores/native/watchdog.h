// Notices an image that runs on and on without letting virtual time pass. Such a loop never calls
// the rig, so only a signal can get hold of it.
#pragma once

#include <csignal>
#include <cstdint>
#include <ctime>
#include <functional>

#include "rig/board/board.h"

namespace rig {

class Watchdog {
 public:
  /// Called in a signal handler, again and again once the board's limit has passed, with the
  /// address of the interrupted instruction. It need not return.
  using Alarm = std::function<void(uintptr_t instruction)>;

  Watchdog(const Board& board, Alarm alarm);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();

 private:
  static void OnSignal(int, siginfo_t* signal, void* context);
  void Tick(uintptr_t instruction);

  const Board& board_;
  const Alarm alarm_;
  timer_t timer_;
  Time last_seen_{};
  unsigned ticks_standing_ = 0;
};

}  // namespace rig
