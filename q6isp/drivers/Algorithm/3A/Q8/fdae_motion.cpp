// The global motion estimate of the per-frame update: one translation between the previous and
// the current 24 x 32 luminance grid by Lucas-Kanade, refined on the previous grid's
// neighbourhood; and the integer square root of the face weights.
#include <array>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"

using q6isp::kMotionGridColumns;
using q6isp::kMotionGridRows;
using q6isp::sCAEFDExposureState;

namespace {
constexpr int kRefinements = 5;
constexpr uint32_t kLumaIndex = 3;  ///< The luminance word of a statistics record.

/// Sums of the gradient times the difference to the previous grid at each of the nine offsets.
struct Offsets {
  std::array<float, 9> value{};
  float& at(int i, int j) { return value[static_cast<size_t>((i + 1) * 3 + (j + 1))]; }
  float at(int i, int j) const { return value[static_cast<size_t>((i + 1) * 3 + (j + 1))]; }
  /// Bilinear at (-dy, -dx) from the offsets 0 and -sign on each axis.
  float Interpolated(float dx, float dy) const {
    const int sx = dx >= 0 ? 1 : -1;
    const int sy = dy >= 0 ? 1 : -1;
    const float ax = std::fabs(dx);
    const float ay = std::fabs(dy);
    return (1 - ay) * (1 - ax) * at(0, 0) + (1 - ay) * ax * at(0, -sx) +
           ay * (1 - ax) * at(-sy, 0) + ay * ax * at(-sy, -sx);
  }
};

bool Inside(float v) { return v > -1.0f && v < 1.0f; }
/// A flat axis (no gradient) shows no motion.
float Step(float sum, float gradient) { return gradient != 0 ? sum / gradient : 0.0f; }
}  // namespace

int computeLKOF(float* dx, float* dy, const float* previous, const float* current, int rows,
                int columns) {
  const auto I = [&](int r, int c) { return current[r * columns + c]; };
  const auto P = [&](int r, int c) { return previous[r * columns + c]; };
  float gxx = 0;
  float gyy = 0;
  Offsets sx;
  Offsets sy;
  for (int r = 2; r <= rows - 3; ++r) {
    for (int c = 2; c <= columns - 3; ++c) {
      const float gx = (I(r, c - 2) - 8 * I(r, c - 1) + 8 * I(r, c + 1) - I(r, c + 2)) / 12;
      const float gy = (I(r - 2, c) - 8 * I(r - 1, c) + 8 * I(r + 1, c) - I(r + 2, c)) / 12;
      gxx += gx * gx;
      gyy += gy * gy;
      for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
          const float d = P(r + i, c + j) - I(r, c);
          sx.at(i, j) += gx * d;
          sy.at(i, j) += gy * d;
        }
      }
    }
  }
  float x = Step(sx.at(0, 0), gxx);
  float y = Step(sy.at(0, 0), gyy);
  for (int k = 0; k < kRefinements && Inside(x) && Inside(y); ++k) {
    const float ix = sx.Interpolated(x, y);
    const float iy = sy.Interpolated(x, y);
    x += Step(ix, gxx);
    y += Step(iy, gyy);
  }
  *dx = x;
  *dy = y;
  return 1;
}

void computeMotionParameters(const uint16_t* records, uint32_t stride, sCAEFDExposureState* state,
                             float* dx, float* dy, bool* valid) {
  *valid = false;
  if (records == nullptr) return;
  float previous[kMotionGridRows * kMotionGridColumns];
  float current[kMotionGridRows * kMotionGridColumns];
  for (size_t r = 0; r < kMotionGridRows; ++r) {
    for (size_t c = 0; c < kMotionGridColumns; ++c) {
      const size_t record = r * kMotionGridColumns + c;
      const uint16_t luma = records[record * stride + kLumaIndex];
      previous[record] = state->lastLumaGrid[r][c];
      current[record] = luma;
      state->lastLumaGrid[r][c] = luma;
    }
  }
  float x = 0;
  float y = 0;
  uint32_t recorded = 0;
  if (state->frameID != 0) {
    computeLKOF(&x, &y, previous, current, kMotionGridRows, kMotionGridColumns);
    const uint32_t frames = state->frameID - state->lastMotionFrame;
    if (frames > 1) {
      x /= static_cast<float>(frames);
      y /= static_cast<float>(frames);
    }
    recorded = state->frameID;
  }
  state->lastMotionFrame = recorded;
  *dx = x;
  *dy = y;
  *valid = true;
}

uint32_t sqrti(uint32_t value) {
  uint32_t lo = 0;
  uint32_t hi = 65536;
  while (lo + 1 != hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (mid * mid <= value) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}
