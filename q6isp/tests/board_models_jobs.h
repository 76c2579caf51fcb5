// What the board models' test image and its scenario agree on.
#pragma once

#include <cstdint>

namespace board_test {

/// Boot argument kJobArgument selects the job.
enum class Job : uint32_t {
  kTimeCode = 1,
  kTimer,
  kConfigurationBlock,
  kI2c,
  kExpanderAndPins,
  kSpmi,
};
inline constexpr unsigned kJobArgument = 19;

/// The scenario lets the image go on to step n by writing n into this scratch register.
inline constexpr unsigned kStepRegister = 2;

/// The chip that the I2C job talks to on bus 0, with two-byte register addresses.
inline constexpr uint8_t kRegisterChip = 0x0C;
inline constexpr uint8_t kAbsentChip = 0x50;

/// The SPMI job's slave, register and an id that nobody answers.
inline constexpr uint8_t kSpmiSlave = 9;
inline constexpr uint16_t kSpmiRegister = 0x1DC0;
inline constexpr uint8_t kAbsentSpmiSlave = 5;

}  // namespace board_test
