// The generic part of a serial port: pins, baud rate, power and the statistics.
#include "zizov/SPU/serial/SerialPortController.h"

#include <array>

#include "kernel/dev/interrupt.h"
#include "zizov/SPU/service/log.h"

namespace {

using Mode = SerialPortController::PinMode;

/// Configuration words by mode; the direct mode's comes from the port.
constexpr std::array<uint32_t, 6> kModeWords = {0xA, 0, 0x4, 0x5, 0x1, 0x101};
// Indexed by PinPull and combined with the mode's word: kRisingEdge with kUp gives 0x4 | 0x200 =
// 0x204.
constexpr std::array<uint32_t, 5> kPullWords = {0, 0x200, 0x400, 0x800, 0};
constexpr uint32_t kDisableInterruptMethod = 1;

}  // namespace

spu::SerialStatistics SerialPortController::getStatistics() const {
  // Until the port has called CountInto there is nothing to copy, and the answer is all zeros.
  return statistics_ != nullptr ? *statistics_ : spu::SerialStatistics{};
}

void SerialPortController::configurePin(size_t position, PinMode mode, PinPull pull) {
  const uint16_t pin = hardware_.pins.at(position);
  // An interrupt left from an earlier edge mode is switched off before the pin gets its new role.
  if (pin_interrupt_armed_[position]) {
    hardware_.gpio->DisableInterrupt(pin, kDisableInterruptMethod != 0);
    pin_interrupt_armed_[position] = false;
  }
  const uint32_t word =
      (mode == Mode::kDirect ? hardware_.direct_config : kModeWords.at(std::to_underlying(mode))) |
      kPullWords.at(std::to_underlying(pull));
  if (mode != Mode::kRisingEdge && mode != Mode::kFallingEdge) {
    hardware_.gpio->Configure(pin, word);
    return;
  }
  // OnPinEdge takes no position and works on pins[0], so an edge mode at the other position stops
  // here.
  if (position != 0) MRL_abort("unsupported");
  // Marked before the interrupt can come, so that the next configurePin knows it has one to switch
  // off.
  pin_interrupt_armed_[position] = true;
  static constexpr auto kOnEdge =
      mrl_callback<>::To<&SerialPortController::OnPinEdge, SerialPortController>;
  const mrl_gpio_request request{.callback = kOnEdge(this)};
  hardware_.gpio->Configure(pin, word, &request);
}

void SerialPortController::OnPinEdge() {
  // Switching the interrupt off first makes this a single shot: configurePin must arm the pin
  // again before another edge is reported.
  hardware_.gpio->DisableInterrupt(hardware_.pins[0], true);
  if (statistics_ != nullptr) statistics_->pin_edges.Add();
  handlers_[kPinEdge]();
}

void SerialPortController::setBaudAndFormat(uint32_t baud, uint32_t stop_bits) {
  MRL_dev_control(hardware_.uart, MRL_UART_SET_BAUD_RATE, baud);
  MRL_dev_control(hardware_.uart, MRL_UART_SET_STOP_BITS, stop_bits);
}

void SerialPortController::power(bool on) {
  // A port with no power manager or domain is left as it is, its interrupt included.
  if (hardware_.power_manager == nullptr || hardware_.power_domain == 0) return;
  if (on) {
    hardware_.power_manager->SetState(hardware_.power_domain, mrl_domain_state::kOn);
    // The interrupt is enabled after the domain is on and disabled before it goes off, so it is
    // never enabled here for an unpowered port.
    if (hardware_.interrupt != 0) MRL_interrupt_enable(hardware_.interrupt);
  } else {
    if (hardware_.interrupt != 0) MRL_interrupt_disable(hardware_.interrupt);
    hardware_.power_manager->SetState(hardware_.power_domain, mrl_domain_state::kOff);
  }
}
