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
// the quotient and remainder step by the fixed quotient and remainder of that increment. Both
// numerator and denominator carry 2^16 (the 65536 of the scale and the 2^shift of the light), so
// the stepping runs in 64 bits once that is taken out, unless the frame is too large for it.
void GreyCard::RenderLine(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                          uint32_t row, std::span<uint16_t> line) const {
  const GreyCardConstants& k = constants_;
  const Terms t = TermsOf(k, exposure, width, height);
  if (line.size() < width) Fail("a grey-card line of %u samples into %zu", width, line.size());
  const u128 start = u128{k.level_weight} * t.w1 * t.h1 + u128{row} * t.w1;
  const uint64_t row_dither = uint64_t{k.dither_row} * row + exposure.frame;
  struct Phase {
    uint64_t quotient, remainder, step_quotient, step_remainder;
  };
  Phase phases[2]{};
  u128 denominator = t.denominator, scale = t.scale;
  if (k.shift >= 16) {
    denominator >>= 16;
    scale >>= 16;  // 65536 divides it.
  }
  const bool narrow = denominator < (u128{1} << 63);
  for (uint32_t p = 0; p < 2; ++p) {
    const u128 weighted = u128{Weight(p, row)} * scale;
    const u128 step = weighted * (2 * t.h1);
    const u128 first = weighted * (start + u128{p} * t.h1);
    phases[p] = {
        static_cast<uint64_t>(first / denominator), static_cast<uint64_t>(first % denominator),
        static_cast<uint64_t>(step / denominator), static_cast<uint64_t>(step % denominator)};
  }
  if (!narrow) {
    for (uint32_t x = 0; x < width; ++x) line[x] = Sample(exposure, width, height, x, row);
    return;
  }
  const auto d = static_cast<uint64_t>(denominator);
  const uint64_t top = k.max_sample, pedestal = k.pedestal, mask = k.dither_mask;
  const uint64_t column = k.dither_column;
  // Checked above: the line holds `width` samples.
  uint16_t* const out = line.data();
  auto put = [&](Phase& ph, uint32_t x) {
    const uint64_t value = pedestal + ph.quotient + ((column * x + row_dither) & mask);
    out[x] = static_cast<uint16_t>(value < top ? value : top);
    ph.quotient += ph.step_quotient;
    ph.remainder += ph.step_remainder;
    const bool carry = ph.remainder >= d;
    ph.remainder -= carry ? d : 0;
    ph.quotient += carry;
  };
  Phase even = phases[0], odd = phases[1];
  uint32_t x = 0;
  for (; x + 1 < width; x += 2) {
    put(even, x);
    put(odd, x + 1);
  }
  if (x < width) put(even, x);
}

sensors::FrameExposure GreyCard::Key(const sensors::FrameExposure& exposure) const {
  sensors::FrameExposure key = exposure;
  // (a + n) & mask depends on n & mask alone when the mask is a run of low bits.
  const uint64_t mask = constants_.dither_mask;
  if ((mask & (mask + 1)) == 0) key.frame &= mask;
  return key;
}

const GreyCard::KeptFrame& GreyCard::Kept(const sensors::FrameExposure& key, uint32_t width,
                                          uint32_t height) const {
  for (const KeptFrame& kept : kept_) {
    if (kept.width == width && kept.height == height && kept.exposure.frame == key.frame &&
        kept.exposure.integration_clocks == key.integration_clocks &&
        kept.exposure.analogue_code == key.analogue_code &&
        kept.exposure.digital_gain == key.digital_gain) {
      return kept;
    }
  }
  KeptFrame& kept = kept_[next_kept_];
  next_kept_ = (next_kept_ + 1) % kKeptFrames;
  kept.exposure = key;
  kept.width = width;
  kept.height = height;
  kept.samples.resize(size_t{width} * height);
  for (uint32_t row = 0; row < height; ++row) {
    RenderLine(key, width, height, row,
               std::span(kept.samples).subspan(size_t{row} * width, width));
  }
  return kept;
}

void GreyCard::RenderFrame(const sensors::FrameExposure& exposure, uint32_t width, uint32_t height,
                           std::span<uint16_t> samples, size_t stride) const {
  if (height == 0 || stride < width || samples.size() < (height - 1) * stride + width) {
    Fail("a grey-card frame of %u x %u, stride %zu, into %zu samples", width, height, stride,
         samples.size());
  }
  const KeptFrame& kept = Kept(Key(exposure), width, height);
  for (uint32_t row = 0; row < height; ++row) {
    std::copy_n(kept.samples.begin() + ptrdiff_t{row} * width, width,
                samples.begin() + static_cast<ptrdiff_t>(row * stride));
  }
}

}  // namespace rig::camera
