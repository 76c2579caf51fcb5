// The projector's temperature chip as the hub's board fits it: at 0x33 on I2C bus 0, behind the
// sensor control module, with one-byte register addresses, its baseline code 20. Beside what the
// chip does (the module's own model), it keeps a timed log of every transfer that reached it:
// when it started and stopped on the bus, the register it began at and the bytes read or written.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/board/time.h"
#include "rig/devices/camera/strobes/tukko_chip.h"

namespace rig {

class HubTemperatureChip : public camera::TukkoChip {
 public:
  /// SYNTHETIC: the baseline code of the hub board's chip; no document gives it.
  static constexpr uint8_t kBaseline = 20;

  struct Transfer {
    Time start;
    Time end;
    bool read;
    uint32_t reg;
    std::vector<uint8_t> bytes;  ///< Read, or written from `reg` on.
  };

  explicit HubTemperatureChip(const Board& board) : TukkoChip(board, kBaseline, 1) {}

  const std::vector<Transfer>& transfers() const { return transfers_; }
  void ClearTransfers() { transfers_.clear(); }
  /// The transfers that read `reg` (as their first register), in order.
  std::vector<Transfer> ReadsOf(uint32_t reg) const;

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;
  void Stop() override;

 private:
  bool open_ = false;
  Transfer current_{};
  std::vector<uint8_t> written_;
  std::vector<Transfer> transfers_;
};

}  // namespace rig
