#include "vrn/bsp/CSerialQz.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/bsp/wire/uart.h"
#include "vrn/platform/printed.h"

using namespace bsp::wire::uart;

namespace {

constexpr hal::Window kBoardUart{hal::Address(bsp::wire::kUartBase)};
constexpr int kResetPause = 125;
constexpr int kAvailablePolls = 10;

void SetLine(hal::Window uart, uint64_t reference_hz, uint64_t baud) {
  const uint64_t rounded_divisor = base::DivideOrZero(reference_hz + 2 * baud, 4 * baud);
  uart.write32(UBRDIV, (rounded_divisor - 1) | kSampleRate4);
  uart.write32(ULCON, kLine8N1);
}

void PutPolled(hal::Window uart, int character) {
  while (!status::kTransmitEmpty.in(uart.read32(UTRSTAT))) hal::relax();
  uart.write32(UTXH, character);
}

void ClearCause(hal::Window uart, base::Bit cause) {
  if (cause.in(uart.read32(UTRSTAT))) uart.write32(UTRSTAT, cause.mask());
}

}  // namespace

void BSP_serial_init(uint64_t reference_hz, uint64_t baud) {
  kBoardUart.write32(UCON, control::kReset.mask());
  SetLine(kBoardUart, reference_hz, baud);
  kBoardUart.write32(UCON, control::kRun);
}

void BSP_putchar(int character) { PutPolled(kBoardUart, character); }

CSerialQz::Interrupt::Interrupt(int number, CISRManager::Handler handler, void* argument)
    : number_(number),
      handle_(*this ? CISRManager::instance->Register(number, handler, argument) : 0) {}

CSerialQz::Interrupt::~Interrupt() {
  if (handle_ == 0) return;
  CISRManager::instance->Mask(number_);
  CISRManager::instance->Unregister(handle_);
}

template <void (CSerialQz::*kServe)()>
int CSerialQz::Handle(void* port) {
  CSerialQz& self = *static_cast<CSerialQz*>(port);
  (self.*kServe)();
  if (self.semaphore_ != 0) os::SignalFromInterrupt(self.semaphore_);
  return 1;
}

CSerialQz::CSerialQz(const char* name, CObject* parent, hal::Address base, int transmit_interrupt,
                     int receive_interrupt, int error_interrupt)
    : CSerial(name, parent),
      registers_(base),
      ring_(receive_interrupt != kNoInterrupt ? kRingSize : 0),
      transmit_(transmit_interrupt, Handle<&CSerialQz::OnTransmit>, this),
      receive_(receive_interrupt, Handle<&CSerialQz::OnReceive>, this),
      error_(error_interrupt, Handle<&CSerialQz::OnError>, this) {}

void CSerialQz::Init(uint64_t reference_hz, uint64_t baud, bool loop_back) {
  read_index_ = 0;
  write_index_ = 0;
  registers_.write32(UCON, control::kReset.mask());
  for (int step = 0; step < kResetPause; ++step) asm volatile("nop");
  registers_.write32(UTRSTAT, status::kErrorCause.mask());
  SetLine(registers_, reference_hz, baud);
  registers_.write32(UCON, control::kRun | control::kLoopBack.of(loop_back) | EnableInterrupts());
}

/// Answers the enable bits for UCON.
uint32_t CSerialQz::EnableInterrupts() {
  uint32_t enables = 0;
  if (receive_ || transmit_) registers_.write32(UFCON, kFifosOn);
  if (receive_) {
    receive_.Unmask();
    enables |= control::kTimeoutInterrupt.mask() | control::kReceiveInterrupt.mask();
  }
  if (transmit_) {
    transmit_.Unmask();
    enables |= control::kTransmitInterrupt.mask();
  }
  if (error_) {
    error_.Unmask();
    enables |= control::kErrorInterrupt.mask();
  }
  return enables;
}

unsigned CSerialQz::ReceiveCount() const {
  const uint32_t levels = registers_.read32(UFSTAT);
  return fifo::kReceiveFull.in(levels) ? kFifoSize : fifo::kReceiveCount.in(levels);
}

void CSerialQz::OnReceive() {
  ClearCause(registers_, status::kReceiveCause);
  ClearCause(registers_, status::kTimeoutCause);
  registers_.read32(UERSTAT);

  // What does not fit stays in the FIFO for the next interrupt.
  size_t index = write_index_;
  const size_t room = (read_index_ - index - 1) % kRingSize;
  for (size_t left = std::min<size_t>(ReceiveCount(), room); left > 0; --left) {
    ring_[index] = registers_.read32(URXH);
    index = (index + 1) % kRingSize;
  }
  write_index_ = index;
}

void CSerialQz::OnTransmit() {
  registers_.read32(UERSTAT);
  ClearCause(registers_, status::kTransmitCause);
}

void CSerialQz::OnError() {
  registers_.write32(UTRSTAT, registers_.read32(UTRSTAT));
  last_error_ = registers_.read32(UERSTAT);
}

bool CSerialQz::CanReceive() const {
  return receive_ ? ReceiveCount() != 0 : status::kReceiveReady.in(registers_.read32(UTRSTAT));
}

int CSerialQz::GetChar() {
  while (!CanReceive()) hal::relax();
  return static_cast<uint8_t>(registers_.read32(URXH));
}

int CSerialQz::GetAvailableChar() {
  for (int poll = 0; poll < kAvailablePolls; ++poll) {
    if (CanReceive()) return static_cast<uint8_t>(registers_.read32(URXH));
  }
  return 0;
}

void CSerialQz::PutChar(int character) {
  if (!transmit_) return PutPolled(registers_, character);
  while (fifo::kTransmitFull.in(registers_.read32(UFSTAT))) hal::relax();
  registers_.write32(UTXH, character);
}

size_t CSerialQz::Read(char* buffer, size_t size) {
  if (!receive_) {
    std::generate_n(buffer, size, [this] { return GetChar(); });
    return size;
  }
  const size_t start = read_index_;
  const size_t count = std::min(size, (write_index_ - start) % kRingSize);
  for (size_t offset = 0; offset < count; ++offset)
    buffer[offset] = ring_[(start + offset) % kRingSize];
  read_index_ = (start + count) % kRingSize;

  // Restarting the time-out brings an interrupt for what was left in the FIFO.
  registers_.update32(UCON, control::kReceiveTimeout, false);
  registers_.update32(UCON, control::kReceiveTimeout, true);
  return count;
}

size_t CSerialQz::Write(const char* buffer, size_t size) {
  if (!transmit_) {
    for (const char character : std::span(buffer, size)) PutChar(character);
    return size;
  }
  const uint32_t levels = registers_.read32(UFSTAT);
  if (fifo::kTransmitFull.in(levels)) return 0;
  const size_t count = std::min<size_t>(size, kFifoSize - fifo::kTransmitCount.in(levels));
  for (const char character : std::span(buffer, count)) registers_.write32(UTXH, character);
  return count;
}

int CSerialQz::Info() const {
  struct Register {
    const char* name;
    uint64_t offset;
  };
  static constexpr Register kRegisters[] = {
      {"ULCON", ULCON},         {"UCON", UCON},           {"UFCON", UFCON},   {"UMCON", UMCON},
      {"UTRSTAT", UTRSTAT},     {"UERSTAT", UERSTAT},     {"UFSTAT", UFSTAT}, {"UMSTAT", UMSTAT},
      {"UTXH", UTXH},           {"URXH", URXH},           {"UBRDIV", UBRDIV}, {"UABRCNT", UABRCNT},
      {"UTXOFFSET", UTXOFFSET}, {"URXOFFSET", URXOFFSET}, {"UVER", UVER}};
  const auto yes_or_no = [](const Interrupt& interrupt) { return interrupt ? "Yes" : "No"; };

  int printed = CObject::Info();
  printed += InfoPrint("  UART base address = %p\n", vrn::Printed(registers_.base()));
  printed += InfoPrint("  UART IP version = %#08x\n", registers_.read32(UVER));
  for (const auto [name, offset] : kRegisters) {
    printed += InfoPrint("  UART %-9s = %#08x\n", name, registers_.read32(offset));
  }
  printed += InfoPrint("  UART Error: 0x%x\n", last_error_);
  return printed + InfoPrint("  UART Interrupts: TX: %s RX: %s Err: %s\n", yes_or_no(transmit_),
                             yes_or_no(receive_), yes_or_no(error_));
}
