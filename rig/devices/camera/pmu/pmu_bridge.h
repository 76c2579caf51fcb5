// One serial bridge of the camera PMU: an I2C bus at 1 MHz, two command FIFOs (LP, HP) that take
// packets in the revision's encoding, two read FIFOs, and the bridge's registers. Complete
// packets play in order, HP first, one at a time while the bridge is enabled and not paused. A
// packet with the completion flag records its own id in LAST_INT_CMD_ID, sets the done flag and
// raises the priority's completion line. A NACK records itself, raises the NACK line and halts
// that FIFO until MAN_FIFO_CTRL flushes or skips.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig::camera {

class PmuBridge {
 public:
  /// Raises one of the PMU's interrupt lines.
  using RaiseLine = std::function<void(unsigned line)>;
  /// Sets or clears this bridge's bit of the shared EVENT register.
  using MarkNack = std::function<void()>;

  PmuBridge(Board& board, unsigned index, bool b0, RaiseLine raise, MarkNack nack);

  I2cBus& bus() { return bus_; }
  /// The register at `offset`, as the firmware would read it, without side effects.
  uint8_t Peek(uint8_t offset) const { return registers_[offset]; }

  // Faces.
  /// The next reading of the LP command occupancy answers 192 once.
  void AnswerFullOnce() { full_once_ = true; }
  /// While held (another master owns the bus) nothing plays: packets stay in their FIFOs.
  void Hold(bool held);
  /// Sets the error events and raises the error line.
  void RaiseError(uint8_t error0, uint8_t error1);
  /// Records a NACK with the given NACK_INFO0 and NACK_INFO1, without a packet behind it: this
  /// bridge's EVENT bit and the NACK line, the FIFOs as they are.
  void RaiseNack(uint8_t info0, uint8_t info1);
  /// Sets the overflow-warning bytes (HP command, LP command, HP read, LP read).
  void SetOverflowWarnings(const std::array<uint8_t, 4>& warnings);
  /// The ids of the packets played with the completion flag, in order, for a scenario.
  const std::vector<uint8_t>& flagged() const { return flagged_; }
  const std::vector<uint8_t>& played() const { return played_; }

  // Register access from the PMU.
  uint8_t Read(uint8_t offset);
  void Write(uint8_t offset, uint8_t value);

 private:
  enum Priority : unsigned { kLp = 0, kHp = 1 };
  struct Packet {
    uint8_t id;
    bool completion;
    uint8_t address_byte;
    std::vector<uint8_t> bytes;  ///< Of a write.
    size_t read_count;           ///< Of a read.
    size_t size;                 ///< In the FIFO.
  };

  /// The complete packet at the head of a FIFO, if any.
  std::optional<Packet> Head(Priority priority) const;
  void TryStart();
  void Finish();
  void Play(Priority priority, const Packet& packet);
  void Nack(Priority priority, const Packet& packet);
  void ManualControl(uint8_t value);
  uint8_t Occupancy(Priority priority) const;

  Board& board_;
  const unsigned index_;
  const bool b0_;
  RaiseLine raise_;
  MarkNack nack_;
  I2cBus bus_;
  std::array<uint8_t, 256> registers_{};
  std::array<std::deque<uint8_t>, 2> commands_;
  std::array<std::deque<uint8_t>, 2> reads_;
  std::array<bool, 2> halted_{};
  /// A write packet left the bus started: the next read to the same device repeats the start.
  bool open_ = false;
  bool full_once_ = false;
  bool held_ = false;
  Timer playing_;
  std::optional<std::pair<Priority, Packet>> current_;
  std::vector<uint8_t> flagged_;
  std::vector<uint8_t> played_;
};

}  // namespace rig::camera
