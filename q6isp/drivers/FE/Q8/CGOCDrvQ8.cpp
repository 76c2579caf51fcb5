// The gain-offset-clip block's words: the bypass, the region corners, and per colour channel
// 0-3 one word each of gain, offsets, clips and clip counts.
#include "q6isp/drivers/FE/Q8/CGOCDrvQ8.h"

#include "base/bits.h"

namespace {

constexpr uint32_t kBypassWord = 0, kRegionStartWord = 3, kRegionEndWord = 4;
constexpr uint32_t kGainWord = 5, kOffsetAWord = 9, kOffsetBWord = 13;
constexpr uint32_t kClipLowWord = 17, kClipHighWord = 21;
constexpr uint32_t kLowCountWord = 25, kHighCountWord = 29;

constexpr base::Bit kBypass{0};
constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 16, .width = 13};
/// Corners are multiples of 4.
constexpr uint32_t kCornerMask = ~3u;
constexpr base::Field kOffset{.shift = 0, .width = 17};
constexpr base::Field kClipLow{.shift = 0, .width = 17};
constexpr base::Field kClipHigh{.shift = 0, .width = 16};
constexpr base::Field kCount{.shift = 0, .width = 22};

constexpr uint64_t Word(uint32_t base, eColorChannel channel) {
  return 4 * uint64_t{base + channel};
}

void WriteCorner(const hal::Window& block, uint32_t word, uint32_t x, uint32_t y) {
  uint32_t value = block.read32(Word(word, 0));
  value = kCornerX.with(value, x & kCornerMask);
  block.write32(Word(word, 0), kCornerY.with(value, y & kCornerMask));
}

}  // namespace

void CGOCDrvQ8::Enable(bool enable) {
  RegisterBaseInUse().update32(Word(kBypassWord, 0), kBypass, !enable);
}

void CGOCDrvQ8::RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  WriteCorner(RegisterBaseInUse(), kRegionStartWord, x0, y0);
  WriteCorner(RegisterBaseInUse(), kRegionEndWord, x1, y1);
}

void CGOCDrvQ8::RegionGet(q6isp::wire::sBTRect* region) {
  const uint32_t start = RegisterBaseInUse().read32(Word(kRegionStartWord, 0));
  const uint32_t end = RegisterBaseInUse().read32(Word(kRegionEndWord, 0));
  const auto x0 = static_cast<uint32_t>(kCornerX.in(start));
  const auto y0 = static_cast<uint32_t>(kCornerY.in(start));
  region->x = static_cast<int32_t>(x0);
  region->y = static_cast<int32_t>(y0);
  region->width = static_cast<uint32_t>(kCornerX.in(end)) - x0;
  region->height = static_cast<uint32_t>(kCornerY.in(end)) - y0;
}

void CGOCDrvQ8::GainSet(eColorChannel channel, uint16_t gain) {
  RegisterBaseInUse().write32(Word(kGainWord, channel), gain);
}

void CGOCDrvQ8::OffsetsSet(eColorChannel channel, uint32_t a, uint32_t b) {
  RegisterBaseInUse().update32(Word(kOffsetAWord, channel), kOffset, a);
  RegisterBaseInUse().update32(Word(kOffsetBWord, channel), kOffset, b);
}

void CGOCDrvQ8::ClipsSet(eColorChannel channel, uint32_t low, uint32_t high) {
  RegisterBaseInUse().update32(Word(kClipLowWord, channel), kClipLow, low);
  RegisterBaseInUse().update32(Word(kClipHighWord, channel), kClipHigh, high);
}

uint32_t CGOCDrvQ8::GetLowCount(eColorChannel channel) {
  return static_cast<uint32_t>(kCount.in(RegisterBaseInUse().read32(Word(kLowCountWord, channel))));
}

uint32_t CGOCDrvQ8::GetHighCount(eColorChannel channel) {
  return static_cast<uint32_t>(
      kCount.in(RegisterBaseInUse().read32(Word(kHighCountWord, channel))));
}
