// A UART with its two FIFOs and the far end of its line. Bytes take the time that the programmed
// baud rate gives them, in both directions.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>

#include "base/bits.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig {

class Uart : public Storage {
 public:
  Uart(Board& board, const std::string& name, uint64_t base);

  Line& interrupt() { return interrupt_; }
  /// The far end hears each byte that the firmware sends, unless it is looped back.
  void Listen(std::function<void(uint8_t)> peer) { peer_ = std::move(peer); }
  /// The far end sends bytes, one after the other.
  void Send(std::span<const uint8_t> bytes);
  /// One of the bits of the error status.
  void InjectError(base::Bit error);
  /// Lowers the far end's clear-to-send, which stops the transmitter under flow control.
  void HoldOff(bool held);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  uint32_t Control() const;
  size_t Depth() const;
  size_t Trigger(base::Field field) const;
  Duration ByteTime() const;
  uint32_t Status() const;
  uint32_t FifoStatus() const;
  void WriteControl(uint32_t value);
  void WriteFifoControl(uint32_t value);

  void StartTransmitter();
  void OnByteSent();
  void OnByteArrived();
  void Receive(uint8_t byte);
  void OnLineQuiet();
  void OnBreakSent();
  void Latch(base::Bit cause, uint32_t enables);

  Line interrupt_;
  std::function<void(uint8_t)> peer_;
  std::deque<uint8_t> transmit_fifo_;
  std::deque<uint8_t> receive_fifo_;
  std::deque<uint8_t> on_the_line_;
  uint8_t shifting_out_ = 0;
  uint32_t pending_ = 0;
  uint32_t errors_ = 0;
  bool held_off_ = false;
  Timer transmitter_;
  Timer receiver_;
  Timer quiet_;
  Timer break_;
};

}  // namespace rig
