// SYNTHETIC register lists of the IMX414, generated here in place of the sensor maker's: replace
// this file with the real lists. Each initialisation list sets its mode's timing registers
// (frame length, line length, PLL words for the 820.8 MHz pixel clock, readout window, output
// size, binning) to the mode record's and the readout table's values and fills the rest of its
// length with writes to the chip's tuning area; the reset list starts with a software reset and
// the boot settings are tuning-area writes only.
#include <array>

#include "q6isp/drivers/SENSOR/IMX414/imx414_settings.h"
#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"

namespace imx414_settings {
namespace {

struct Timing {
  uint32_t frameLength;
  uint16_t width, height;
  uint16_t xStart, xEnd, yStart, yEnd;
  uint8_t binning;
};

// Per settings index: the mode that uses it (heights of the SIFR modes are their stored halves)
// and that mode's readout window.
constexpr Timing kTimings[kIndices] = {
    {7094, 3392, 2324, 80, 3471, 60, 2383, 0}, {7094, 3392, 1908, 80, 3471, 268, 2175, 0},
    {3548, 1696, 956, 80, 3471, 264, 2175, 1}, {7094, 3392, 2324, 80, 3471, 60, 2383, 0},
    {7094, 3392, 2320, 80, 3471, 60, 2379, 0}, {7094, 3392, 1908, 80, 3471, 260, 2179, 0},
    {3548, 1696, 960, 80, 3471, 260, 2179, 1}, {3548, 1776, 1220, 0, 3551, 0, 2439, 1},
    {7094, 3552, 2440, 0, 3551, 0, 2339, 0},   {3548, 3392, 1908, 80, 3471, 268, 2175, 0}};
constexpr uint16_t kLineLength = 3856;
/// 8.8 MHz x 1,026 / 11 = 820.8 MHz.
constexpr uint16_t kPllPreDivider = 11;
constexpr uint16_t kPllMultiplier = 1026;
constexpr uint16_t kTuningArea = 0x3000;
constexpr uint16_t kResetArea = 0x3400;
constexpr uint16_t kBootArea = 0x4000;

template <unsigned kPairs>
using List = std::array<unsigned short, kPairs * 2>;

/// Appends the pairs of a `bytes`-wide value at `reg`, high byte first.
template <typename Pairs>
constexpr void Put(Pairs& list, unsigned& at, uint16_t reg, uint32_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) {
    list[at++] = static_cast<unsigned short>(reg + i);
    list[at++] = static_cast<unsigned short>(value >> (8 * (bytes - 1 - i)) & 0xFF);
  }
}

template <unsigned kPairs>
consteval List<kPairs> InitList(unsigned index) {
  namespace reg = imx414::reg;
  const Timing& t = kTimings[index];
  List<kPairs> list{};
  unsigned at = 0;
  Put(list, at, reg::kFrameLength, t.frameLength, 3);
  Put(list, at, reg::kLineLength, kLineLength, 2);
  Put(list, at, reg::kPllPreDivider, kPllPreDivider, 2);
  Put(list, at, reg::kPllMultiplier, kPllMultiplier, 2);
  Put(list, at, reg::kStartX, t.xStart, 2);
  Put(list, at, reg::kEndX, t.xEnd, 2);
  Put(list, at, reg::kStartY, t.yStart, 2);
  Put(list, at, reg::kEndY, t.yEnd, 2);
  Put(list, at, reg::kHorizontalBinning, t.binning, 1);
  Put(list, at, reg::kVerticalBinning, t.binning, 1);
  Put(list, at, reg::kOutputWidth, t.width, 2);
  Put(list, at, reg::kOutputHeight, t.height, 2);
  for (unsigned pair = at / 2; pair < kPairs; ++pair) {
    list[2 * pair] = static_cast<unsigned short>(kTuningArea + pair);
    list[2 * pair + 1] = static_cast<unsigned short>((pair * 37 + index * 11) & 0xFF);
  }
  return list;
}

template <unsigned kPairs>
consteval List<kPairs> AreaList(uint16_t area, unsigned seed) {
  List<kPairs> list{};
  for (unsigned pair = 0; pair < kPairs; ++pair) {
    list[2 * pair] = static_cast<unsigned short>(area + pair);
    list[2 * pair + 1] = static_cast<unsigned short>((pair * 13 + seed) & 0xFF);
  }
  return list;
}

template <unsigned kPairs>
consteval std::array<List<kPairs>, kIndices> InitLists() {
  std::array<List<kPairs>, kIndices> lists{};
  for (unsigned i = 0; i < kIndices; ++i) lists[i] = InitList<kPairs>(i);
  return lists;
}

constexpr auto kEs1Lists = InitLists<kEs1Pairs>();
constexpr auto kEs2Lists = InitLists<kEs2Pairs>();
constexpr auto kFuse8Yb = AreaList<kFuse8Pairs>(kBootArea, 1);
constexpr auto kFuse8Uw = AreaList<kFuse8Pairs>(kBootArea, 2);
constexpr auto kFuse4Yb = AreaList<kFuse4Pairs>(kBootArea, 3);
constexpr auto kFuse4Uw = AreaList<kFuse4Pairs>(kBootArea, 4);
/// The reset list: a software reset, then tuning-area writes.
consteval List<kResetPairs> ResetList() {
  List<kResetPairs> list = AreaList<kResetPairs>(kResetArea, 5);
  list[0] = imx414::reg::kSoftwareReset;
  list[1] = 1;
  return list;
}

constexpr auto kReset = ResetList();

}  // namespace

const unsigned short* const kEs1Init[kIndices] = {
    kEs1Lists[0].data(), kEs1Lists[1].data(), kEs1Lists[2].data(), kEs1Lists[3].data(),
    kEs1Lists[4].data(), kEs1Lists[5].data(), kEs1Lists[6].data(), kEs1Lists[7].data(),
    kEs1Lists[8].data(), kEs1Lists[9].data()};
const unsigned short* const kEs2Init[kIndices] = {
    kEs2Lists[0].data(), kEs2Lists[1].data(), kEs2Lists[2].data(), kEs2Lists[3].data(),
    kEs2Lists[4].data(), kEs2Lists[5].data(), kEs2Lists[6].data(), kEs2Lists[7].data(),
    kEs2Lists[8].data(), kEs2Lists[9].data()};
const unsigned short* const _IMX414_PatchBuff = kReset.data();
const unsigned short* const kFuse8Boot[2] = {kFuse8Yb.data(), kFuse8Uw.data()};
const unsigned short* const kFuse4Boot[2] = {kFuse4Yb.data(), kFuse4Uw.data()};

}  // namespace imx414_settings
