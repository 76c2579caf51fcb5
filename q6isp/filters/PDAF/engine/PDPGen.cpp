// The phase-detect pixel record of a frame whose sensor brings no focus-pixel layout: the block
// passes the image through with its black level, and every lattice and area is empty. The
// generator for sensors with a focus layout comes with the focus code's sensor descriptions.
#include <cstring>

#include "q6isp/filters/PDAF/engine/PDAFISP.h"

namespace PDAF::ISP {

namespace {
constexpr uint32_t kUnbinned = 1u << 2, kBinned = 1u << 3;
constexpr uint32_t kLevelMask = 0x1FFFF;
constexpr uint32_t kAllChannels = 0xFFFF, kAreaTerminator = 0xFFFE;
}  // namespace

void PDP::Gen(PDP& record, const Sensor&, const Input& input) {
  std::memset(&record, 0, sizeof(record));
  record.w0 = input.binning != 0 ? kBinned : kUnbinned;
  record.w1 = static_cast<uint32_t>(-int32_t{input.blackLevel}) & kLevelMask;
  record.w2 = static_cast<uint32_t>(int32_t{input.blackLevel}) & kLevelMask;
  record.w4 = kAllChannels;
  record.w5 = kAreaTerminator;
}

}  // namespace PDAF::ISP
