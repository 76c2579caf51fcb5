// What the strobe chips' models share: a register chip on I2C that keeps a timed log of every
// write transaction (the first register and the bytes written from it), so that a scenario judges
// a driver by what reached the chip and when.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/board/time.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class Board;

namespace camera {

class LoggedRegisterChip : public I2cRegisterChip {
 public:
  struct RegisterWrite {
    Time at;
    uint32_t reg;
    std::vector<uint8_t> bytes;
  };

  LoggedRegisterChip(const Board& board, unsigned address_bytes)
      : I2cRegisterChip(address_bytes), board_(board), address_bytes_(address_bytes) {}

  const std::vector<RegisterWrite>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }
  /// The writes that reached `reg` (as the first register of the transaction), in order.
  std::vector<std::vector<uint8_t>> WritesTo(uint32_t reg) const;
  /// Every byte written to `reg`, the registers a transaction's later bytes reached included.
  std::vector<uint8_t> ValuesOf(uint32_t reg) const;
  /// Refuses the next `count` reads (no acknowledge of the address).
  void RefuseReads(unsigned count) { refused_reads_ = count; }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  void Stop() override;

 protected:
  const Board& board_;

 private:
  const unsigned address_bytes_;
  bool writing_ = false;
  unsigned refused_reads_ = 0;
  std::vector<uint8_t> pending_;
  std::vector<RegisterWrite> writes_;
};

}  // namespace camera
}  // namespace rig
