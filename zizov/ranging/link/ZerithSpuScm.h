// The download of one firmware segment: the SCM's transmit channel fetches the segment straight
// from host memory, element by element, in chunks of at most the configuration's element count.
// No byte passes through the processor.
#pragma once

#include <cstdint>

#include "hal/address.h"
#include "kernel/dev/scm/scm.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/wire/zerith.h"

namespace zerith {

class ZerithSpuScm {
 public:
  /// The SPI link: 32-bit words, chip select of the chip, the module clock halved (12 MHz).
  static mrl_scm_channel_config ChannelTemplate(uint32_t channel);

  constexpr ZerithSpuScm(mrl_scm_device& scm, uint32_t channel) : scm_(scm), channel_(channel) {}

  /// Whether the channel can send the segment: whole words, no more of them an element than a
  /// program holds, and host memory under all of it.
  static bool CanSend(const spu::wire::zerith::ZerithFirmwareSegment& segment);
  /// Starts the segment's first chunk. Elements must be whole words; a zero-length segment sends
  /// nothing.
  void startSegment(const spu::wire::zerith::ZerithFirmwareSegment& segment);
  /// Stops the channel; a transfer under way is abandoned.
  void stop();

  uint32_t remaining() const { return remaining_; }
  /// Signalled by each chunk's completion; its action sends the next chunk.
  RunLoopEventSource& completion() { return completion_; }
  void initCompletion();

 private:
  static bool InHostMemory(const spu::wire::zerith::ZerithFirmwareSegment& segment);
  void nextChunk();
  void OnChunkInterrupt();
  void chunkDone();

  mrl_scm_device& scm_;
  const uint32_t channel_;
  hal::BusAddress address_{};
  uint32_t element_bytes_ = 0;
  uint32_t remaining_ = 0;
  uint32_t chunk_elements_ = 0;
  mrl_scm_channel_config config_{};
  RunLoopEventSource completion_;
};

}  // namespace zerith
