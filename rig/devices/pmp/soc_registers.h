// A stretch of the SoC's register space that the sampler reads: sparse registers, each a stored
// value or a counter that runs with virtual time. What nothing holds reads as 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "rig/board/board.h"

namespace rig {

class SocRegisters : public Device {
 public:
  SocRegisters(Board& board, const std::string& name, uint64_t base, uint64_t size);

  void Set(uint64_t offset, uint64_t value) { values_[offset] = value; }
  /// A counter at `offset` that counts `hertz` from now on, from `start`.
  void SetCounter(uint64_t offset, uint64_t hertz, uint64_t start = 0);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct Counter {
    uint64_t hertz;
    uint64_t start;
    Time since;
  };
  uint64_t ValueAt(uint64_t offset);

  Board& board_;
  std::map<uint64_t, uint64_t> values_;
  std::map<uint64_t, Counter> counters_;
};

}  // namespace rig
