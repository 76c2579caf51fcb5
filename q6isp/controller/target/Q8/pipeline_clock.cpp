// The pixel rates of the streaming channels and the clock level they need. Rates are pixels a
// second in 64 bits; the margins are exact ratios, so the choice at a level's edge does not
// depend on rounding.
#include "q6isp/controller/target/Q8/pipeline_clock.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace q8_clock {
namespace {

struct Margin {
  uint64_t limit;  ///< The rate up to which the margin applies.
  double factor;
};
constexpr Margin kBackEndMargins[] = {
    {213'000'000, 1.4045},
    {266'000'000, 1.602},
    {320'000'000, 1.6667},
};

uint64_t FrontEndRate(const ChannelLoad& c) {
  const uint64_t f = c.framesPerSecond;
  uint64_t rate = f * c.sensorWidth * c.sensorHeight;
  if (c.frontEndLines) {
    const uint64_t lines = f * c.sensorHeight * 128;
    rate += c.pipeMode3 ? lines : lines / 2;
  }
  return (rate >> c.frontEndHalving) / 2;
}

uint64_t BackEndRate(const ChannelLoad& c) {
  const uint64_t f = c.framesPerSecond;
  const uint64_t scaled = (f * c.backEndWidth * c.backEndHeight) >> c.dualRescale >> 2;
  const uint64_t fscl = (f * c.fsclWidth * c.fsclHeight) >> (2 * c.sideBySide);
  return std::max(scaled, fscl);
}

uint64_t StatisticsRate(const ChannelLoad& c) {
  if (!c.hrStatistics) return 0;
  return 6ull * c.statLines * (c.statPixels / 4) * c.framesPerSecond;
}

uint64_t SensorInterfaceRate(const ChannelLoad& c) {
  if (c.pipeMode3) return 0;
  return (c.sifPixelRate >> c.sifHalvings) / 2;
}

/// 105 T <= 100 limit, that is 1.05 T <= limit, without rounding.
constexpr bool Fits(uint64_t total, uint64_t percent, uint64_t limit) {
  return total * percent <= limit * 100;
}

}  // namespace

uint64_t BackEndClock(uint64_t rate, bool* overLimit) {
  for (const Margin& margin : kBackEndMargins) {
    if (rate <= margin.limit) {
      return base::SaturateCast<uint64_t>(static_cast<double>(rate) * margin.factor);
    }
  }
  *overLimit = true;
  return kBackEndPipelineClock;
}

uint64_t TotalRate(std::span<const ChannelLoad> channels, uint64_t* backEndClock, bool* overLimit) {
  uint64_t sum = 0, statistics = 0, sif = 0;
  bool sameRate = true;
  for (const ChannelLoad& c : channels) {
    const uint64_t clock = BackEndClock(BackEndRate(c), overLimit);
    *backEndClock = clock;
    sum += std::max(clock, FrontEndRate(c));
    statistics = std::max(statistics, StatisticsRate(c));
    sif = std::max(sif, SensorInterfaceRate(c));
    sameRate = sameRate && c.framesPerSecond == channels.front().framesPerSecond;
  }
  const bool countStatistics = !sameRate || channels.size() == 1;
  return std::max(sif, sum + (countStatistics ? statistics : 0));
}

Choice Choose(uint64_t total, uint32_t frameRateByte, bool maximumClock) {
  Choice choice{.total = total};
  if (Fits(total, 105, 300'000'000)) {
    choice.level = 0;
    choice.clockHz = 300'000'000;
  } else if (Fits(total, 120, 427'000'000)) {
    choice = {.total = total, .level = 1, .clockHz = total * 12 / 10, .dither = kDither};
  } else if (Fits(total, 105, 427'000'000)) {
    choice = {.total = total, .level = 1, .clockHz = total * 105 / 100, .dither = kDither};
  } else if (Fits(total, 120, 533'000'000)) {
    choice = {.total = total, .level = 2, .clockHz = total * 12 / 10, .dither = kDither};
  } else if (Fits(total, 105, 533'000'000)) {
    choice = {.total = total, .level = 2, .clockHz = total * 105 / 100, .dither = kDither};
  } else {
    choice = {.total = total, .level = 2, .clockHz = kPipelineClock, .pipelineOverLimit = true};
  }
  const bool tooFast = (choice.level == 1 && choice.clockHz > 395'000'000) ||
                       (choice.level == 2 && choice.clockHz * 2 > 1'013'000'000);
  if (frameRateByte >= 61 || tooFast) choice.dither = 0;
  if (maximumClock) {
    choice.level = 2;
    choice.clockHz = kPipelineClock;
    choice.dither = 0;
  }
  return choice;
}

}  // namespace q8_clock
