// Pins by identifier: bit 15 selects the second GPIO block, the low twelve bits the pin in it.
#pragma once

#include <cstdint>

#include "kernel/dev/gpio.h"
#include "zizov/wire/status.h"

namespace spu {

inline constexpr uint16_t kSecondGpioBlock = 0x8000;
inline constexpr uint16_t kNoPin = 255;

/// The pin's number for its controller.
constexpr uint32_t PinNumber(uint16_t pin) { return pin & 0xFFF; }

}  // namespace spu

mrl_gpio_controller& SPU_gpio_controller(uint16_t pin);
spu::Status SPU_gpio_set(uint16_t pin, bool on);
/// For a pin of the first block.
bool SPU_gpio_read_low(uint16_t pin);

/// Drives the two baseband coexistence lines from bits 0 and 1.
spu::Status radio_set_baseband_gpio(uint32_t bits);
