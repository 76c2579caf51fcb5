// The depth path's records as the host sends them: register banks, global configuration,
// modulation, dithering and transmitter sequences of the time-of-flight sensor, and the
// calibration record that the sensor driver hands back. A bank image is the sensor's register
// space from 0x0300 on, byte i being register 0x0300 + i; multi-byte fields keep the byte order
// in which they go to the sensor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

/// Which bank a bank or shift command addresses, and the checksum the sensor is to verify.
struct sCIspTofBankCommandParams {
  static constexpr uint8_t kSameBank = 4;  ///< `secondBank` value: the same as `bank`.
  uint8_t bank;                            ///< 0-3.
  uint8_t secondBank;                      ///< kSameBank, else its low three bits.
  uint8_t checksum;                        ///< Non-zero: the sensor checks the bank's CRC.
  uint8_t reserved3;
  base::Le<uint16_t> crc;  ///< Of the shift command.
};
static_assert(sizeof(sCIspTofBankCommandParams) == 6 &&
              offsetof(sCIspTofBankCommandParams, crc) == 4);

/// The super-pixel layout of one bank: 12 rows of 12 super-pixels, row by row, and the two
/// reference super-pixels' column addresses.
struct sCIspTofBankSpCfg {
  static constexpr size_t kRows = 12;
  static constexpr size_t kColumns = 12;
  static constexpr size_t kCount = kRows * kColumns;
  uint8_t spx[kCount];  ///< Column address of each super-pixel.
  uint8_t spy[kCount];  ///< Row address of each super-pixel.
  uint8_t registers290[kCount];
  uint8_t refSpx[2];
};
static_assert(sizeof(sCIspTofBankSpCfg) == 434 && offsetof(sCIspTofBankSpCfg, spy) == 144 &&
              offsetof(sCIspTofBankSpCfg, refSpx) == 432);

/// One bank: registers 0x0300-0x0963.
struct sCIspTofBankConfig {
  static constexpr uint16_t kFirstRegister = 0x0300;
  uint8_t bankWord[2];  ///< Registers 0x0300-0x0301.
  sCIspTofBankSpCfg sp;
  uint8_t registers436[1156];
  uint8_t offsetWordA[4];     ///< Registers 0x0938-0x093B.
  base::Be<uint32_t> period;  ///< P, registers 0x093C-0x093F.
  uint8_t register1600;
  uint8_t timing;  ///< Register 0x0941.
  uint8_t registers1602[34];
};
static_assert(sizeof(sCIspTofBankConfig) == 1636);
static_assert(offsetof(sCIspTofBankConfig, sp.spx) == 2 &&
              offsetof(sCIspTofBankConfig, sp.spy) == 146 &&
              offsetof(sCIspTofBankConfig, sp.refSpx) == 434 &&
              offsetof(sCIspTofBankConfig, offsetWordA) == 1592 &&
              offsetof(sCIspTofBankConfig, period) == 1596 &&
              offsetof(sCIspTofBankConfig, timing) == 1601);

/// One bank of the first silicon: registers 0x0300-0x0951, the same super-pixel fields.
struct sCIspTofBankConfigES1 {
  uint8_t bankWord[2];
  sCIspTofBankSpCfg sp;
  uint8_t registers436[1182];
};
static_assert(sizeof(sCIspTofBankConfigES1) == 1618 &&
              offsetof(sCIspTofBankConfigES1, sp.refSpx) == 434);

/// The primary modulation: entries 0 to `lastIndex` go to registers 0x0130 + 4i.
struct sCIspTofPriModulation {
  static constexpr size_t kEntries = 16;
  struct Entry {
    uint8_t bytes[4];  ///< bytes[1] is the entry's modulation value m.
  };
  uint8_t lastIndex;  ///< Register 0x012F; at most kEntries - 1.
  Entry entries[kEntries];
};
static_assert(sizeof(sCIspTofPriModulation) == 65);

/// The dithering sequence: the same shape, register 0x017B and entries at 0x017C + 4i.
struct sCIspTofDithering {
  uint8_t lastIndex;
  sCIspTofPriModulation::Entry entries[sCIspTofPriModulation::kEntries];
};
static_assert(sizeof(sCIspTofDithering) == 65);

/// The global configuration; `TofGlobalConfigSet`'s mask bit of each part is given.
struct sCIspTofGlobalConfig {
  sCIspTofPriModulation priModulation;  ///< Bit 5.
  sCIspTofDithering dithering;          ///< Bit 6, with `ditheringWord`.
  uint8_t reserved130[2];
  base::Le<uint16_t> value01F4;  ///< Bit 3: 0x01F4 high byte, 0x01F5 low byte.
  uint8_t r01F6;                 ///< Bit 4.
  uint8_t r0177;                 ///< Bit 7.
  uint8_t r0176;                 ///< Bit 8.
  uint8_t r01E0;                 ///< Bit 9.
  uint8_t r0079;                 ///< Bit 10.
  uint8_t r0078;                 ///< Bit 11.
  uint8_t r01F1;                 ///< Bit 12.
  uint8_t r007F;                 ///< Bit 13.
  uint8_t r0068[6];              ///< Bit 14, with the three below: 0x0068-0x006D.
  uint8_t r485F;
  uint8_t r0128;
  uint8_t r0129;
  uint8_t ditheringWord[2];  ///< Registers 0x0064, 0x0065.
};
static_assert(sizeof(sCIspTofGlobalConfig) == 153);
static_assert(offsetof(sCIspTofGlobalConfig, dithering) == 65 &&
              offsetof(sCIspTofGlobalConfig, value01F4) == 132 &&
              offsetof(sCIspTofGlobalConfig, r01F6) == 134 &&
              offsetof(sCIspTofGlobalConfig, r007F) == 141 &&
              offsetof(sCIspTofGlobalConfig, r0068) == 142 &&
              offsetof(sCIspTofGlobalConfig, r0129) == 150 &&
              offsetof(sCIspTofGlobalConfig, ditheringWord) == 151);

/// The first silicon's specific configuration: bytes 1-3 go to 0x01C1, 5-7 to 0x01C5, 8 to
/// 0x01C9, 9 to 0x01CA; the other four bytes only take part in the change test.
struct sCIspTofSpecConfigES1 {
  uint8_t bytes[12];
};
static_assert(sizeof(sCIspTofSpecConfigES1) == 12);

/// The first silicon's primary modulation: 3-byte entries for registers 0x0131 + 4i.
struct sCIspTofPriModulationES1 {
  struct Entry {
    uint8_t bytes[3];  ///< bytes[0] is the entry's modulation value.
  };
  uint8_t lastIndex;
  Entry entries[sCIspTofPriModulation::kEntries];
};
static_assert(sizeof(sCIspTofPriModulationES1) == 49);

struct sCIspTofGlobalConfigES1 {
  sCIspTofSpecConfigES1 spec;
  sCIspTofPriModulationES1 priModulation;  ///< Bit 5 (or a mask of all ones).
  uint8_t reserved61[2];
  base::Le<uint16_t> value01F4;  ///< Bit 3.
  uint8_t r40CE;                 ///< Bit 4.
};
static_assert(sizeof(sCIspTofGlobalConfigES1) == 66 &&
              offsetof(sCIspTofGlobalConfigES1, priModulation) == 12 &&
              offsetof(sCIspTofGlobalConfigES1, value01F4) == 63 &&
              offsetof(sCIspTofGlobalConfigES1, r40CE) == 65);

/// The transmitter-bank context sequence, registers 0x01CC-0x01D0.
struct sCIspTofTransmitterBankContext {
  uint8_t bytes[5];
};
static_assert(sizeof(sCIspTofTransmitterBankContext) == 5);

/// The super-pixel shift of an offset frame.
struct sCIspTofBankXyShiftParams {
  uint8_t x;
  uint8_t y;
};
static_assert(sizeof(sCIspTofBankXyShiftParams) == 2);

/// An offset frame as the capture filter builds it.
struct sCIspTofOffsetFrameInternal {
  static constexpr uint32_t kOffsetWordsGiven = 1;  ///< `flags` bit 0.
  uint32_t flags;
  uint32_t offsetWordB;  ///< For bank bytes 1596-1599.
  uint32_t offsetWordA;  ///< For bank bytes 1592-1595.
};
static_assert(sizeof(sCIspTofOffsetFrameInternal) == 12);

/// The bias-voltage calibration that the driver reads from the module's calibration image.
struct sTofCalData {
  uint8_t version;  ///< Low four bits of image byte 0.
  uint8_t layout;   ///< Image byte 4: above 63 the second layout.
  uint16_t VSET;    ///< First silicon's bias set value.
  uint16_t DIE;     ///< First silicon's die value.
  uint32_t words[3];
  float p0;
  float p1;
  float p2;
  uint8_t calibrationByte;  ///< 0xFF where the layout has none.
  float scale;              ///< 1.0, or 1.25.
};
static_assert(sizeof(sTofCalData) == 40 && offsetof(sTofCalData, VSET) == 2 &&
              offsetof(sTofCalData, DIE) == 4 && offsetof(sTofCalData, words) == 8 &&
              offsetof(sTofCalData, p0) == 20 && offsetof(sTofCalData, calibrationByte) == 32 &&
              offsetof(sTofCalData, scale) == 36);

/// What `MiscOutputParamGet` reports.
enum eTofOutputParam : uint32_t {
  kTofOutputSensorValue = 0,  ///< Register 0x01E7.
  kTofOutputModulation = 1,   ///< From the first modulation entry.
  kTofOutputBankTiming = 2,   ///< From a bank's timing byte.
};
