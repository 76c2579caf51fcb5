// How many buffers a streaming channel keeps locally: its frame-history depth, the front end's
// own buffers and, for a synchronised group, the buffers that cover the group's lag.
#pragma once

#include <cstdint>

namespace q8_buffers {

struct Streaming {
  uint32_t depth;        ///< D, the frame-history depth.
  bool frontEndHalving;  ///< The front end halves its input (SIFR).
  uint32_t captureMode;  ///< Of the halving front end.
  uint16_t frameRate;    ///< 8.8 frames a second.
};

struct Group {
  uint32_t mask;       ///< The channels of the channel's sync group; 0 without a group.
  uint32_t inSync;     ///< S, the record's count of channels in sync.
  uint32_t syncDepth;  ///< k before its floor of 1.
  uint32_t syncLag;    ///< m.
};

/// B: the front end's buffers.
constexpr uint32_t FrontEndBuffers(const Streaming& s) {
  if (!s.frontEndHalving) return 6;
  return s.captureMode == 1 ? 4 : 5;
}

/// N: unsynchronised.
uint32_t Unsynchronised(const Streaming& s);
/// N and the group's extra buffers, in single precision and truncated.
uint32_t Synchronised(const Streaming& s, const Group& g);

}  // namespace q8_buffers
