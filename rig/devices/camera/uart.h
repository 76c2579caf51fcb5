// The camera board's UART. It sends at once, so its transmit FIFO is always empty; what is typed
// waits on the line until the receive FIFO has room.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig::camera {

class Uart : public Storage {
 public:
  /// Whole lines also go to the board's log.
  explicit Uart(Board& board);

  const std::string& sent() const { return sent_; }
  void Type(std::string_view text);
  Line& receive_interrupt() { return receive_interrupt_; }
  Line& transmit_interrupt() { return transmit_interrupt_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Send(char character);
  char Receive();
  void SetCauses(uint32_t causes);

  Board& board_;
  std::string sent_;
  size_t line_start_ = 0;
  std::deque<char> typed_;
  uint32_t causes_ = 0;
  Line receive_interrupt_, transmit_interrupt_;
};

}  // namespace rig::camera
