// The focus filter's result, which each frame's metadata carries and the capture line's focus
// movement applies. The focus filter lays out all of its fields, the kind word first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

struct sAFMetaData {
  std::byte fields[1152];
};
static_assert(sizeof(sAFMetaData) == 1152);

/// A focus move that waits for the lens to settle: an entry of the capture filter's pending-focus
/// pool, counted down once a frame and applied to the frame's metadata when it reaches 0.
struct sTimeSensitiveUpdate {
  base::Le<int16_t> settleCountdown;  ///< Frames.
  std::byte reserved2[6];
  sAFMetaData result;  ///< The focus result that asked for the move.
  std::byte reserved1160[8];
};
static_assert(sizeof(sTimeSensitiveUpdate) == 1168 && offsetof(sTimeSensitiveUpdate, result) == 8);

}  // namespace q6isp
