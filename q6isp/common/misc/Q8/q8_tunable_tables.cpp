// The current generation's tunable tables: the short static tables and the real-time DMA source
// configurations as the hardware gives them, and the large tables from the board's data.
#include "q6isp/common/misc/Q8/q8_tunable_tables.h"

#include <array>
#include <cstddef>

#include "q6isp/wire/board174_synthetic_data.h"

namespace q8_tunables {
namespace {

namespace board = q6isp::board174::tunable_tables;

/// The board's {offset, mask, value} words as entries.
template <size_t kWords>
constexpr std::array<sTunableEntry, kWords / 3> ToEntries(const uint32_t (&words)[kWords]) {
  std::array<sTunableEntry, kWords / 3> entries{};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {words[3 * i], words[3 * i + 1], words[3 * i + 2]};
  }
  return entries;
}

constexpr auto kStatic = ToEntries(board::kStatic);
constexpr auto kHalvex = ToEntries(board::kHalvex);
constexpr auto kDefault = ToEntries(board::kDefault);
constexpr auto kM2M = ToEntries(board::kM2M);
constexpr auto kQVN = ToEntries(board::kQVN);
constexpr auto kM2MStats0 = ToEntries(board::kM2MStats0);
constexpr auto kM2MStats1 = ToEntries(board::kM2MStats1);
static_assert(kStatic.size() == kStaticEntries && kHalvex.size() == kHalvexEntries &&
              kDefault.size() == kModeEntries && kM2M.size() == kModeEntries &&
              kQVN.size() == kModeEntries && kM2MStats0.size() == kModeEntries &&
              kM2MStats1.size() == kModeEntries);

/// A client of the real-time DMA plan, with its enabled flag in each configuration.
struct sRTDmaRow {
  uint32_t channel;
  bool read;
  uint32_t bwr;
  bool inDefault, inQVN, inM2M, inM2MStats0, inM2MStats1;
};
constexpr bool kR = true;
constexpr bool kW = false;
constexpr sRTDmaRow kRTDmaRows[TunableManager::kRTDmaRecords] = {
    {0, kW, 2981, 1, 1, 1, 1, 1}, {1, kW, 2289, 1, 1, 1, 1, 1}, {2, kW, 1290, 1, 1, 1, 1, 1},
    {3, kW, 229, 1, 1, 1, 1, 1},  {4, kW, 2981, 1, 1, 1, 1, 1}, {0, kW, 33, 1, 1, 1, 1, 1},
    {1, kW, 33, 1, 1, 1, 1, 1},   {2, kW, 10, 1, 1, 1, 1, 1},   {3, kW, 10, 1, 1, 1, 1, 1},
    {0, kR, 68, 0, 0, 0, 0, 0},   {0, kR, 1, 1, 1, 0, 0, 1},    {0, kR, 36, 0, 0, 0, 0, 0},
    {0, kR, 68, 0, 0, 0, 0, 0},   {1, kR, 52, 0, 0, 0, 0, 0},   {1, kR, 1, 1, 1, 0, 1, 0},
    {1, kR, 28, 0, 0, 0, 0, 0},   {1, kR, 68, 0, 0, 0, 0, 0},   {0, kW, 26, 0, 0, 0, 0, 0},
    {0, kW, 5, 1, 1, 0, 0, 1},    {0, kW, 852, 0, 0, 0, 0, 0},  {0, kW, 80, 0, 0, 0, 0, 0},
    {0, kW, 80, 0, 0, 0, 0, 0},   {0, kW, 105, 1, 1, 0, 0, 1},  {0, kW, 22, 1, 1, 0, 0, 1},
    {0, kW, 144, 1, 1, 0, 0, 1},  {0, kW, 1, 1, 1, 0, 0, 1},    {0, kW, 1, 0, 0, 0, 0, 0},
    {0, kW, 160, 0, 0, 0, 0, 0},  {0, kW, 160, 0, 0, 0, 0, 0},  {0, kW, 516, 0, 1, 0, 0, 0},
    {1, kW, 20, 0, 0, 0, 0, 0},   {1, kW, 4, 1, 1, 0, 1, 0},    {1, kW, 654, 0, 0, 0, 0, 0},
    {1, kW, 61, 0, 0, 0, 0, 0},   {1, kW, 61, 0, 0, 0, 0, 0},   {1, kW, 81, 1, 1, 0, 1, 0},
    {1, kW, 17, 1, 1, 0, 1, 0},   {1, kW, 88, 1, 1, 0, 1, 0},   {1, kW, 1, 1, 1, 0, 1, 0},
    {1, kW, 1, 0, 0, 0, 0, 0},    {1, kW, 123, 0, 0, 0, 0, 0},  {1, kW, 490, 0, 0, 0, 0, 0},
    {1, kW, 516, 0, 0, 0, 0, 0},  {0, kW, 595, 1, 1, 1, 1, 1},  {1, kW, 198, 1, 1, 1, 1, 1},
};

using RTDmaConfig = std::array<sRTDmaConfig, TunableManager::kRTDmaRecords>;

template <bool sRTDmaRow::* kEnabled>
constexpr RTDmaConfig Configuration() {
  RTDmaConfig records{};
  for (size_t i = 0; i < records.size(); ++i) {
    const sRTDmaRow& row = kRTDmaRows[i];
    records[i] = {.channel = row.channel,
                  .enabled = static_cast<uint8_t>(row.*kEnabled ? 1 : 0),
                  .read = static_cast<uint8_t>(row.read ? 1 : 0),
                  .spare = {},
                  .bwr = row.bwr};
  }
  return records;
}

constexpr RTDmaConfig kRTDefault = Configuration<&sRTDmaRow::inDefault>();
constexpr RTDmaConfig kRTQVN = Configuration<&sRTDmaRow::inQVN>();
constexpr RTDmaConfig kRTM2M = Configuration<&sRTDmaRow::inM2M>();
constexpr RTDmaConfig kRTM2MStats0 = Configuration<&sRTDmaRow::inM2MStats0>();
constexpr RTDmaConfig kRTM2MStats1 = Configuration<&sRTDmaRow::inM2MStats1>();

}  // namespace

const sTunableEntry* const mTunableTableStatic = kStatic.data();
const sTunableEntry* const mTunableTableHalvex = kHalvex.data();
const sTunableEntry* const mTunableTableDefault = kDefault.data();
const sTunableEntry* const mTunableTableM2M = kM2M.data();
const sTunableEntry* const mTunableTableQVN = kQVN.data();
const sTunableEntry* const mTunableTableM2MStats0 = kM2MStats0.data();
const sTunableEntry* const mTunableTableM2MStats1 = kM2MStats1.data();

const sTunableEntry mTunableTableIspAXI2AF[22] = {
    {0x0, 0x3, 0x0},
    {0x400, 0x400103FF, 0x40000001},
    {0x600, 0x1FFFFFF, 0x1FFFFFF},
    {0x708, 0x3FF001F, 0x2000000},
    {0x70C, 0xFFF0FFF, 0xC70013},
    {0x710, 0xFFF0FFF, 0xC70013},
    {0x714, 0xFFF0FFF, 0xC70013},
    {0x718, 0xFFF0FFF, 0xC70013},
    {0x71C, 0xFF00FF, 0x200010},
    {0x744, 0x3FF001F, 0x2000000},
    {0x748, 0xFFF0FFF, 0x400080},
    {0x74C, 0xFFF0FFF, 0x400080},
    {0x750, 0xFFF0FFF, 0x400080},
    {0x754, 0xFFF0FFF, 0x400080},
    {0x758, 0xFF00FF, 0x400010},
    {0x780, 0x3FF001F, 0x290012},
    {0x784, 0xFFF0FFF, 0x40000A},
    {0x788, 0xFFF0FFF, 0x40000A},
    {0x78C, 0xFFF0FFF, 0x40000A},
    {0x790, 0xFFF0FFF, 0x40000A},
    {0x794, 0xFF00FF, 0x300010},
    {0x800, 0x100, 0x100},
};
const sTunableEntry64 mTunableTableObkKorvash[3] = {
    {0x51818, 0x4, 0x4},
    {0x51820, 0x80'0000'0000, 0x80'0000'0000},
    {0x51838, 0x80000, 0x80000},
};
const sTunableEntry mTunableTableOBKWrap[3] = {
    {0x40, 0xFF00, 0x400},
    {0x80C, 0x60000001, 0x60000001},
    {0x4100, 0x11111001, 0x11111001},
};
const sTunableEntry mTunableTablePIODMA[6] = {
    {0x0, 0x2, 0x0},           {0x10, 0x3FFFFFF, 0xFFF3}, {0x14, 0x3FFFFFF, 0xFFF3},
    {0x18, 0x3FFFFFF, 0xFFF3}, {0x1C, 0x1FFFF, 0xFFF0},   {0x20, 0x1FFFF, 0xFFF0},
};
const sTunableEntry mTunableTableSMB[1] = {{0x38, 0x3A0, 0x3A0}};
const sTunableEntry mTunableTableMIPICSI2ISP[1] = {{0x50, 0xF, 0x0}};
const sTunableEntry mTunableTableISPCtrlR1U[2] = {
    {0x1800, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x1804, 0x1FFF, 0x1FFF},
};
const sTunableEntry mTunableTableIspCpuDpe[1] = {{0x4, 0x1FF1FF01, 0x800A01}};

const sRTDmaConfig* const mRTDmaConfigDefault = kRTDefault.data();
const sRTDmaConfig* const mRTDmaConfigQVN = kRTQVN.data();
const sRTDmaConfig* const mRTDmaConfigM2M = kRTM2M.data();
const sRTDmaConfig* const mRTDmaConfigM2MStats0 = kRTM2MStats0.data();
const sRTDmaConfig* const mRTDmaConfigM2MStats1 = kRTM2MStats1.data();

}  // namespace q8_tunables
