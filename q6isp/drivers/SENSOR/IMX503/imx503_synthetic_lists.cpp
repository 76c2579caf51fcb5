// SYNTHETIC. The IMX503's initialisation register lists, generated at compile time because the
// maker's settings are not available: made up for the rig, with no maker's data behind them.
// Replace this one file for real silicon; nothing else depends on its contents.
//
// What is real about them: their sizes (YB mode lists 126 pairs, mode 20 127, common 453; UW 122,
// 123 and 457; the preambles 34 and 454), that mode 13 uses mode 1's list, and what the chip is
// known to need: both preambles open with the manufacturer-register access sequence (the first then
// writes the first access register twice more and 0xF083, 0xF013-0xF016; the second goes on from
// 0xEC00); each mode list sets 0x0149, its record's frame length, the line length in half pixel
// clocks (0x1130 in mode 0), PLL words for 1,020 MHz, its windows, output size and binning, and
// the SIFR lists half the frame length as the SIFR frame length. The rest is filler.
#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX403/imx403_list_builder.h"
#include "q6isp/drivers/SENSOR/IMX503/imx503_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX503/imx503_tables.h"

namespace imx503 {
namespace {

using imx4x3::lists::Builder;

constexpr uint16_t kCommonFiller = 0x6E00;
constexpr uint16_t kModeFiller = 0x7000;
constexpr uint16_t kPreambleFiller = 0xEC00;

constexpr bool IsSifr(size_t mode) {
  return mode == 1 || mode == 5 || mode == 12 || mode == 13 || mode == 15 || mode == 17 ||
         mode == 18;
}

template <size_t N>
constexpr std::array<uint16_t, 2 * N> ModeList(size_t mode, uint8_t seed) {
  const sCImageSensorConfig r = records::Record(static_cast<uint32_t>(mode));
  const imx343::ReadoutWindow& w = records::kWindows[mode];
  const bool sifr = IsSifr(mode);
  Builder<N> b;
  b.Put(imx343::reg::kAnalogGain, 0);
  auto body = imx4x3::lists::ModeList<N - 1>(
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
       .linkRate = 0xA7F8,
       .clocking = 0},
      kModeFiller, seed);
  for (size_t i = 0; i + 1 < N; ++i) b.Put(body[2 * i], body[2 * i + 1]);
  return b.pairs;
}

template <size_t N>
constexpr std::array<uint16_t, 2 * N> CommonList(uint8_t seed) {
  Builder<N> b;
  b.AccessSequence();
  b.Put24(imx343::reg::kCoarseIntegration, 0);
  b.Put(imx343::reg::kDigitalGain, 0x20);
  b.Put(imx343::reg::kLpdpLinkSetting, 0x83);
  b.Fill(kCommonFiller, seed);
  return b.pairs;
}

template <size_t N>
constexpr std::array<uint16_t, 2 * N> PreambleA() {
  Builder<N> b;
  b.AccessSequence();
  // The sensor fixes these values of the first access register.
  b.Put(imx343::kAccessSequence[0].reg, 0x00);
  b.Put(imx343::kAccessSequence[0].reg, 0x5A);
  b.Put(0xF083, 0x01);
  for (uint16_t r = 0xF013; r <= 0xF016; ++r) b.Put(r, 0x10 + (r & 0xF));
  b.Fill(0xF100, 3);
  return b.pairs;
}

template <size_t N>
constexpr std::array<uint16_t, 2 * N> PreambleB() {
  Builder<N> b;
  b.AccessSequence();
  b.Fill(kPreambleFiller, 4);
  return b.pairs;
}

template <size_t ModeN, size_t LastN, size_t CommonN>
struct Set {
  std::array<uint16_t, 2 * ModeN> modes[kModes - 1];  ///< 0-19; 13 is unused (1's list).
  std::array<uint16_t, 2 * LastN> twenty;
  std::array<uint16_t, 2 * CommonN> common;
};

template <size_t ModeN, size_t LastN, size_t CommonN>
constexpr Set<ModeN, LastN, CommonN> MakeSet(uint8_t seed) {
  Set<ModeN, LastN, CommonN> set{};
  for (size_t m = 0; m + 1 < kModes; ++m) set.modes[m] = ModeList<ModeN>(m, seed + m);
  set.twenty = ModeList<LastN>(20, seed + 20);
  set.common = CommonList<CommonN>(seed);
  return set;
}

constexpr auto kYb = MakeSet<126, 127, 453>(70);
constexpr auto kUw = MakeSet<122, 123, 457>(100);
constexpr auto kPreambleAList = PreambleA<kPreambleAPairs>();
constexpr auto kPreambleBList = PreambleB<kPreambleBPairs>();

template <typename S>
constexpr sSensorRegCfgSet Entry(const S& set, size_t m) {
  if (m == kCommonEntry) return {set.common.data(), set.common.size() / 2};
  if (m == 20) return {set.twenty.data(), set.twenty.size() / 2};
  const size_t list = m == 13 ? 1 : m;
  return {set.modes[list].data(), set.modes[list].size() / 2};
}

}  // namespace

constinit const sSensorRegCfgSet kPreambleA = {kPreambleAList.data(), kPreambleAPairs};
constinit const sSensorRegCfgSet kPreambleB = {kPreambleBList.data(), kPreambleBPairs};

}  // namespace imx503

#define IMX503_SET(name, set)                                                 \
  constinit const sSensorRegCfgSet name[imx503::kSetEntries] = {              \
      imx503::Entry(set, 0),  imx503::Entry(set, 1),  imx503::Entry(set, 2),  \
      imx503::Entry(set, 3),  imx503::Entry(set, 4),  imx503::Entry(set, 5),  \
      imx503::Entry(set, 6),  imx503::Entry(set, 7),  imx503::Entry(set, 8),  \
      imx503::Entry(set, 9),  imx503::Entry(set, 10), imx503::Entry(set, 11), \
      imx503::Entry(set, 12), imx503::Entry(set, 13), imx503::Entry(set, 14), \
      imx503::Entry(set, 15), imx503::Entry(set, 16), imx503::Entry(set, 17), \
      imx503::Entry(set, 18), imx503::Entry(set, 19), imx503::Entry(set, 20), \
      imx503::Entry(set, 21)}

IMX503_SET(_sSensorRegCfgIMX503_YB_Ptrs, imx503::kYb);
IMX503_SET(_sSensorRegCfgIMX503_UW_Ptrs, imx503::kUw);
