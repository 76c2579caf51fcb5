// The hand-shake record that comes with every frame from the capture filters and algorithm
// control and that the flows copy whole into their sync records; the host sees it too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

using base::Le;

/// The length byte of a frame message that carries the record, and of one that does not.
inline constexpr uint8_t kFrameMessageWithExtraInfo = 0xA0;
inline constexpr uint8_t kFrameMessageWithoutExtraInfo = 0x78;

/// `frameKind` values.
inline constexpr uint8_t kFrameKindBypass = 2;  ///< Also gets no front-end output.
inline constexpr uint8_t kFrameKindNoAFEOutput = 3;

struct sFrameExtraInfo {
  Le<uint32_t> frameNumber;
  Le<uint16_t> width;
  Le<uint16_t> height;
  Le<uint32_t> bank;  ///< Register bank (0 or 1); also read as the parity of the frame.
  Le<uint32_t> reserved12;
  /// Kernel semaphore numbers, widened; 0 is none. A is signalled once the frame is taken.
  Le<uint64_t> semaphoreA;
  Le<uint64_t> semaphoreB;
  uint8_t passId;  ///< Below 4.
  uint8_t stepId;  ///< Cleared for every frame.
  uint8_t captureMode;
  uint8_t syncGroupSize;
  uint8_t stillChannelMask;
  uint8_t frameKind;  ///< Also the pass type that the statistics filter reads.
  /// Bits 0, 3 and 4 become bits 1, 2 and 3 of a flow's frame-record flags.
  uint8_t option;
  uint8_t historyMarker;  ///< 1: the frame's history image is its output image.
};
static_assert(sizeof(sFrameExtraInfo) == 40);
static_assert(offsetof(sFrameExtraInfo, semaphoreA) == 16 &&
              offsetof(sFrameExtraInfo, passId) == 32 &&
              offsetof(sFrameExtraInfo, frameKind) == 37 &&
              offsetof(sFrameExtraInfo, option) == 38);

}  // namespace q6isp::wire
