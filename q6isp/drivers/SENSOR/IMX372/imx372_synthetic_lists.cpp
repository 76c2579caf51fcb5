// SYNTHETIC. The IMX372's eight sets of initialisation register lists, generated at compile time
// because the maker's settings are not available: made up for the rig, with no maker's data
// behind them. Replace this one file for real silicon; nothing else depends on its contents.
//
// What is real about them: their sizes (every mode list 275 pairs, every common list 423), that
// the plain sets serve table A and the _198 sets table B, and what the chip is known to need: the
// common list opens with the manufacturer-register access sequence and sets 0x0511 = 0x83; each
// mode list sets its record's frame length, the line length in half pixel clocks, PLL words for
// the table's pixel clock, its windows, output size and binning, and the SIFR lists (modes 6, 7
// and 10) half the frame length as the SIFR frame length (5,288 lines in table B's mode 10). The
// rest is filler, different for each set.
#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX372/imx372_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX372/imx372_tables.h"
#include "q6isp/drivers/SENSOR/IMX403/imx403_list_builder.h"

namespace imx372 {
namespace {

using imx4x3::lists::Builder;

constexpr uint16_t kCommonFiller = 0x7200;
constexpr uint16_t kModeFiller = 0x7400;

constexpr bool IsSifr(size_t mode) { return mode == 6 || mode == 7 || mode == 10; }

/// The mode of `table` whose register index is `entry` (the last such mode).
constexpr size_t ModeOfEntry(size_t entry, unsigned table) {
  size_t found = entry;
  for (size_t m = 0; m < kModes; ++m) {
    if (records::kShapes[m].index[table] == entry) found = m;
  }
  return found;
}

constexpr std::array<uint16_t, 2 * kModePairs> ModeList(size_t entry, unsigned table,
                                                        uint8_t seed) {
  const size_t mode = ModeOfEntry(entry, table);
  const sCImageSensorConfig r = records::Record(static_cast<uint32_t>(mode), table);
  const ReadoutWindow& w = records::kWindows[mode];
  const bool sifr = IsSifr(mode);
  return imx4x3::lists::ModeList<kModePairs>(
      {.frameLength = r.frameLength,
       .lineLength = r.lineLength,
       .pixelClock = r.pixelClock,
       .xStart = w.xStart,
       .xEnd = w.xEnd,
       .yStart = w.yStart,
       .yEnd = w.yEnd,
       .width = r.width,
       .height = static_cast<uint16_t>(sifr ? r.height / 2 : r.height),
       .binned = r.hBinning != 0,
       .sifrFrameLength = sifr ? r.frameLength / 2 : 0,
       .linkRate = 0x7968,
       .clocking = 0},
      kModeFiller, seed);
}

constexpr std::array<uint16_t, 2 * kCommonPairs> CommonList(uint8_t seed) {
  Builder<kCommonPairs> b;
  b.AccessSequence();
  b.Put24(imx343::reg::kCoarseIntegration, 0);
  b.Put(imx343::reg::kDigitalGain, 0x20);
  b.Put(imx343::reg::kLpdpLinkSetting, 0x83);
  b.Fill(kCommonFiller, seed);
  return b.pairs;
}

struct Set {
  std::array<uint16_t, 2 * kModePairs> modes[kModes];
  std::array<uint16_t, 2 * kCommonPairs> common;
};

constexpr Set MakeSet(unsigned table, uint8_t seed) {
  Set set{};
  for (size_t e = 0; e < kModes; ++e) set.modes[e] = ModeList(e, table, seed + e);
  set.common = CommonList(seed);
  return set;
}

constexpr Set kGY = MakeSet(0, 11);
constexpr Set kLY = MakeSet(0, 23);
constexpr Set kGN = MakeSet(0, 37);
constexpr Set kLN = MakeSet(0, 41);
constexpr Set kGY198 = MakeSet(1, 53);
constexpr Set kLY198 = MakeSet(1, 67);
constexpr Set kGN198 = MakeSet(1, 79);
constexpr Set kLN198 = MakeSet(1, 83);

constexpr sSensorRegCfgSet Entry(const Set& set, size_t e) {
  if (e == kCommonEntry) return {set.common.data(), kCommonPairs};
  return {set.modes[e].data(), kModePairs};
}

}  // namespace
}  // namespace imx372

#define IMX372_SET(name, set)                                                   \
  constinit const sSensorRegCfgSet name[imx372::kSetEntries] =                  \
      {                                                                         \
          imx372::Entry(set, 0), imx372::Entry(set, 1),  imx372::Entry(set, 2), \
          imx372::Entry(set, 3), imx372::Entry(set, 4),  imx372::Entry(set, 5), \
          imx372::Entry(set, 6), imx372::Entry(set, 7),  imx372::Entry(set, 8), \
          imx372::Entry(set, 9), imx372::Entry(set, 10), imx372::Entry(set, 11)}

IMX372_SET(_sSensorRegCfgIMX372QPGY_Ptrs, imx372::kGY);
IMX372_SET(_sSensorRegCfgIMX372QPLY_Ptrs, imx372::kLY);
IMX372_SET(_sSensorRegCfgIMX372QPGN_Ptrs, imx372::kGN);
IMX372_SET(_sSensorRegCfgIMX372QPLN_Ptrs, imx372::kLN);
IMX372_SET(_sSensorRegCfgIMX372QPGY_198_Ptrs, imx372::kGY198);
IMX372_SET(_sSensorRegCfgIMX372QPLY_198_Ptrs, imx372::kLY198);
IMX372_SET(_sSensorRegCfgIMX372QPGN_198_Ptrs, imx372::kGN198);
IMX372_SET(_sSensorRegCfgIMX372QPLN_198_Ptrs, imx372::kLN198);
