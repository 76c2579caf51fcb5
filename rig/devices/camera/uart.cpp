/*
 * Emulates the UART's registers on top of plain storage, with special handling for the status,
 * data and control registers. Typed text queues in typed_ and is taken out one character per read
 * of URXH, while sent text collects in sent_ and is logged line by line. Changes of the causes go
 * through SetCauses, which also recomputes both interrupt lines.
 */
#include "rig/devices/camera/uart.h"

#include "vrn/bsp/wire/uart.h"

namespace rig::camera {

using namespace bsp::wire::uart;

Uart::Uart(Board& board) : Storage(kSize), board_(board) {}

void Uart::SetCauses(uint32_t causes) {
  causes_ = causes;
  // The enables come from the stored UCON, so a new UCON value must be stored before this runs.
  const uint32_t enables = Peek32(UCON);
  const auto raises = [&](base::Bit cause, base::Bit enable) {
    return cause.in(causes) && enable.in(enables);
  };
  receive_interrupt_.Set(raises(status::kReceiveCause, control::kReceiveInterrupt) ||
                         raises(status::kTimeoutCause, control::kTimeoutInterrupt));
  transmit_interrupt_.Set(raises(status::kTransmitCause, control::kTransmitInterrupt));
}

void Uart::Type(std::string_view text) {
  typed_.insert(typed_.end(), text.begin(), text.end());
  SetCauses(causes_ | status::kReceiveCause.mask());
}

void Uart::Send(char character) {
  if ((Peek32(UCON) & control::kRun) != control::kRun || Peek32(ULCON) != kLine8N1) {
    Fail("the UART was written to before it was set up");
  }
  SetCauses(causes_ | status::kTransmitCause.mask());
  if (control::kLoopBack.in(Peek32(UCON))) return Type({&character, 1});
  if (character == '\n') {
    board_.Log("uart", std::string_view(sent_).substr(line_start_));
    // The newline itself is appended below, so the next line starts one past the current size.
    line_start_ = sent_.size() + 1;
  }
  sent_ += character;
}

char Uart::Receive() {
  if (typed_.empty()) return 0;
  const char character = typed_.front();
  typed_.pop_front();
  // With a full FIFO's worth still queued after the pop, a waiting character has just moved in,
  // which raises the receive cause again.
  const bool another_arrives = typed_.size() >= kFifoSize;
  SetCauses(causes_ | status::kReceiveCause.of(another_arrives));
  return character;
}

uint64_t Uart::Read(uint64_t offset, unsigned size) {
  switch (offset) {
    case UTRSTAT:
      return causes_ | status::kTransmitEmpty.mask() | status::kReceiveReady.of(!typed_.empty());
    case UFSTAT:
      return typed_.size() < kFifoSize ? fifo::kReceiveCount.of(typed_.size())
                                       : fifo::kReceiveFull.mask();
    case URXH:
      return static_cast<uint8_t>(Receive());
    default:
      return Peek(offset, size);
  }
}

void Uart::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset == UTXH) return Send(value);
  // Writing a one clears that cause; zeros leave theirs pending.
  if (offset == UTRSTAT) return SetCauses(causes_ & ~value);
  Poke(offset, size, value);
  if (offset != UCON) return;
  const bool times_out = control::kReceiveTimeout.in(value) && !typed_.empty();
  // This runs even without a timeout, because changed enables can raise or drop a line for causes
  // already pending.
  SetCauses(causes_ | status::kTimeoutCause.of(times_out));
}

}  // namespace rig::camera
