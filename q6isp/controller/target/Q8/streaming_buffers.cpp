// The local buffer count. The group term is worked in single precision as the count has always
// been: the ceiling of the float quotient, then the whole sum truncated.
#include "q6isp/controller/target/Q8/streaming_buffers.h"

#include <bit>
#include <cmath>

#include "base/arithmetic.h"

namespace q8_buffers {
namespace {

constexpr uint16_t kHighFrameRate = 120 * 256;
constexpr uint32_t kHighRateBuffers = 4;

}  // namespace

uint32_t Unsynchronised(const Streaming& s) {
  const uint32_t n = s.depth + FrontEndBuffers(s);
  return s.frameRate >= kHighFrameRate ? n + kHighRateBuffers : n;
}

uint32_t Synchronised(const Streaming& s, const Group& g) {
  const uint32_t n = Unsynchronised(s);
  const uint32_t b = FrontEndBuffers(s);
  // No channel in sync would divide by zero: it counts as one.
  const uint32_t inSync = g.inSync < 1 ? 1 : g.inSync;
  int32_t c, k, m;
  if (g.mask == 0) {
    c = 2;
    k = inSync < 2 ? 2 : 1;
    m = inSync < 2 ? 1 : 0;
  } else {
    c = std::popcount(g.mask);
    k = g.syncDepth < 1 ? 1 : static_cast<int32_t>(g.syncDepth);
    m = static_cast<uint8_t>(g.syncLag);
    if (inSync < 2) {
      k = c;
      m = static_cast<uint8_t>(c - 1);
    }
  }
  const float perLag = std::ceil(static_cast<float>(n + inSync - 1) / static_cast<float>(inSync));
  const float count = static_cast<float>(n) + perLag * static_cast<float>(c - m - 1) +
                      static_cast<float>(b) * static_cast<float>(m) +
                      static_cast<float>(k - 1) * static_cast<float>(s.depth);
  return base::SaturateCast<uint32_t>(count);
}

}  // namespace q8_buffers
