// The CD3710 bias supply on I2C as the bus sees it: a register file behind a one-byte sub-address.
// Its identity and its two maximum codes are the chip's own and ignore writes (a scenario sets the
// maxima); the status bytes clear where ones are written and are raised by a scenario. Its first
// address after power-up goes unanswered while it wakes. Each write transaction is logged with
// its time; the outputs follow the codes while their bits of the output control are set.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rig/board/time.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class Board;

class Cd3710Chip : public I2cRegisterChip {
 public:
  /// The bytes that one write transaction carried after the sub-address.
  struct RegisterWrite {
    Time at;
    uint8_t reg;
    std::vector<uint8_t> bytes;
  };
  /// Synthetic.
  static constexpr uint8_t kIdentity[2] = {0x37, 0x10};
  static constexpr uint8_t kVposMaxDefault = 0xFF;
  static constexpr uint16_t kVnegMaxDefault = 0x1FF;

  explicit Cd3710Chip(const Board& board);

  /// As after its supply came on: registers cleared, the next address unanswered.
  void PowerUp();
  void SetMaxima(uint8_t vpos, uint16_t vneg);
  /// Sets status bits, as a fault would.
  void RaiseStatus(uint8_t first, uint8_t second, uint8_t third);

  /// mV while enabled.
  std::optional<int> vpos_millivolts();
  std::optional<int> vneg_millivolts();
  const std::vector<RegisterWrite>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  void Stop() override;

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  const Board& board_;
  bool waking_ = true;
  uint8_t vpos_max_ = kVposMaxDefault;
  uint16_t vneg_max_ = kVnegMaxDefault;
  bool writing_ = false;
  std::vector<uint8_t> pending_;
  std::vector<RegisterWrite> writes_;
};

}  // namespace rig
