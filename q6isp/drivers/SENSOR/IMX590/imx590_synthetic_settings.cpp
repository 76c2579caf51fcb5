// SYNTHETIC. The IMX590's initial-settings tables and self-test (DNL) lists, generated here with
// no maker's data behind them: each table has the size, order and register ranges the driver is
// written for (start-up pairs, default banks through the bank command, the main analogue and
// timing set in 21 runs, the DNL lists and their three configurations), and made-up values.
// Replace this file with the real tables; nothing else depends on their values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "q6isp/drivers/SENSOR/IMX590/imx590_tables.h"

namespace imx590 {
namespace {

/// A made-up register value, the same on every build.
constexpr unsigned short Filler(unsigned reg, unsigned salt) {
  const uint32_t x = (reg * 2654435761U) ^ (salt * 40503U);
  return static_cast<unsigned short>((x >> 13) & 0xFF);
}

/// Builds a pair table from register runs [first, first + count).
template <size_t kPairs>
struct Builder {
  std::array<unsigned short, 2 * kPairs> words{};
  size_t used = 0;
  constexpr void Pair(unsigned reg, unsigned value) {
    words[2 * used] = static_cast<unsigned short>(reg);
    words[2 * used + 1] = static_cast<unsigned short>(value & 0xFF);
    ++used;
  }
  constexpr void Run(unsigned first, unsigned count, unsigned salt) {
    for (unsigned i = 0; i < count; ++i) Pair(first + i, Filler(first + i, salt));
  }
  constexpr void Unlock() {
    for (unsigned value : {0x05U, 0x0CU}) Pair(0x30EB, value);
    Pair(0x300A, 0xFF);
    Pair(0x300B, 0xFF);
    for (unsigned value : {0x05U, 0x09U}) Pair(0x30EB, value);
  }
  /// The bank command register, high byte first.
  constexpr void Command(uint32_t word) {
    for (unsigned i = 0; i < 4; ++i) Pair(0x01FC + i, word >> (24 - 8 * i));
  }
  constexpr const Builder& Done() const { return *this; }
};

constexpr uint32_t kBeginBank0 = 0x0100'0000;
constexpr uint32_t kEndNoCrc = 0x0201'0000;

constexpr auto kStartupWords = [] {
  Builder<30> b;
  b.Unlock();
  b.Run(0x0032, 10, 1);
  b.Pair(0x012F, 0x00);
  b.Run(0x0131, 3, 2);
  b.Pair(0x01C9, 0x00);
  b.Pair(0x01CA, 0x00);
  b.Pair(0x01D0, 0x00);
  for (unsigned reg : {0x01EBU, 0x01ECU, 0x01EEU, 0x01F0U, 0x01F5U, 0x0214U, 0xD213U}) {
    b.Pair(reg, Filler(reg, 3));
  }
  return b.Done();
}();

constexpr auto kStartupTbcWords = [] {
  Builder<32> b;
  b.Unlock();
  b.Run(0x0032, 9, 1);
  b.Pair(0x012F, 0x00);
  b.Run(0x0131, 3, 2);
  b.Pair(0x01C9, 0x00);
  b.Pair(0x01CA, 0x00);
  b.Pair(0x01CD, 0x04);
  b.Pair(0x01CE, 0x04);
  b.Pair(0x01CF, 0x04);
  b.Pair(0x01D0, 0x01);
  for (unsigned reg : {0x01EBU, 0x01ECU, 0x01EEU, 0x01F0U, 0x01F5U, 0x0214U, 0xD213U}) {
    b.Pair(reg, Filler(reg, 3));
  }
  return b.Done();
}();

constexpr auto kStartupEs1Words = [] {
  Builder<22> b;
  b.Unlock();
  b.Run(0x0032, 8, 4);
  b.Run(0x01EB, 6, 5);
  b.Pair(0xD213, Filler(0xD213, 5));
  b.Pair(0xD300, 0x00);
  return b.Done();
}();

/// A default bank: the begin command, `first` bank registers from 0x0300, the last two of the
/// bank (0x0950, 0x0951), the end command without a CRC check.
template <size_t kPairs>
constexpr auto DefaultBank(unsigned salt) {
  Builder<kPairs> b;
  b.Command(kBeginBank0);
  b.Run(0x0300, kPairs - 10, salt);
  b.Run(0x0950, 2, salt);
  b.Command(kEndNoCrc);
  return b.Done();
}
constexpr auto kDefaultBankWords = DefaultBank<491>(6);
constexpr auto kDefaultBankTbcWords = DefaultBank<459>(7);

constexpr auto kMainEs2Words = [] {
  Builder<1578> b;
  for (unsigned run = 0; run < 20; ++run) b.Run(0x3E24 + 0x0800 * run, 75, 8);
  b.Run(0xF083 - 77, 78, 8);
  return b.Done();
}();

constexpr auto kBankSetupWords = [] {
  Builder<50> b;
  b.Command(kBeginBank0);
  b.Run(0x0300, 32, 9);
  b.Run(0x0938, 10, 9);
  b.Command(kEndNoCrc);
  return b.Done();
}();

/// Every pair of a table was filled.
template <size_t kPairs>
constexpr PairTable Table(const Builder<kPairs>& built) {
  return {built.words.data(), kPairs};
}
static_assert(kStartupWords.used == 30 && kStartupTbcWords.used == 32 &&
              kStartupEs1Words.used == 22 && kDefaultBankWords.used == 491 &&
              kDefaultBankTbcWords.used == 459 && kMainEs2Words.used == 1578 &&
              kBankSetupWords.used == 50);

constexpr BitFieldEntry kBistTimingEntries[] = {
    {0x0939, 5, 0, 0x01}, {0x093A, 8, 0, 0x21}, {0x093B, 8, 0, 0x10}, {0x093D, 5, 0, 0x00},
    {0x093E, 8, 0, 0xFE}, {0x093F, 8, 0, 0xE8}, {0x6B00, 1, 0, 0x00}, {0x484B, 8, 0, 0x30},
    {0x484C, 8, 0, 0x00}, {0x484D, 8, 0, 0x0A}, {0x4920, 8, 0, 0x10}, {0x4921, 4, 0, 0x02},
    {0x6B01, 8, 0, 0x01}};

/// The bank registers that a DNL list sets after its six leading entries.
constexpr auto kDnlRegisters = [] {
  std::array<uint16_t, kDnlEntries - 6> regs{};
  size_t n = 0;
  for (unsigned reg = 0x0300; reg <= 0x0333; ++reg) regs[n++] = static_cast<uint16_t>(reg);
  regs[n++] = 0x0131;
  for (unsigned reg = 0x0939; reg <= 0x093F; ++reg) regs[n++] = static_cast<uint16_t>(reg);
  for (unsigned reg = 0x094E; reg <= 0x0956; ++reg) regs[n++] = static_cast<uint16_t>(reg);
  return n == regs.size() ? regs : std::array<uint16_t, kDnlEntries - 6>{};
}();

static_assert(kDnlRegisters.back() == 0x0956);

}  // namespace

const PairTable kStartup = Table(kStartupWords);
const PairTable kStartupTbc = Table(kStartupTbcWords);
const PairTable kStartupEs1 = Table(kStartupEs1Words);
const PairTable kDefaultBank = Table(kDefaultBankWords);
const PairTable kDefaultBankTbc = Table(kDefaultBankTbcWords);
const PairTable kMainEs2 = Table(kMainEs2Words);
const PairTable kBankSetup = Table(kBankSetupWords);
const std::span<const BitFieldEntry> kBistTiming{kBistTimingEntries};
static_assert(std::size(kBistTimingEntries) == 13);

constinit std::array<std::array<BitFieldEntry, kDnlEntries>, kDnlLists> dnlLists = [] {
  std::array<std::array<BitFieldEntry, kDnlEntries>, kDnlLists> lists{};
  for (unsigned list = 0; list < kDnlLists; ++list) {
    auto& entries = lists[list];
    entries[0] = {0xA598, 3, 0, 3};
    entries[1] = {0xD299, 8, 0, 0};
    entries[2] = {0x5E88, 7, 0, 0x74};
    entries[3] = {0x5E88, 1, 7, 1};
    entries[4] = {0xD309, 8, 0, 0};
    entries[5] = {0xD30B, 8, 0, 0};
    for (size_t i = 0; i < kDnlRegisters.size(); ++i) {
      const uint16_t reg = kDnlRegisters[i];
      entries[6 + i] = {reg, 8, 0, Filler(reg, 10 + list)};
    }
  }
  return lists;
}();

/// Each configuration sets the period and offset words and the closing bank bytes.
const DnlPatch kDnlConfigurations[kDnlConfigs][kDnlPatches] = {
    {{0x093C, 0x00},
     {0x093D, 0x00},
     {0x093E, 0x9C},
     {0x093F, 0x40},
     {0x094E, 0x01},
     {0x094F, 0x10},
     {0x0950, 0x20},
     {0x0951, 0x00}},
    {{0x093C, 0x00},
     {0x093D, 0x00},
     {0x093E, 0x75},
     {0x093F, 0x30},
     {0x094E, 0x02},
     {0x094F, 0x18},
     {0x0950, 0x28},
     {0x0951, 0x00}},
    {{0x093C, 0x00},
     {0x093D, 0x00},
     {0x093E, 0x4E},
     {0x093F, 0x20},
     {0x094E, 0x03},
     {0x094F, 0x20},
     {0x0950, 0x30},
     {0x0951, 0x00}},
};

}  // namespace imx590
