// The time-of-flight proximity sensor as its driver and the rig both see it: where it hangs on the
// board, its 8-bit registers (multi-byte transfers use consecutive registers, most significant
// byte first), the values whose role the driver knows, and its calibration memory's words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace spu::proximity::board {

/// The sensor on the second I2C bus's module: its 8-bit address, the module's two channels and the
/// pin that signals a result and carries the oscillator trim's gate pulse.
inline constexpr uint32_t kScm = 1;
inline constexpr uint8_t kAddress = 0xB0;
inline constexpr uint16_t kDirectChannel = 4, kProgramChannel = 5;
inline constexpr uint16_t kInterruptPin = 28;
/// On an always-on I2C bus, the most bytes of one transfer; 0 for no limit.
inline constexpr size_t kI2CChunk = 0;

}  // namespace spu::proximity::board

namespace spu::proximity::sensor {

inline constexpr uint8_t kChipIdentity = 0xD0;
/// Register kRevision must read above this.
inline constexpr uint8_t kLeastRevision = 16;

/// A register of no known role is named after when the driver writes it. kMemoryOpenA and B
/// both 1 open the calibration memory, both 0 close it; kTrimA and B are 1 while the oscillator
/// is trimmed.
namespace reg {
inline constexpr uint8_t kIdentity = 0, kRevision = 1, kSetup = 2, kTrimMode = 3,
                         kBeforeIdentity = 4, kMemoryControl = 5, kConfigB = 6, kSetupA = 7,
                         kSetupB = 8, kOscillator = 9, kTrimA = 10, kTrimB = 11, kPowerUpA = 12,
                         kAfterResetA = 13, kConfigA = 14, kReferenceA = 15, kWake = 16,
                         kStandby = 17, kSetupC = 19, kPowerStep = 20, kAfterResetB = 22,
                         kConfigE = 23, kConfigD = 24, kPulseCode = 29, kGainWord = 34, kGainA = 36,
                         kMemoryOpenA = 38, kMemoryOpenB = 39, kWordAddress = 45, kWordStrobe = 46,
                         kWordData = 47, kTrimCode = 52, kReferenceB = 53, kSpadMap = 54,
                         kMapSecond = 72, kMapFirst = 78, kMapThird = 84, kGroupStrobe = 90,
                         kFixedA = 93, kFixedB = 94, kFixedC = 95, kGainB = 96, kFixedD = 98,
                         kFixedE = 100, kThreshold = 102, kThresholdStart = 103, kPairB = 104,
                         kPairA = 107, kLevel = 109, kSpads = 112, kStart = 113, kAfterPowerA = 117,
                         kResult = 118, kStatus = 148, kThresholdCount = 154, kSpadCount = 166,
                         kTrimPulse = 170, kCycles = 171, kAfterPowerB = 193, kConfigC = 196,
                         kPowerUpB = 197, kReset = 254;
}  // namespace reg

/// Register kStatus: a result is ready at either of two bits; the self-check passed; the
/// configuration keeps the threshold register as it is.
namespace status_bit {
inline constexpr base::Bit kReadyA{1}, kReadyB{3}, kSelfCheck{5}, kKeepThreshold{6};
}

/// Register kMemoryControl: opens the calibration memory, starts the self-check, and closes the
/// memory and ends the self-check.
namespace memory_control {
inline constexpr uint8_t kOpen = 4, kSelfCheck = 1, kClose = 9;
}

/// Register kOscillator: the oscillator powered, and powered down.
namespace oscillator {
inline constexpr uint8_t kOn = 26, kOff = 24;
}

/// Register kTrimMode: as after power-up, and while the oscillator is trimmed.
namespace trim_mode {
inline constexpr uint8_t kNormal = 6, kTrim = 7;
}

/// Register kPulseCode: the short pulse setting's code, and the other's.
namespace pulse_code {
inline constexpr uint8_t kShort = 10, kLong = 56;
}

/// Register kStandby: enters standby.
inline constexpr uint8_t kEnterStandby = 3;
/// Register kTrimPulse: starts the trim pulse; 0 stops it.
inline constexpr uint8_t kTrimPulseOn = 64;
/// The second byte of a write at kSpads or kThreshold: starts a measurement.
inline constexpr uint8_t kGo = 22;
/// Register kSpads: every SPAD enabled.
inline constexpr uint8_t kAllSpads = 255;
/// Registers kGainA and kGainB, two bytes each, while the gain word is off.
inline constexpr uint8_t kGainADefault = 3, kGainBDefault = 5;

/// The result block at reg::kResult: six 32-bit counters, then two 24-bit counts of one less than
/// their value.
namespace result {
inline constexpr size_t kCounters = 6, kRepetitionsAt = 24, kSecondCountAt = 27, kBytes = 30;
}

/// Words of the calibration memory, four bytes each, read through reg::kWordAddress.
namespace memory_word {
inline constexpr uint32_t kRevisionControl = 8, kGoodSpads = 36, kCandidateSpads = 54, kModule = 60,
                          kVersion = 67, kSpadCount = 69, kEarlySpadCount = 88, kSerial = 92,
                          kPacked = 96, kIdentification = 112, kIdentificationLast = 115,
                          kComplemented = 118;
}
/// Word kVersion's first byte: the version, which says which third of the candidate map the six
/// bytes at kCandidateSpads fill.
inline constexpr base::Field kMemoryVersion{.shift = 6, .width = 2};
/// Word kRevisionControl's byte that holds the module revision; the SPAD count lies at
/// kSpadCount from kLateSpadCountRevision on, at kEarlySpadCount before.
inline constexpr size_t kModuleRevisionAt = 2;
inline constexpr uint8_t kLateSpadCountRevision = 39;

/// The 20 bytes at word kModule. Each index's scale correction follows its trim code.
namespace module_block {
inline constexpr size_t kBytes = 20, kThresholdBase = 6, kThresholdStep = 7, kDistanceOffset = 8;
/// The trim code of each calibration index: below revision 37, at revision 37, and later.
inline constexpr std::array<size_t, 4> kEarlyTrims{4, 4, 4, 4}, kTrims37{14, 16, 18, 4},
    kLateTrims{14, 10, 16, 4};
}  // namespace module_block

}  // namespace spu::proximity::sensor
