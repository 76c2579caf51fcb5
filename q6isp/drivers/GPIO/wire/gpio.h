// The ISP's own GPIO pins and the camera's GPIO expander with its buck regulator.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire {

/// Twenty pins. Pins 0-3 are active low: kPinLow set drives the pin low (they gate the sensors'
/// clocks). Pins 4-19 have a word each whose bit 0 is the level; the driver writes kPinWordHigh or
/// kPinWordLow.
namespace isp_gpio {
inline constexpr uint64_t kBlock = 0x2'2BAE'4000;
inline constexpr unsigned kPins = 20;
inline constexpr unsigned kActiveLowPins = 4;
constexpr uint64_t ActiveLowPin(unsigned pin) { return kBlock + 0x200 + 0x20 * pin; }
constexpr uint64_t LevelPin(unsigned pin) { return kBlock + 0x4000 + 4 * (pin - kActiveLowPins); }
inline constexpr base::Bit kPinLow{0};
inline constexpr base::Bit kPinLevel{0};
inline constexpr uint32_t kPinWordHigh = 0x41, kPinWordLow = 0x40;
}  // namespace isp_gpio

/// The expander on I2C: two-byte register addresses, one-byte values.
namespace gpio_expander {
inline constexpr uint8_t kAddress = 0x75;
inline constexpr unsigned kAddressBytes = 2;
inline constexpr uint16_t kSetupA = 0x1111;
inline constexpr base::Bit kSetupAClear{1};
inline constexpr uint16_t kSetupB = 0x1800;
inline constexpr base::Bit kSetupBSet{0};
/// Bit 0 the level of the expander's one output, GPIO 0.
inline constexpr uint16_t kGpio0 = 0x1113;
inline constexpr base::Bit kGpio0Level{0};
/// BUCK0's voltage code, as written and as read back.
inline constexpr uint16_t kBuck0Code = 0x2000;
inline constexpr uint16_t kBuck0CodeReadBack = 0x2002;
/// BUCK0 gives kBuck0BaseMicrovolts + kBuck0StepMicrovolts * code.
inline constexpr uint32_t kBuck0BaseMicrovolts = 1'440'000;
inline constexpr uint32_t kBuck0StepMicrovolts = 7'500;
inline constexpr uint32_t kBuck0MostCode = 255;
}  // namespace gpio_expander

}  // namespace q6isp::wire
