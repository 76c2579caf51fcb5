// The depth camera's frames as the host describes them: one complete register image for one of
// the sensor's four banks, the sequences of frame numbers that play them, and the agile-clocking
// parameters that change their timing. The host sends every record little-endian; the sensor
// takes its multi-byte registers big-endian, so each frame is kept twice, as received
// (`sCIspTofFrameConfig`) and in the sensor's layout and byte order (`sCIspTofFrameConfigHw`,
// or `sCIspTofFrameConfigES1` for an engineering-sample sensor).
//
// Tick counts (TP, TE) are periods of the sensor's modulation clock; a modulation entry's
// multiplier M says how many base ticks (1/1.2 GHz at the base clock) one of them lasts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/tof.h"

/// Entry i of a primary modulation: the byte before it is passed through, then the clock
/// multiplier M and the repetitions R (unaligned, little-endian from the host).
namespace tof_modulation {
inline constexpr size_t kMultiplierByte = 1;  ///< In `sCIspTofPriModulation::Entry::bytes`.
inline constexpr size_t kRepetitionsByte = 2;
inline constexpr uint8_t kLastIndexMax = sCIspTofPriModulation::kEntries - 1;
}  // namespace tof_modulation

/// A bank image in the host's byte order: the same bytes as `sCIspTofBankConfig`, which is how the
/// sensor takes them. Field offsets below are from the bank's start (frame offset 4).
struct sCIspTofBankImage {
  static constexpr size_t kSpots = sCIspTofBankSpCfg::kCount;
  static constexpr size_t kSpotTables = 4;
  /// The frame number: the sequencer writes the frame's number here when it applies it.
  base::Le<uint16_t> frameNumber;
  /// Spot positions; `refSpx` are the two bank bytes an offset frame may replace (flag bit 1).
  sCIspTofBankSpCfg spCfg;
  uint8_t bytes436[2];
  base::Le<uint16_t> spotWords[kSpotTables][kSpots];
  base::Le<uint16_t> word1590;
  base::Le<uint32_t> TP;  ///< Total frame period, modulation ticks.
  base::Le<uint32_t> TE;  ///< Exposure (integration) time, modulation ticks.
  uint8_t bytes1600[2];
  base::Le<uint16_t> words1602[7];
  uint8_t bytes1616[2];
  base::Le<uint16_t> word1618;  ///< Moved by the engineering-sample repacking.
  base::Le<uint32_t> words1620[4];
};
static_assert(sizeof(sCIspTofBankImage) == sizeof(sCIspTofBankConfig));
static_assert(offsetof(sCIspTofBankImage, spCfg.spx) == 2 &&
              offsetof(sCIspTofBankImage, spCfg.spy) == 146 &&
              offsetof(sCIspTofBankImage, spCfg.refSpx) == 434 &&
              offsetof(sCIspTofBankImage, spotWords) == 438 &&
              offsetof(sCIspTofBankImage, word1590) == 1590 &&
              offsetof(sCIspTofBankImage, TP) == 1592 && offsetof(sCIspTofBankImage, TE) == 1596 &&
              offsetof(sCIspTofBankImage, words1602) == 1602 &&
              offsetof(sCIspTofBankImage, word1618) == 1618 &&
              offsetof(sCIspTofBankImage, words1620) == 1620);

/// The global configuration's fields that the sequencer reads (offsets from its start, frame
/// offset 1640); the record is `sCIspTofGlobalConfig`.
namespace tof_global {
inline constexpr size_t kIntensity = 130;  ///< u16 INT, the frame's laser intensity.
inline constexpr size_t kWord132 = 132;
inline constexpr size_t kByte134 = 134;
inline constexpr size_t kRep = 137;  ///< REP: sub-frames; 0 = one continuous modulation cycle.
inline constexpr size_t kBytes142 = 142;
inline constexpr size_t kWord151 = 151;  ///< Byte-swapped for the sensor.
static_assert(offsetof(sCIspTofGlobalConfig, reserved130) == kIntensity &&
              offsetof(sCIspTofGlobalConfig, r01E0) == kRep &&
              offsetof(sCIspTofGlobalConfig, ditheringWord) == kWord151);
}  // namespace tof_global

/// One complete frame as the host sends it (commands 203 and 204) and as validation corrects it.
struct sCIspTofFrameConfig {
  base::Le<uint16_t> V;   ///< Configuration version (logged only).
  base::Le<uint16_t> OM;  ///< Operating mode (logged only).
  sCIspTofBankImage bankConfig;
  sCIspTofGlobalConfig globalConfig;
  uint8_t unread[255];  ///< Not read; copied with the frame.
};
static_assert(sizeof(sCIspTofFrameConfig) == 2048 &&
              offsetof(sCIspTofFrameConfig, bankConfig) == 4 &&
              offsetof(sCIspTofFrameConfig, bankConfig.frameNumber) == 4 &&
              offsetof(sCIspTofFrameConfig, bankConfig.spCfg.spx) == 6 &&
              offsetof(sCIspTofFrameConfig, bankConfig.spCfg.spy) == 150 &&
              offsetof(sCIspTofFrameConfig, bankConfig.spCfg.refSpx) == 438 &&
              offsetof(sCIspTofFrameConfig, bankConfig.spotWords) == 442 &&
              offsetof(sCIspTofFrameConfig, bankConfig.TP) == 1596 &&
              offsetof(sCIspTofFrameConfig, bankConfig.TE) == 1600 &&
              offsetof(sCIspTofFrameConfig, bankConfig.word1618) == 1622 &&
              offsetof(sCIspTofFrameConfig, globalConfig) == 1640 &&
              offsetof(sCIspTofFrameConfig, unread) == 1793);

/// A frame in the current sensor's layout: the host copy with the multi-byte fields big-endian.
struct sCIspTofFrameConfigHw {
  uint8_t V[2];
  uint8_t OM[2];
  sCIspTofBankConfig bankConfig;
  sCIspTofGlobalConfig globalConfig;
  uint8_t unread[255];
};
static_assert(sizeof(sCIspTofFrameConfigHw) == 2048 &&
              offsetof(sCIspTofFrameConfigHw, bankConfig) == 4 &&
              offsetof(sCIspTofFrameConfigHw, globalConfig) == 1640);

/// A frame in the engineering-sample layout: a shorter bank, the four bank words at 1620-1631
/// of the host copy moved into the global configuration's leading bytes, 3-byte modulation
/// entries, and INT, the word at 132 and byte 134 after them.
struct sCIspTofFrameConfigES1 {
  uint8_t V[2];
  uint8_t OM[2];
  sCIspTofBankConfigES1 bankConfig;
  sCIspTofGlobalConfigES1 globalConfig;
  uint8_t unused[2048 - 1688];
};
static_assert(sizeof(sCIspTofFrameConfigES1) == 2048 &&
              offsetof(sCIspTofFrameConfigES1, bankConfig) == 4 &&
              offsetof(sCIspTofFrameConfigES1, globalConfig) == 1622 &&
              offsetof(sCIspTofFrameConfigES1, globalConfig.priModulation) == 1634 &&
              offsetof(sCIspTofFrameConfigES1, globalConfig.priModulation.entries) == 1635 &&
              offsetof(sCIspTofFrameConfigES1, globalConfig.reserved61) == 1683 &&
              offsetof(sCIspTofFrameConfigES1, globalConfig.r40CE) == 1687);

/// One sequence: frames first..last, played `repeat` times before the next sequence.
struct sCIspTofFrameSequence {
  base::Le<uint16_t> first;
  base::Le<uint16_t> last;
  base::Le<uint16_t> repeat;
};
static_assert(sizeof(sCIspTofFrameSequence) == 6 && offsetof(sCIspTofFrameSequence, repeat) == 4);

/// A sequence set (command 206): N sequences, played in turn, and the frames of one
/// transmitter-bank-context cycle.
struct sCIspTofFrameSequences {
  static constexpr uint8_t kMaxSequences = 16;
  uint8_t N;    ///< 1-16.
  uint8_t TBC;  ///< Frames a transmitter-bank-context cycle.
  sCIspTofFrameSequence sequences[kMaxSequences];
};
static_assert(sizeof(sCIspTofFrameSequences) == 98 &&
              offsetof(sCIspTofFrameSequences, sequences) == 2);

/// The agile-clocking command: a new PLL multiplier and each bank's two modulation multipliers.
struct sCIspTofAgileClockingParams {
  static constexpr size_t kBanks = 4;
  struct BankMultipliers {
    base::Le<uint32_t> MA;  ///< Entry 0's multiplier (one byte used).
    base::Le<uint32_t> MB;  ///< Entry 1's.
  };
  base::Le<uint32_t> pllMultiplier;  ///< The low 16 bits are used.
  BankMultipliers banks[kBanks];
};
static_assert(sizeof(sCIspTofAgileClockingParams) == 36 &&
              offsetof(sCIspTofAgileClockingParams, banks) == 4 &&
              sizeof(sCIspTofAgileClockingParams::BankMultipliers) == 8);
inline constexpr uint32_t kTofAgileClockingWords = sizeof(sCIspTofAgileClockingParams) / 4;

/// The offset-frame flag word (last argument of command 205): which parts of the bank's current
/// frame the offset frame changes.
namespace tof_offset_flags {
inline constexpr uint32_t kShift = 1u << 0;           ///< Add X/Y to every spot.
inline constexpr uint32_t kBankBytes = 1u << 1;       ///< Replace bank bytes 438-439.
inline constexpr uint32_t kIntensity = 1u << 2;       ///< Global bytes 130-131.
inline constexpr uint32_t kWord132 = 1u << 3;         ///< Global bytes 132-133.
inline constexpr uint32_t kByte134 = 1u << 4;         ///< Global byte 134.
inline constexpr uint32_t kModulation = 1u << 5;      ///< Global bytes 0-64.
inline constexpr uint32_t kSecondBlock = 1u << 6;     ///< Global bytes 65-129.
inline constexpr uint32_t kFirstByteBit = 7;          ///< Bits 7-13: global bytes 135-141.
inline constexpr uint32_t kRep = 1u << 9;             ///< Global byte 137.
inline constexpr uint32_t kBytes142 = 1u << 14;       ///< Global bytes 142-150.
inline constexpr uint32_t kAbsoluteShift = 1u << 15;  ///< X/Y are absolute positions.
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
}  // namespace tof_offset_flags
