// The reference's measurement of one tile, element by element, in 16-bit wrapping samples.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "q6isp/filters/Algorithm/BlurM/tests/reference/blur_reference.h"

namespace blurm_reference {
namespace {

using Samples = std::vector<int16_t>;

// Keeps the low 16 bits and reads them as signed, so 32768 becomes -32768. Overflow wraps like
// this wherever a result is stored as a sample; nothing saturates.
int16_t S16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

struct Bands {
  Samples a, h, v, d;
};

/// One Haar lifting level of a w x h image; an odd last row or column has no partner.
Bands Haar(const Samples& image, int w, int h) {
  const int w2 = w / 2, h2 = h / 2;
  Samples low(static_cast<size_t>(w2) * h), high(static_cast<size_t>(w2) * h);
  for (int r = 0; r < h; ++r) {
    // Stops at 2 * w2, so that an odd last column never reaches the pair index c / 2.
    for (int c = 0; c < 2 * w2; ++c) {
      const size_t index = static_cast<size_t>(r) * w2 + c / 2;
      (c % 2 == 0 ? low : high)[index] = image[static_cast<size_t>(r) * w + c];
    }
  }
  for (size_t i = 0; i < low.size(); ++i) {
    // With low = 10 and high = 13 the difference 3 is halved to 1 and low becomes 11, the pair's
    // mean rounded down. low needs the halved difference, so the order matters.
    int16_t hi = S16(high[i] - low[i]);
    hi = S16(hi >> 1);
    high[i] = hi;
    low[i] = S16(low[i] + hi);
  }
  Bands bands{Samples(static_cast<size_t>(w2) * h2), Samples(static_cast<size_t>(w2) * h2),
              Samples(static_cast<size_t>(w2) * h2), Samples(static_cast<size_t>(w2) * h2)};
  for (int r = 0; r < 2 * h2; ++r) {
    for (int c = 0; c < w2; ++c) {
      const size_t from = static_cast<size_t>(r) * w2 + c;
      const size_t to = static_cast<size_t>(r / 2) * w2 + c;
      (r % 2 == 0 ? bands.a : bands.h)[to] = low[from];
      (r % 2 == 0 ? bands.v : bands.d)[to] = high[from];
    }
  }
  for (size_t i = 0; i < bands.a.size(); ++i) {
    bands.h[i] = S16(bands.h[i] - bands.a[i]);
    // Reads the h just replaced by the row difference: (h - a) + 2a is the sum of both rows. For
    // 10 and 13, h is 3 and a is 23, so `a` grows twofold per level while v below stays a mean.
    bands.a[i] = S16(bands.h[i] + 2 * bands.a[i]);
    bands.d[i] = S16(bands.d[i] - bands.v[i]);
    bands.d[i] = S16(bands.d[i] >> 1);
    bands.v[i] = S16(bands.v[i] + bands.d[i]);
  }
  return bands;
}

/// The architecture's 8-bit estimate of 1/sqrt for a single-precision operand.
float Estimate(float x) {
  // Negative operands come from sums that wrapped. The NaN passes through LaneRoot and ends as 0
  // in ToInt.
  if (std::isnan(x) || x < 0) return std::numeric_limits<float>::quiet_NaN();
  if (x == 0) return std::numeric_limits<float>::infinity();
  if (std::isinf(x)) return 0;
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int exponent = static_cast<int>(bits >> 23);  // Sums of squares are never subnormal.
  const uint32_t fraction = bits & 0x7FFFFF;
  // 0.25 <= a/512 < 1 in steps of 1/512, with the exponent's evenness kept.
  int a = exponent % 2 == 0 ? 256 + static_cast<int>(fraction >> 15)
                            : 128 + static_cast<int>(fraction >> 16);
  // Both branches take the midpoint of the operand's interval: 128 becomes 257, and 256 becomes
  // 514.
  if (a < 256) {
    a = a * 2 + 1;
  } else {
    a = (a >> 1) << 1;
    a = (a + 1) * 2;
  }
  // Finds the largest b with a * b * b below 2^28. For x = 4, a is 257, b ends at 1022 and r is
  // 511; the result exponent is (380 - 129) / 2 = 125, which gives 511/1024, just under 1/2.
  int64_t b = 512;
  while (a * (b + 1) * (b + 1) < (int64_t{1} << 28)) ++b;
  const auto r = static_cast<uint32_t>((b + 1) / 2);
  const auto resultExponent = static_cast<uint32_t>((380 - exponent) / 2);
  return std::bit_cast<float>(resultExponent << 23 | (r & 0xFF) << 15);
}

/// The Newton factor (3 - a b) / 2, from the exact product, rounded once.
float Step(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<float>::quiet_NaN();
  // Infinity times zero would be NaN in the formula below, so this pair has its own result.
  if ((std::isinf(a) && b == 0) || (a == 0 && std::isinf(b))) return 1.5F;
  // Two 24-bit significands give at most 48 bits, which a double holds exactly.
  return static_cast<float>((3.0 - static_cast<double>(a) * static_cast<double>(b)) / 2.0);
}

/// Truncation as the processor converts: NaN gives 0, the rest saturates to 32 bits.
int32_t ToInt(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast because converting an out-of-range double to an integer
  // is undefined.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

Samples EdgeMap(const Bands& bands) {
  const size_t n = bands.h.size();
  Samples map(n);
  for (size_t i = 0; i < n; ++i) {
    const int64_t sum = int64_t{bands.h[i]} * bands.h[i] + int64_t{bands.v[i]} * bands.v[i] +
                        int64_t{bands.d[i]} * bands.d[i];
    // Three squares can reach 3 * 2^30, which wraps to a negative number. Both root paths turn
    // that into NaN and then 0.
    const auto sum32 = static_cast<int32_t>(static_cast<uint32_t>(sum));
    // Whole groups of eight take the lane estimate and the remainder the exact root: with n = 20,
    // elements 16 to 19 use sqrt. The two differ, since a sum of 4 gives 1 in a lane and 2 in the
    // tail.
    const int32_t root = i < n / 8 * 8 ? LaneRoot(sum32) : ToInt(std::sqrt(double{1.0} * sum32));
    map[i] = S16(root);
  }
  return map;
}

int16_t Mean(const Samples& x) {
  int64_t sum = 0;
  for (int16_t value : x) sum += value;
  // Division truncates toward zero, so a sum of -7 over 2 samples gives -3.
  return x.empty() ? 0 : S16(static_cast<int32_t>(sum) / static_cast<int32_t>(x.size()));
}

/// The edge map less its noise threshold: mean + (1.25 x mean deviation of the band) / 2.
Samples Thresholded(const Samples& map, const Samples& diagonal) {
  const int16_t meanD = Mean(diagonal);
  Samples deviation(diagonal.size());
  for (size_t i = 0; i < diagonal.size(); ++i) {
    const int16_t difference = S16(diagonal[i] - meanD);
    deviation[i] = S16(difference < 0 ? -difference : difference);
  }
  const int16_t mad = Mean(deviation);
  // The two shifts round down separately. A deviation of 10 gives sigma 12 and adds 6; with a map
  // mean of 20 the threshold is 26, so 30 becomes 4 and 26 becomes 0.
  const int16_t sigma = S16((5 * mad) >> 2);
  const int16_t threshold = S16(Mean(map) + (sigma >> 1));
  Samples out(map.size());
  for (size_t i = 0; i < map.size(); ++i) out[i] = map[i] > threshold ? S16(map[i] - threshold) : 0;
  return out;
}

/// Maxima of the 2 x 2 squares of a w x h map.
Samples Maxima(const Samples& map, int w, int h) {
  // An odd last row or column is dropped. For a first-level map this leaves (w / 4) x (h / 4)
  // maxima, one per element of the second-level map.
  Samples out(static_cast<size_t>(w / 2) * (h / 2));
  for (int y = 0; y + 2 <= h; y += 2) {
    for (int x = 0; x + 2 <= w; x += 2) {
      int16_t best = map[static_cast<size_t>(y) * w + x];
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx)
          best = std::max(best, map[static_cast<size_t>(y + dy) * w + x + dx]);
      }
      out[static_cast<size_t>(y / 2) * (w / 2) + x / 2] = best;
    }
  }
  return out;
}

float Sharpness(const Samples& maxima) {
  int32_t sum = 0, count = 0;
  for (int16_t value : maxima) {
    if (value > 0) {
      sum += value;
      ++count;
    }
  }
  // Averages the positive entries only; 0.0625 undoes the four fraction bits of the samples.
  // Entries 32, 0 and 64 give 96 / 16 / 2 = 3.
  return count == 0 ? 0.0F : static_cast<float>(sum) * 0.0625F / static_cast<float>(count);
}

}  // namespace

// One Newton step on the estimate, then truncation. It approaches from below, so 4 gives about
// 1.99999 and returns 1. Zero gives 0 * infinity = NaN, which ToInt makes 0.
int16_t LaneRoot(int32_t sumOfSquares) {
  const float x = static_cast<float>(sumOfSquares);
  const float e = Estimate(x);
  const float xe = x * e;
  const float refined = e * Step(xe, e);
  return S16(ToInt(x * refined));
}

std::array<float, 4> TileScores(const uint8_t* tile, int w, int h, float threshold) {
  Samples image(static_cast<size_t>(w) * h);
  // Four fraction bits leave the largest sample at 4080, well inside 16 bits.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<int16_t>(tile[i] << 4);
  const Bands first = Haar(image, w, h);
  const Samples emax1 = Maxima(Thresholded(EdgeMap(first), first.d), w / 2, h / 2);
  const Bands second = Haar(first.a, w / 2, h / 2);
  // Takes no maxima: this map already has a quarter of the tile's width and height, so index i
  // names the same place in emax1 and emax2.
  const Samples emax2 = Thresholded(EdgeMap(second), second.d);

  // The fraction is dropped: 0.4 becomes 0, and an edge then needs a strength of at least 1.
  const int t = ToInt(threshold);
  int edges = 0, sharp = 0, gradual = 0, blurred = 0;
  const size_t positions = static_cast<size_t>(w / 4) * (h / 4);
  for (size_t i = 0; i < positions; ++i) {
    const int e1 = emax1[i] >> 4, e2 = emax2[i] >> 4;
    if (std::max(e1, e2) <= t) continue;
    ++edges;
    if (e1 > e2) ++sharp;
    // Equal strengths count as an edge but as neither sharp nor gradual. With t = 4, the pairs (9,
    // 5), (2, 7) and (5, 6) give conf 1/3 and extent 2/4.
    if (e2 > e1) {
      gradual += 2;
      if (e1 < t) blurred += 2;
    }
  }
  const float conf = edges == 0 ? 0.0F : static_cast<float>(sharp) / static_cast<float>(edges);
  const float extent =
      gradual == 0 ? 1.0F : static_cast<float>(blurred) / static_cast<float>(gradual);
  return {Sharpness(emax1), Sharpness(emax2), conf, extent};
}

}  // namespace blurm_reference
