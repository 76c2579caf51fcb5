#include "rig/devices/camera/scene/grey_card.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig::camera {
namespace {

using u128 = unsigned __int128;

/// The formula's parts that a frame fixes: light m_c T 65536 g over the denominator.
struct Terms {
  u128 scale;  ///< T 65536 g, without the colour's weight.
  u128 denominator;
  uint64_t w1, h1;  ///< W', H'.
};

Terms TermsOf(const GreyCardConstants& k, const sensors::FrameExposure& e, uint32_t width,
              uint32_t height) {
  if (width < 2 || height < 2) Fail("the grey card needs a frame of 2 x 2 at least");
  const uint32_t a = e.analogue_code & 0xFF;
  const uint64_t w1 = width - 1, h1 = height - 1;
  return {.scale = u128{e.integration_clocks} * 65'536u * e.digital_gain,
          .denominator = (u128{256u - a} << k.shift) * w1 * h1,
          .w1 = w1,
          .h1 = h1};
}

}  // namespace

uint32_t GreyCard::Weight(uint32_t x, uint32_t y) const {
  if ((y & 1) == 0) return (x & 1) == 0 ? constants_.red : constants_.green;
  return (x & 1) == 0 ? constants_.green : constants_.blue;
}

uint16_t GreyCard::Sample(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                          uint32_t x, uint32_t y) const {
  const GreyCardConstants& k = constants_;
  const Terms t = TermsOf(k, exposure, width, height);
  const u128 falloff = u128{k.level_weight} * t.w1 * t.h1 + u128{x} * t.h1 + u128{y} * t.w1;
  const u128 light = u128{Weight(x, y)} * t.scale * falloff / t.denominator;
  const uint64_t dither =
      (uint64_t{k.dither_column} * x + uint64_t{k.dither_row} * y + exposure.frame) & k.dither_mask;
  const u128 value = k.pedestal + light + dither;
  return static_cast<uint16_t>(std::min<u128>(value, k.max_sample));
}

// Along a row the numerator of one colour grows by weight x scale x 2H' every second sample:
// the quotient and remainder step by the fixed quotient and remainder of that increment.
void GreyCard::RenderLine(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                          uint32_t row, std::span<uint16_t> line) const {
  const GreyCardConstants& k = constants_;
  const Terms t = TermsOf(k, exposure, width, height);
  if (line.size() < width) Fail("a grey-card line of %u samples into %zu", width, line.size());
  const u128 start = u128{k.level_weight} * t.w1 * t.h1 + u128{row} * t.w1;
  const uint64_t row_dither = uint64_t{k.dither_row} * row + exposure.frame;
  for (uint32_t phase = 0; phase < 2 && phase < width; ++phase) {
    const u128 numerator_step = u128{Weight(phase, row)} * t.scale * (2 * t.h1);
    const u128 step_quotient = numerator_step / t.denominator;
    const u128 step_remainder = numerator_step % t.denominator;
    const u128 first = u128{Weight(phase, row)} * t.scale * (start + u128{phase} * t.h1);
    u128 quotient = first / t.denominator;
    u128 remainder = first % t.denominator;
    for (uint32_t x = phase; x < width; x += 2) {
      const uint64_t dither = (uint64_t{k.dither_column} * x + row_dither) & k.dither_mask;
      const u128 value = k.pedestal + quotient + dither;
      line[x] = static_cast<uint16_t>(value < k.max_sample ? value : k.max_sample);
      quotient += step_quotient;
      remainder += step_remainder;
      if (remainder >= t.denominator) {
        remainder -= t.denominator;
        ++quotient;
      }
    }
  }
}

}  // namespace rig::camera
