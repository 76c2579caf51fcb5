// The correction coefficients: two constant 5 × 5 kernels (the centre left out: 24 positions in
// raster order, rows of 5, 5, 4, 5, 5) blended by gain or scene light, reshaped for sensors that
// combine pixels, and scaled by the white-balance ratio between each neighbour's colour and the
// centre's. All coefficients are 32-bit; gain products are 64-bit.
#include <algorithm>
#include <array>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/raw_proc_records.h"
#include "q6isp/filters/DPC/CDPCVelmoQ4.h"

namespace {

// The centre falls between positions 11 and 12, so positions k and 23 − k lie opposite each other
// across it.
constexpr size_t kPositions = 24;
using Kernel = std::array<int32_t, kPositions>;

/// A kernel pair: `a` for planes 0 and 3, `b` for planes 1 and 2.
struct KernelPair {
  Kernel a, b;
};

// Coefficients are in 1/65536, and each of these two kernels adds up to about one: for `a`, 4 ×
// 27307 + 4 × 10923 − 16 × 5461 = 65544. New values must keep that sum, or a corrected pixel comes
// out brighter or darker than a flat surrounding.
constexpr KernelPair kP0 = {
    {-5461, -5461, -5461, -5461, -5461, -5461, 27307, 10923, 27307, -5461, -5461, 10923,
     10923, -5461, -5461, 27307, 10923, 27307, -5461, -5461, -5461, -5461, -5461, -5461},
    {5461,  -10923, 10923,  -10923, 5461,  -10923, 0,      21845, 0,      -10923, 10923,  21845,
     21845, 10923,  -10923, 0,      21845, 0,      -10923, 5461,  -10923, 10923,  -10923, 5461}};
// The step between kP0 and kP2: its negative lobes are half as deep, so it amplifies noise less.
// The sums are 65528 and 65540.
constexpr KernelPair kP1 = {
    {-2731, -2731, -2731, -2731, -2731, -2731, 21845, 5461,  21845, -2731, -2731, 5461,
     5461,  -2731, -2731, 21845, 5461,  21845, -2731, -2731, -2731, -2731, -2731, -2731},
    {5461,  -5461, 10923, -5461, 5461,  -5461, 0,     10923, 0,     -5461, 10923, 10923,
     10923, 10923, -5461, 0,     10923, 0,     -5461, 5461,  -5461, 10923, -5461, 5461}};
/// The same-colour neighbours alone.
constexpr Kernel kSameColour = {8192, 0,    8192, 0, 0, 0, 0, 0,    0, 0,    8192, 0,
                                0,    8192, 0,    0, 0, 0, 0, 8192, 0, 8192, 0,    8192};
constexpr KernelPair kP2 = {kSameColour, kSameColour};

/// For each plane and position, the white-balance ratio that applies; 6 is unity.
constexpr uint8_t kRatioIndex[4][kPositions] = {
    {6, 0, 6, 0, 6, 1, 6, 1, 6, 1, 6, 0, 0, 6, 1, 6, 1, 6, 1, 6, 0, 6, 0, 6},
    {6, 2, 6, 2, 6, 2, 4, 2, 4, 2, 6, 2, 2, 6, 2, 4, 2, 4, 2, 6, 2, 6, 2, 6},
    {6, 3, 6, 3, 6, 3, 5, 3, 5, 3, 6, 3, 3, 6, 3, 5, 3, 5, 3, 6, 3, 6, 3, 6},
    {6, 1, 6, 1, 6, 0, 6, 0, 6, 0, 6, 1, 1, 6, 0, 6, 0, 6, 0, 6, 1, 6, 1, 6}};

// Entry k is the position to read from. Both mirror tables are their own inverse, so reading from
// or writing to the listed position gives the same kernel.
constexpr uint8_t kHorizontalMirror[kPositions] = {4,  3,  2,  1,  0,  9,  8,  7,  6,  5,  13, 12,
                                                   11, 10, 18, 17, 16, 15, 14, 23, 22, 21, 20, 19};
constexpr uint8_t kVerticalMirror[kPositions] = {19, 20, 21, 22, 23, 14, 15, 16, 17, 18, 10, 11,
                                                 12, 13, 5,  6,  7,  8,  9,  0,  1,  2,  3,  4};

/// How a position of a combined-pixel kernel comes from the blended one. "Row" is positions 1
/// and 3 (the middle of the top row), "inner" positions 11 and 12 (beside the centre), and the
/// sum is of positions 6, 8, 15 and 17 (the inner corners).
enum class Rule : uint8_t {
  kSame,
  kRowQuarter,
  kRowThreeQuarters,
  kInnerQuarter,
  kInnerThreeQuarters,
  // The shares 1/5, 1/20, 11/20 and 1/5 that kERules gives the inner corners add to one, so weight
  // moves between the corners while their total stays the same, apart from truncation.
  kSumFifth,
  kSumTwentieth,
  kSumElevenTwentieths,
};
using enum Rule;

/// E from the a-blend, F from the b-blend.
constexpr Rule kERules[kPositions] = {kSame,
                                      kRowThreeQuarters,
                                      kSame,
                                      kRowQuarter,
                                      kSame,
                                      kRowQuarter,
                                      kSumFifth,
                                      kInnerQuarter,
                                      kSumTwentieth,
                                      kRowQuarter,
                                      kSame,
                                      kInnerThreeQuarters,
                                      kInnerQuarter,
                                      kSame,
                                      kRowThreeQuarters,
                                      kSumElevenTwentieths,
                                      kInnerThreeQuarters,
                                      kSumFifth,
                                      kRowThreeQuarters,
                                      kSame,
                                      kRowThreeQuarters,
                                      kSame,
                                      kRowQuarter,
                                      kSame};
// The three-quarter shares of the top and middle rows sit on the right here and on the left in
// kERules.
constexpr Rule kFRules[kPositions] = {kSame,
                                      kRowQuarter,
                                      kSame,
                                      kRowThreeQuarters,
                                      kSame,
                                      kRowQuarter,
                                      kSame,
                                      kInnerQuarter,
                                      kSame,
                                      kRowQuarter,
                                      kSame,
                                      kInnerQuarter,
                                      kInnerThreeQuarters,
                                      kSame,
                                      kRowThreeQuarters,
                                      kSame,
                                      kInnerThreeQuarters,
                                      kSame,
                                      kRowThreeQuarters,
                                      kSame,
                                      kRowQuarter,
                                      kSame,
                                      kRowThreeQuarters,
                                      kSame};

/// In 32-bit arithmetic: sums and products wrap before the shifts and divisions.
Kernel Combined(const Kernel& x, const Rule (&rules)[kPositions]) {
  const auto wrap = [](int64_t value) { return static_cast<int32_t>(value); };
  // Two positions stand for a whole group: `row` also fills 5, 9, 14, 18, 20 and 22, and `inner`
  // fills 7 and 16. The kernel's sum survives only because the constant kernels hold equal values
  // within each group.
  const int32_t row = wrap(int64_t{x[1]} + x[3]), inner = wrap(int64_t{x[11]} + x[12]);
  const int32_t sum = wrap(int64_t{x[6]} + x[8] + x[15] + x[17]);
  Kernel out{};
  for (size_t k = 0; k < kPositions; ++k) {
    switch (rules[k]) {
      case kSame:
        out[k] = x[k];
        break;
      case kRowQuarter:
        // The shift rounds down: for kP0.a `row` is −10922, which gives −2731 here and −8192 for
        // three quarters.
        out[k] = row >> 2;
        break;
      case kRowThreeQuarters:
        out[k] = wrap(3 * int64_t{row}) >> 2;
        break;
      case kInnerQuarter:
        out[k] = inner >> 2;
        break;
      case kInnerThreeQuarters:
        out[k] = wrap(3 * int64_t{inner}) >> 2;
        break;
      case kSumFifth:
        // Division truncates towards zero, unlike the shifts: for kP0.a the sum 109228 gives
        // 21845, 5461 and 60075.
        out[k] = sum / 5;
        break;
      case kSumTwentieth:
        out[k] = sum / 20;
        break;
      case kSumElevenTwentieths:
        out[k] = wrap(11 * int64_t{sum}) / 20;
        break;
    }
  }
  return out;
}

Kernel Reordered(const Kernel& x, const uint8_t (&from)[kPositions]) {
  Kernel out{};
  for (size_t k = 0; k < kPositions; ++k) out[k] = x[from[k]];
  return out;
}

// A half turn about the centre, equal to both mirrors applied together.
Kernel Reversed(const Kernel& x) {
  Kernel out{};
  for (size_t k = 0; k < kPositions; ++k) out[k] = x[kPositions - 1 - k];
  return out;
}

/// ((256 − w) high + w low + 128) >> 8, in 32 bits.
Kernel Blend(const Kernel& low, const Kernel& high, int32_t w) {
  Kernel out{};
  for (size_t k = 0; k < kPositions; ++k) {
    // A weight of 256 returns `low` exactly and 0 returns `high`. At 146, a low of 27307 and a
    // high of 21845 give (110 × 21845 + 146 × 27307 + 128) >> 8 = 24960.
    const int64_t sum = int64_t{256 - w} * high[k] + int64_t{w} * low[k] + 128;
    out[k] = static_cast<int32_t>(sum) >> 8;
  }
  return out;
}

struct Weighting {
  const KernelPair* low;
  const KernelPair* high;
  int32_t weight;  ///< Of the low pair, in 1/256.
};

}  // namespace

void CDPCVelmoQ4::SetCorrectionCoefficientsQ4(uint32_t tuningId, uint16_t analogGain,
                                              uint16_t digitalGain, uint16_t ispGain,
                                              uint32_t integrationTimeUs, uint16_t lux,
                                              const q6isp::wire::sBTRGGB16* whiteBalanceGains,
                                              bool combinedPixel, uint32_t firstPixelType,
                                              sRawProcDPCQ4Settings* settings) {
  // Three 8.8 gains multiply to 24 fraction bits, and dropping 16 leaves 8.8 again: 4096 × 256 ×
  // 256 becomes 4096, a gain of 16. The product can need 48 bits.
  const uint64_t total =
      std::min<uint64_t>((uint64_t{analogGain} * digitalGain * ispGain) >> 16, 65535);
  Weighting blend;
  // The order of the cases matters: digital gain above unity decides even where total gain or lux
  // would choose otherwise. The weight falls from 255 at 257 to 0 at 512, where kP2 stands alone.
  if (digitalGain >= 257) {
    blend = {&kP1, &kP2, 512 - std::min<int32_t>(digitalGain, 512)};
  } else if (total > 8192) {
    // Between total gains of 32 and 64 the weight falls from 255 to 0; 12288 gives 4096 >> 5 =
    // 128.
    blend = {&kP1, &kP2, (16384 - std::min<int32_t>(static_cast<int32_t>(total), 16384)) >> 5};
  } else if (lux < LowLightLuxGet()) {
    // Darker scenes lean towards kP2: lux 0 gives weight 0, lux 2 gives 102.
    blend = {&kP1, &kP2, int32_t{lux} * 256 / 5};
  } else {
    // At 256 the formula gives 1792 / 7 = 256, so it joins the constant below unity without a
    // jump. 1024 gives 146, and from 2048 up kP1 stands alone, which is where the cases above
    // begin.
    blend = {&kP0, &kP1, analogGain < 256 ? 256 : (2048 - std::min<int32_t>(analogGain, 2048)) / 7};
  }
  // Gain2ThresholdsQ4 makes the same call, so the curves and the mode bytes agree only if both
  // computations are given the same gains, lux and integration time.
  const uint8_t mode =
      DPCModeGet(tuningId, analogGain, digitalGain, ispGain, lux, integrationTimeUs);

  const Kernel a = Blend(blend.low->a, blend.high->a, blend.weight);
  const Kernel b = Blend(blend.low->b, blend.high->b, blend.weight);
  // Planes 0 and 3 are the greens, 1 red and 2 blue, as the gains they divide by show: g1, g0, g3,
  // g1.
  std::array<Kernel, 4> planes = {a, b, b, a};
  if (combinedPixel) {
    const Kernel e = Combined(a, kERules), f = Combined(b, kFRules);
    if (firstPixelType == 1 || firstPixelType == 2) {
      planes = {e, f, Reversed(f), Reversed(e)};
    } else {
      // The arrangement above mirrored left to right, since a half turn followed by a horizontal
      // mirror is a vertical one. Every type other than 1 and 2 comes here.
      planes = {Reordered(e, kHorizontalMirror), Reordered(f, kHorizontalMirror),
                Reordered(f, kVerticalMirror), Reordered(e, kVerticalMirror)};
    }
  }

  // One green gain, `gr`, serves both green planes.
  const uint32_t g0 = whiteBalanceGains->r, g1 = whiteBalanceGains->gr;
  const uint32_t g3 = whiteBalanceGains->b;
  // Neighbour gain over centre gain in 8.8, which brings a neighbour to the level of the centre's
  // colour. With g0 = 512 and g1 = 256, red around a green centre counts at 512, green around a
  // red one at 128.
  const uint32_t ratio[7] = {base::DivideOrZero(g0 << 8, g1),
                             base::DivideOrZero(g3 << 8, g1),
                             base::DivideOrZero(g1 << 8, g0),
                             base::DivideOrZero(g1 << 8, g3),
                             base::DivideOrZero(g3 << 8, g0),
                             base::DivideOrZero(g0 << 8, g3),
                             256};
  for (size_t p = 0; p < 4; ++p) {
    for (size_t k = 0; k < kPositions; ++k) {
      // Ratios go on after the mirroring because kRatioIndex is laid out by final position. The
      // unsigned product wraps modulo 2^32, which leaves negative coefficients correct in two's
      // complement.
      const uint32_t scaled = ratio[kRatioIndex[p][k]] * static_cast<uint32_t>(planes[p][k]);
      // The result is in 1/256: at unity ratio 8192 gives 32, and −5461 gives 65515, the 16-bit
      // form of −21.
      settings->coefficients[p][k] = static_cast<uint16_t>((scaled + 0x8000u) >> 16);
    }
    settings->pC[p] = mode;
  }
}
