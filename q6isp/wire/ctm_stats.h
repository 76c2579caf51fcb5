// The host's tone-statistics section: the tile grid and each tile's packed colour means (three
// 10-bit fields: first, second and third colour sum x 4 / pixel count).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

struct sCIspMetaDataSharedCTMStats {
  static constexpr size_t kTiles = 512;

  base::Le<uint16_t> numTilesX;
  base::Le<uint16_t> numTilesY;
  base::Le<uint32_t> packedMeans[kTiles];
};
static_assert(sizeof(sCIspMetaDataSharedCTMStats) == 2052);

}  // namespace q6isp::wire
