// The camera processor's performance counters. The cycle counter follows virtual time; the rig sees
// no events, so the programmable counters keep what is written to them.
#pragma once

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig::camera {

class Counters : public Storage {
 public:
  explicit Counters(Board& board);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void CatchUp();

  Board& board_;
  uint64_t counted_until_ = 0;  ///< In counts since time zero.
};

}  // namespace rig::camera
