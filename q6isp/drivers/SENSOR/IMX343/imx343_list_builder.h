// SYNTHETIC. The compile-time builder of the IMX343 family's synthetic register lists (the
// IMX343's own, the IMX353's and its IMX356 and IMX356A kin, and the IMX403, IMX503 and IMX372),
// with the common list that the IMX343 and IMX353 lists share: made up for the rig, with no
// maker's data behind them. Internal to the family's list files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"

namespace imx343::lists {

/// PLL words: pixel clock = 24 MHz / 2 × multiplier / 5 (the family's synthetic input clock).
inline constexpr uint32_t kPllPre = 2;
inline constexpr uint32_t kPllPost = 5;
inline constexpr uint16_t kCommonFiller = 0x6000;

/// A list of `N` register pairs, each value one byte; what is put past the N-th pair is dropped.
template <size_t N>
struct Builder {
  std::array<uint16_t, 2 * N> pairs{};
  size_t used = 0;
  constexpr void Put(uint16_t reg, uint32_t value) {
    if (used >= N) return;
    pairs[2 * used] = reg;
    pairs[2 * used + 1] = static_cast<uint16_t>(value & 0xFF);
    ++used;
  }
  constexpr void Put16(uint16_t reg, uint32_t value) {
    Put(reg, value >> 8);
    Put(reg + 1, value);
  }
  constexpr void Put24(uint16_t reg, uint32_t value) {
    Put(reg, value >> 16);
    Put16(reg + 1, value);
  }
  /// Filler up to one pair before the end (`keepLast`) or to the end.
  constexpr void Fill(uint16_t first, uint8_t seed, size_t keepLast = 0) {
    for (uint16_t i = 0; used + keepLast < N; ++i) {
      Put(first + i, (i * 37U + seed * 11U + 5U) & 0xFF);
    }
  }
  constexpr void AccessSequence() {
    for (const AccessWrite& w : kAccessSequence) Put(w.reg, w.value);
  }
};

/// The IMX343's and IMX353's common list: the manufacturer-register access sequence, the
/// exposure, frame-length and SIFR registers cleared, 0x0511 = 0x83 and 0x0528 = 0x7530.
template <size_t N>
constexpr std::array<uint16_t, 2 * N> CommonList(uint8_t seed) {
  Builder<N> b;
  b.AccessSequence();
  b.Put24(reg::kCoarseIntegration, 0);
  b.Put24(reg::kFrameLength, 0);
  b.Put24(reg::kSifrFrameLength, 0);
  b.Put24(reg::kSifrCoarseIntegration, 0);
  b.Put(reg::kAnalogGain, 0);
  b.Put(reg::kDigitalGain, 0x20);
  b.Put(reg::kLpdpLinkSetting, 0x83);
  b.Put16(reg::kLpdpFrequency, 0x7530);
  b.Fill(kCommonFiller, seed);
  return b.pairs;
}

}  // namespace imx343::lists
