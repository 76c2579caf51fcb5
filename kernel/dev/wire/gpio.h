// Registers of a GPIO controller: one for each pin, and the pending bits of its interrupt groups.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::gpio {

inline constexpr uint32_t kWindowSize = 0x1000;
inline constexpr uint32_t kGroupCount = 7;
inline constexpr uint32_t kNoGroup = 7;
inline constexpr uint32_t kPinsPerBank = 32;
inline constexpr uint32_t kBankCount = 16;
inline constexpr uint32_t kPinCount = kPinsPerBank * kBankCount;

constexpr uint32_t PinRegister(uint32_t pin) { return 4 * pin; }

/// Reads as the pending pins of one bank; writing ones acknowledges them.
constexpr uint32_t PendingRegister(uint32_t group, uint32_t bank) {
  return 0x800 + 64 * group + 4 * bank;
}

/// Written 1 at init.
inline constexpr uint32_t kInterruptEnable = 0xC48;

enum class Mode : uint32_t {
  kInput = 0,
  kOutput = 1,
  kInterruptHigh = 2,
  kInterruptLow = 3,
  kInterruptRising = 4,
  kInterruptFalling = 5,
  kInterruptBothEdges = 6,
  kInterruptOff = 7,
};

namespace pin {
inline constexpr base::Bit kLevel{0};  ///< The output's value or the input's level.
inline constexpr base::Field kMode{.shift = 1, .width = 3};
/// Not 0: the pin belongs to that one of its peripherals.
inline constexpr base::Field kPeripheral{.shift = 5, .width = 2};
inline constexpr base::Field kPull{.shift = 7, .width = 2};
inline constexpr uint32_t kPullNone = 0, kPullDown = 1, kPullUpStrong = 2, kPullUp = 3;
inline constexpr base::Bit kInputEnable{9};
inline constexpr base::Field kOptionLow{.shift = 10, .width = 2};
inline constexpr base::Bit kDriveLow{13}, kPadOption{14}, kDriveHigh{15};
inline constexpr base::Field kGroup{.shift = 16, .width = 3};
inline constexpr base::Field kOptionHigh{.shift = 22, .width = 2};
}  // namespace pin

}  // namespace kernel::wire::gpio
