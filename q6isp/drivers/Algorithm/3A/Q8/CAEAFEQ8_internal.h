// What the exposure engine's files share: the log source and the small arithmetic of its units.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace ae_engine {

inline constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8";

/// 2^`shift` of the lux conversion; a host's shift of 32 or more scales without wrapping.
[[nodiscard]] inline float LuxShiftScale(uint32_t shift) {
  return std::ldexp(1.0f, static_cast<int>(std::min<uint32_t>(shift, 255)));
}

/// Half a mains period in ticks for a 16.16 Hz frequency; 0 for no frequency.
constexpr uint64_t FlickerPeriodTicks(uint64_t clockRate, uint32_t flickerFreq) {
  return base::DivideOrZero((clockRate << 15) + flickerFreq / 2, uint64_t{flickerFreq});
}

/// Below 40 Hz (the frequency shifted right by 19 is below 5).
constexpr bool BelowFortyHz(uint32_t flickerFreq) { return (flickerFreq >> 19) < 5; }

constexpr float FrequencyHz(uint32_t flickerFreq) {
  return static_cast<float>(flickerFreq) / 65536.0f;
}

/// Ticks in whole lines of `width`, at least one line.
constexpr uint64_t WholeLines(uint64_t ticks, uint64_t width) {
  if (width == 0) return 0;
  return std::max<uint64_t>(ticks / width, 1) * width;
}

}  // namespace ae_engine

namespace ae_engine {

/// The lower-right quadrant of the default centre weights (rows and columns 8-15); the other
/// quadrants mirror it.
inline constexpr uint16_t kCentreQuadrant[8][8] = {
    {103, 100, 95, 88, 80, 71, 61, 51}, {100, 98, 93, 86, 78, 69, 59, 50},
    {95, 93, 88, 82, 74, 65, 56, 47},   {88, 86, 82, 76, 69, 61, 52, 44},
    {80, 78, 74, 69, 62, 55, 47, 40},   {71, 69, 65, 61, 55, 48, 42, 35},
    {61, 59, 56, 52, 47, 42, 36, 30},   {51, 50, 47, 44, 40, 35, 30, 25},
};

/// The default centre weight of cell (row, column) of the 16 x 16 grid.
constexpr uint16_t DefaultCentreWeight(uint32_t row, uint32_t column) {
  const uint32_t i = row < 8 ? 7 - row : row - 8;
  const uint32_t j = column < 8 ? 7 - column : column - 8;
  return kCentreQuadrant[i][j];
}

/// The face-exposure tuning defaults: lux breakpoints, then brightness values.
inline constexpr uint16_t kFdaeTuning[6] = {15, 30, 60, 92, 140, 184};

}  // namespace ae_engine

namespace ae_engine {

/// Sizes of the optional sections of the statistics data area.
inline constexpr uint32_t kChromaHistogramBytes = 16384;
inline constexpr uint32_t kHistogramS1Bytes = 3072;
inline constexpr uint32_t kHistogramS2Bytes = 3072;
inline constexpr uint32_t kRawHistogramBytes = 4096;
inline constexpr uint32_t kWindowElementGap = 4736;

/// From the block's start: the data area, then sections A and C when present.
inline uint32_t SectionsEnd(const q6isp::_FE_3A_Stats_Q8& stats) {
  uint32_t offset = stats.miscAreaOffset;
  if (stats.lumaRowSumEnable != 0) offset += stats.lumaRows;
  if (stats.lumaColumnSumEnable != 0) offset += stats.lumaColumns;
  return offset;
}

/// The AE/AWB window element and the floating windows, from the block's start.
inline uint32_t WindowElementOffset(const q6isp::_FE_3A_Stats_Q8& stats) {
  uint32_t offset = SectionsEnd(stats) + kWindowElementGap;
  if (stats.colorHistEnable != 0) offset += kChromaHistogramBytes;
  if (stats.hist0Enable != 0) offset += kHistogramS1Bytes;
  if (stats.hist0BEnable != 0) offset += kHistogramS2Bytes;
  if (stats.hist1Enable != 0) offset += kRawHistogramBytes;
  return offset;
}

inline const std::byte* StatisticsBlockAt(const q6isp::_FE_3A_Stats_Q8* stats, uint32_t offset) {
  return reinterpret_cast<const std::byte*>(stats) + offset;
}

}  // namespace ae_engine
