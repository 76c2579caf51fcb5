// The frame-metadata section that video stabilisation reads: the sensor timing and the lens
// position of the frame, as the capture line sets them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

struct sMetaDataVis {
  base::Le<uint32_t> sensorOutputRows;
  base::Le<uint32_t> exposureTime;  ///< µs.
  base::Le<uint32_t> rowOffset[2];  ///< Of the used window; their sum is the first used row.
  base::Le<uint16_t> totalRows;
  base::Le<uint16_t> focusPosition;  ///< 0 to 255.
  uint8_t lensShiftUnit;             ///< Non-zero: lens shifts in the pixel scale's own unit.
  std::byte pad21[3];
};
static_assert(sizeof(sMetaDataVis) == 24 && offsetof(sMetaDataVis, totalRows) == 16);

}  // namespace q6isp
