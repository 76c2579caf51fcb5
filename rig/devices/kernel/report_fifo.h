// The report FIFO with the debug reader at its far end, and the wrapper unit that gathers its
// interrupts.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "kernel/dev/wire/report_fifo.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

/// Only the co-processor's own bank interrupts.
class FifoUnit : public Storage {
 public:
  FifoUnit(Board& board, const std::string& name, uint64_t base, uint32_t bank = 0);

  Line& interrupt() { return interrupt_; }
  void Signal(uint32_t source, kernel::wire::fifo_unit::Direction direction);
  void SignalEvent(uint32_t source);

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Latch(uint32_t status, base::Bit bit);
  void Update();

  const uint32_t bank_;
  Line interrupt_;
};

class ReportFifo : public Storage {
 public:
  static constexpr size_t kOutboundCapacity = 2048;
  static constexpr size_t kInboundCapacity = 256;

  ReportFifo(Board& board, const std::string& name, uint64_t base, FifoUnit& unit, uint32_t source);

  /// The reader takes up to `count` of the bytes that the firmware has written.
  std::vector<uint8_t> Take(size_t count = SIZE_MAX);
  /// The reader sends bytes. The run fails if they do not fit.
  void Send(std::span<const uint8_t> bytes);
  size_t bytes_waiting() const { return outbound_.size(); }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  FifoUnit& unit_;
  const uint32_t source_;
  std::deque<uint8_t> outbound_;
  std::deque<uint8_t> inbound_;
};

}  // namespace rig
