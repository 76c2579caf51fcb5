// The zoom limits of one channel, Q10 (1024 = 1.0x): how far the front-end scaler (FSCL) and each
// back-end output may still enlarge, from their 1x crops against their output sizes. Filled by
// `CDSControllerBase::ComputeMaxZoomFactor`; 1024 where a stage is not in use.
#pragma once

#include <cstddef>
#include <cstdint>

struct sMaxZoomFactor {
  /// The FSCL, horizontally and vertically.
  uint16_t fesH;
  uint16_t fesV;
  /// Back-end outputs 0 and 1, horizontally.
  uint16_t bes0H;
  uint16_t bes1H;
  /// Back-end outputs 0 and 1, vertically.
  uint16_t bes0V;
  uint16_t bes1V;
  /// Over both directions: the larger back-end limit times the FSCL limit.
  uint16_t total;
  /// The same per output.
  uint16_t total0;
  uint16_t total1;
  /// min(fesH, fesV).
  uint16_t fesMin;
};
static_assert(sizeof(sMaxZoomFactor) == 20 && offsetof(sMaxZoomFactor, bes0V) == 8 &&
              offsetof(sMaxZoomFactor, total) == 12 && offsetof(sMaxZoomFactor, fesMin) == 18);
