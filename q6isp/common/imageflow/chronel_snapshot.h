// The frame history's snapshot request: which frames of a channel (or of a channel mask) to keep
// and hand on, with the bracket they belong to.
#pragma once

#include <cstddef>
#include <cstdint>

struct sChronelSnapShot {
  static constexpr size_t kMaxFrames = 8;
  std::byte reserved0[0x14];
  uint16_t retain;
  uint16_t frameCount;
  uint16_t frameStoreType;
  std::byte reserved1a[6];
  uint64_t timestamp;
  /// The channel's bracketing mode and tag when the snapshot was asked for.
  uint32_t bracketMode;
  uint32_t bracketTag;
  uint32_t requestType;
  int8_t frameIndex[kMaxFrames];
  uint32_t frameType[kMaxFrames];
  uint32_t channelMask;
};
static_assert(offsetof(sChronelSnapShot, retain) == 0x14 &&
              offsetof(sChronelSnapShot, frameCount) == 0x16 &&
              offsetof(sChronelSnapShot, frameStoreType) == 0x18 &&
              offsetof(sChronelSnapShot, timestamp) == 0x20 &&
              offsetof(sChronelSnapShot, bracketMode) == 0x28 &&
              offsetof(sChronelSnapShot, bracketTag) == 0x2C &&
              offsetof(sChronelSnapShot, requestType) == 0x30 &&
              offsetof(sChronelSnapShot, frameIndex) == 0x34 &&
              offsetof(sChronelSnapShot, frameType) == 0x3C &&
              offsetof(sChronelSnapShot, channelMask) == 0x5C && sizeof(sChronelSnapShot) == 0x60);
