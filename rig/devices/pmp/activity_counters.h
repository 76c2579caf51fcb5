// A window of free-running 64-bit activity counters: each counts at the rate it is given, in
// counts per second of virtual time, and may be bumped at once. The firmware reads a counter
// whole or as two 32-bit halves; writes are ignored, as the counters are read-only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "rig/board/board.h"

namespace rig {

class ActivityCounters : public Device {
 public:
  ActivityCounters(Board& board, const std::string& name, uint64_t base, uint64_t size);

  /// From now on the counter at `offset` grows by `per_second`.
  void SetRate(uint64_t offset, double per_second);
  void Add(uint64_t offset, uint64_t count);
  uint64_t Value(uint64_t offset);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t, unsigned, uint64_t) override {}

 private:
  struct Counter {
    double count = 0;
    double rate = 0;
    Time since{};
  };
  Counter& Bring(uint64_t offset);
  Counter& BringUpToDate(Counter& counter);

  Board& board_;
  std::map<uint64_t, Counter> counters_;
};

}  // namespace rig
