// The SoC's force-wake block: a request register, and a status register whose bits follow it once
// the resources are awake.
#pragma once

#include <cstdint>
#include <string>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig {

// Keeps a request and a status register in one window. A dropped request leaves the status at
// once, while a new one appears only when the timer fires and copies the requests as they stand
// then.
class WakeGates : public Storage {
 public:
  static constexpr uint64_t kWindowSize = 0x1000;

  WakeGates(Board& board, const std::string& name, uint64_t base, uint32_t request_offset,
            uint32_t status_offset)
      : Storage(kWindowSize),
        board_(board),
        request_offset_(request_offset),
        status_offset_(status_offset),
        awake_(board, [this] { Poke32(status_offset_, requests()); }) {
    board.bus().AddDevice(name, base, kWindowSize, *this);
  }

  uint32_t requests() const { return Peek32(request_offset_); }
  uint32_t awake() const { return Peek32(status_offset_); }

  void Write(uint64_t offset, unsigned size, uint64_t value) override {
    Poke(offset, size, value);
    if (offset != request_offset_) return;
    // With 0b0011 awake and 0b0110 requested, the status falls to 0b0010 now and becomes 0b0110
    // after the delay.
    Poke32(status_offset_, awake() & requests());
    // A running timer is not restarted, so a request made meanwhile shares the earlier one's
    // remaining delay.
    if (awake() != requests() && !awake_.running()) awake_.Start(board_.Jitter(kWakeTime));
  }

 private:
  static constexpr Duration kWakeTime = 200us;

  Board& board_;
  const uint32_t request_offset_;
  const uint32_t status_offset_;
  Timer awake_;
};

}  // namespace rig
