// The processing-window operations that the finger-occlusion filter calls, until the test
// support's processing window serves this image: one window of 4032 x 3024 raw pixels, every
// domain at the raw scale.
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {
constexpr uint32_t kRawWidth = 4032;
constexpr uint32_t kRawHeight = 3024;
}  // namespace

int CProcWindowService::MapAbsoluteRect(uint8_t, uint32_t, uint32_t,
                                        const q6isp::wire::sBTRect& input,
                                        q6isp::wire::sBTRect& output, uint32_t, bool) {
  output = input;
  return 0;
}

int CProcWindowService::NormalizeRawRect(uint8_t, const q6isp::wire::sBTRect& rect,
                                         q6isp::wire::sCIspRectNormalized& normalized, uint32_t) {
  normalized.x = static_cast<uint16_t>(static_cast<uint32_t>(rect.x.get()) * 1000 / kRawWidth);
  normalized.y = static_cast<uint16_t>(static_cast<uint32_t>(rect.y.get()) * 1000 / kRawHeight);
  normalized.width = static_cast<uint16_t>(rect.width.get() * 1000 / kRawWidth);
  normalized.height = static_cast<uint16_t>(rect.height.get() * 1000 / kRawHeight);
  return 0;
}
