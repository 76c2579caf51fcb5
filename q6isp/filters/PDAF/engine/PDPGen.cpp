// The phase-detect pixel record.
#include <cstring>

#include "q6isp/filters/PDAF/engine/PDAFISP.h"

namespace PDAF::ISP {

namespace {
constexpr uint32_t kUnbinned = 1u << 2, kBinned = 1u << 3;
constexpr uint32_t kLevelMask = 0x1FFFF;
constexpr uint32_t kAllChannels = 0xFFFF, kAreaTerminator = 0xFFFE;
}  // namespace

void PDP::Gen(const Sensor&, const Input& input) {
  std::memset(this, 0, sizeof(*this));
  const bool binned = input.forceBinned != 0 || input.binX > 1 || input.binY > 1;
  w0 = (input.bypass == 0 ? 1u : 0u) | (binned ? kBinned : kUnbinned);
  w1 = static_cast<uint32_t>(-int32_t{input.blackLevel}) & kLevelMask;
  w2 = static_cast<uint32_t>(int32_t{input.blackLevel}) & kLevelMask;
  w4 = kAllChannels;
  w5 = kAreaTerminator;
}

}  // namespace PDAF::ISP
