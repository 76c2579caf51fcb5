// The focus filter's result, which each frame's metadata carries and the capture line's focus
// movement applies; the focus filter lays out its fields after the valid byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

struct sAFMetaData {
  uint8_t valid;
  std::byte fields[1151];
};
static_assert(sizeof(sAFMetaData) == 1152);

/// A focus move that waits for its frame: the target position and the result that asked for it.
struct sAFPendingFocusEntry {
  base::Le<int16_t> position;
  std::byte reserved2[6];
  sAFMetaData result;
  std::byte reserved1160[8];
};
static_assert(sizeof(sAFPendingFocusEntry) == 1168);

}  // namespace q6isp
