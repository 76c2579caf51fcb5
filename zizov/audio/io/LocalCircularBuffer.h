// The mailbox's rolling history of one channel. Each write goes through the history packer; the
// buffer wraps on whole packed frames, so that no frame is ever split at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/time.h"
#include "zizov/audio/core/check.h"
#include "zizov/audio/io/DataPacker.h"

struct SPUServiceDescriptor;

namespace audio {

class VelmoAOPAudioLocalCircularBuffer {
 public:
  struct Pieces {
    const std::byte* first;
    uint32_t firstBytes;
    const std::byte* second;
    uint32_t secondBytes;
  };

  VelmoAOPAudioLocalCircularBuffer(std::byte* storage, uint32_t elementSize, uint32_t elementCount,
                                   DataPacker* packer);

  /// Clears the history; a buffer without storage only logs.
  void setUp(SPUServiceDescriptor* service);
  void clear();
  /// Packs `bytes` of frames into the history.
  void write(const std::byte* frames, uint32_t bytes, base::Micros timeStamp, uint64_t position);
  /// The history, oldest first.
  Pieces pieces() const;

  base::Micros newestTimeStamp() const { return timeStamp_; }
  uint64_t newestPosition() const { return position_; }
  DataPacker* packer() const { return packer_; }

 private:
  /// Whole packed frames fit in it.
  uint32_t Usable() const;

  SPUServiceDescriptor* service_ = nullptr;
  base::Micros timeStamp_{};
  uint64_t position_ = 0;
  std::byte* storage_;
  uint32_t writePosition_ = 0;
  uint32_t capacity_;
  bool wrapped_ = false;
  uint32_t elementSize_;
  uint32_t elementCount_;
  DataPacker* packer_;
};

}  // namespace audio
