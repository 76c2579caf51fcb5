// The statistics windows' rectangle conversions.
#include "q6isp/controller/target/Q4/stat_rects.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/plain_rect.h"

namespace q6isp {
namespace {

/// Statistics positions and sizes are multiples of 4 below 2^23.
constexpr int64_t kStatMask = 0x7FFFFC;
// Rounding down to a multiple of 4 turns sizes 0 to 3 into 0, and this minimum then replaces them.
constexpr int64_t kLeast = 4;

// Multiplies before dividing, in 64 bits, so the product does not overflow and precision is lost
// once only: 333 thousandths of 4032 is 1342.
int64_t Thousandths(int64_t whole, int64_t part) { return whole * part / 1000; }

}  // namespace

wire::sBTRect StatView(const sDSCZoomGeometry& g, const wire::sBTRect& r) {
  const int64_t fw = g.fsclOutputSize[0];
  const int64_t fh = g.fsclOutputSize[1];
  const wire::sBTRect& c = g.fesCrop;
  const unsigned shift = g.sbsShift;
  // The crop's origin is added before the shift, so both parts are scaled. With crop x 100 and
  // width 2000, output width 1000, r.x 50 and shift 1, this is (100 + 100) << 1 = 400. Vertical
  // values are not shifted.
  const int64_t x = (c.x + base::DivideOrZero(int64_t{c.width} * r.x, fw)) << shift;
  const int64_t y = c.y + base::DivideOrZero(int64_t{c.height} * r.y, fh);
  const int64_t width = base::DivideOrZero(int64_t{r.width} * c.width, fw) << shift;
  const int64_t height = base::DivideOrZero(int64_t{r.height} * c.height, fh);
  return geometry::To(x, y, width, height);
}

// Unlike NormalizedViewToStat, it does not limit the size to what is left beside the origin.
wire::sBTRect NormalizedRawToStat(uint32_t rawWidth, uint32_t rawHeight,
                                  const wire::sCIspRectNormalized& n) {
  return geometry::To(Thousandths(rawWidth, n.x) & kStatMask,
                      Thousandths(rawHeight, n.y) & kStatMask,
                      std::max(Thousandths(rawWidth, n.width) & kStatMask, kLeast),
                      std::max(Thousandths(rawHeight, n.height) & kStatMask, kLeast));
}

wire::sBTRect NormalizedViewToStat(const wire::sBTRect& v, const wire::sCIspRectNormalized& n) {
  const int64_t offsetX = Thousandths(v.width, n.x);
  const int64_t offsetY = Thousandths(v.height, n.y);
  // The size is limited to what remains of the view: for width 1000, x 800 and width 500
  // thousandths, the offset is 800 and the result 200, not 500.
  const int64_t width = std::min(Thousandths(v.width, n.width), int64_t{v.width} - offsetX);
  const int64_t height = std::min(Thousandths(v.height, n.height), int64_t{v.height} - offsetY);
  return geometry::To(base::AlignDown<int64_t>(offsetX + v.x, 4),
                      base::AlignDown<int64_t>(offsetY + v.y, 4),
                      std::max(width & kStatMask, kLeast), std::max(height & kStatMask, kLeast));
}

// Divisions round down here and in the forward direction, so a round trip can lose a little: 333
// thousandths of a view 1000 wide becomes 332 pixels and comes back as 332.
wire::sCIspRectNormalized StatToNormalizedView(const wire::sBTRect& v, const wire::sBTRect& s) {
  const int64_t vw = v.width;
  const int64_t vh = v.height;
  wire::sCIspRectNormalized out;
  out.width = static_cast<uint16_t>(
      std::min<int64_t>(base::DivideOrZero(int64_t{s.width} * 1000, vw), 1000));
  out.height = static_cast<uint16_t>(
      std::min<int64_t>(base::DivideOrZero(int64_t{s.height} * 1000, vh), 1000));
  out.x = base::SaturateCast<uint16_t>(
      std::max<int64_t>(base::DivideOrZero((int64_t{s.x} - v.x) * 1000, vw), 0));
  out.y = base::SaturateCast<uint16_t>(
      std::max<int64_t>(base::DivideOrZero((int64_t{s.y} - v.y) * 1000, vh), 0));
  return out;
}

float RefCamScale(uint32_t mask, uint32_t channel, const uint16_t tele[6], const uint16_t wide[6]) {
  constexpr uint32_t kChannel0 = 1u << 0;
  constexpr uint32_t kChannel4 = 1u << 4;
  constexpr float kOne = 1024.0f;
  // Each ratio is board data: none (0) leaves the rectangle as it is.
  const auto ratio = [](float numerator, float denominator) {
    return numerator == 0 || denominator == 0 ? 1.0f : numerator / denominator;
  };
  if (channel >= 6) return 1.0f;
  const float t = tele[channel];
  const float w = wide[channel];
  // Channel 4 is the reference if the session has it, otherwise channel 0, otherwise channel 1;
  // the reference itself gets 1. With mask 0x13, channel 1 and both ratios 2048, the factor is
  // 1024 * 1024 / (2048 * 2048) = 0.25.
  if (mask & kChannel4) {
    if (channel == 1) return ratio(kOne * kOne, t * w);
    if (channel == 0) return ratio(kOne, w);
    return 1.0f;
  }
  if (mask & kChannel0) {
    if (channel == 1) return ratio(kOne, t);
    if (channel == 4) return ratio(w, kOne);
    return 1.0f;
  }
  if (channel == 4) return ratio(t * w, kOne * kOne);
  if (channel == 0) return ratio(t, kOne);
  return 1.0f;
}

// Black 64 and white 1023 at 10 bits: shift 6, offset 4096, white widened to 65535, range 61440, g
// 4369, gain 3840.
FocusBlackLevel FocusBlackLevelOf(uint32_t blackLevel, uint32_t whiteLevel, uint32_t bitDepth) {
  constexpr uint64_t kRange = uint64_t{1} << 32;
  constexpr uint64_t kGainOne = uint64_t{1} << 24;
  const uint32_t shift = bitDepth < 16 ? 16 - bitDepth : 0;
  const uint64_t white = whiteLevel;
  const uint64_t offset = uint64_t{blackLevel} << shift;
  // The white level's top bits fill the bits below it; a depth under 8 has none to fill with.
  const uint64_t fill = bitDepth >= shift ? white >> (bitDepth - shift) : 0;
  // The subtraction is unsigned and wraps when black lies above white; the cast turns that into a
  // negative range, which the next line maps to g = 0 and so to gain 0.
  const int64_t range = static_cast<int64_t>(((white << shift) | fill) - offset + 1);
  const uint64_t g = range > 0 ? (kRange / static_cast<uint64_t>(range) >> 4) & 0xFFFF : 0;
  return {static_cast<uint32_t>(offset),
          static_cast<uint16_t>(base::DivideOrZero(kGainOne, g) & 0xFFFF)};
}

}  // namespace q6isp
