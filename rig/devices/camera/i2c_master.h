// One of the ISP's I2C masters on its bus. The driver fills the transmit FIFO with a
// transaction's entries; from its first entry the controller clocks it out at the rate that the
// divisor and the timing word give (nine clocks a byte, one for each start and stop), and at its
// stop sets kTransferComplete, with kNack when an address or a byte went unacknowledged (the rest
// of that transaction is dropped). The next transaction waits until kTransferComplete has been
// cleared, so every completion interrupts alone. The plain face plays the wires and the chips:
// a clock or data line held low, a stretched clock, a jam, refused addresses.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig::camera {

class I2cMaster : public Device {
 public:
  /// What one transaction carried, for a scenario to judge.
  struct Transaction {
    Time started;
    Time ended;
    std::vector<uint32_t> entries;  ///< As written, up to the one with the stop.
    std::vector<uint8_t> received;
    uint32_t status = 0;  ///< The status bits that its end set.
  };

  /// How long the controller waits for a slave that holds the clock low. Synthetic.
  static constexpr Duration kClockTimeout = 1ms;

  I2cMaster(Board& board, std::string name, uint64_t base, I2cBus& bus);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  Line& line() { return line_; }
  I2cBus& bus() { return bus_; }

  // The world around the controller.
  void HoldClockLow(bool held) { clock_held_ = held; }
  void HoldDataLow(bool held) { data_held_ = held; }
  /// The next transaction meets a slave that stretches the clock past the controller's patience.
  void StretchNext() { stretch_next_ = true; }
  void LatchJam();
  /// As a previous life left the controller: the `smsta` bits set, and `entries` entries of a
  /// transaction waiting in the transmit FIFO for a stop that never comes.
  void StartDirty(uint32_t smsta, unsigned entries);
  /// The next `count` addresses go unacknowledged.
  void RefuseNext(unsigned count = 1) { bus_.RefuseNext(count); }
  const std::vector<Transaction>& log() const { return log_; }

  /// As after a loss of power.
  void Reset();

 private:
  struct Entry {
    uint32_t word;
    base::Ticks written;
  };

  /// When the next bit of a transaction can go out, in reference clocks, and its SCL period.
  struct Clock {
    base::Ticks at;
    uint64_t scl;
    /// `clocks` SCL periods, from the later of now and the entry's arrival.
    void Spend(const Entry& entry, uint64_t clocks) {
      at = std::max(at, entry.written) + base::Ticks(clocks * scl);
    }
  };

  uint32_t Status() const;
  /// Which of the set-up and timing words `offset` is; the run fails for any other offset.
  size_t SetupIndex(uint64_t offset) const;
  /// Reference clocks of one SCL period.
  uint64_t ClocksPerScl() const;
  void Push(uint32_t word);
  void TryStart();
  /// Carries the transaction at the head of the FIFO once its stop is there.
  void Carry();
  /// Carries one entry: the status bits of its failure, or 0.
  uint32_t CarryEntry(const Entry& entry, bool& addressed, Clock& clock);
  void Complete();
  void Abort();
  void SampleLines();
  void Update() { line_.Set((Status() & enable_) != 0); }

  Board& board_;
  const std::string name_;
  I2cBus& bus_;
  std::deque<Entry> transmit_;
  std::deque<uint8_t> receive_;
  uint32_t status_ = 0;
  uint32_t enable_ = 0;
  uint32_t control_ = 0;
  uint32_t line_sample_ = 0;
  std::array<uint32_t, 5> setup_{};  ///< 0x2C-0x3C, kept as written.
  bool busy_ = false;
  base::Ticks started_{};
  /// What the transaction under way gives at its end.
  size_t carried_entries_ = 0;
  Transaction pending_;
  bool clock_held_ = false;
  bool data_held_ = false;
  bool stretch_next_ = false;
  rig::Timer completion_;
  Line line_;
  std::vector<Transaction> log_;
};

}  // namespace rig::camera
