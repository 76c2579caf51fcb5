// The ISP's programmed-I/O DMA engine. It takes up to eight commands; each runs after a cost in
// virtual time, one after the other. Operation 0 executes a packet list (write packets into the
// windows, and generic packets between memory and registers), operation 1 executes a list whose
// register reads land in memory, operation 2 copies memory. A command with the notify bit counts
// in the completion counter and raises interrupt status bit 0; the line is status & enable. It is
// a bus master: a packet outside its window, an unknown kind or unmapped memory fails the run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"

namespace rig::camera {

class PioDma : public Device {
 public:
  static constexpr uint64_t kSize = 0x1000;
  static constexpr unsigned kSlots = 8;

  PioDma(Board& board, std::string name);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;
  Line& line() { return line_; }
  /// Every register word as the driver last set it, for a scenario to read.
  uint32_t Peek(uint32_t offset) const { return words_[offset / 4]; }
  /// Commands that have completed, notifying or not.
  unsigned completed() const { return completed_; }

 private:
  struct Command {
    uint32_t word;
    uint64_t list;
    uint64_t destination;
  };

  void Start(uint32_t word);
  void Finish();
  void Execute(const Command& command);
  /// Runs the packets of `words` words at `list`; read-back data go to `destination` onwards.
  void RunList(uint64_t list, uint32_t words, uint64_t* destination);
  uint32_t RunWritePacket(uint64_t at, uint32_t header, uint64_t* destination);
  void RunGenericPacket(uint64_t at);
  uint64_t WindowBase(uint32_t window) const;
  void Update();

  Board& board_;
  std::string name_;
  uint32_t words_[kSize / 4] = {};
  std::deque<Command> queue_;
  Timer done_;
  uint32_t counter_ = 0;
  unsigned completed_ = 0;
  Line line_;
};

}  // namespace rig::camera
