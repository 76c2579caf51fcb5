// SYNTHETIC register lists of the IMX414, generated here in place of the sensor maker's: replace
// this file with the real lists. Each initialisation list sets its mode's timing registers
// (frame length, line length, output window and size, binning) to the mode record's values and
// fills the rest of its length with writes to the chip's tuning area; the reset list and the boot
// settings are tuning-area writes only.
#include <array>

#include "q6isp/drivers/SENSOR/IMX414/imx414_settings.h"
#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"

namespace imx414_settings {
namespace {

struct Timing {
  uint32_t frameLength;
  uint16_t width, height, x, y;
  uint8_t binning;
};

// Per settings index: the mode that uses it (heights of the SIFR modes are their stored halves).
constexpr Timing kTimings[kIndices] = {
    {7094, 3392, 2324, 80, 60, 0}, {7094, 3392, 1908, 80, 268, 0}, {3548, 1696, 956, 80, 264, 1},
    {7094, 3392, 2324, 80, 60, 0}, {7094, 3392, 2320, 80, 60, 0},  {7094, 3392, 1908, 80, 260, 0},
    {3548, 1696, 960, 80, 260, 1}, {3548, 1776, 1220, 0, 0, 1},    {7094, 3552, 2440, 0, 0, 0},
    {3548, 3392, 1908, 80, 268, 0}};
constexpr uint16_t kLineLength = 3856;
constexpr uint16_t kTuningArea = 0x3000;
constexpr uint16_t kResetArea = 0x3400;
constexpr uint16_t kBootArea = 0x4000;

template <unsigned kPairs>
using List = std::array<unsigned short, kPairs * 2>;

template <unsigned kPairs>
consteval List<kPairs> InitList(unsigned index) {
  namespace reg = imx414::reg;
  const Timing& t = kTimings[index];
  const unsigned short timing[] = {reg::kFrameLength,
                                   static_cast<unsigned short>(t.frameLength >> 16 & 0xFF),
                                   reg::kFrameLength + 1,
                                   static_cast<unsigned short>(t.frameLength >> 8 & 0xFF),
                                   reg::kFrameLength + 2,
                                   static_cast<unsigned short>(t.frameLength & 0xFF),
                                   reg::kLineLength,
                                   kLineLength >> 8,
                                   reg::kLineLength + 1,
                                   kLineLength & 0xFF,
                                   reg::kStartX,
                                   static_cast<unsigned short>(t.x >> 8),
                                   reg::kStartX + 1,
                                   static_cast<unsigned short>(t.x & 0xFF),
                                   reg::kStartY,
                                   static_cast<unsigned short>(t.y >> 8),
                                   reg::kStartY + 1,
                                   static_cast<unsigned short>(t.y & 0xFF),
                                   reg::kHorizontalBinning,
                                   t.binning,
                                   reg::kVerticalBinning,
                                   t.binning,
                                   reg::kOutputWidth,
                                   static_cast<unsigned short>(t.width >> 8),
                                   reg::kOutputWidth + 1,
                                   static_cast<unsigned short>(t.width & 0xFF),
                                   reg::kOutputHeight,
                                   static_cast<unsigned short>(t.height >> 8),
                                   reg::kOutputHeight + 1,
                                   static_cast<unsigned short>(t.height & 0xFF)};
  List<kPairs> list{};
  unsigned i = 0;
  for (; i < std::size(timing); ++i) list[i] = timing[i];
  for (unsigned pair = i / 2; pair < kPairs; ++pair) {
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
constexpr auto kReset = AreaList<kResetPairs>(kResetArea, 5);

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
