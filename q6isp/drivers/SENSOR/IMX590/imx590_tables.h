// The IMX590's register tables: pair tables of (register, value) words sent in runs, and
// bit-field lists that set single fields of a register. The link and training tables are the
// sensor's own (imx590_tables.cpp); the initial settings and the self-test (DNL) lists are
// synthetic stand-ins that keep the structure the driver relies on (imx590_synthetic_settings.cpp,
// to be replaced with the maker's data).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace imx590 {

/// A pair table: count pairs of (register, value), only the value's low byte being sent.
struct PairTable {
  const unsigned short* pairs;
  unsigned long count;
};

/// One entry of a bit-field list. A bit count of 8 or more sets the whole register.
struct BitFieldEntry {
  uint16_t reg;
  uint16_t bits;
  uint16_t lowest;
  uint16_t value;
};
static_assert(sizeof(BitFieldEntry) == 8);

// Given whole.
inline constexpr size_t kLinkPairs = 20;
extern const unsigned short kLinkTable[2 * kLinkPairs];
/// Pairs 1 and 2 of the link table, (0x02EC, 0x02ED), under manual fast training.
inline constexpr unsigned short kFastLinkEC = 0x01, kFastLinkED = 0x3C;
extern const PairTable kInitTail0;     ///< 3 pairs after settings 0.
extern const PairTable kInitTail1;     ///< 4 pairs after settings 1.
extern const PairTable kClockUnlock;   ///< 6 pairs.
extern const PairTable kEs2Common;     ///< 14 pairs.
extern const PairTable kDnlStart;      ///< 2 pairs.
extern const PairTable kDnlEnd;        ///< 1 pair.
extern const PairTable kLinkCompare;   ///< 27 pairs SpecialFn 1 reads back.
extern const PairTable kEs1Mode5Link;  ///< 9 pairs before full training of settings 5.
extern const PairTable kFullLinkTraining;
extern const PairTable kFastLinkTraining;
extern const PairTable kEsdRecovery1;
extern const PairTable kEsdRecovery2;
extern const std::span<const BitFieldEntry> kBistClockUnlock;  ///< 6 entries.
extern const std::span<const BitFieldEntry> kBistAnalog;       ///< 2 entries.

// Synthetic.
extern const PairTable kStartup;                          ///< 30 pairs.
extern const PairTable kStartupTbc;                       ///< 32 pairs.
extern const PairTable kStartupEs1;                       ///< 22 pairs.
extern const PairTable kDefaultBank;                      ///< 491 pairs through the bank command.
extern const PairTable kDefaultBankTbc;                   ///< 459 pairs.
extern const PairTable kMainEs2;                          ///< 1578 pairs.
extern const PairTable kBankSetup;                        ///< 50 pairs through the bank command.
extern const std::span<const BitFieldEntry> kBistTiming;  ///< 13 entries.
inline constexpr size_t kDnlLists = 5;
inline constexpr size_t kDnlEntries = 75;
/// The DNL register lists, patched in place by the selected DNL configuration.
extern std::array<std::array<BitFieldEntry, kDnlEntries>, kDnlLists> dnlLists;
/// One DNL configuration: the values it gives the DNL lists' registers.
struct DnlPatch {
  uint16_t reg;
  uint16_t value;
};
inline constexpr size_t kDnlConfigs = 3;
inline constexpr size_t kDnlPatches = 8;
extern const DnlPatch kDnlConfigurations[kDnlConfigs][kDnlPatches];

}  // namespace imx590
