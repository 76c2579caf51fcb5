// The tracker section of the AI camera's host debug block: the tracker's state regions, saved on
// every tracked frame while replay data is recorded and restored from a replay file. Region k's
// bytes lie at `data + regions[k].offset`; offsets run from 0 in region order, each the sum of the
// sizes before it. A host file may hold anything here: a reader takes a region only when the
// count is at most `kMaxRegions` and the region lies inside `data`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

struct sCIspDervoDebugTrkExtRegion {
  base::Le<uint32_t> offset;  ///< Bytes from `data`.
  base::Le<uint32_t> size;    ///< Bytes.
};

struct sCIspDervoDebugTrkExtState {
  static constexpr uint32_t kMaxRegions = 8;
  static constexpr uint32_t kDataRoom = 0x5A000;  ///< 368,640 bytes.

  base::Le<uint32_t> count;
  sCIspDervoDebugTrkExtRegion regions[kMaxRegions];
  std::byte data[kDataRoom];
};
static_assert(sizeof(sCIspDervoDebugTrkExtState) == 368708 &&
              offsetof(sCIspDervoDebugTrkExtState, regions) == 4 &&
              offsetof(sCIspDervoDebugTrkExtState, data) == 68);

}  // namespace q6isp::wire
