// The ISP pipeline clock that a set of streaming channels needs: each channel's front-end,
// back-end, statistics and sensor-interface pixel rates, their total, and the clock level with its
// dithering. Pure arithmetic over what the controller reads from its channel records, so that the
// choice can be checked and timed on its own.
#pragma once

#include <cstdint>
#include <span>

namespace q8_clock {

inline constexpr uint64_t kBackEndPipelineClock = 533'000'000;  ///< Hz: the back end's ceiling.
inline constexpr uint64_t kPipelineClock = 533'000'000;         ///< Hz: the pipeline's ceiling.
inline constexpr uint32_t kDither = 8000;

/// One streaming channel, as the clock request reads it.
struct ChannelLoad {
  uint32_t framesPerSecond;  ///< Whole frames a second over the skip ratio; 0 for ratio 0.
  uint32_t sensorWidth;
  uint32_t sensorHeight;
  bool frontEndLines;  ///< The channel adds 128 pixels a line (not channels 2 and 3).
  bool pipeMode3;
  uint8_t frontEndHalving;  ///< 0 or 1.
  uint32_t backEndWidth;
  uint32_t backEndHeight;
  uint8_t dualRescale;  ///< 0 or 1.
  uint32_t fsclWidth;
  uint32_t fsclHeight;
  uint8_t sideBySide;  ///< 0 or 1.
  bool hrStatistics;
  uint32_t statLines;
  uint32_t statPixels;
  /// Pixels a second through the sensor interface, before the configuration's halvings.
  uint64_t sifPixelRate;
  uint8_t sifHalvings;  ///< 0 to 2: the configuration's two flags.
};

struct Choice {
  uint64_t total;  ///< T, pixels a second; 0 ends the request.
  uint32_t level;  ///< 0 to 2.
  uint64_t clockHz;
  uint32_t dither;  ///< 0: off.
  bool backEndOverLimit;
  bool pipelineOverLimit;
  uint64_t backEndClock;  ///< The last channel's, for the warning.
};

/// The back-end clock for a back-end rate: the rate times its margin, or the ceiling.
uint64_t BackEndClock(uint64_t rate, bool* overLimit);
/// T from the channels.
uint64_t TotalRate(std::span<const ChannelLoad> channels, uint64_t* backEndClock, bool* overLimit);
/// The level, clock and dither for T, `frameRateByte` of the requesting channel and its
/// maximum-clock flag.
Choice Choose(uint64_t total, uint32_t frameRateByte, bool maximumClock);

}  // namespace q8_clock
