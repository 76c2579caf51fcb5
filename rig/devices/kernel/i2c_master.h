// An I2C master of the always-on domain. It plays the words of its command FIFO onto the bus at the
// programmed clock. After an error it sends a stop and halts until its FIFOs are flushed.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class I2cMaster : public Storage {
 public:
  /// What a list of command words did on the bus.
  struct Outcome {
    std::vector<uint8_t> received;
    Duration duration{};
    bool acknowledged = true;
  };

  I2cMaster(Board& board, const std::string& name, uint64_t base);

  I2cBus& bus() { return bus_; }
  Line& interrupt() { return interrupt_; }
  /// A chip holds the clock low: nothing in the command FIFO moves meanwhile.
  void HoldClock(bool held);
  /// Ends the transfer with these error bits of the status register.
  void RaiseError(uint32_t status_bits);
  /// The interrupt wire is cut: the master works on, and the processor never hears of it.
  void CutInterrupt(bool cut);

  /// For the sensor control module in front: plays a program at once, up to a missing acknowledge.
  Outcome Play(std::span<const uint32_t> words);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  Duration TimeOf(uint32_t word) const;
  [[nodiscard]] bool PlayWord(uint32_t word, std::vector<uint8_t>& received);
  void OnWordDone();
  void Flush();
  void Update();
  uint32_t Status() const;

  I2cBus bus_;
  Line interrupt_;
  std::deque<uint32_t> commands_;
  std::deque<uint8_t> received_;
  uint32_t events_ = 0;
  bool halted_ = false;
  bool clock_held_ = false;
  bool interrupt_cut_ = false;
  Timer word_timer_;
};

}  // namespace rig
