// The pipeline-decimation configuration that a channel's start selects: a level (the service's
// configuration row) and its rate, from the frame rates of the streaming channels, their sync
// groups, the channel and the board.
#pragma once

#include <cstdint>

namespace q8_decimation {

struct Inputs {
  uint32_t channel;
  uint16_t frameRate;  ///< F: the largest 8.8 frame rate of the channels that count.
  uint32_t counted;    ///< The channel and the other started channels.
  bool anySyncGroup;   ///< A channel of the active mask belongs to a sync group.
  uint32_t activeChCnt;
  uint32_t board;
};

struct Choice {
  uint32_t level;
  uint32_t rate;  ///< R, frames a second.
};

Choice Choose(const Inputs& in);

/// The factor of the preview stage (entry 17) for rate R and preview rate P (8.8).
constexpr uint32_t PreviewFactor(uint32_t rate, uint16_t previewRate, uint16_t frameRate) {
  if (previewRate >= frameRate) return 1;
  const uint32_t preview = previewRate / 256u;
  return preview == 0 ? 0 : rate / preview;
}

/// How often the tone filter runs: the frame rate (8.8) over 60, rounded, and at least every
/// frame, which a rate below 30 a second would otherwise make 0.
constexpr uint32_t ToneFrequency(uint32_t frameRate) {
  const uint32_t frequency = (frameRate + 0x1E00) / 0x3C00;
  return frequency < 1 ? 1 : frequency;
}

}  // namespace q8_decimation
