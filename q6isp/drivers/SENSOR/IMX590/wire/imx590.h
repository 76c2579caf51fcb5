// The IMX590 time-of-flight sensor as its I2C bus sees it: 16-bit register addresses sent high
// byte first, 8-bit registers, wider values high byte first in consecutive registers. The sensor
// keeps four register banks at 0x0300-0x0963, loaded between a begin and an end command written
// to the bank command register; while a command runs TBCBSY reads non-zero, and a CRC mismatch
// of an end command that asked for the check leaves TBCERR non-zero. In I2C-triggered sync a
// write of 1 to the trigger register starts a frame, and 0x01D1 reads non-zero once the sensor
// has taken it.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace imx590 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint16_t kChipId = 0x0590;
inline constexpr uint8_t kEepromAddress = 0x51;  ///< The module EEPROM beside the sensor.

namespace reg {
inline constexpr uint16_t kChipId = 0x0000;  ///< Two bytes, big-endian.
inline constexpr uint16_t kRevision = 0x0008;
inline constexpr uint16_t kStandby = 0x0022;
inline constexpr uint16_t kVbdPeriodOffset = 0x0030;  ///< 32-bit: c of the bias monitor.
inline constexpr uint16_t kVbdPeriod = 0x0038;        ///< 32-bit: b of the bias monitor.
inline constexpr uint16_t kVbdSpotEs1 = 0x0038;       ///< First silicon: four spot bytes.
inline constexpr uint16_t kVbdSpots = 0x0050;         ///< 16 spot positions, 0x0050-0x005F.
inline constexpr uint16_t kVbdMask = 0x0060;          ///< Two bytes.
inline constexpr uint16_t kDitheringWord = 0x0064;
inline constexpr uint16_t kSyncOutput = 0x0076;
inline constexpr uint16_t kStreamControl = 0x0103;
inline constexpr uint16_t kTemperatureTrigger = 0x0108;
inline constexpr uint16_t kTemperature = 0x010C;
inline constexpr uint16_t kLinkStreamState = 0x0110;
inline constexpr uint16_t kVbdChargeTime = 0x011C;    ///< 32-bit: a of the bias monitor.
inline constexpr uint16_t kVtPllMultiplier = 0x0122;  ///< 16-bit.
inline constexpr uint16_t kModulationLastIndex = 0x012F;
inline constexpr uint16_t kModulation = 0x0130;  ///< Entry i at 0x0130 + 4i.
inline constexpr uint16_t kDitheringLastIndex = 0x017B;
inline constexpr uint16_t kDithering = 0x017C;    ///< Entry i at 0x017C + 4i.
inline constexpr uint16_t kSpecConfigA = 0x01C1;  ///< First silicon, three bytes.
inline constexpr uint16_t kSpecConfigB = 0x01C5;  ///< First silicon, three bytes.
inline constexpr uint16_t kTbcConfigA = 0x01C8;
inline constexpr uint16_t kTbcConfigB = 0x01C9;
inline constexpr uint16_t kSpecConfigC = 0x01CA;
inline constexpr uint16_t kTbcSequence = 0x01CC;   ///< Five bytes, 0x01CC-0x01D0.
inline constexpr uint16_t kTriggerTaken = 0x01D1;  ///< Later silicon; also TBC config a on ES1.
inline constexpr uint16_t kTbcConfigEs1B = 0x01D2;
inline constexpr uint16_t kSyncSelect = 0x01E0;
inline constexpr uint16_t kTbcBusy = 0x01E4;   ///< TBCBSY.
inline constexpr uint16_t kTbcError = 0x01E6;  ///< TBCERR.
inline constexpr uint16_t kOutputValue = 0x01E7;
inline constexpr uint16_t kValue01F4 = 0x01F4;  ///< 16-bit.
inline constexpr uint16_t kLinkPowerMode = 0x01F6;
inline constexpr uint16_t kManualTrigger = 0x01F8;
inline constexpr uint16_t kBankCommand = 0x01FC;  ///< 32-bit, 0x01FC-0x01FF.
inline constexpr uint16_t kLinkEnable = 0x0200;
inline constexpr uint16_t kLinkStart = 0x0210;
inline constexpr uint16_t kHsLevelA = 0x0218;
inline constexpr uint16_t kHsLevelB = 0x0219;
inline constexpr uint16_t kLinkPattern = 0x0225;
inline constexpr uint16_t kLinkRate = 0x0250;
inline constexpr uint16_t kLinkStatus = 0x02C4;  ///< State, then three fault bytes 0x02C5-0x02C7.
inline constexpr uint16_t kLinkFault = 0x02C7;
inline constexpr uint16_t kLanePolarity = 0x02D4;
inline constexpr uint16_t kBankFirst = 0x0300;  ///< Bank images 0x0300-0x0963.
inline constexpr uint16_t kBankWord = 0x0300;
inline constexpr uint16_t kRefSpx = 0x04B2;  ///< Two bytes.
inline constexpr uint16_t kOffsetWordA = 0x0938;
inline constexpr uint16_t kOffsetWordB = 0x093C;  ///< The period word P.
inline constexpr uint16_t kDnlSample = 0x0951;
inline constexpr uint16_t kBankLast = 0x0963;
inline constexpr uint16_t kOtpControl = 0x3200;  ///< 1 loads the selected page.
inline constexpr uint16_t kOtpStatus = 0x3201;   ///< Bit 0: page ready.
inline constexpr uint16_t kOtpPage = 0x3202;
inline constexpr uint16_t kOtpWindow = 0x3204;  ///< 64 bytes of the loaded page.
inline constexpr uint16_t kOtpEcc = 0x3300;
inline constexpr uint16_t kSyncSource = 0x4004;
inline constexpr uint16_t kVbdSpotX0 = 0x4121;
inline constexpr uint16_t kVbdSpotX1 = 0x4124;
inline constexpr uint16_t kVbdRecharge = 0x4408;  ///< 32-bit VBDRCHG_PRI.
inline constexpr uint16_t kStreamGate = 0x5EC3;
inline constexpr uint16_t kLaneTraining = 0xA598;
inline constexpr uint16_t kPllApply = 0xD217;
inline constexpr uint16_t kI2cCutoff = 0xD2A0;  ///< TIMEOUT_I2C_CUTOFF.
inline constexpr uint16_t kI2cCutoffEnable = 0xD2A2;
inline constexpr uint16_t kI2cCutoffCheck = 0xD2A3;
inline constexpr uint16_t kFakeSyncBlanking = 0xD2A4;
}  // namespace reg

/// Register 0x0008: the silicon revision.
namespace revision {
inline constexpr base::Field kCode{.shift = 0, .width = 3};
inline constexpr uint8_t kES1 = 1, kES2 = 2, kES21 = 3;
}  // namespace revision

/// The bank command word, written high byte first to 0x01FC-0x01FF.
namespace bank_command {
inline constexpr base::Field kOpcode{.shift = 24, .width = 8};
inline constexpr uint32_t kBegin = 1, kEnd = 2, kShift = 3;
/// Begin: the bank written and the bank it is mirrored to. Shift: x and y.
inline constexpr base::Field kFirst{.shift = 16, .width = 3};
inline constexpr base::Field kSecond{.shift = 0, .width = 3};
inline constexpr base::Field kShiftX{.shift = 16, .width = 8};
inline constexpr base::Field kShiftY{.shift = 0, .width = 8};
/// End: set when the sensor is not to check the CRC in the low 16 bits.
inline constexpr base::Bit kNoCrc{16};
inline constexpr base::Field kCrc{.shift = 0, .width = 16};

constexpr uint32_t Begin(uint32_t first, uint32_t second) {
  return static_cast<uint32_t>(kOpcode.of(kBegin) | kFirst.of(first) | kSecond.of(second));
}
constexpr uint32_t End(bool check, uint16_t crc) {
  return static_cast<uint32_t>(kOpcode.of(kEnd) | kNoCrc.of(!check) | kCrc.of(crc));
}
constexpr uint32_t Shift(uint8_t x, uint8_t y) {
  return static_cast<uint32_t>(kOpcode.of(kShift) | kShiftX.of(x) | kShiftY.of(y));
}
}  // namespace bank_command

/// The bank CRC the sensor checks: CRC-16, reflected, polynomial 0x2D (0xB400 reflected),
/// initial value 0, no final XOR.
inline constexpr uint16_t kBankCrcPolynomialReflected = 0xB400;

/// 0x02C4's link states.
namespace link_state {
inline constexpr uint8_t kAlpm = 'A', kManualDpcd = 'D', kError = 'E', kLinkTraining = 'L',
                         kMaintenance = 'M';
}

/// 0x0110 once the sensor streams with its auxiliary channel up.
inline constexpr uint8_t kStreamingWithAux = 3;

/// The OTP page window.
inline constexpr uint32_t kOtpPageBytes = 64;
inline constexpr uint32_t kOtpBytes = 2048;
inline constexpr uint8_t kOtpEccOn = 0x21, kOtpEccOff = 0x29;

/// The module EEPROM's fields that the driver reads (register address two bytes, high first).
inline constexpr uint16_t kEepromSerial = 0x0013;   ///< 11 bytes.
inline constexpr uint16_t kEepromVersion = 0x0004;  ///< Two bytes, big-endian.

}  // namespace imx590
