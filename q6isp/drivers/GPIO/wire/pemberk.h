// The camera PMU on SPMI (slave 9, 16-bit register addresses): revision and state registers, its
// 32 outputs (four clock outputs, thirteen GPIOs, fifteen rail enables), their sequencing slots
// and rail voltages, the general-purpose ADC and its test mode. Its interrupt lines reach the
// firmware through the SPMI controller's slave lines.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::pemberk {

inline constexpr uint8_t kSlave = 9;

// Revision codes of register kRevision.
inline constexpr uint8_t kRevisionA0 = 0x00, kRevisionA0Alt = 0x81;
inline constexpr uint8_t kRevisionB0 = 0x10, kRevisionB0Alt = 0xC9;
constexpr bool IsA0(uint64_t code) { return code == kRevisionA0 || code == kRevisionA0Alt; }
constexpr bool IsB0(uint64_t code) { return code == kRevisionB0 || code == kRevisionB0Alt; }

inline constexpr uint16_t kRevision = 0x0000;
inline constexpr uint16_t kOtpTrim = 0x0001;
/// Non-zero once the PMU is on; the SPMI controller's clock pause takes its value.
inline constexpr uint16_t kPowerState = 0x0103;
/// Written kSequencerStart during start-up.
inline constexpr uint16_t kSequencer = 0x120C;
inline constexpr uint8_t kSequencerStart = 3;
/// Non-zero while the PMU is not active; 0 makes it active.
inline constexpr uint16_t kActiveRequest = 0x1401;

// Interrupt lines: idle reached, active reached, and the GPIO inputs at index + 4.
inline constexpr unsigned kIdleLine = 196;
inline constexpr unsigned kActiveLine = 192;
inline constexpr unsigned kGpioLineOffset = 4;

// Indices.
inline constexpr unsigned kIndices = 32;
inline constexpr unsigned kClockOutputs = 4;
inline constexpr unsigned kFirstGpio = 4, kLastGpio = 16;
inline constexpr unsigned kFirstRail = 17, kLastRail = 31;
constexpr bool IsGpio(unsigned index) { return index >= kFirstGpio && index <= kLastGpio; }

// Clock outputs: a level bit each in kClockLevels, a configuration register each.
inline constexpr uint16_t kClockLevels = 0x1F04;
inline constexpr uint16_t kClockConfig = 0x1F00;
inline constexpr uint16_t kClockLock = 0x1FFF;
inline constexpr base::Bit kClockEnable{0};
inline constexpr base::Field kClockStrength{.shift = 3, .width = 2};
/// The lock value's bits kept while the configuration is written, and the bit that locks it.
inline constexpr uint8_t kClockLockKept = 0x03;
inline constexpr base::Bit kClockLocked{2};

// GPIO k = index - 4: three registers each.
constexpr uint16_t GpioRegister0(unsigned k) { return uint16_t(0x1D00 + 3 * k); }
constexpr uint16_t GpioRegister1(unsigned k) { return uint16_t(0x1D01 + 3 * k); }
constexpr uint16_t GpioRegister2(unsigned k) { return uint16_t(0x1D02 + 3 * k); }
inline constexpr base::Bit kGpioLevel{0};
inline constexpr uint8_t kGpioPullUp = 0x02, kGpioPullDown = 0x04;
inline constexpr uint8_t kGpioOutput = 0x40, kGpioOutputAlt = 0x80, kGpioOutputOther = 0x82;
/// A register 1 above this is an output.
inline constexpr uint8_t kGpioInputMost = 63;
/// Register 0's bit that attribute bit 13 sets.
inline constexpr uint8_t kGpioRegister0Flag = 0x80;
/// Input levels and interrupt clears: GPIOs 0-7 in the first register, 8-12 in the second.
inline constexpr uint16_t kGpioInputLow = 0x1DC2, kGpioInputHigh = 0x1DC3;
inline constexpr uint16_t kGpioInterruptClearLow = 0x1DC0, kGpioInterruptClearHigh = 0x1DC1;
inline constexpr unsigned kGpiosInLowRegister = 8;

/// The enable register of rail index 17-31.
constexpr uint16_t RailEnable(unsigned index) {
  return index == 28 ? 0x120C : index == 29 ? 0x120B : uint16_t(0x1200 + (index - kFirstRail));
}

/// The power-on/off sequencing slot register of index 4-31.
constexpr uint16_t SlotRegister(unsigned index) {
  if (index <= kLastGpio) return uint16_t(0x126E + (index - kFirstGpio));
  if (index <= 27) return uint16_t(0x1261 + (index - kFirstRail));
  switch (index) {
    case 28:
      return 0x126D;
    case 29:
      return 0x126C;
    case 30:
      return 0x127B;
    default:
      return 0x127C;
  }
}
inline constexpr unsigned kSlots = 3;

/// The voltage register of rail index 17-26.
inline constexpr unsigned kFirstVoltageRail = 17, kLastVoltageRail = 26;
constexpr uint16_t VoltageRegister(unsigned index) {
  return index == 17 ? 0x2300 : uint16_t(0x6100 + 0x100 * (index - 18));
}

// The general-purpose ADC.
inline constexpr uint16_t kAdcChannel = 0x4000;
/// Two bytes: result bits 0-3 with the flags in the first, bits 4-11 in the second.
inline constexpr uint16_t kAdcResult = 0x4001;
inline constexpr base::Field kAdcResultLow{.shift = 0, .width = 4};
inline constexpr base::Bit kAdcOverflow{6};
inline constexpr base::Bit kAdcInvalid{7};
/// Two bytes, high first; the low 12 bits are the temperature offset.
inline constexpr uint16_t kAdcTemperatureOffset = 0x4064;
inline constexpr uint16_t kAdcTemperatureOffsetMask = 0x0FFF;
inline constexpr uint16_t kAdcSetup = 0x4085;
inline constexpr uint8_t kAdcSetupValue = 3;
inline constexpr uint16_t kAdcStatus = 0x408A;
inline constexpr base::Bit kAdcDone{0};

// Test mode: the unlock code written to kTestUnlock..+3 at once, left by writing 0 to kTestExit.
inline constexpr uint16_t kTestExit = 0x9000;
inline constexpr uint16_t kTestUnlock = 0x9001;
/// Synthetic: the maker's code is not known here.
inline constexpr uint8_t kTestUnlockCode[4] = {0x5E, 0xA1, 0xC3, 0x7B};

// Synthetic guards of the debug commands (param 1: 20 bits in arg2 or 12 bits in arg3; param
// 0xADC: 16 bits in arg1).
inline constexpr uint64_t kClockDebugGuard = 0xC1D0A;
inline constexpr uint64_t kClockDebugGuardShort = 0xC1D;
inline constexpr uint64_t kAdcDebugGuard = 0xADC5;

}  // namespace q6isp::wire::pemberk
