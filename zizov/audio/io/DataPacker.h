// Keeps the bytes of chosen channels of each frame. Frames are at most 16 bytes; a group is the
// whole frames of 16 input bytes, which go through a 16-byte table lookup, index 16 giving nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zizov/audio/core/check.h"

namespace audio {

class DataPacker {
 public:
  static constexpr uint32_t kGroupBytes = 16;
  static constexpr uint8_t kNone = 16;

  DataPacker(uint32_t inFrameBytes, uint32_t outFrameBytes, uint32_t channelMask,
             uint32_t bytesPerChannel);
  virtual ~DataPacker() = default;

  /// Keeps the channels of `channelMask`, each `bytesPerChannel` wide, of `in`-byte frames in
  /// `out`-byte frames.
  virtual Status ReInit(uint32_t inFrameBytes, uint32_t outFrameBytes, uint32_t channelMask,
                        uint32_t bytesPerChannel);
  /// Answers the bytes taken from `source` and produced into `destination`.
  virtual void pack(const std::byte* source, uint32_t* inoutSourceBytes, std::byte* destination,
                    uint32_t* inoutDestinationBytes) const;
  virtual void unpack(const std::byte* source, uint32_t* inoutSourceBytes, std::byte* destination,
                      uint32_t* inoutDestinationBytes) const;

  uint32_t inFrameBytes() const { return in_; }
  uint32_t outFrameBytes() const { return out_; }

 private:
  uint32_t in_ = 0;
  uint32_t out_ = 0;
  uint8_t map_[kGroupBytes]{};
  uint8_t inverse_[kGroupBytes]{};
};

}  // namespace audio
