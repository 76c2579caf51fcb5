// SYNTHETIC DATA: generated stand-ins for the vendor register settings of the IMX343 family's RE,
// YB and VU modules, the IMX372, IMX403 and IMX503 modules, to be replaced whole by the real lists.
// Only the shape is real: the number of sets, the pairs of each set, and the common set's opening
// access code. Every mode set of a table writes the same registers with values that differ by mode;
// the last mode set of a table that has one longer set carries the extra pairs.
#include <array>
#include <cstdint>

#include "q6isp/drivers/SENSOR/RegCfg/unused_module_tables.h"

namespace {

/// Shape of one table: `entries` sets, the last the common set; the mode set at `longIndex`
/// holds `longPairs`, the others `modePairs`.
struct Shape {
  size_t modePairs;
  size_t longPairs;
  size_t commonPairs;
};

constexpr uint16_t kModeRegisterBase = 0x0340;
constexpr uint16_t kCommonRegisterBase = 0x3100;
/// Every common set opens with the register access code (0x30EB written twice) and the two
/// defaults after it.
constexpr uint16_t kCommonHead[] = {0x30EB, 0x05, 0x30EB, 0x0C, 0x300A, 0xFF, 0x300B, 0xFF};

constexpr uint16_t Filler(unsigned seed, size_t set, size_t pair) {
  return static_cast<uint16_t>((seed * 29 + set * 13 + pair * 7) & 0xFF);
}

template <size_t Entries, Shape S>
struct Table {
  std::array<std::array<uint16_t, 2 * S.longPairs>, Entries - 1> modes{};
  std::array<uint16_t, 2 * S.commonPairs> common{};
};

template <size_t Entries, Shape S>
constexpr Table<Entries, S> MakeTable(unsigned seed) {
  Table<Entries, S> table;
  for (size_t m = 0; m < Entries - 1; ++m) {
    for (size_t i = 0; i < S.longPairs; ++i) {
      table.modes[m][2 * i] = static_cast<uint16_t>(kModeRegisterBase + i);
      table.modes[m][2 * i + 1] = Filler(seed, m, i);
    }
  }
  for (size_t i = 0; i < std::size(kCommonHead); ++i) table.common[i] = kCommonHead[i];
  for (size_t i = std::size(kCommonHead) / 2; i < S.commonPairs; ++i) {
    table.common[2 * i] = static_cast<uint16_t>(kCommonRegisterBase + i);
    table.common[2 * i + 1] = Filler(seed, Entries, i);
  }
  return table;
}

template <size_t Entries, Shape S>
constexpr std::array<sSensorRegCfgSet, Entries> EntriesOf(const Table<Entries, S>& table) {
  std::array<sSensorRegCfgSet, Entries> sets{};
  for (size_t m = 0; m < Entries - 1; ++m) {
    sets[m] = {.pairs = table.modes[m].data(),
               .count = m == Entries - 2 ? S.longPairs : S.modePairs};
  }
  sets[Entries - 1] = {.pairs = table.common.data(), .count = S.commonPairs};
  return sets;
}

/// Split phase-detection sets: one a mode, `(seed + 5m) mod 12` pairs, so some are empty.
template <size_t Entries>
struct SplitTable {
  std::array<std::array<uint16_t, 2 * 11>, Entries> modes{};
};

constexpr size_t SplitPairs(unsigned seed, size_t m) { return (seed + 5 * m) % 12; }

template <size_t Entries>
constexpr SplitTable<Entries> MakeSplitTable(unsigned seed) {
  SplitTable<Entries> table;
  for (size_t m = 0; m < Entries; ++m) {
    for (size_t i = 0; i < SplitPairs(seed, m); ++i) {
      table.modes[m][2 * i] = static_cast<uint16_t>(0x3180 + i);
      table.modes[m][2 * i + 1] = Filler(seed, m, i);
    }
  }
  return table;
}

template <size_t Entries>
constexpr std::array<sSensorRegCfgSet, Entries> EntriesOf(const SplitTable<Entries>& table,
                                                          unsigned seed) {
  std::array<sSensorRegCfgSet, Entries> sets{};
  for (size_t m = 0; m < Entries; ++m) {
    const size_t count = SplitPairs(seed, m);
    sets[m] = {.pairs = count ? table.modes[m].data() : nullptr, .count = count};
  }
  return sets;
}

/// A supplementary set: `Pairs` consecutive registers, sent after a module's own table.
template <size_t Pairs>
constexpr std::array<uint16_t, 2 * Pairs> MakeSupplementary(unsigned seed) {
  std::array<uint16_t, 2 * Pairs> pairs{};
  for (size_t i = 0; i < Pairs; ++i) {
    pairs[2 * i] = static_cast<uint16_t>(0x3E00 + i);
    pairs[2 * i + 1] = Filler(seed, 0, i);
  }
  return pairs;
}
constexpr size_t kPsrrPairs = 17;

constexpr Shape kREShape{.modePairs = 105, .longPairs = 105, .commonPairs = 549};
constexpr Shape k289{.modePairs = 289, .longPairs = 289, .commonPairs = 388};
constexpr Shape k281{.modePairs = 281, .longPairs = 281, .commonPairs = 409};
constexpr Shape k275{.modePairs = 275, .longPairs = 275, .commonPairs = 423};
constexpr Shape kIMX372{.modePairs = 275, .longPairs = 275, .commonPairs = 423};
constexpr Shape kIMX403{.modePairs = 49, .longPairs = 51, .commonPairs = 475};
constexpr Shape kIMX403YB{.modePairs = 44, .longPairs = 46, .commonPairs = 240};
constexpr Shape kIMX403UW{.modePairs = 53, .longPairs = 55, .commonPairs = 231};
constexpr Shape kIMX503YB{.modePairs = 126, .longPairs = 127, .commonPairs = 453};
constexpr Shape kIMX503UW{.modePairs = 122, .longPairs = 123, .commonPairs = 457};

constexpr auto kRE = MakeTable<kRERegCfgSets, kREShape>(20);
constexpr auto kYB = MakeTable<kYBRegCfgSets, kREShape>(21);
constexpr auto kREY = MakeTable<kREVariantRegCfgSets, k289>(22);
constexpr auto kREN = MakeTable<kREVariantRegCfgSets, k289>(23);
constexpr auto kREY198 = MakeTable<kREVariantRegCfgSets, k289>(24);
constexpr auto kREN198 = MakeTable<kREVariantRegCfgSets, k289>(25);
constexpr auto kYBY = MakeTable<kYBRegCfgSets, k289>(26);
constexpr auto kYBN = MakeTable<kYBRegCfgSets, k289>(27);
constexpr auto kYBY198 = MakeTable<kYBRegCfgSets, k289>(28);
constexpr auto kYBN198 = MakeTable<kYBRegCfgSets, k289>(29);
constexpr auto kREPN = MakeTable<kREVariantRegCfgSets, k281>(30);
constexpr auto kREPN198 = MakeTable<kREVariantRegCfgSets, k281>(31);
constexpr auto kVUN = MakeTable<kREVariantRegCfgSets, k275>(32);
constexpr auto kVUY = MakeTable<kREVariantRegCfgSets, k275>(33);
constexpr auto kVUN198 = MakeTable<kREVariantRegCfgSets, k275>(34);
constexpr auto kVUY198 = MakeTable<kREVariantRegCfgSets, k275>(35);
constexpr auto kVUD = MakeTable<kREVariantRegCfgSets, k281>(36);
constexpr auto kVUD198 = MakeTable<kREVariantRegCfgSets, k281>(37);
constexpr auto kREPNPsrr = MakeSupplementary<kPsrrPairs>(38);
constexpr auto kREPYPsrr = MakeSupplementary<kPsrrPairs>(39);
constexpr auto kREPOPsrr = MakeSupplementary<kPsrrPairs>(40);
constexpr auto kVUDPsrr = MakeSupplementary<kPsrrPairs>(41);
constexpr auto kQPLN = MakeTable<kIMX372RegCfgSets, kIMX372>(1);
constexpr auto kQPGN = MakeTable<kIMX372RegCfgSets, kIMX372>(2);
constexpr auto kQPLY = MakeTable<kIMX372RegCfgSets, kIMX372>(3);
constexpr auto kQPGY = MakeTable<kIMX372RegCfgSets, kIMX372>(4);
constexpr auto kQPLN198 = MakeTable<kIMX372RegCfgSets, kIMX372>(5);
constexpr auto kQPGN198 = MakeTable<kIMX372RegCfgSets, kIMX372>(6);
constexpr auto kQPLY198 = MakeTable<kIMX372RegCfgSets, kIMX372>(7);
constexpr auto kQPGY198 = MakeTable<kIMX372RegCfgSets, kIMX372>(8);
constexpr auto k403 = MakeTable<kIMX403RegCfgSets, kIMX403>(9);
constexpr auto k403YB = MakeTable<kIMX403RegCfgSets, kIMX403YB>(10);
constexpr auto k403UW = MakeTable<kIMX403RegCfgSets, kIMX403UW>(11);
constexpr auto k503YB = MakeTable<kIMX503RegCfgSets, kIMX503YB>(12);
constexpr auto k503UW = MakeTable<kIMX503RegCfgSets, kIMX503UW>(13);
constexpr auto kSplitOn = MakeSplitTable<kIMX503SplitPDSets>(0);
constexpr auto kSplitOff = MakeSplitTable<kIMX503SplitPDSets>(3);

constexpr auto kRESets = EntriesOf(kRE);
constexpr auto kYBSets = EntriesOf(kYB);
constexpr auto kREYSets = EntriesOf(kREY);
constexpr auto kRENSets = EntriesOf(kREN);
constexpr auto kREY198Sets = EntriesOf(kREY198);
constexpr auto kREN198Sets = EntriesOf(kREN198);
constexpr auto kYBYSets = EntriesOf(kYBY);
constexpr auto kYBNSets = EntriesOf(kYBN);
constexpr auto kYBY198Sets = EntriesOf(kYBY198);
constexpr auto kYBN198Sets = EntriesOf(kYBN198);
constexpr auto kREPNSets = EntriesOf(kREPN);
constexpr auto kREPN198Sets = EntriesOf(kREPN198);
constexpr auto kVUNSets = EntriesOf(kVUN);
constexpr auto kVUYSets = EntriesOf(kVUY);
constexpr auto kVUN198Sets = EntriesOf(kVUN198);
constexpr auto kVUY198Sets = EntriesOf(kVUY198);
constexpr auto kVUDSets = EntriesOf(kVUD);
constexpr auto kVUD198Sets = EntriesOf(kVUD198);
constexpr auto kQPLNSets = EntriesOf(kQPLN);
constexpr auto kQPGNSets = EntriesOf(kQPGN);
constexpr auto kQPLYSets = EntriesOf(kQPLY);
constexpr auto kQPGYSets = EntriesOf(kQPGY);
constexpr auto kQPLN198Sets = EntriesOf(kQPLN198);
constexpr auto kQPGN198Sets = EntriesOf(kQPGN198);
constexpr auto kQPLY198Sets = EntriesOf(kQPLY198);
constexpr auto kQPGY198Sets = EntriesOf(kQPGY198);
constexpr auto k403Sets = EntriesOf(k403);
constexpr auto k403YBSets = EntriesOf(k403YB);
constexpr auto k403UWSets = EntriesOf(k403UW);
constexpr auto k503YBSets = EntriesOf(k503YB);
constexpr auto k503UWSets = EntriesOf(k503UW);
constexpr auto kSplitOnSets = EntriesOf(kSplitOn, 0);
constexpr auto kSplitOffSets = EntriesOf(kSplitOff, 3);

}  // namespace

// The named tables are plain arrays of constant data, filled from the generated sets above.
#define REG_CFG_9(t) t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]
#define REG_CFG_10(t) REG_CFG_9(t), t[9]
#define REG_CFG_11(t) REG_CFG_10(t), t[10]
#define REG_CFG_12(t) REG_CFG_11(t), t[11]
#define REG_CFG_21(t) REG_CFG_12(t), t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20]
#define REG_CFG_22(t) REG_CFG_21(t), t[21]

constinit const sSensorRegCfgSet _sSensorRegCfgREPtrs[] = {REG_CFG_9(kRESets)};
constinit const sSensorRegCfgSet _sSensorRegCfgYBPtrs[] = {REG_CFG_10(kYBSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREY_Ptrs[] = {REG_CFG_11(kREYSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREN_Ptrs[] = {REG_CFG_11(kRENSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREY_198_Ptrs[] = {REG_CFG_11(kREY198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREN_198_Ptrs[] = {REG_CFG_11(kREN198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgYBY_Ptrs[] = {REG_CFG_10(kYBYSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgYBN_Ptrs[] = {REG_CFG_10(kYBNSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgYBY_198_Ptrs[] = {REG_CFG_10(kYBY198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgYBN_198_Ptrs[] = {REG_CFG_10(kYBN198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREPN_Ptrs[] = {REG_CFG_11(kREPNSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREPN_198_Ptrs[] = {REG_CFG_11(kREPN198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgVUN_Ptrs[] = {REG_CFG_11(kVUNSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgVUY_Ptrs[] = {REG_CFG_11(kVUYSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgVUN_198_Ptrs[] = {REG_CFG_11(kVUN198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgVUY_198_Ptrs[] = {REG_CFG_11(kVUY198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgVUD_Ptrs[] = {REG_CFG_11(kVUDSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgVUD_198_Ptrs[] = {REG_CFG_11(kVUD198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgREPN_PSRR_Ptrs[] = {
    sSensorRegCfgSet{.pairs = kREPNPsrr.data(), .count = kPsrrPairs}};
constinit const sSensorRegCfgSet _sSensorRegCfgREPY_PSRR_Ptrs[] = {
    sSensorRegCfgSet{.pairs = kREPYPsrr.data(), .count = kPsrrPairs}};
constinit const sSensorRegCfgSet _sSensorRegCfgREPO_PSRR_Ptrs[] = {
    sSensorRegCfgSet{.pairs = kREPOPsrr.data(), .count = kPsrrPairs}};
constinit const sSensorRegCfgSet _sSensorRegCfgVUD_PSRR_Ptrs[] = {
    sSensorRegCfgSet{.pairs = kVUDPsrr.data(), .count = kPsrrPairs}};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPLN_Ptrs[] = {REG_CFG_12(kQPLNSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPGN_Ptrs[] = {REG_CFG_12(kQPGNSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPLY_Ptrs[] = {REG_CFG_12(kQPLYSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPGY_Ptrs[] = {REG_CFG_12(kQPGYSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPLN_198_Ptrs[] = {REG_CFG_12(kQPLN198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPGN_198_Ptrs[] = {REG_CFG_12(kQPGN198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPLY_198_Ptrs[] = {REG_CFG_12(kQPLY198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX372QPGY_198_Ptrs[] = {REG_CFG_12(kQPGY198Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX403_Ptrs[] = {REG_CFG_10(k403Sets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX403_ES2_YB_Ptrs[] = {REG_CFG_10(k403YBSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX403_ES2_UW_Ptrs[] = {REG_CFG_10(k403UWSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX503_YB_Ptrs[] = {REG_CFG_22(k503YBSets)};
constinit const sSensorRegCfgSet _sSensorRegCfgIMX503_UW_Ptrs[] = {REG_CFG_22(k503UWSets)};
constinit const sSensorRegCfgSet _sSplitPDEnableCfgIMX503_Ptrs[] = {REG_CFG_21(kSplitOnSets)};
constinit const sSensorRegCfgSet _sSplitPDDisableCfgIMX503_Ptrs[] = {REG_CFG_21(kSplitOffSets)};
