// SYNTHETIC. The generator of the IMX353, IMX356 and IMX356A register lists, at compile time,
// because the maker's settings are not available: made up for the rig, with no maker's data
// behind them. Internal to the three chips' list files.
//
// What is real about the lists: their sizes, the values the chips are known to need (a common
// list opens with the manufacturer-register access sequence, clears the exposure, frame-length
// and SIFR registers and sets 0x0511 = 0x83 and 0x0528 = 0x7530), and that every mode list sets
// the timing registers to its mode record: coarse integration, frame length, 0x015A = twice the
// line length, PLL words that decode to the pixel clock, the read-out windows, the output size
// (half the height in a SIFR mode), binning and, in a SIFR mode, the SIFR frame length (half the
// frame length). The remaining pairs are filler in otherwise unused analog registers, different
// for each list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_list_builder.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "q6isp/drivers/SENSOR/RegCfg/sensor_reg_cfg.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx353::lists {

using imx343::lists::Builder;
using imx343::lists::CommonList;
using imx343::lists::kPllPost;
using imx343::lists::kPllPre;

inline constexpr uint16_t kModeFiller = 0x6400;
inline constexpr uint16_t kPatchFiller = 0x6800;

/// A mode list for `mode` read through `window`; `sifr` makes it a SIFR mode.
template <size_t N>
constexpr std::array<uint16_t, 2 * N> ModeList(const sCImageSensorConfig& mode,
                                               const imx343::ReadoutWindow& window, bool sifr,
                                               uint8_t seed) {
  Builder<N> b;
  namespace r = imx353::reg;
  const bool binned = mode.hBinning != 0 && mode.vBinning != 0;
  const uint32_t margin = binned ? 20 : 14;
  const uint32_t mask = binned ? 0x3FFFC : 0x3FFFE;
  const uint32_t exposure = (mode.frameLength / 2 - margin) & mask;
  b.Put24(r::kCoarseIntegration, exposure);
  b.Put24(r::kFrameLength, mode.frameLength);
  b.Put16(r::kLineLengthDouble, 2 * mode.lineLength);
  b.Put(r::kPllPostDivider, kPllPost);
  b.Put(r::kPllPreDivider, kPllPre);
  b.Put16(r::kPllMultiplier, mode.pixelClock / (imx343::kPllInputHz / kPllPre / kPllPost));
  b.Put16(r::kReadoutXStart, window.xStart);
  b.Put16(r::kReadoutXEnd, window.xEnd);
  b.Put16(r::kReadoutYStart, window.yStart);
  b.Put16(r::kReadoutYEnd, window.yEnd);
  b.Put16(r::kSecondYStart, window.yStart);
  b.Put16(r::kSecondYEnd, window.yEnd);
  b.Put16(r::kSnapshot0, window.xEnd - window.xStart + 1);
  b.Put16(r::kSnapshot1, window.yEnd - window.yStart + 1);
  b.Put16(r::kOutputWidth, mode.width);
  b.Put16(r::kOutputHeight, sifr ? mode.height / 2 : mode.height);
  b.Put(r::kBinningEnable, binned ? 1 : 0);
  b.Put(r::kBinningType, binned ? 0x22 : 0x11);
  b.Put(r::kSifrSkipRatio, sifr ? 1 : 0);
  if (sifr) b.Put24(r::kSifrFrameLength, mode.frameLength / 2);
  b.Fill(kModeFiller, seed);
  return b.pairs;
}

/// A patch or fab list: `registers` in order, synthetic values.
template <size_t N>
constexpr std::array<uint16_t, 2 * N> PatchList(const uint16_t (&registers)[N], uint8_t seed) {
  Builder<N> b;
  for (size_t i = 0; i < N; ++i) b.Put(registers[i], (i * 13U + seed * 7U + 0x10U) & 0x7F);
  return b.pairs;
}

/// The registers of the late-build patch lists; the RE lists and the fab lists add 0xD945
/// (the fab lists also 0xD944 before it).
inline constexpr uint16_t kPatchRegisters15[15] = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915,
                                                   0x44A2, 0x48DB, 0x44A6, 0x4925, 0x492D,
                                                   0x44BA, 0x44C6, 0x48EB, 0x44BE, 0x44CA};
inline constexpr uint16_t kPatchRegisters16[16] = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915, 0x44A2,
                                                   0x48DB, 0x44A6, 0x4925, 0x492D, 0x44BA, 0x44C6,
                                                   0x48EB, 0x44BE, 0x44CA, 0xD945};
inline constexpr uint16_t kFabRegisters17[17] = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915, 0x44A2,
                                                 0x48DB, 0x44A6, 0x4925, 0x492D, 0x44BA, 0x44C6,
                                                 0x48EB, 0x44BE, 0x44CA, 0xD944, 0xD945};

template <size_t N>
constexpr sSensorRegCfgSet SetOf(const std::array<uint16_t, N>& pairs) {
  return {pairs.data(), N / 2};
}

}  // namespace imx353::lists
