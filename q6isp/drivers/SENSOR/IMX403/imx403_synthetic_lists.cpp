// SYNTHETIC. The IMX403's initialisation register lists, generated at compile time because the
// maker's settings are not available: made up for the rig, with no maker's data behind them.
// Replace this one file for real silicon; nothing else depends on its contents.
//
// What is real about them: their sizes (first silicon: mode lists 49 pairs, mode 8 51, common 475
// after a 466-pair preamble; second silicon UW 53/55 and 231, YB 44/46 and 240), that modes 1 and
// 7 share one list, and the values the chip is known to need: the common and preamble lists open
// with the manufacturer-register access sequence (the preamble then writes its first register twice
// more) and set 0x0511 = 0x83, 0x0514 = 0x03, 0x0550 = 0x01; each mode list sets its record's frame
// length, the line length in half pixel clocks, PLL words for 1,020 MHz, its window and output
// size, binning, the SIFR frame length of the SIFR list (6,714 lines), 0x0528 = 0x9A4C and
// 0x0304 = 0x02 last. The rest is filler in otherwise unused registers, different for each set.
#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX403/imx403_list_builder.h"
#include "q6isp/drivers/SENSOR/IMX403/imx403_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX403/imx403_tables.h"

namespace imx403 {
namespace {

using imx4x3::lists::Builder;

constexpr uint16_t kLinkRateCode = 0x9A4C;
constexpr uint32_t kSifrFrameLength = 6714;
constexpr uint16_t kCommonFiller = 0x6A00;
constexpr uint16_t kModeFiller = 0x6C00;

template <size_t N>
constexpr std::array<uint16_t, 2 * N> CommonList(uint8_t seed, bool preamble) {
  Builder<N> b;
  b.AccessSequence();
  if (preamble) {
    // The sensor fixes these values of the first access register.
    b.Put(imx343::kAccessSequence[0].reg, 0x00);
    b.Put(imx343::kAccessSequence[0].reg, 0x5A);
  }
  b.Put24(imx343::reg::kCoarseIntegration, 0);
  b.Put24(imx343::reg::kSifrCoarseIntegration, 0);
  b.Put(imx343::reg::kAnalogGain, 0);
  b.Put(imx343::reg::kDigitalGain, 0x20);
  b.Put(imx343::reg::kLpdpLinkSetting, 0x83);
  b.Put(0x0514, 0x03);
  b.Put(imx343::reg::kLpdpTransmitter550, 0x01);
  b.Fill(kCommonFiller, seed);
  return b.pairs;
}

template <size_t N>
constexpr std::array<uint16_t, 2 * N> ModeList(size_t mode, uint8_t seed) {
  const sCImageSensorConfig r = records::Record(static_cast<uint32_t>(mode));
  const imx343::ReadoutWindow& w = records::kWindows[mode];
  const bool sifr = mode == 1 || mode == 7;
  return imx4x3::lists::ModeList<N>(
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
       .sifrFrameLength = sifr ? kSifrFrameLength : 0,
       .linkRate = kLinkRateCode,
       .clocking = 0x02},
      kModeFiller, seed);
}

template <size_t ModeN, size_t LastN, size_t CommonN>
struct Set {
  std::array<uint16_t, 2 * ModeN> modes[kModes - 1];  ///< 0-7; 7 is unused (1's list).
  std::array<uint16_t, 2 * LastN> eight;
  std::array<uint16_t, 2 * CommonN> common;
};

template <size_t ModeN, size_t LastN, size_t CommonN>
constexpr Set<ModeN, LastN, CommonN> MakeSet(uint8_t seed) {
  Set<ModeN, LastN, CommonN> set{};
  for (size_t m = 0; m + 1 < kModes; ++m) set.modes[m] = ModeList<ModeN>(m, seed + m);
  set.eight = ModeList<LastN>(8, seed + 8);
  set.common = CommonList<CommonN>(seed, false);
  return set;
}

constexpr auto kEs1 = MakeSet<49, 51, 475>(1);
constexpr auto kUw = MakeSet<53, 55, 231>(20);
constexpr auto kYb = MakeSet<44, 46, 240>(40);
constexpr auto kPreambleList = CommonList<kPreamblePairs>(60, true);

template <typename S>
constexpr sSensorRegCfgSet Entry(const S& set, size_t m) {
  if (m == kCommonEntry) return {set.common.data(), set.common.size() / 2};
  if (m == 8) return {set.eight.data(), set.eight.size() / 2};
  const size_t list = m == 7 ? 1 : m;  // Modes 1 and 7 share one list.
  return {set.modes[list].data(), set.modes[list].size() / 2};
}

}  // namespace

constinit const sSensorRegCfgSet kPreamble = {kPreambleList.data(), kPreamblePairs};

}  // namespace imx403

#define IMX403_SET(name, set)                                                                     \
  constinit const sSensorRegCfgSet name[imx403::kSetEntries] = {                                  \
      imx403::Entry(set, 0), imx403::Entry(set, 1), imx403::Entry(set, 2), imx403::Entry(set, 3), \
      imx403::Entry(set, 4), imx403::Entry(set, 5), imx403::Entry(set, 6), imx403::Entry(set, 7), \
      imx403::Entry(set, 8), imx403::Entry(set, 9)}

IMX403_SET(_sSensorRegCfgIMX403_Ptrs, imx403::kEs1);
IMX403_SET(_sSensorRegCfgIMX403_ES2_UW_Ptrs, imx403::kUw);
IMX403_SET(_sSensorRegCfgIMX403_ES2_YB_Ptrs, imx403::kYb);
