// The touch controller at the far end of the hub's serial port 1. It offers to receive by pulsing
// its transmit wake line, takes the hub's state frames and acknowledges them (unless told to drop
// them), and sends status and tap frames: its receive wake line rises before the bytes and falls,
// with a break, after them.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/kernel/uart.h"

namespace rig {

class TouchController {
 public:
  static constexpr Duration kReadyPeriod = std::chrono::microseconds(2000);

  TouchController(Board& board, Uart& uart);

  Line& transmit_wake() { return transmit_wake_; }
  Line& receive_wake() { return receive_wake_; }

  /// A tap at these coordinates, in the controller's own units.
  void Tap(uint16_t first, uint16_t second);
  /// Any frame, as given.
  void SendFrame(std::vector<uint8_t> bytes);
  /// The next `count` state frames go unacknowledged.
  void DropNext(unsigned count) { drops_ = count; }

  /// The bytes that the hub sent, in order.
  const std::vector<uint8_t>& received() const { return received_; }

 private:
  void OnByte(uint8_t byte);
  void Ready();
  void StartSending();
  void FinishSending();

  Uart& uart_;
  Line transmit_wake_, receive_wake_;
  Timer ready_, send_, finish_;
  std::deque<std::vector<uint8_t>> outbox_;
  std::vector<uint8_t> received_;
  unsigned drops_ = 0;
};

}  // namespace rig
