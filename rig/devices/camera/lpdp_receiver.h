// The LPDP receiver: storage over its register space, with the receivers' power words and the
// lanes' acknowledgements. In a power word bit 21 reads the reset status and is not kept; a write
// with bit 21 set and bit 0 clear powers the receiver off (a release still pending never ends),
// and a write with bit 0 set releases its reset, the status following 10 µs later. A lane's status
// bit 24 follows its control bit 0 after 1 µs.
//
// The plain face sets a lane's error counter and holds back a receiver's reset status or a lane's
// acknowledgement, as a faulty link would.
#pragma once

#include <array>
#include <cstdint>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig::camera {

class LpdpReceiver : public Storage {
 public:
  explicit LpdpReceiver(Board& board);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  /// Absolute address, as the processor would read it.
  uint32_t word(uint64_t address) { return static_cast<uint32_t>(Read(address - kBase, 4)); }
  void SetErrorCounter(unsigned lane, uint16_t count);
  void HoldResetStatus(unsigned receiver, bool hold) { hold_reset_.at(receiver) = hold; }
  void HoldAcknowledge(unsigned lane, bool hold) { hold_ack_.at(lane) = hold; }

 private:
  static constexpr uint64_t kBase = 0x2'2BC1'0000;

  int ReceiverOf(uint64_t offset) const;
  int LaneOfControl(uint64_t offset) const;

  Board& board_;
  std::array<bool, 2> reset_status_{};
  std::array<bool, 2> hold_reset_{};
  std::array<bool, 12> hold_ack_{};
  std::array<bool, 2> reset_pending_{};
  /// The release still to come; a power-off before it calls it off.
  std::array<Board::EventId, 2> reset_event_{};
};

}  // namespace rig::camera
