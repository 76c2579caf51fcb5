// The VL62L0's registers as its driver uses them. Multi-byte transfers use consecutive registers.
#pragma once

#include <array>
#include <cstdint>

namespace proximity {

namespace reg {
inline constexpr uint8_t kIdentity = 0, kRevision = 1, kSetup = 2, kClock = 3, kPower = 4,
                         kMemoryControl = 5, kConfigB = 6, kSetupA = 7, kSetupB = 8,
                         kOscillator = 9, kTrimGateA = 10, kTrimGateB = 11, kPowerUpA = 12,
                         kAfterReset = 13, kConfigA = 14, kReferenceA = 15, kWake = 16,
                         kStandby = 17, kSetupC = 19, kPowerStep = 20, kSpadEnable = 22,
                         kConfigE = 23, kConfigD = 24, kPulseCode = 29, kGainWord = 34, kGainA = 36,
                         kTrim = 52, kReferenceB = 53, kSpadMap = 54, kMapSecond = 72,
                         kMapFirst = 78, kMapThird = 84, kGroupStrobe = 90, kFixedA = 93,
                         kFixedB = 94, kFixedC = 95, kGainB = 96, kFixedD = 98, kFixedE = 100,
                         kThreshold = 102, kPairB = 104, kPairA = 107, kLevel = 109, kSpads = 112,
                         kStart = 113, kAfterPowerA = 117, kResult = 118, kStatus = 148,
                         kThresholdCount = 154, kSpadCount = 166, kGate = 170, kCycles = 171,
                         kAfterPowerB = 193, kConfigC = 196, kPowerUpB = 197, kReset = 254;
}

namespace status_bit {
inline constexpr uint8_t kReadyA = 1 << 1, kReadyB = 1 << 3, kSelfCheck = 1 << 5,
                         kKeepThreshold = 1 << 6;
}

inline constexpr uint8_t kChipIdentity = 0xD0, kLeastRevision = 16;
/// The second byte of a measurement start.
inline constexpr uint8_t kGo = 22;
/// The detection level pair of each calibration index, sent most significant byte first.
inline constexpr std::array<uint16_t, 4> kDefaultLevels{650, 652, 662, 663};
/// What report 0xB2 may not write.
inline constexpr uint8_t kReserved[] = {9,  21, 22,  23,  29,  52,  53, 93,
                                        94, 95, 100, 109, 110, 168, 169};

}  // namespace proximity
