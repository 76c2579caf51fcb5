// The helpers of the white-point search: trimming the histogram, temporal coherence between
// frames, the mixed-lighting score, projection onto the plausibility polygon of the lux, the post
// tint, the fallback for scenes with too little statistics and the local re-centring.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

namespace q6isp {
namespace {
constexpr int kN = static_cast<int>(CAWBAFE::kBins);

// A zero divisor yields 0, so coinciding lux nodes give no interpolation and a polygon edge
// without extent gives no offset.
int32_t IntDivide(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }
}  // namespace

// Each lux node has five corners in 1/256 bin. The result is the row of a node or a linear mix of
// two neighbouring rows.
CAWBAFE::Polygon CAWBAFE::PolygonForLux(float lux, const sAWBProjectionPoint* rows,
                                        bool halfBinDown) const {
  const int n = std::clamp<int>(weightMapCount, 1, kLuxNodes);
  Polygon p{};
  const auto take = [&](int row) {
    for (int k = 0; k < 5; ++k) {
      p.x[k] = rows[5 * row + k].x;
      p.y[k] = rows[5 * row + k].y;
    }
  };
  int i = 0;
  int32_t t = 0;
  if (halfBinDown) {
    // The region cut: lux held to the inner nodes, segments from node 1.
    const float held = std::clamp(lux, static_cast<float>(luxNodes[1]),
                                  static_cast<float>(luxNodes[std::max(1, n - 2)]));
    // Starting at node 1, this reads row 2 or higher as the second row, so the cut needs at least
    // three nodes. TrimHistogram checks that before it calls CutRegion.
    i = 1;
    while (i + 1 < n - 1 && held >= luxNodes[i + 1]) ++i;
    t = IntDivide(base::SaturateCast<int32_t>((held - luxNodes[i]) * 4096.0f),
                  luxNodes[i + 1] - luxNodes[i]);
  } else {
    // Outside the nodes the end row is used unmixed. With a single node one of the two tests
    // applies, so the mixing below has a second row to read.
    if (lux < luxNodes[0]) {
      take(0);
      return p;
    }
    if (lux >= luxNodes[n - 1]) {
      take(n - 1);
      return p;
    }
    while (i + 1 < n - 1 && lux >= luxNodes[i + 1]) ++i;
    // Position in the segment with 12 fraction bits. Nodes 100 and 300 with lux 150 give 1024, a
    // quarter; corner values 2000 and 2400 then mix to 2100.
    t = IntDivide(base::SaturateCast<int32_t>((lux - luxNodes[i]) * 4096.0f),
                  luxNodes[i + 1] - luxNodes[i]);
  }
  for (int k = 0; k < 5; ++k) {
    const sAWBProjectionPoint& a = rows[5 * i + k];
    const sAWBProjectionPoint& b = rows[5 * (i + 1) + k];
    p.x[k] = (t * b.x + (4096 - t) * a.x) >> 12;
    p.y[k] = (t * b.y + (4096 - t) * a.y) >> 12;
    if (halfBinDown) {
      // 128 is half a bin, which moves the corners from bin-centre positions to bin indices for
      // the cut.
      p.x[k] -= 128;
      p.y[k] -= 128;
    }
  }
  return p;
}

// Spreads the active counts upwards and sideways, scales them and subtracts them from the
// histogram. h must not be trimmedHist itself: it is read again at the end, after that array has
// been overwritten.
void CAWBAFE::TrimHistogram(const uint32_t* h, float lux) {
  // The trimming estimate W is built in the output array, then subtracted from h.
  uint32_t* W = trimmedHist;
  for (size_t i = 0; i < kHistBins; ++i) W[i] = activeWeightMap[i] != 0 ? h[i] : 0;
  if (weightMapCount >= 3) CutRegion(W, lux);
  // The taps are read once: stores into W may not move them.
  uint64_t below[6];
  // Entries 7 to 12 weight the rows one to six below. A row's own count has no part in the sum, so
  // row 0 comes out as zero.
  for (int k = 1; k <= 6; ++k) below[k - 1] = histTrimFilterV[6 + k];
  const uint64_t left = histTrimFilterH[0];
  const uint64_t centre = histTrimFilterH[1];
  const uint64_t right = histTrimFilterH[2];
  // Vertical: from the top row down, so that every output reads unfiltered rows below it.
  for (int r = kN - 1; r >= 0; --r) {
    uint64_t sum[kN] = {};
    for (int k = 1; k <= 6 && r - k >= 0; ++k) {
      const uint32_t* source = W + (r - k) * kN;
      for (int c = 0; c < kN; ++c) sum[c] += below[k - 1] * source[c];
    }
    // The taps are in 256ths and 128 rounds to nearest: a sum of 1000 becomes 4.
    for (int c = 0; c < kN; ++c) W[r * kN + c] = static_cast<uint32_t>((sum[c] + 128) >> 8);
  }
  for (int r = 0; r < kN; ++r) {
    uint32_t row[kN];
    // The row is copied because the output replaces it in place; otherwise the left neighbour
    // would already be filtered. Neighbours beyond either edge count as zero.
    std::copy_n(W + r * kN, kN, row);
    for (int c = 0; c < kN; ++c) {
      uint64_t sum = centre * row[c];
      if (c > 0) sum += left * row[c - 1];
      if (c + 1 < kN) sum += right * row[c + 1];
      W[r * kN + c] = static_cast<uint32_t>((sum + 128) >> 8);
    }
  }
  for (int i = 0; i < static_cast<int>(kHistBins); ++i) {
    // Bins with no active weight are not trimmed and keep their full count. The scale depends on
    // the column.
    const uint64_t scaled =
        activeWeightMap[i] != 0 ? (uint64_t{W[i]} * histTrimScaleProfile[i % kN] + 128) >> 8 : 0;
    // Stops at 0, where an unsigned subtraction would wrap. A count of 100, an estimate of 300 and
    // a scale of 64 take off 75 and leave 25.
    trimmedHist[i] = h[i] > scaled ? static_cast<uint32_t>(h[i] - scaled) : 0;
  }
}

// Clears the estimate beside the polygon, not the histogram. Cleared bins no longer feed the
// filter, so less is subtracted around them.
void CAWBAFE::CutRegion(uint32_t* W, float lux) const {
  const Polygon p = PolygonForLux(lux, projPos, true);
  const auto row = [](int32_t v) { return v >= 8192 ? 31 : std::clamp(v >> 8, 0, 31); };
  const int bottom = row(p.y[3]);
  const int top = row(p.y[0]);
  const int topRight = row(p.y[1]);
  // Number of columns to clear, including the one the corner falls in: 1000 >> 8 is 3, so columns
  // 0 to 3 go.
  const int left = p.x[0] >= 8192 ? 32 : std::clamp((p.x[0] >> 8) + 1, 0, 32);
  // First column to clear on the right, taken from the further left of corners 1 and 2: 5000 gives
  // column 19.
  const int right = std::min(32, std::max(0, std::min(p.x[1], p.x[2])) >> 8);
  for (int r = bottom; r <= top; ++r) {
    for (int c = 0; c < left; ++c) W[r * kN + c] = 0;
  }
  // The right side ends at the row of corner 1, the left side at that of corner 0, since the two
  // may differ in height.
  for (int r = bottom; r <= topRight; ++r) {
    for (int c = right; c < kN; ++c) W[r * kN + c] = 0;
  }
}

void CAWBAFE::MakeHalfResProbHist(const uint32_t* h, float p[256]) {
  float total = 0;
  for (int R = 0; R < 16; ++R) {
    for (int C = 0; C < 16; ++C) {
      const uint64_t sum = uint64_t{h[2 * R * kN + 2 * C]} + h[2 * R * kN + 2 * C + 1] +
                           h[(2 * R + 1) * kN + 2 * C] + h[(2 * R + 1) * kN + 2 * C + 1];
      // The floor of 1 keeps each probability above zero. The entropy sum divides by these values
      // and takes their logarithm, and the total cannot be zero either.
      p[16 * R + C] = static_cast<float>(std::max<uint64_t>(1, sum));
      total += p[16 * R + C];
    }
  }
  for (int i = 0; i < 256; ++i) p[i] /= total;
}

// Eases the new target towards the current white point, by an amount that depends on how much the
// chroma histogram changed and on lux. targetWP must already hold this frame's search result.
void CAWBAFE::TemporalCoherenceGainFiltering(float lux) {
  MakeHalfResProbHist(chromaHist, currentProbHist);
  // With no earlier histogram there is nothing to compare, so the target stays as found and the
  // strength starts at one half.
  if (previousProbHist == nullptr) {
    iirAlpha = 128;
    previousProbHist = currentProbHist;
    // The two buffers are used in turn by pointer; the current one must become the other, or the
    // next frame would overwrite its own reference.
    currentProbHist = currentProbHist == probHist[0] ? probHist[1] : probHist[0];
    relativeEntropy = 0;
    return;
  }
  // Relative entropy of the previous distribution against the current one: 0 for identical
  // histograms, larger the more they differ.
  float d = 0;
  for (int i = 0; i < 256; ++i)
    d += previousProbHist[i] * std::log(previousProbHist[i] / currentProbHist[i]);
  relativeEntropy = base::SaturateCast<uint32_t>(std::round(d * 4096.0f));
  const int k = std::clamp(awb::RoundToInt((d - entropyOffset) * 255.0f), 0, 255);
  // Lux position between 100 and 5000 with 12 fraction bits; 2550 gives 2048, halfway between the
  // two strength tables.
  const auto t = static_cast<int32_t>(
      std::floor((std::clamp(lux, 100.0f, 5000.0f) - 100.0f) * 4096.0f / 4900.0f));
  const int32_t low = _relativeEntropy2IIRFilterStrengthLowLux[k];
  const int32_t high = _relativeEntropy2IIRFilterStrengthHighLux[k];
  // Table values 64 and 128 at t = 2048 give 96.
  const int32_t s = (low * 4096 + (high - low) * t) >> 12;
  // The strength is smoothed as well, three parts new to one part old: 96 after 128 gives 104. The
  // target below then counts 104/256 and the current white point 152/256.
  iirAlpha = static_cast<uint16_t>((3 * s + iirAlpha) >> 2);
  const float alpha = iirAlpha;
  targetWP.x = (targetWP.x * alpha + currentWP.x * (256 - alpha)) / 256;
  targetWP.y = (targetWP.y * alpha + currentWP.y * (256 - alpha)) / 256;
  // Has to come after the entropy sum: this frame's distribution becomes the next reference, and
  // the older buffer is free for reuse.
  std::swap(currentProbHist, previousProbHist);
}

// Scores from 0 to 1 how far the column profile splits into two groups with a valley between them.
// It reads trimmedHist, so TrimHistogram has to run first.
float CAWBAFE::calcMixLightingScore() const {
  uint64_t S[kN] = {};
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) S[c] += trimmedHist[r * kN + c];
  }
  const uint64_t M = *std::max_element(S, S + kN);
  const int L0 = mixLightingXLoc[0];
  const int L1 = mixLightingXLoc[1];
  const int L2 = mixLightingXLoc[2];
  // Midway between the outer locations, in whole columns: 2048 and 4096 give 12. The clamp to 1 to
  // 30 keeps both neighbours inside the array.
  const int x0 = std::clamp((L0 + L2) >> 9, 1, kN - 2);
  const uint64_t m = std::min({S[x0 - 1], S[x0], S[x0 + 1]});
  // An empty histogram leaves here, ahead of the divisions by the peak and by the total.
  if (M == 0) return 0;
  const float ratio = static_cast<float>(m) / static_cast<float>(M);
  // A valley at least half as high as the peak does not count as a split.
  if (ratio >= 0.5f) return 0;
  const int mid = 256 * x0;
  const int a = std::min(mid, L0);
  const int b = std::max(mid, L2);
  float total = 0;
  float totalW = 0;
  float A = 0;
  float B = 0;
  float C = 0;
  float D = 0;
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      const float n = static_cast<float>(trimmedHist[r * kN + c]);
      if (n <= 0) continue;
      const int X = 256 * c + 128;
      // Counts weighted and unweighted bins alike; totalW below covers the weighted ones, and
      // their quotient later lowers the score when much of the mass is unweighted.
      total += n;
      const uint8_t w = workingWeightMap[r * kN + c];
      if (w == 0) continue;
      totalW += n;
      const float v = n * w;
      // A collects weighted mass between the middle and L1, B all outside L0 to L1, C the far left
      // and D the far right. A bin can add to more than one of them.
      if (b < X && X < L1) A += v;
      if (X < L0 || X > L1) B += v;
      if (X < a) C += v;
      if (X > std::max(mid, L1)) D += v;
    }
  }
  // B divides both factors below, and without mass on the outside there is no second light to
  // score.
  if (B == 0) return 0;
  const float s = std::min(1.0f, std::sqrt(C / B));
  // Positive when the right group outweighs the middle one, and full once the excess reaches a
  // tenth of B.
  const float f = std::clamp(10.0f * (D - A) / B, 0.0f, 1.0f);
  const float g = totalW / total;
  if (f * s == 0) return 0;
  // The valley factor falls from 1 to 0 as the ratio goes from 0 to 0.5. With ratio 0.25, g = 0.8
  // and the other factors at 1 the score is 0.4.
  return std::clamp(g * f * (1 - 2 * ratio) * s, 0.0f, 1.0f);
}

// Moves the target towards the centroid of the weighted bins by the share w.
void CAWBAFE::blendGrayWorldforMixLighting(float w) {
  uint64_t N = 0;
  uint64_t sx = 0;
  uint64_t sy = 0;
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      if (workingWeightMap[r * kN + c] == 0) continue;
      const uint64_t n = trimmedHist[r * kN + c];
      N += n;
      // 2c + 1 is twice the bin centre, which keeps the sums in integers. Four counts in column 10
      // sum to 84, halved to 42, giving 10.5.
      sx += n * (2 * c + 1);
      sy += n * (2 * r + 1);
    }
  }
  if (N == 0) return;
  const float mx = static_cast<float>(sx >> 1) / static_cast<float>(N);
  const float my = static_cast<float>(sy >> 1) / static_cast<float>(N);
  // A centroid at or left of the target changes nothing, not even y.
  if (mx <= targetWP.x) return;
  targetWP = {w * mx + (1 - w) * targetWP.x, w * my + (1 - w) * targetWP.y};
}

// Brings a point outside the polygon onto its border. Returns x, writes y through its pointer, and
// sets left to the border's x at the resulting height. Corners run from top left (0) clockwise
// over top right (1), right (2) and bottom (3) to lower left (4).
float CAWBAFE::ComputeProjection(float lux, float* left, float* x, float* y,
                                 const sAWBProjectionPoint* rows) const {
  const Polygon p = PolygonForLux(lux, rows, false);
  const int32_t X = awb::RoundToInt(*x * 256.0f);
  const int32_t Y = awb::RoundToInt(*y * 256.0f);
  const int32_t* px = p.x;
  const int32_t* py = p.y;
  int32_t Xp = X;
  int32_t Yp = Y;
  bool stays = false;
  // Above the top: y drops to it and x is held between corners 0 and 1.
  if (Y >= py[0]) {
    Xp = std::min(std::max(X, px[0]), px[1]);
    Yp = py[0];
  } else if (X >= std::min(px[1], px[2]) && Y >= py[2]) {
    // Right-hand edge: x is limited to the edge at this height. Corners (5120, 6400) and (5632,
    // 4096) at Y = 5248 give 5376. A point already inside the edge keeps its x.
    Xp = std::min(X, px[1] + IntDivide((Y - py[1]) * (px[2] - px[1]), py[2] - py[1]));
  } else if (X < px[3] && Y < py[4]) {
    // Below the lower-left edge the point is lifted straight up to it; left of corner 4 it snaps
    // to that corner.
    if (X > px[4]) {
      Yp = std::max(Y, py[3] + IntDivide((X - px[3]) * (py[4] - py[3]), px[4] - px[3]));
    } else {
      Xp = px[4];
      Yp = py[4];
    }
  } else if (X >= px[3] && Y < py[2]) {
    // Same for the lower-right edge, with corner 2 as the end point.
    if (X < px[2]) {
      Yp = std::max(Y, py[3] + IntDivide((X - px[3]) * (py[2] - py[3]), px[2] - px[3]));
    } else {
      Xp = px[2];
      Yp = py[2];
    }
  } else if (X > std::max(px[0], px[4]) || Y < py[4]) {
    // Nothing is to be corrected here, so the caller's floats are returned unrounded and not as
    // multiples of 1/256.
    stays = true;
  } else {
    // Left-hand edge from corner 4 to corner 0: x is pushed right as far as the edge.
    Xp = std::max(X, px[0] + IntDivide((Y - py[0]) * (px[4] - px[0]), py[4] - py[0]));
  }
  if (!stays) *y = static_cast<float>(Yp) / 256.0f;
  // The height after projection is used: below corner 4 the left border follows the edge to corner
  // 3, above it the x of corner 4 is taken.
  const int32_t ly = stays ? Y : Yp;
  *left =
      ly < py[4]
          ? static_cast<float>(px[4] + IntDivide((px[3] - px[4]) * (ly - py[4]), py[3] - py[4])) /
                256.0f
          : static_cast<float>(px[4]) / 256.0f;
  return stays ? *x : static_cast<float>(Xp) / 256.0f;
}

// Finds a tint for the lux nodes on either side, mixes them by lux and weakens the result as the
// mixed-lighting score rises.
float CAWBAFE::postWPCalcTinting(const uint32_t* h, float lux, float score) const {
  const int n = std::clamp<int>(weightMapCount, 1, kLuxNodes);
  const auto tintAt = [&](int k) -> float {
    if (static_cast<uint32_t>(k) >= postTintCount) return 0.0f;
    float in = 0;
    float out = 0;
    // Columns below this count as left of the target: an x of 10.7 gives 11, so columns 0 to 10.
    const int limit = static_cast<int>(std::trunc(targetWP.x - 0.5f)) + 1;
    for (int i = 0; i < static_cast<int>(kHistBins); ++i) {
      if (weightMaps[k][i] != 0) {
        in += static_cast<float>(h[i]);
      } else if (i % kN < limit) {
        out += static_cast<float>(h[i]);
      }
    }
    // The share of support for the target: 100 counts inside the node's map and 25 outside on the
    // left give 0.75. It reaches 0 once the outside matches the inside. Unweighted bins further
    // right are ignored.
    const float share = std::max(0.0f, 1.0f - awb::DivideOrZero(out, in));
    const sAWBPostTintEntry& e = postTintParam[k];
    // The tint falls linearly with x, in 256ths. With a = 512, b = 32 and x = 10 the line gives
    // 0.75, and a share of 0.75 makes it 0.5625.
    return std::max(0.0f, share * (e.a - targetWP.x * e.b) / 256.0f);
  };
  float tintValue;
  if (lux < luxNodes[0]) {
    tintValue = tintAt(0);
  } else if (lux >= luxNodes[n - 1]) {
    tintValue = tintAt(n - 1);
  } else {
    int i = 0;
    while (i + 1 < n - 1 && lux >= luxNodes[i + 1]) ++i;
    // Exactly on a node its own tint suffices, which saves a pass over the second map.
    if (lux == luxNodes[i]) {
      tintValue = tintAt(i);
    } else {
      const float ni = luxNodes[i];
      const float nj = luxNodes[i + 1];
      tintValue = awb::DivideOrZero(tintAt(i) * (nj - lux) + tintAt(i + 1) * (lux - ni), nj - ni);
    }
  }
  return (1 - score) * tintValue;
}

// Looks for counts piled up beyond the left or right border and blends the current white point
// towards that border. Returns 0 for no finding, 1 for left and 2 for right. The point goes to
// lowStatsWP; targetWP is left for the caller.
int CAWBAFE::calculateWPNoEnoughStats(float lux, float a, float q) {
  static constexpr sTuningCurvePoint kA = {2, {128, 256}, {256, 0}};
  static constexpr sTuningCurvePoint kB = {2, {256, 512}, {0, 128}};
  static constexpr sTuningCurvePoint kC = {3, {0, 1024, 2048}, {128, 128, 51}};
  static constexpr sTuningCurvePoint kD = {2, {60, 20000}, {255, 255}};
  static constexpr sTuningCurvePoint kE = {3, {0, 512, 2048}, {255, 255, 0}};
  static constexpr sTuningCurvePoint kF = {4, {60, 300, 600, 1000}, {255, 128, 96, 0}};
  const auto weight = [](const sTuningCurvePoint& curve, float v) {
    return calculateWeightFromTuningTable(curve, base::SaturateCast<uint32_t>(std::round(v)));
  };
  // The polygon as floats in bins.
  const int n = std::clamp<int>(weightMapCount, 1, kLuxNodes);
  float P[5][2];
  {
    // Same node search as PolygonForLux, but in float and in whole bins. Past either end t stays
    // 0, so the end row is used alone.
    int row = 0;
    float t = 0;
    if (lux >= luxNodes[n - 1]) {
      row = n - 1;
    } else if (lux >= luxNodes[0]) {
      while (row + 1 < n - 1 && lux >= luxNodes[row + 1]) ++row;
      t = awb::DivideOrZero(lux - luxNodes[row],
                            static_cast<float>(luxNodes[row + 1] - luxNodes[row]));
    }
    const int next = std::min(row + 1, n - 1);
    for (int k = 0; k < 5; ++k) {
      P[k][0] = ((1 - t) * projPos[5 * row + k].x + t * projPos[5 * next + k].x) / 256.0f;
      P[k][1] = ((1 - t) * projPos[5 * row + k].y + t * projPos[5 * next + k].y) / 256.0f;
    }
  }
  lowStatsWP = {0, 0};
  float total = 0;
  float sumL = 0;
  float momentL = 0;
  float sumU = 0;
  float momentU = 0;
  // Outside this lux range both sums stay 0 and cannot pass the threshold, so the result is 0 and
  // lowStatsWP is (0, 0).
  const bool scan = lux >= 61 && lux <= 19999;
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      const float count = static_cast<float>(trimmedHist[r * kN + c]);
      total += count;
      if (!scan) continue;
      // Left zone: rows strictly between corners 4 and 0, columns left of the middle of that edge.
      if (P[4][1] < r && r < P[0][1] && c < (P[0][0] + P[4][0]) / 2) {
        sumL += count;
        momentL += count * (2 * r + 1);
      }
      // The right zone is considered in dim light, up to lux 399.
      if (lux <= 399 && c > (P[1][0] + P[2][0]) / 2) {
        sumU += count;
        momentU += count * (2 * r + 1);
      }
    }
  }
  if (total == 0) return 0;
  // A zone needs more than 60 % of all counts, not merely more than the other zone.
  const float T = std::round(0.6f * total);
  int result = 0;
  if (sumL > T) {
    // Mean row of the zone, held to the height of the edge so that the x below is interpolated
    // between its two corners and not beyond them.
    const float yL = std::clamp(momentL / 2 / sumL, P[4][1], P[0][1]);
    const float xL =
        P[4][0] + awb::DivideOrZero(P[0][0] - P[4][0], P[0][1] - P[4][1]) * (yL - P[4][1]);
    const float d = std::hypot(xL - currentWP.x, yL - currentWP.y);
    const float w = weight(kA, a / q * 256) * weight(kB, sumL / q * 256) * weight(kC, d * 256) *
                    weight(kD, lux);
    // x moves left or not at all: if the current point is already left of the border its x is
    // kept, while y still blends. From 12 towards 8 with w = 0.25 gives 11.
    lowStatsWP = {currentWP.x < xL ? currentWP.x : xL * w + currentWP.x * (1 - w),
                  yL * w + currentWP.y * (1 - w)};
    result = 1;
  }
  if (sumU > T) {
    const float yU = std::clamp(momentU / 2 / sumU, P[2][1], P[1][1]);
    const float xU =
        P[2][0] + awb::DivideOrZero(P[1][0] - P[2][0], P[1][1] - P[2][1]) * (yU - P[2][1]);
    const float w = weight(kA, a / q * 256) * weight(kB, sumU / q * 256) *
                    weight(kE, std::fabs(xU - currentWP.x) * 256) * weight(kF, lux);
    // Evaluated second, so this result replaces the left one if both qualify.
    lowStatsWP = {w * xU + (1 - w) * currentWP.x, w * yU + (1 - w) * currentWP.y};
    result = 2;
  }
  return result;
}

// Re-centres the target on the histogram mass in a small window around it. params.residual carries
// the centre from frame to frame.
void CAWBAFE::ComputePriorCCMResidualTileGains(const void* /*ignored*/, float totalWeight,
                                               const uint32_t* h, sAWBInternalParams& params) {
  const float x = targetWP.x;
  const float y = targetWP.y;
  const float hx = ratioSpace2ndGainTH[0];
  const float hy = ratioSpace2ndGainTH[1];
  const float y0 = std::max(y - hy, 0.0f);
  const float y1 = std::min(y + hy, 31.0f);
  const float x0 = x - hx;
  const float x1 = x + hx;
  float sum = 0;
  float mxSum = 0;
  float mySum = 0;
  // The loop counters are one-based, hence the −1 in the indices. y was clipped above but x was
  // not, so the test inside the loop is what keeps columns in range.
  for (int j = static_cast<int>(y0 + 1); j <= static_cast<int>(y1 + 1); ++j) {
    // Border rows count by the part that is covered. For a window from 9.3 to 12.3, j = 10 weighs
    // 0.7, 11 and 12 weigh 1 and 13 weighs 0.3, three rows in all.
    const float rowWeight = j < y0 + 1 ? j - y0 : (j > y1 ? y1 + 1 - j : 1.0f);
    for (int i = static_cast<int>(x0 + 1); i <= static_cast<int>(x1 + 1); ++i) {
      if (i - 1 < 0 || i - 1 >= kN || j - 1 < 0 || j - 1 >= kN) continue;
      const float columnWeight = i < x0 + 1 ? i - x0 : (i > x1 ? x1 + 1 - i : 1.0f);
      const float v =
          std::round(rowWeight * columnWeight * static_cast<float>(h[(j - 1) * kN + (i - 1)]));
      sum += v;
      mxSum += v * (2 * (i - 1) + 1);
      mySum += v * (2 * (j - 1) + 1);
    }
  }
  // Averaging with the previous centre is limited to undisturbed frames; during start-up, flash or
  // an adopted white point the old centre could belong to other light.
  const bool steady =
      flashState < 2 && frameCount >= startUpLimit && params.digitalFlash == 0 && !wpAdopted;
  if (sum > 0) {
    const float mx = std::trunc(mxSum / 2) / sum;
    const float my = std::trunc(mySum / 2) / sum;
    sAWBPoint m = {mx, my};
    if (steady) m = {(mx + params.residual.x) / 2, (my + params.residual.y) / 2};
    params.residual = m;
    // A window holding a tenth of the total weight already takes over fully; 50 of 1000 gives 0.5.
    const float w = std::min(1.0f, awb::DivideOrZero(10 * sum, totalWeight));
    // x moves when the raw centre lies left of the target, though the smoothed centre is what gets
    // mixed in. y moves in both directions.
    if (mx < targetWP.x) targetWP.x = (1 - w) * x + w * m.x;
    targetWP.y = (1 - w) * y + w * m.y;
  } else {
    // With an empty window the target is averaged with the last centre, and that result is then
    // kept as the centre for the next frame.
    if (steady)
      targetWP = {(targetWP.x + params.residual.x) / 2, (targetWP.y + params.residual.y) / 2};
    params.residual = targetWP;
  }
}

}  // namespace q6isp
