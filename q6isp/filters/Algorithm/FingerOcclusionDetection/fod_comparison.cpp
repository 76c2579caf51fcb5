// The two steps of the occlusion comparison: the area resize of a statistics plane onto a 4 x 4
// grid, and the comparison of two grids' colour patterns.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"

namespace {

// Resize2 averages a rectangle of a plane into a small grid, and OcclusionDetection scores how far
// two sets of such grids differ in colour. Neither keeps state between calls, but both write to
// their arguments: the resize clamps the corners, and the comparison overwrites the six colour
// grids while only reading the two y grids.
constexpr float kRectTolerance = 1e-5f;
constexpr size_t kMaxEdges = 33;  // a destination of up to 32 cells a side

/// The fraction of source cell [i, i + 1) that [from, to) covers.
float Coverage(size_t i, float from, float to) {
  // For cell 2 and the range 2.5 to 3.5 the overlap runs from 2.5 to 3, so 0.5; a cell outside the
  // range gives 0.
  const float lo = std::max(from, static_cast<float>(i));
  const float hi = std::min(to, static_cast<float>(i + 1));
  return hi > lo ? hi - lo : 0.0f;
}

}  // namespace

// The destination takes its height before its width, unlike the source. On a return of 0 the
// destination is untouched.
int FOD::Resize2(const float* source, unsigned short srcW, unsigned short srcH, unsigned short dstH,
                 unsigned short dstW, float* destination, float (*corners)[2]) {
  for (size_t i = 0; i < 4; ++i) {
    corners[i][0] = std::clamp(corners[i][0], 0.0f, 1.0f);
    corners[i][1] = std::clamp(corners[i][1], 0.0f, 1.0f);
  }
  const auto near = [](float a, float b) { return std::abs(a - b) <= kRectTolerance; };
  if (!near(corners[0][0], corners[2][0]) || !near(corners[1][0], corners[3][0]) ||
      !near(corners[0][1], corners[1][1]) || !near(corners[2][1], corners[3][1])) {
    return 0;
  }
  if (dstW == 0 || dstH == 0 || dstW >= kMaxEdges || dstH >= kMaxEdges) return 0;
  const float left = corners[0][0], right = corners[1][0];
  const float top = corners[0][1], bottom = corners[2][1];
  // Source cells per destination cell: 32 columns cropped from 0.25 to 0.75 onto 4 give 4, with
  // edges at 8, 12, 16, 20 and 24. Reversed corners come out negative and are refused with the
  // enlargements.
  const float scaleX = (right - left) / dstW * srcW;
  const float scaleY = (bottom - top) / dstH * srcH;
  if (scaleX < 1 || scaleY < 1) return 0;
  float xb[kMaxEdges];
  float yb[kMaxEdges];
  xb[0] = left * srcW;
  yb[0] = top * srcH;
  for (size_t i = 1; i <= dstW; ++i) xb[i] = xb[i - 1] + scaleX;
  for (size_t j = 1; j <= dstH; ++j) yb[j] = yb[j - 1] + scaleY;
  const float inverse = 1.0f / (scaleX * scaleY);
  for (size_t j = 0; j < dstH; ++j) {
    for (size_t i = 0; i < dstW; ++i) {
      float sum = 0;
      const size_t y0 = static_cast<size_t>(yb[j]);
      const size_t x0 = static_cast<size_t>(xb[i]);
      // The srcH test stops the last row of cells from reading past the plane if the summed edges
      // round slightly beyond it.
      for (size_t y = y0; y < srcH && static_cast<float>(y) < yb[j + 1]; ++y) {
        const float wy = Coverage(y, yb[j], yb[j + 1]);
        for (size_t x = x0; x < srcW && static_cast<float>(x) < xb[i + 1]; ++x) {
          sum += source[y * srcW + x] * wy * Coverage(x, xb[i], xb[i + 1]);
        }
      }
      // Dividing by the covered area makes this a mean, so a constant plane keeps its value.
      destination[j * dstW + i] = sum * inverse;
    }
  }
  return 1;
}

unsigned FOD::OcclusionDetection(float* rp, float* gp, float* bp, float* yp, float* rq, float* gq,
                                 float* bq, float* yq, unsigned char width, unsigned char height) {
  if (!rp || !gp || !bp || !yp || !rq || !gq || !bq || !yq) return 0;
  const size_t n = size_t{width} * height;
  if (n == 0) return 0;
  for (size_t i = 0; i < n; ++i) {
    // The gain falls as y rises: 4 at 0, 1.6 at 32768 and 1 at 65536, which brings dark cells up
    // before colours are compared.
    const double fp = 4.0 / (3.0 * yp[i] / 65536.0 + 1.0);
    const double fq = 4.0 / (3.0 * yq[i] / 65536.0 + 1.0);
    rp[i] = static_cast<float>(rp[i] * fp);
    gp[i] = static_cast<float>(gp[i] * fp);
    bp[i] = static_cast<float>(bp[i] * fp);
    rq[i] = static_cast<float>(rq[i] * fq);
    gq[i] = static_cast<float>(gq[i] * fq);
    bq[i] = static_cast<float>(bq[i] * fq);
  }
  const auto difference = [](float r0, float g0, float b0, float r1, float g1, float b1) {
    return std::max({std::abs(r0 - r1), std::abs(g0 - g1), std::abs(b0 - b1)});
  };
  // A row down in the second set when it matches better.
  for (size_t i = n - 1; i >= width && i < n; --i) {
    const float d0 = difference(rp[i], gp[i], bp[i], rq[i], gq[i], bq[i]);
    const size_t up = i - width;
    const float d1 = difference(rp[i], gp[i], bp[i], rq[up], gq[up], bq[up]);
    if (d1 < d0) {
      rq[i] = rq[up];
      gq[i] = gq[up];
      bq[i] = bq[up];
    }
  }
  const auto mean = [n](const float* v) {
    float sum = 0;
    for (size_t i = 0; i < n; ++i) sum += v[i];
    return sum / static_cast<float>(n);
  };
  // Taken after the gain and the row shift. Subtracting them removes a uniform colour offset from
  // the cell differences, and d keeps the largest offset on its own.
  const float means[6] = {mean(rp), mean(gp), mean(bp), mean(rq), mean(gq), mean(bq)};
  float* planes[6] = {rp, gp, bp, rq, gq, bq};
  for (size_t p = 0; p < 6; ++p) {
    for (size_t i = 0; i < n; ++i) planes[p][i] -= means[p];
  }
  const float d = std::max({std::abs(means[0] - means[3]), std::abs(means[1] - means[4]),
                            std::abs(means[2] - means[5])});
  uint64_t s = 0;
  for (size_t i = 0; i < n; ++i) {
    s += base::SaturateCast<uint32_t>(difference(rp[i], gp[i], bp[i], rq[i], gq[i], bq[i]));
  }
  // The larger measure wins: a mean cell difference of 1500 with d = 5000 gives 2000, while 3000
  // with the same d gives 3000.
  const double result = std::max(static_cast<double>(s) / static_cast<double>(n), 0.4 * d);
  return base::SaturateCast<unsigned>(result);
}
