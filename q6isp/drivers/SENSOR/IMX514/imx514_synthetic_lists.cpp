// SYNTHETIC per-mode register lists of the IMX514, generated here in place of the sensor maker's:
// replace this file with the real data. Each list sets the timing registers of its mode (frame
// and line length, readout window, PLL, binning, output size, SIFR readout) to the chip's mode
// table; the other pairs are placeholder bytes for registers the driver does not read.
#include <array>

#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"
#include "q6isp/drivers/SENSOR/IMX514/imx514_config_lists.h"

namespace {

namespace reg = imx414::reg;

struct ModeTiming {
  uint16_t width, height;  ///< The sensor's output; a SIFR mode reads half its record's height.
  uint8_t binning;
  uint16_t lineLength;
  uint32_t frameLength;
  uint16_t x, y;
  bool sifr;
};

constexpr ModeTiming kTimings[kIMX514ModeCount] = {
    {4032, 3024, 0, 4712, 3608, 0, 0, false},   {3136, 2352, 0, 4712, 3608, 448, 336, false},
    {4032, 2272, 0, 4712, 3608, 0, 376, false}, {2016, 1136, 1, 4944, 1720, 0, 376, false},
    {4032, 3024, 0, 4712, 7216, 0, 0, true},    {3136, 2352, 0, 4712, 7216, 448, 336, true},
    {4032, 2272, 0, 4712, 7216, 0, 376, true},  {2016, 1512, 1, 4944, 3440, 0, 0, false}};

/// Every mode's pixel clock, 1,020,000,000 Hz: the 8.8 MHz input x 1,275 / 11.
constexpr unsigned kPllPreDivider = 11, kPllMultiplier = 1275;

using List = std::array<unsigned short, kIMX514ListPairs * 2>;

consteval List MakeList(const ModeTiming& t, unsigned seed) {
  List list{};
  unsigned n = 0;
  auto pair = [&](uint16_t r, unsigned value) {
    list[2 * n] = r;
    list[2 * n + 1] = static_cast<unsigned short>(value & 0xFF);
    ++n;
  };
  pair(reg::kFrameLength, t.frameLength >> 16);
  pair(reg::kFrameLength + 1, t.frameLength >> 8);
  pair(reg::kFrameLength + 2, t.frameLength);
  pair(reg::kLineLength, t.lineLength >> 8);
  pair(reg::kLineLength + 1, t.lineLength);
  pair(reg::kStartX, t.x >> 8);
  pair(reg::kStartX + 1, t.x);
  pair(reg::kStartY, t.y >> 8);
  pair(reg::kStartY + 1, t.y);
  const unsigned factor = t.binning + 1u;
  const unsigned endX = t.x + t.width * factor - 1, endY = t.y + t.height * factor - 1;
  pair(reg::kEndX, endX >> 8);
  pair(reg::kEndX + 1, endX);
  pair(reg::kEndY, endY >> 8);
  pair(reg::kEndY + 1, endY);
  pair(reg::kPllPreDivider, kPllPreDivider >> 8);
  pair(reg::kPllPreDivider + 1, kPllPreDivider);
  pair(reg::kPllMultiplier, kPllMultiplier >> 8);
  pair(reg::kPllMultiplier + 1, kPllMultiplier);
  pair(reg::kHorizontalBinning, t.binning);
  pair(reg::kVerticalBinning, t.binning);
  pair(reg::kOutputWidth, t.width >> 8);
  pair(reg::kOutputWidth + 1, t.width);
  pair(reg::kOutputHeight, t.height >> 8);
  pair(reg::kOutputHeight + 1, t.height);
  pair(reg::kSifrReadout, t.sifr ? 4 : 0);
  for (unsigned i = 0; n < kIMX514ListPairs; ++i)
    pair(static_cast<uint16_t>(0x3000 + i), i * 13 + seed);
  return list;
}

constexpr List kLists[kIMX514ModeCount] = {MakeList(kTimings[0], 1), MakeList(kTimings[1], 2),
                                           MakeList(kTimings[2], 3), MakeList(kTimings[3], 4),
                                           MakeList(kTimings[4], 5), MakeList(kTimings[5], 6),
                                           MakeList(kTimings[6], 7), MakeList(kTimings[7], 8)};

}  // namespace

const sIMX514ConfigSetting sIMX514ConfigSettingList[kIMX514ModeCount] = {
    {kLists[0].data(), kIMX514ListPairs * 2}, {kLists[1].data(), kIMX514ListPairs * 2},
    {kLists[2].data(), kIMX514ListPairs * 2}, {kLists[3].data(), kIMX514ListPairs * 2},
    {kLists[4].data(), kIMX514ListPairs * 2}, {kLists[5].data(), kIMX514ListPairs * 2},
    {kLists[6].data(), kIMX514ListPairs * 2}, {kLists[7].data(), kIMX514ListPairs * 2}};
