// The HPP gain grid, one tile at a time: sample the composed curve up to 93 % of its top, keep
// the samples where the output level moves by a step of 256, resample on 321 levels, take the
// slope across ±8,192 levels, read it at the 65 output levels, roll it off towards the top and
// convert it to fixed point. Single precision throughout, one fused step in the conversion.
//
// Input outside the tables' range is held to them: a level above the last node reads the last
// interval, and a curve that keeps a single point after compaction is flat (zero slope).
#include "q6isp/filters/Vision/HPP/hpp_gain_grid.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace {

using hpp::kNodes;
using hpp::kTableNodes;

constexpr int kSamples = kTableNodes;  ///< G[0 … 256].
constexpr int kLevels = 321;           ///< P[j] = −8,192 + 256·j.
constexpr float kFirstLevel = -8192.0f, kLevelStep = 256.0f;
constexpr int kSpan = 32;       ///< Levels either side of a slope: ±8,192.
constexpr int kTopLevel = 288;  ///< P[288] = 65,536.
constexpr float kCurveSpacing = 1024.0f, kTableSpacing = 256.0f;
constexpr float kTopShare = 0.93f;
constexpr float kClampLevel = 65535.0f;
constexpr float kRollOffFloor = 0.01f;
constexpr float kFineFactor = 1024.0f, kCoarseFactor = 10.24f, kHalfFactor = 512.0f;

/// The gain slope table: slope per exposure gain node, each the value times 2⁻¹⁴.
constexpr float kSlopeGains[] = {1.0f, 8.0f, 64.0f, 512.0f, 4096.0f};
constexpr float kSlopes[] = {1.35f * 0x1p-14f, 1.0f * 0x1p-14f, 0.65f * 0x1p-14f, 0.3f * 0x1p-14f,
                             0.3f * 0x1p-14f};

/// T[i] + (T[i + 1] − T[i])·(v − s·i)/s with i = max(⌈v⌉ − 1, 0) div s, held to the last interval.
float Evaluate(const float* table, int nodes, float spacing, float v) {
  const int32_t above = std::max(base::SaturateCast<int32_t>(std::ceil(v)) - 1, int32_t{0});
  const int i = std::min(static_cast<int>(above / static_cast<int32_t>(spacing)), nodes - 2);
  return table[i] + (table[i + 1] - table[i]) * (v - spacing * static_cast<float>(i)) / spacing;
}

/// The slope for an exposure gain: node k = e/3 of its binary exponent e, clamped to 0 … 3,
/// interpolated linearly towards node k + 1 and beyond.
float SlopeFor(float gain) {
  const int exponent = std::ilogb(gain);
  const int k = std::clamp(exponent / 3, 0, 3);
  return kSlopes[k] + (kSlopes[k + 1] - kSlopes[k]) * (gain - kSlopeGains[k]) /
                          (kSlopeGains[k + 1] - kSlopeGains[k]);
}

/// The tables as floats, lutIn scaled by S below 1, and the composition F.
class Composition {
 public:
  Composition(const uint32_t* lutA, const uint32_t* lutIn, const uint32_t* lutB, float s) : s_(s) {
    for (int k = 0; k < kTableNodes; ++k) {
      lutA_[k] = static_cast<float>(lutA[k]);
      lutIn_[k] = static_cast<float>(lutIn[k]);
      lutB_[k] = static_cast<float>(lutB[k]);
      if (s_ < 1.0f) lutIn_[k] *= s_;
    }
  }

  void LoadCurve(const uint16_t* nodes) {
    for (int i = 0; i < kNodes; ++i) curve_[i] = nodes == nullptr ? kCurveSpacing * i : nodes[i];
  }

  float Input(int k) const { return lutIn_[k]; }

  /// F(v) = lutB(σ(lutA(curve(v)))), σ scaling by S and clamping to 0 … 65,535 when S > 1.
  float operator()(float v) const {
    float u =
        Evaluate(lutA_, kTableNodes, kTableSpacing, Evaluate(curve_, kNodes, kCurveSpacing, v));
    if (s_ > 1.0f) u = std::min(std::max(s_ * u, 0.0f), kClampLevel);
    return Evaluate(lutB_, kTableNodes, kTableSpacing, u);
  }

 private:
  float s_;
  float curve_[kNodes];
  float lutA_[kTableNodes], lutIn_[kTableNodes], lutB_[kTableNodes];
};

/// One tile's working arrays.
struct Tile {
  float top;  ///< t = F(lutIn[256]).
  int count;  ///< N.
  float g0;   ///< G[0].
  float G[kSamples];
  int points;  ///< c.
  float X[kSamples + 1], Y[kSamples + 1];
  float R[kLevels];
  float D[kLevels];
  float gain[kNodes];
};

/// Steps 2 and 3: the top, then samples up to the first that reaches 93 % of it.
void Sample(const Composition& f, Tile& tile) {
  tile.top = f(f.Input(kSamples - 1));
  const float threshold = kTopShare * tile.top;
  tile.count = kSamples - 1;
  for (int k = 0; k < kSamples; ++k) {
    tile.G[k] = f(f.Input(k));
    if (tile.G[k] >= threshold) {
      tile.count = k;
      break;
    }
  }
  tile.g0 = tile.G[0];
}

/// Steps 4 and 5: from sample m − 1 on, the samples whose output level moves to another step of
/// 256 (rounded half away from zero).
void Compact(Tile& tile) {
  const float start = static_cast<float>(tile.count + 1) / 12.0f + 0.5f;
  const int m = std::max(1, base::SaturateCast<int>(start));
  tile.X[0] = kTableSpacing * static_cast<float>(m - 1);
  tile.Y[0] = tile.G[m - 1];
  tile.points = 1;
  for (int i = m; i <= tile.count; ++i) {
    const int level = base::RoundHalfAwayFromZero<int>(tile.G[i] / kTableSpacing);
    const int previous = base::RoundHalfAwayFromZero<int>(tile.G[i - 1] / kTableSpacing);
    if (level > previous) {
      tile.X[tile.points] = kTableSpacing * static_cast<float>(i);
      tile.Y[tile.points] = tile.G[i];
      ++tile.points;
    }
  }
}

/// Step 6: the compacted points read at P[j], extrapolated beyond them; flat for a single point.
void Resample(Tile& tile) {
  if (tile.points < 2) {
    std::fill_n(tile.R, kLevels, tile.Y[0]);
    return;
  }
  int e = 1;
  for (int j = 0; j < kLevels; ++j) {
    const float p = kFirstLevel + kLevelStep * static_cast<float>(j);
    while (e < tile.points - 1 && p > tile.X[e]) ++e;
    tile.R[j] = tile.Y[e - 1] +
                (tile.Y[e] - tile.Y[e - 1]) * (p - tile.X[e - 1]) / (tile.X[e] - tile.X[e - 1]);
  }
}

/// Step 7: D[j] for 32 ≤ j ≤ 288.
void Slopes(Tile& tile, float slope) {
  for (int j = kSpan; j <= kTopLevel; ++j)
    tile.D[j] = slope * (tile.R[j + kSpan] - tile.R[j - kSpan]);
}

/// Steps 7 and 8 and 9: the slope at the levels 1,024·i, read where R reaches them, then past the
/// top from the last interval.
void GainNodes(Tile& tile) {
  const int topNode = base::SaturateCast<int>(tile.R[kTopLevel] / kCurveSpacing);
  const int reached = topNode >= 0 ? std::min(topNode, kNodes - 1) + 1 : 0;
  int j = kSpan + 1;
  for (int i = 0; i < reached; ++i) {
    const float y = kCurveSpacing * static_cast<float>(i);
    while (j < kTopLevel && tile.R[j] < y) ++j;
    const float f = (y - tile.R[j - 1]) / (tile.R[j] - tile.R[j - 1]);
    tile.gain[i] = tile.D[j - 1] + (tile.D[j] - tile.D[j - 1]) * f;
  }
  const float r0 = tile.R[kTopLevel - 1], r1 = tile.R[kTopLevel];
  const float d0 = tile.D[kTopLevel - 1], d1 = tile.D[kTopLevel];
  for (int i = reached; i < kNodes; ++i) {
    tile.gain[i] = d0 + (d1 - d0) * (kCurveSpacing * static_cast<float>(i) - r0) / (r1 - r0);
  }
}

/// h = trunc(t / 1,024), −1 for a negative top.
int TopNode(const Tile& tile) {
  return tile.top < 0.0f ? -1 : base::SaturateCast<int>(tile.top / kCurveSpacing);
}

/// Step 10: nodes q … h fall towards the top, unless the scale is negative.
void RollOff(Tile& tile, float s, float scale) {
  const int h = TopNode(tile);
  if (scale < 0.0f || h < 1 || h > kNodes - 2) return;
  const float q0 = static_cast<float>(h + 2) / std::sqrt(std::max(s, 1.0f)) + 0.5f - 2.0f;
  const int q = base::SaturateCast<int>(q0);
  if (q < 1 || q > h) return;
  for (int i = q; i <= h; ++i) {
    const float fall = static_cast<float>(i - q + 1) / static_cast<float>(h + 2 - q);
    tile.gain[i] *= std::max(1.0f - fall, kRollOffFloor);
  }
}

/// Step 11's factor of node i. Where the level of the lowest sample lies above the top node, the
/// top node's own rule wins.
float FactorOf(int i, int b, int h, float scale) {
  if (i == h && h >= 1) return h > kNodes - 2 || scale >= 0.0f ? kFineFactor : kHalfFactor;
  if (i < b || i > h) return kCoarseFactor;
  return kFineFactor;
}

/// Step 11: the nodes in fixed point.
void Convert(const Tile& tile, float scale, uint16_t* out) {
  const int b = std::min(base::SaturateCast<int>(tile.g0 / kCurveSpacing), kNodes);
  const int h = TopNode(tile);
  for (int i = 0; i < kNodes; ++i) {
    const float value = std::fma(std::fmax(tile.gain[i], 0.0f), FactorOf(i, b, h, scale), 0.5f);
    out[i] = static_cast<uint16_t>(std::min(base::SaturateCast<int32_t>(value), int32_t{65535}));
  }
}

void ComputeTile(const Composition& f, float slope, float s, float scale, uint16_t* out) {
  Tile tile;
  Sample(f, tile);
  Compact(tile);
  Resample(tile);
  Slopes(tile, slope);
  GainNodes(tile);
  RollOff(tile, s, scale);
  Convert(tile, scale, out);
}

}  // namespace

void Zentra_hpp_compute(uint16_t* out, int32_t outStride, const uint16_t* curves,
                        int32_t curveStride, const uint32_t* lutA, const uint32_t* lutIn,
                        const uint32_t* lutB, bool wideRecords, bool useCurves, float gain,
                        float scale) {
  const float s = std::fabs(scale);
  const float slope = SlopeFor(gain);
  const int record = wideRecords ? hpp::kWideRecord : hpp::kNarrowRecord;
  Composition f(lutA, lutIn, lutB, s);
  if (!useCurves) {
    f.LoadCurve(nullptr);
    ComputeTile(f, slope, s, scale, out);
    for (int r = 0; r < hpp::kTileRows; ++r) {
      for (int c = 0; c < hpp::kTileColumns; ++c) {
        if (r != 0 || c != 0) std::copy_n(out, kNodes, out + r * outStride + kNodes * c);
      }
    }
    return;
  }
  for (int r = 0; r < hpp::kTileRows; ++r) {
    for (int c = 0; c < hpp::kTileColumns; ++c) {
      f.LoadCurve(curves + r * curveStride + c * record);
      ComputeTile(f, slope, s, scale, out + r * outStride + kNodes * c);
    }
  }
}
