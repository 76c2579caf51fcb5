#include "kernel/dev/uart.h"

#include <algorithm>

#include "kernel/dev/support.h"
#include "kernel/dev/wrapper_icu.h"

namespace {

using namespace kernel::wire::uart;
using Direction = mrl_uart::Direction;
using kernel::kMethod;

constexpr uint32_t kDefaultOversampling = 13;
constexpr uint32_t kFastRate = 1'000'000;
constexpr uint32_t kFastOversampling = 4;

/// The one rate that whole divisors miss by too much, and the bit pattern that makes up for it.
constexpr uint32_t kFractionalRate = 1'250'000;
constexpr uint32_t kFractionalOversampling = 10;
constexpr uint32_t kFractionPattern = 209'100;

constexpr std::array kSavedRegisters = {kLineControl,      kFifoControl,     kModemControl, kBaud,
                                        kTransmitFraction, kReceiveFraction, kControl};

MRL_METHOD_TABLE MRL_dev_samsunguart_dispatch[5] = {
    [0] = kMethod<&mrl_uart::Control>,
    [1] = kMethod<&mrl_uart::Transfer>,
    [3] = kMethod<&mrl_uart::SetBaudRate>,
};

uint32_t ClosestDivisor(uint32_t clock, uint32_t rate, uint32_t oversampling) {
  const uint64_t divisor = clock / (uint64_t{rate} * oversampling);
  if (divisor == 0) return 1;
  const uint64_t too_fast_by = clock / (divisor * oversampling) - rate;
  const uint64_t too_slow_by = rate - clock / ((divisor + 1) * oversampling);
  return too_slow_by < too_fast_by ? divisor + 1 : divisor;
}

base::Field ModeField(Direction direction) {
  return direction == Direction::kReceive ? control::kReceiveMode : control::kTransmitMode;
}

}  // namespace

// Data.

MRL_status mrl_uart::Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer, size_t& moved) {
  const bool wait = kind & MRL_UART_XFER_WAIT;
  moved = 0;
  if (kind & MRL_XFER_DEV_TO_MEM) {
    moved = Read(buffer);
  } else if (kind & MRL_XFER_MEM_TO_DEV) {
    moved = Write(buffer, wait);
  } else if (kind & MRL_XFER_FILL) {
    while (moved < buffer.size() && Put(buffer.front(), wait)) ++moved;
  } else {
    return MRL_ST_BAD_ARGUMENT;
  }
  return MRL_ST_OK;
}

size_t mrl_uart::Read(std::span<std::byte> buffer) {
  size_t count = 0;
  while (count < buffer.size() && HasData()) {
    buffer[count++] = static_cast<std::byte>(registers().read32(kReceiveBuffer));
  }
  return count;
}

size_t mrl_uart::Write(std::span<const std::byte> data, bool wait) {
  size_t count = 0;
  while (count < data.size() && Put(data[count], wait)) ++count;
  return count;
}

bool mrl_uart::Put(std::byte byte, bool wait) {
  if (wait) {
    kernel::Poll([this] { return HasRoom(); });
  } else if (!HasRoom()) {
    return false;
  }
  registers().write32(kTransmitHolding, std::to_integer<uint32_t>(byte));
  return true;
}

bool mrl_uart::fifos_enabled() const {
  return fifo_control::kEnable.in(registers().read32(kFifoControl));
}

bool mrl_uart::HasData() const {
  if (fifos_enabled()) return FifoCount(Direction::kReceive) != 0;
  return status::kDataReady.in(registers().read32(kStatus));
}

bool mrl_uart::HasRoom() const {
  if (fifos_enabled()) return FifoCount(Direction::kTransmit) != kFifoDepth;
  return status::kTransmitBufferEmpty.in(registers().read32(kStatus));
}

bool mrl_uart::TransmitterEmpty() const {
  return status::kTransmitterEmpty.in(registers().read32(kStatus));
}

uint32_t mrl_uart::FifoCount(Direction direction) const {
  using namespace fifo_status;
  const uint32_t word = registers().read32(kFifoStatus);
  if (direction == Direction::kReceive) {
    return kReceiveFull.in(word) ? kFifoDepth : kReceiveCount.in(word);
  }
  return kTransmitFull.in(word) ? kFifoDepth : kTransmitCount.in(word);
}

MRL_status mrl_uart::Drain(base::Micros timeout) {
  const base::Micros start = MRL_timebase_get_time();
  if (on_transmit_) MRL_TRY(AwaitTransmitInterrupt(timeout));
  const auto expired = [&] {
    return timeout != kernel::kNoTimeLimit && MRL_timebase_get_time() - start > timeout;
  };
  kernel::Poll([&] { return TransmitterEmpty() || expired(); });
  return TransmitterEmpty() ? MRL_ST_OK : MRL_ST_TIMED_OUT;
}

/// Sleeps until the transmit FIFO is down to its lowest trigger level.
MRL_status mrl_uart::AwaitTransmitInterrupt(base::Micros timeout) {
  const mrl_callback<> client = on_transmit_;
  uint32_t client_trigger;
  mrl_semaphore nearly_empty;
  MRL_TRY(SetTrigger(Direction::kTransmit, fifo_control::kTriggerStep, &client_trigger));
  SetTransmitCallback({_mrl_semaphore_signal_callback, &nearly_empty});
  const MRL_status result = FifoCount(Direction::kTransmit) > fifo_control::kTriggerStep
                                ? kernel::WaitFor(timeout, nearly_empty)
                                : MRL_ST_OK;
  SetTransmitCallback(client);
  MRL_TRY(SetTrigger(Direction::kTransmit, client_trigger));
  return result;
}

MRL_status mrl_uart::SendBreak() {
  if (control::kSendBreak.in(registers().read32(kControl))) return MRL_ST_NOT_READY;
  registers().update32(kControl, control::kSendBreak, true);
  return MRL_ST_OK;
}

// Line settings.

MRL_status mrl_uart::SetBaudRate(uint32_t rate) {
  if (rate == 0) return MRL_ST_BAD_ARGUMENT;
  const uint32_t selection =
      config_.clock_selection != 0 ? config_.clock_selection : kDefaultOversampling;
  const bool fractional = selection == kDefaultOversampling && rate == kFractionalRate;
  uint32_t oversampling = rate >= kFastRate ? kFastOversampling : selection;
  if (fractional) oversampling = kFractionalOversampling;
  const uint32_t divisor = ClosestDivisor(config_.source_clock_hertz, rate, oversampling);
  if (divisor - 1 > baud::kDivisorLessOne.max()) return MRL_ST_BAD_ARGUMENT;

  registers().write32(kTransmitFraction, fractional ? kFractionPattern : 0);
  registers().write32(kReceiveFraction, fractional ? kFractionPattern : 0);
  registers().write32(kBaud, baud::kOversamplingCut.of(baud::kMostOversampling - oversampling) |
                                 baud::kDivisorLessOne.of(divisor - 1));
  return MRL_ST_OK;
}

void mrl_uart::SetStopBits(uint32_t count) {
  registers().update32(kLineControl, line_control::kTwoStopBits, count == 2);
}

void mrl_uart::Enable(Direction direction, bool on) {
  registers().update32(kControl, ModeField(direction),
                       on ? control::kModeInterruptOrPolling : control::kModeOff);
}

void mrl_uart::SetLoopBack(bool on) { registers().update32(kControl, control::kLoopBack, on); }

void mrl_uart::SetFlowControl(bool automatic) {
  registers().update32(kModemControl, modem_control::kAutomaticFlowControl, automatic);
}

void mrl_uart::EnableFifos(bool on) {
  using namespace fifo_control;
  const uint32_t resets = kResetReceive.of(on) | kResetTransmit.of(on);
  registers().write32(kFifoControl, kEnable.with(registers().read32(kFifoControl), on) | resets);
}

MRL_status mrl_uart::SetTrigger(Direction direction, uint32_t bytes, uint32_t* previous) {
  using namespace fifo_control;
  if (bytes == 0 || bytes > kFifoDepth || bytes % kTriggerStep != 0) return MRL_ST_BAD_ARGUMENT;
  const base::Field field = direction == Direction::kReceive ? kReceiveTrigger : kTransmitTrigger;
  const uint32_t word = registers().read32(kFifoControl);
  if (previous != nullptr) *previous = (field.in(word) + 1) * kTriggerStep;
  registers().write32(kFifoControl, field.with(word, bytes / kTriggerStep - 1));
  return MRL_ST_OK;
}

/// The operations answer the level that was set before.
MRL_status mrl_uart::ExchangeTrigger(Direction direction, uint32_t bytes) {
  uint32_t previous;
  MRL_TRY(SetTrigger(direction, bytes, &previous));
  return MRL_status{previous};
}

MRL_status mrl_uart::SetDma(Direction direction, uint32_t setup) {
  namespace dma = kernel::uart_dma;
  MRL_TRY(SetTrigger(direction, dma::kTriggerBytes.in(setup)));
  registers().update32(kControl, control::kDmaOption, dma::kOption.in(setup));
  registers().update32(kControl, ModeField(direction), dma::kMode.in(setup));
  return MRL_ST_OK;
}

// Interrupts.

void mrl_uart::SetInterruptEnables(uint32_t bits, bool on) {
  if (on) {
    registers().set32(kControl, bits);
  } else {
    registers().clear32(kControl, bits);
  }
}

void mrl_uart::SetReceiveCallback(mrl_callback<> callback) {
  const kernel::LineDisabled quiet(config_.interrupt);
  on_receive_ = callback;
  SetInterruptEnables(control::kReceiveInterrupt.mask(), bool{callback});
}

void mrl_uart::SetTransmitCallback(mrl_callback<> callback) {
  const kernel::LineDisabled quiet(config_.interrupt);
  on_transmit_ = callback;
  SetInterruptEnables(control::kTransmitInterrupt.mask(), bool{callback});
  registers().write32(kStatus, status::kTransmit.mask());
}

void mrl_uart::SetModemCallback(mrl_callback<> callback) {
  const kernel::LineDisabled quiet(config_.interrupt);
  on_modem_ = callback;
  SetInterruptEnables(control::kModemInterrupts, bool{callback});
}

void mrl_uart::SetErrorCallback(mrl_callback<> callback) {
  const kernel::LineDisabled quiet(config_.interrupt);
  on_error_ = callback;
  SetInterruptEnables(control::kErrorInterrupt.mask(), on_error_ || on_error_code_);
}

void mrl_uart::SetErrorCodeCallback(mrl_callback<mrl_uart_error> callback) {
  const kernel::LineDisabled quiet(config_.interrupt);
  on_error_code_ = callback;
  SetInterruptEnables(control::kErrorInterrupt.mask(), on_error_ || on_error_code_);
}

void mrl_uart::OnInterrupt() {
  const uint32_t pending = registers().read32(kStatus);
  registers().write32(kStatus, pending);
  if (status::kError.in(pending)) OnError();
  if (status::kTransmit.in(pending)) on_transmit_();
  if (status::kReceive.in(pending)) on_receive_();
  if (status::kModem.in(pending)) {
    on_modem_();
    SetInterruptEnables(control::kModemInterrupts, bool{on_modem_});
  }
}

void mrl_uart::OnError() {
  const uint32_t errors = registers().read32(kErrorStatus);
  if (error_status::kBreak.in(errors)) on_error_();
  if (error_status::kOverrun.in(errors)) on_error_code_(mrl_uart_error::kOverrun);
  if (error_status::kParity.in(errors)) on_error_code_(mrl_uart_error::kParity);
  if (error_status::kFraming.in(errors)) on_error_code_(mrl_uart_error::kFraming);
}

// Life cycle.

MRL_status mrl_uart::Start() {
  MRL_TRY(MRL_dev_wrapper_icu.AttachAndEnable(
      config_.interrupt, mrl_interrupt_handler::To<&mrl_uart::OnInterrupt>(this)));
  saved_.reset();
  const hal::Window regs = registers();
  regs.write32(kLineControl, line_control::kWordLength.of(line_control::kEightBits));
  regs.write32(kControl, control::kOption.of(config_.option));
  EnableFifos(true);
  Enable(Direction::kTransmit, true);
  regs.clear32(kModemControl,
               modem_control::kRequestToSend.mask() | modem_control::kAutomaticFlowControl.mask());
  return MRL_ST_OK;
}

MRL_status mrl_uart::Sleep() {
  if (!is_mapped()) return MRL_ST_NOT_INITIALIZED;
  const hal::Window regs = registers();
  std::ranges::transform(kSavedRegisters, saved_.emplace().begin(),
                         [&](uint32_t offset) { return regs.read32(offset); });
  regs.update32(kFifoControl, fifo_control::kResetReceive, true);
  Enable(Direction::kReceive, false);
  if (fifos_enabled()) kernel::Poll([this] { return FifoCount(Direction::kTransmit) == 0; });
  kernel::Poll([this] { return TransmitterEmpty(); });
  Enable(Direction::kTransmit, false);
  const kernel::LineDisabled quiet(config_.interrupt);
  regs.update32(kControl, control::kInterruptsOffInSleep, 0);
  return MRL_ST_OK;
}

/// The control register is the last one saved, so the line starts with its rate already set.
MRL_status mrl_uart::Wake() {
  if (!saved_) return MRL_ST_NOT_READY;
  static_assert(kSavedRegisters.size() == kSavedRegisterCount);
  for (size_t i = 0; i < kSavedRegisterCount; ++i) {
    registers().write32(kSavedRegisters[i], (*saved_)[i]);
  }
  return MRL_ST_OK;
}

MRL_status mrl_uart::OnControl(mrl_dev_operation operation, mrl_argument argument,
                               mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      MRL_TRY(MapRegisters());
      return Start();
    case MRL_DEV_REINIT:
      return Start();
    case MRL_DEV_STOP:
      saved_.reset();
      return MRL_interrupt_detach(config_.interrupt);
    case MRL_DEV_IDLE:
      return Sleep();
    case MRL_DEV_WAKE:
      return Wake();
    case MRL_UART_SET_BAUD_RATE:
      return SetBaudRate(argument.number());
    case MRL_UART_SEND_BREAK:
      return SendBreak();
    case MRL_UART_SET_RECEIVE_DMA:
      return SetDma(Direction::kReceive, argument.number());
    case MRL_UART_SET_TRANSMIT_DMA:
      return SetDma(Direction::kTransmit, argument.number());
    case MRL_UART_SET_TRANSMIT_TRIGGER:
      return ExchangeTrigger(Direction::kTransmit, argument.number());
    case MRL_UART_SET_RECEIVE_TRIGGER:
      return ExchangeTrigger(Direction::kReceive, argument.number());
    case MRL_UART_DRAIN:
      return Drain(*argument.pointer<const base::Micros>());
    default:
      return OnLineControl(operation, argument, out);
  }
}

/// The operations that cannot fail.
MRL_status mrl_uart::OnLineControl(mrl_dev_operation operation, mrl_argument argument,
                                   mrl_argument out) {
  switch (operation) {
    case MRL_UART_READ_EXTRA_STATUS:
      *argument.pointer<uint32_t>() = registers().read32(kExtraStatus);
      break;
    case MRL_UART_ENABLE_RECEIVE:
      Enable(Direction::kReceive, argument.flag());
      break;
    case MRL_UART_ENABLE_TRANSMIT:
      Enable(Direction::kTransmit, argument.flag());
      break;
    case MRL_UART_SET_STOP_BITS:
      SetStopBits(argument.number());
      break;
    case MRL_UART_SET_LOOP_BACK:
      SetLoopBack(argument.flag());
      break;
    case MRL_UART_SET_LINE_OPTION:
      registers().update32(kLineControl, line_control::kOption, argument.flag());
      break;
    case MRL_UART_ENABLE_FIFOS:
      EnableFifos(argument.flag());
      break;
    case MRL_UART_SET_FLOW_CONTROL:
      SetFlowControl(argument.flag());
      break;
    case MRL_UART_GET_RECEIVE_COUNT:
      *argument.pointer<uint32_t>() = FifoCount(Direction::kReceive);
      break;
    case MRL_UART_GET_TRANSMIT_COUNT:
      *argument.pointer<uint32_t>() = FifoCount(Direction::kTransmit);
      break;
    default:
      return OnCallbackControl(operation, argument, out);
  }
  return MRL_ST_OK;
}

MRL_status mrl_uart::OnCallbackControl(mrl_dev_operation operation, mrl_argument function,
                                       mrl_argument argument) {
  const auto callback = mrl_callback<>::From(function, argument);
  switch (operation) {
    case MRL_UART_SET_RECEIVE_CALLBACK:
      SetReceiveCallback(callback);
      break;
    case MRL_UART_SET_TRANSMIT_CALLBACK:
      SetTransmitCallback(callback);
      break;
    case MRL_UART_SET_MODEM_CALLBACK:
      SetModemCallback(callback);
      break;
    case MRL_UART_SET_ERROR_CALLBACK:
      SetErrorCallback(callback);
      break;
    case MRL_UART_SET_ERROR_CODE_CALLBACK:
      SetErrorCodeCallback(mrl_callback<mrl_uart_error>::From(function, argument));
      break;
    default:
      return MRL_ST_BAD_REQUEST;
  }
  return MRL_ST_OK;
}

mrl_method_table mrl_uart::methods() const { return MRL_dev_samsunguart_dispatch; }
