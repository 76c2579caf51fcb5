// SYNTHETIC. The compile-time builder of the synthetic initialisation lists of the IMX403, IMX503
// and IMX372 (one file each, imx*_synthetic_lists.cpp): a list of a given pair count that sets
// what the chip must hold for its mode record (frame length, the line length in half pixel clocks
// at 0x015A, PLL words for the record's pixel clock, windows, output size, binning, the SIFR frame
// length) and fills the rest with filler in otherwise unused registers. Made up for the rig, with
// no maker's data behind it. Internal to the sensor folders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_list_builder.h"
#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx4x3::lists {

using imx343::lists::Builder;
using imx343::lists::kPllPost;
using imx343::lists::kPllPre;

inline constexpr uint16_t kLineLengthHalf = 0x015A;
inline constexpr uint16_t kClocking = 0x0304;
inline constexpr uint16_t kLinkRate = 0x0528;

/// What a mode list sets besides filler: the record's timing, windows and output size.
struct ModeListShape {
  uint32_t frameLength;
  uint32_t lineLength;  ///< Pixel clocks; the list holds twice it at 0x015A.
  uint32_t pixelClock;
  uint16_t xStart, xEnd, yStart, yEnd;
  uint16_t width, height;  ///< Output size as the list sets it.
  bool binned;
  uint32_t sifrFrameLength;  ///< 0 for a mode without SIFR.
  uint16_t linkRate;         ///< 0x0528-0x0529.
  uint8_t clocking;          ///< 0x0304, the list's last pair (0: none).
};

template <size_t N>
constexpr std::array<uint16_t, 2 * N> ModeList(const ModeListShape& m, uint16_t filler,
                                               uint8_t seed) {
  namespace reg = imx343::reg;
  Builder<N> b;
  b.Put24(reg::kFrameLength, m.frameLength);
  b.Put16(kLineLengthHalf, 2 * m.lineLength);
  b.Put(reg::kPllPostDivider, kPllPost);
  b.Put(reg::kPllPreDivider, kPllPre);
  b.Put16(reg::kPllMultiplier, m.pixelClock / (imx343::kPllInputHz / kPllPre / kPllPost));
  b.Put16(reg::kReadoutXStart, m.xStart);
  b.Put16(reg::kReadoutXEnd, m.xEnd);
  b.Put16(reg::kReadoutYStart, m.yStart);
  b.Put16(reg::kReadoutYEnd, m.yEnd);
  b.Put16(reg::kSecondYStart, m.yStart);
  b.Put16(reg::kSecondYEnd, m.yEnd);
  b.Put16(reg::kOutputWidth, m.width);
  b.Put16(reg::kOutputHeight, m.height);
  b.Put(reg::kBinningEnable, m.binned ? 1 : 0);
  b.Put(reg::kBinningType, m.binned ? 0x22 : 0x11);
  if (m.sifrFrameLength != 0) b.Put24(reg::kSifrFrameLength, m.sifrFrameLength);
  b.Put16(kLinkRate, m.linkRate);
  b.Fill(filler, seed, m.clocking != 0 ? 1 : 0);
  if (m.clocking != 0) b.Put(kClocking, m.clocking);
  return b.pairs;
}

}  // namespace imx4x3::lists
