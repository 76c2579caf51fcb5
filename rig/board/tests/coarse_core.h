// A core for tests of what a board does around its cores' turns.
#pragma once

#include <chrono>
#include <string>

#include "rig/board/board.h"

namespace rig {

/// Always runnable, and every access costs 100 ns, so its turns run past their end by what the
/// last access cost: an event due within an access fires when the access ends.
class CoarseCore : public Runner {
 public:
  explicit CoarseCore(Board& board) : board_(board) { board_.Attach(*this); }
  ~CoarseCore() { board_.Detach(*this); }
  CoarseCore(const CoarseCore&) = delete;
  CoarseCore& operator=(const CoarseCore&) = delete;

  bool CanRun() const override { return true; }
  void Run() override {
    while (!board_.Spend(kAccess)) {
    }
  }
  std::string Describe() override { return "a core of 100-ns accesses\n"; }

  static constexpr Duration kAccess = std::chrono::nanoseconds(100);

 private:
  Board& board_;
};

}  // namespace rig
