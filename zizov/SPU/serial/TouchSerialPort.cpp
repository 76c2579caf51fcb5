// The touch controller's port: the second UART, a 32-byte ring for what comes in, and its
// statistics. The UART's control operations are named by their numbers, from the far end's side.
#include <algorithm>

#include "kernel/interrupts.h"
#include "zizov/SPU/board/platform.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/serial/SerialLink.h"
#include "zizov/SPU/serial/SerialPortController.h"
#include "zizov/wire/board.h"

namespace {

// Position 0 is pin 6, which makes it the one that configurePin accepts for edge modes.
constexpr uint16_t kPins[] = {6, 5};
constexpr uint32_t kDirectConfiguration = 7;
constexpr uint32_t kPowerDomain = 2;
constexpr uint32_t kProfileSub = 8;
// Limits the time that one notification can spend in the receive loop, which runs in interrupt
// context.
constexpr size_t kReceiveRounds = 3;
/// A status whose bits beyond this one say that more is coming.
constexpr uint32_t kStatusRingFull = 1u << 3;
constexpr base::Micros kDrainTime{1000};

/// The UART's operations, by number.
namespace op {
inline constexpr mrl_dev_operation kReceiverHandler = 22, kReceiverEnable = 24, kDrain = 36,
                                   kTransmitSideHandler = 31, kReceiveCallback = 21,
                                   kReceivedData = 34, kTransmitterEnable = 23,
                                   kLineStateHandler = 35;
}

SerialPortController::Hardware TouchHardware() {
  mrl_uart& uart = spu::platform::Uart(1);
  return {.uart = &uart,
          .power_manager = &spu::platform::PowerManager(),
          .gpio = &spu::platform::GpioBlock(0),
          .pins = {kPins[0], kPins[1]},
          .direct_config = kDirectConfiguration,
          .power_domain = kPowerDomain,
          .interrupt = kernel::wire::ExternalInterrupt(spu::board::kUartLines[1])};
}

template <typename... Arguments>
void Control(mrl_uart& uart, mrl_dev_operation operation, Arguments... arguments) {
  MRL_dev_control(&uart, operation, arguments...);
}

}  // namespace

TouchSerialPort::TouchSerialPort() : SerialPortController(TouchHardware()) {}

void TouchSerialPort::init() {
  read_ = write_ = 0;
  statistics_ = {};
  // From here on the base class counts pin edges into these statistics too, and getStatistics
  // answers them.
  CountInto(statistics_);
}

void TouchSerialPort::Trace(uint32_t side, bool start) const {
  spu::profile::RecordSerial(line_id(), kProfileSub, side, MRL_arch_in_thread_context(), start, 0);
}

void TouchSerialPort::enableLineState(bool on) {
  if (on) {
    const auto callback = mrl_callback<mrl_uart_error>::To<&TouchSerialPort::OnLineState>(this);
    Control(uart(), op::kLineStateHandler, callback.function, callback.argument);
  } else {
    Control(uart(), op::kLineStateHandler, nullptr, nullptr);
  }
}

void TouchSerialPort::receiverStart() {
  Trace(spu::serial_trace::kReceiver, true);
  statistics_.bytes_written.recent = 0;
  statistics_.unused.recent = 0;
  ++statistics_.receiver_starts;
  const mrl_callback<>& start = handler(kReceiverStart);
  // The owner's handler goes to the UART directly, without a step in this class, so one installed
  // after this start is not seen until the next.
  if (start) Control(uart(), op::kReceiverHandler, start.function, start.argument);
  Control(uart(), op::kReceiverEnable, 1);
  // The handler is also called once from here, in the context of whoever starts the side, so the
  // owner can write its first bytes without waiting for the UART.
  start();
}

void TouchSerialPort::receiverStop() {
  // Bytes already written get up to 1000 microseconds to leave before the side is disabled, which
  // could otherwise cut them off.
  Control(uart(), op::kDrain, &kDrainTime);
  Trace(spu::serial_trace::kReceiver, false);
  Control(uart(), op::kReceiverEnable, 0);
  Control(uart(), op::kReceiverHandler, nullptr, nullptr);
}

void TouchSerialPort::transmitterStart() {
  Trace(spu::serial_trace::kTransmitter, true);
  for (spu::SerialStatistics::Counter* counter :
       {&statistics_.bytes_taken, &statistics_.receive_rounds, &statistics_.full_ring_polls,
        &statistics_.line_states, &statistics_.transmit_side_events, &statistics_.pin_edges})
    counter->recent = 0;
  ++statistics_.transmitter_starts;
  // The UART is given a function just for events that the owner handles, so setHandler must come
  // before this start.
  if (handler(kTransmitSide)) {
    const auto action = mrl_callback<>::To<&TouchSerialPort::OnTransmitSide>(this);
    Control(uart(), op::kTransmitSideHandler, action.function, action.argument);
  }
  if (handler(kReceivedData)) {
    const auto action = mrl_callback<>::To<&TouchSerialPort::OnReceivedData>(this);
    Control(uart(), op::kReceiveCallback);
    Control(uart(), op::kReceivedData, action.function, action.argument);
  }
  // Enabled last, when the counters are cleared and the handlers are in place for the first byte.
  Control(uart(), op::kTransmitterEnable, 1);
}

void TouchSerialPort::transmitterStop() {
  Trace(spu::serial_trace::kTransmitter, false);
  // The handlers are taken away before the side is disabled, the reverse of the order in
  // transmitterStart.
  Control(uart(), op::kTransmitSideHandler, nullptr, nullptr);
  Control(uart(), op::kReceivedData, nullptr, nullptr);
  Control(uart(), op::kReceiveCallback);
  Control(uart(), op::kTransmitterEnable, 0);
}

/// The one-byte transfer with which a notification is acknowledged.
void TouchSerialPort::DiscardByte() {
  std::byte byte{};
  size_t moved = 0;
  uart().Transfer(MRL_XFER_DEV_TO_MEM, std::span(&byte, 1), moved);
}

void TouchSerialPort::OnTransmitSide() {
  statistics_.transmit_side_events.Add();
  // The notification is acknowledged before the owner hears of it. The byte and the count of the
  // transfer are dropped.
  DiscardByte();
  handler(kTransmitSide)();
}

void TouchSerialPort::OnLineState(mrl_uart_error state) {
  statistics_.line_states.Add();
  DiscardByte();
  // Stored before the handler runs, so that lineStateOf already answers the new state there.
  SetLineState(static_cast<uint8_t>(state));
  handler(kLineState)();
}

/// One byte always stays free: a ring filled up to its reader would look empty.
size_t TouchSerialPort::FreeRun() const {
  // The free bytes in one piece from write_. With read_ 10 and write_ 4 that is 5, which leaves
  // byte 9 free. With read_ 5 and write_ 20 it is 12, up to the ring's end. The spare byte comes
  // off there just when read_ is 0, since write_ would then wrap onto it: 0 and 0 give 31.
  if (read_ > write_) return read_ - write_ - 1;
  return ring_.size() - write_ - (read_ == 0 ? 1 : 0);
}

void TouchSerialPort::OnReceivedData() {
  for (size_t round = 0; round < kReceiveRounds; ++round) {
    statistics_.receive_rounds.Add();
    const size_t space = FreeRun();
    // With no room, nothing can be taken from the UART, so its status is asked instead. A status
    // of 8 ends the loop, while 9 has another bit set and uses up a round, in which the reader may
    // have made room.
    if (space == 0) {
      uint32_t status = 0;
      MRL_dev_control(&uart(), MRL_UART_READ_EXTRA_STATUS, &status);
      statistics_.full_ring_polls.Add();
      if ((status & ~kStatusRingFull) == 0) return;
      continue;
    }
    size_t moved = 0;
    // Takes what fits in one piece. If the ring is empty with both positions at 20 and 20 bytes
    // wait, the first round can take 12 and wraps write_ to 0. If nothing is read meanwhile, the
    // second has room for 19 and takes the other 8.
    uart().Transfer(MRL_XFER_DEV_TO_MEM, std::span(ring_).subspan(write_, space), moved);
    spu::profile::RecordSerial(line_id(), kProfileSub, spu::serial_trace::kReceivedData, 0, read_,
                               write_);
    statistics_.bytes_received.Add(static_cast<uint32_t>(moved));
    if (moved == 0) return;
    write_ = static_cast<uint32_t>((write_ + moved) % ring_.size());
    // Called after write_ has moved, so a read from the handler finds the new bytes. It can run
    // once in each round.
    handler(kReceivedData)();
    // A run that ends at the ring's end leaves the rest of a frame in the UART, and its interrupt
    // does not come again for bytes that are already there: go round for them.
  }
}

size_t TouchSerialPort::read(spu::MutableBytes buffer) {
  // OnReceivedData moves write_ in interrupt context, so both positions must hold still while the
  // run is measured and copied.
  const kernel::InterruptsMasked masked;
  // With read_ 28 and write_ 4 this is 4, the bytes up to the ring's end. The copy then wraps
  // read_ to 0, and the next read finds the other 4. Equal positions give 0.
  const size_t available = write_ >= read_ ? write_ - read_ : ring_.size() - read_;
  const size_t count = std::min(buffer.size(), available);
  std::copy_n(ring_.begin() + read_, count, buffer.begin());
  read_ = static_cast<uint32_t>((read_ + count) % ring_.size());
  statistics_.bytes_taken.Add(static_cast<uint32_t>(count));
  return count;
}

size_t TouchSerialPort::write(spu::Bytes data, bool byte_wise) {
  size_t sent = 0;
  if (byte_wise) {
    for (const std::byte byte : data) {
      // Transfer takes a writable span, as it also serves for receiving, so constant data goes out
      // through a copy.
      std::byte copy = byte;
      size_t moved = 0;
      uart().Transfer(MRL_XFER_MEM_TO_DEV, std::span(&copy, 1), moved);
      sent += moved;
    }
  } else {
    std::array<std::byte, 256> copy;
    // One call takes at most 256 bytes: of 300, at least 44 are left over. The caller must go by
    // the answer and send the rest itself.
    const size_t count = std::min(data.size(), copy.size());
    std::copy_n(data.begin(), count, copy.begin());
    uart().Transfer(MRL_XFER_MEM_TO_DEV, std::span(copy).first(count), sent);
  }
  statistics_.bytes_written.Add(static_cast<uint32_t>(sent));
  return sent;
}
