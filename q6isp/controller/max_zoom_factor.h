// A channel's zoom limits, u16 with 10 fractional bits (1024 is 1.0x): how far the front-end
// scaler and the back-end scaler of each output can zoom from their 1x crops, and the products.
#pragma once

#include <cstddef>
#include <cstdint>

struct sMaxZoomFactor {
  /// The front-end scaler, horizontally and vertically.
  uint16_t fesH;
  uint16_t fesV;
  /// The back-end scaler of outputs 0 and 1.
  uint16_t bes0H;
  uint16_t bes1H;
  uint16_t bes0V;
  uint16_t bes1V;
  /// The channel's largest zoom, and that of outputs 0 and 1.
  uint16_t total;
  uint16_t total0;
  uint16_t total1;
  /// min(fesH, fesV).
  uint16_t fesMin;
};
static_assert(sizeof(sMaxZoomFactor) == 20 && offsetof(sMaxZoomFactor, bes0V) == 8 &&
              offsetof(sMaxZoomFactor, total) == 12 && offsetof(sMaxZoomFactor, fesMin) == 18);
