/*
 * Moves bytes between two FIFOs and a simulated line, one timer run per byte. StartTransmitter
 * takes a byte from the transmit FIFO, and OnByteSent delivers it to the peer or, in loop-back, to
 * Receive, then starts the next. Incoming bytes wait in a line queue until OnByteArrived passes
 * them to Receive. Interrupt causes gather in one pending word through Latch, and a write to the
 * status register clears them.
 */
#include "rig/devices/kernel/uart.h"

#include <utility>

#include "kernel/dev/wire/uart.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

using namespace kernel::wire::uart;

constexpr int kQuietBytes = 3;

// The queue must not be empty; callers check first.
uint8_t Pop(std::deque<uint8_t>& queue) {
  const uint8_t byte = queue.front();
  queue.pop_front();
  return byte;
}

}  // namespace

Uart::Uart(Board& board, const std::string& name, uint64_t base)
    : Storage(kWindowSize),
      transmitter_(board, [this] { OnByteSent(); }),
      receiver_(board, [this] { OnByteArrived(); }),
      quiet_(board, [this] { OnLineQuiet(); }),
      break_(board, [this] { OnBreakSent(); }) {
  board.bus().AddDevice(name, base, kWindowSize, *this);
}

uint32_t Uart::Control() const { return Peek32(kControl); }

// With the FIFOs switched off, each direction holds a single byte.
size_t Uart::Depth() const {
  return fifo_control::kEnable.in(Peek32(kFifoControl)) ? kFifoDepth : 1;
}

// The field counts steps from one: 0 means one trigger step, 1 means two.
size_t Uart::Trigger(base::Field field) const {
  return Depth() == 1 ? 1 : (field.in(Peek32(kFifoControl)) + 1) * fifo_control::kTriggerStep;
}

Duration Uart::ByteTime() const {
  const uint32_t word = Peek32(kBaud);
  // A divisor field of 12 with 16 samples left after the cut gives 13 * 16 = 208 clocks a bit, so
  // 2080 for a byte of 10 bits.
  const uint64_t clocks_per_bit = (baud::kDivisorLessOne.in(word) + 1) *
                                  (baud::kMostOversampling - baud::kOversamplingCut.in(word));
  const int bits = line_control::kTwoStopBits.in(Peek32(kLineControl)) ? 11 : 10;
  return Duration(1s) * bits * clocks_per_bit / base::kCounterHz;
}

void Uart::Latch(base::Bit cause, uint32_t enables) {
  // A cause that arises while its interrupt is disabled is not remembered; enabling it later does
  // not bring it back.
  if ((Control() & enables) == 0) return;
  pending_ |= cause.mask();
  interrupt_.Set(true);
}

void Uart::Send(std::span<const uint8_t> bytes) {
  on_the_line_.insert(on_the_line_.end(), bytes.begin(), bytes.end());
  // A running receiver picks up the new bytes by itself, since OnByteArrived restarts the timer
  // while any are queued.
  if (!receiver_.running() && !on_the_line_.empty()) receiver_.Start(ByteTime());
}

void Uart::InjectError(base::Bit error) {
  errors_ |= error.mask();
  Latch(status::kError, control::kErrorInterrupt.mask());
}

void Uart::HoldOff(bool held) {
  held_off_ = held;
  // Releasing the line must restart the transmitter, which has no timer running to do so. A byte
  // already on its way out is not held back.
  StartTransmitter();
}

void Uart::StartTransmitter() {
  const bool stopped =
      control::kTransmitMode.in(Control()) == control::kModeOff ||
      (held_off_ && modem_control::kAutomaticFlowControl.in(Peek32(kModemControl)));
  if (stopped || transmitter_.running() || transmit_fifo_.empty()) return;
  shifting_out_ = Pop(transmit_fifo_);
  transmitter_.Start(ByteTime());
  // The level is checked after the byte has left the FIFO, so the interrupt asks for more at or
  // below the trigger.
  if (transmit_fifo_.size() <= Trigger(fifo_control::kTransmitTrigger)) {
    Latch(status::kTransmit, control::kTransmitInterrupt.mask());
  }
}

void Uart::OnByteSent() {
  if (control::kLoopBack.in(Control())) {
    Receive(shifting_out_);
  } else if (peer_) {
    peer_(shifting_out_);
  }
  StartTransmitter();
}

void Uart::OnByteArrived() {
  Receive(Pop(on_the_line_));
  if (!on_the_line_.empty()) receiver_.Start(ByteTime());
}

void Uart::Receive(uint8_t byte) {
  if (control::kReceiveMode.in(Control()) == control::kModeOff) return;
  // On overrun the new byte is dropped and those already queued are kept.
  if (receive_fifo_.size() >= Depth()) return InjectError(error_status::kOverrun);
  receive_fifo_.push_back(byte);
  // A few bytes below the trigger would otherwise wait without an interrupt, so a pause of three
  // byte times reports them through OnLineQuiet.
  quiet_.Start(kQuietBytes * ByteTime());
  if (receive_fifo_.size() >= Trigger(fifo_control::kReceiveTrigger)) {
    Latch(status::kReceive, control::kReceiveInterrupt.mask());
  }
}

void Uart::OnLineQuiet() {
  if (!receive_fifo_.empty()) Latch(status::kModem, control::kModemInterrupts);
}

void Uart::OnBreakSent() {
  // The request bit clears itself when the break ends; in loop-back the UART then hears its own
  // break.
  Poke32(kControl, control::kSendBreak.with(Control(), false));
  if (control::kLoopBack.in(Control())) InjectError(error_status::kBreak);
}

// The buffer counts as empty once the last byte is taken from the FIFO, the transmitter only when
// that byte has also been sent.
uint32_t Uart::Status() const {
  return pending_ | status::kDataReady.of(!receive_fifo_.empty()) |
         status::kTransmitBufferEmpty.of(transmit_fifo_.empty()) |
         status::kTransmitterEmpty.of(transmit_fifo_.empty() && !transmitter_.running());
}

uint32_t Uart::FifoStatus() const {
  using namespace fifo_status;
  return kReceiveCount.of(receive_fifo_.size()) | kTransmitCount.of(transmit_fifo_.size()) |
         kReceiveFull.of(receive_fifo_.size() == kFifoDepth) |
         kTransmitFull.of(transmit_fifo_.size() == kFifoDepth);
}

uint64_t Uart::Read(uint64_t offset, unsigned size) {
  switch (offset) {
    case kStatus:
      return Status();
    case kErrorStatus:
      // Reading clears the error bits, but the pending error cause stays until it is written to
      // the status register.
      return std::exchange(errors_, 0);
    case kFifoStatus:
      return FifoStatus();
    case kReceiveBuffer:
      return receive_fifo_.empty() ? 0 : Pop(receive_fifo_);
    default:
      return Peek(offset, size);
  }
}

void Uart::Write(uint64_t offset, unsigned size, uint64_t value) {
  switch (offset) {
    case kControl:
      WriteControl(value);
      break;
    case kFifoControl:
      WriteFifoControl(value);
      break;
    case kStatus:
      pending_ &= ~value;
      interrupt_.Set(pending_ != 0);
      break;
    case kTransmitHolding:
      if (transmit_fifo_.size() >= Depth()) Fail("write to the full transmit FIFO of a UART");
      transmit_fifo_.push_back(value);
      break;
    default:
      Poke(offset, size, value);
  }
  // Nearly any register can unblock sending, by a new byte, a mode or flow control, so each write
  // tries.
  StartTransmitter();
}

void Uart::WriteControl(uint32_t value) {
  Poke32(kControl, value);
  // A break in progress is not restarted by another control write.
  if (control::kSendBreak.in(value) && !break_.running()) break_.Start(2 * ByteTime());
}

void Uart::WriteFifoControl(uint32_t value) {
  using namespace fifo_control;
  if (kResetReceive.in(value)) receive_fifo_.clear();
  if (kResetTransmit.in(value)) transmit_fifo_.clear();
  // The reset bits act once and are stored as zero, so they never read back as set.
  Poke32(kFifoControl, kResetReceive.with(kResetTransmit.with(value, false), false));
}

}  // namespace rig
