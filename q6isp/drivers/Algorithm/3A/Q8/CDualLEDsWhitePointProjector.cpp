// The dual-LED flash white point: the LED mix gives an ellipse in CIE 1931 (x, y); the ambient
// white point is projected onto it and blended toward it as far as the flash dominates.
#include "q6isp/drivers/Algorithm/3A/Q8/CDualLEDsWhitePointProjector.h"

#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"

namespace q6isp {
namespace {
// Coefficients run from the fifth power down to the constant, so u = 0 returns p[5] and u = 1
// returns the sum of all six.
float Horner(const float (&p)[6], float u) {
  float v = 0;
  for (float coefficient : p) v = v * u + coefficient;
  return v;
}

/// Piecewise linear through three knots, clamped to [0, 1] in x and in the result.
float Curve(const sDualLEDsCurve& curve, float v) {
  const auto& k = curve.knot;
  v = std::clamp(v, 0.0f, 1.0f);
  float y;
  // Outside the outer knots the curve stays flat at the end value instead of extrapolating.
  if (v <= k[0][0]) {
    y = k[0][1];
  } else if (v >= k[2][0]) {
    y = k[2][1];
  } else {
    // With knots (0.2, 0), (0.4, 1), (0.8, 0.5) and v = 0.6, i is 1, t is 0.5 and y is 0.75.
    const int i = v < k[1][0] ? 0 : 1;
    const float span = k[i + 1][0] - k[i][0];
    const float t = span == 0 ? 0 : (v - k[i][0]) / span;
    y = k[i][1] + (k[i + 1][1] - k[i][1]) * t;
  }
  return std::clamp(y, 0.0f, 1.0f);
}

// Multiplies a camera triple by the row-major matrix m and normalises by the sum; a zero sum gives
// (0, 0) instead of a division by zero.
void Chromaticity(const float* m, float a, float b, float c, float* x, float* y) {
  const float X = m[0] * a + m[1] * b + m[2] * c;
  const float Y = m[3] * a + m[4] * b + m[5] * c;
  const float Z = m[6] * a + m[7] * b + m[8] * c;
  const float s = X + Y + Z;
  *x = s == 0 ? 0 : X / s;
  *y = s == 0 ? 0 : Y / s;
}

/// The gains (G/R and G/B) that make (x, y) at luminance Y grey through N.
void GainsOf(const float* N, float x, float y, float Y, float* gR, float* gB) {
  // Rebuilds XYZ from chromaticity and luminance. With y = 0 the chromaticity has no finite X and
  // Z, so both are set to 0.
  const float xyz[3] = {y == 0 ? 0 : x * Y / y, Y, y == 0 ? 0 : (1 - x - y) * Y / y};
  const auto row = [&](int r) {
    return N[3 * r] * xyz[0] + N[3 * r + 1] * xyz[1] + N[3 * r + 2] * xyz[2];
  };
  const float R = row(0);
  const float G = row(1);
  const float B = row(2);
  *gR = R == 0 ? 0 : G / R;
  *gB = B == 0 ? 0 : G / B;
}
}  // namespace

// Starts with a valid model, so Config() and WhitePointProject() have one to read before the first
// ParamInit().
CDualLEDsWhitePointProjector::CDualLEDsWhitePointProjector()
    : config_(&_ledWhitePointProjectionConfigDeepRed) {}

void CDualLEDsWhitePointProjector::ParamInit(float f1, float f2, eFlashLEDType type,
                                             const sPerModuleLEDCalibData& cal,
                                             const sDualLEDsWhitePointProjectionConfig& config) {
  // The cast lets the cases cover values without an enumerator (1 and 9 to 11). A type not listed
  // keeps the model chosen before, or the constructor's.
  switch (static_cast<uint32_t>(type)) {
    case 0:
    case 1:
      config_ = &_ledWhitePointProjectionConfigClassic;
      break;
    case 2:
      config_ = &_ledWhitePointProjectionConfigDeepRed;
      break;
    case 3:
      config_ = &_ledWhitePointProjectionConfigG37DualFlash;
      break;
    case 6:
      config_ = &_ledWhitePointProjectionConfigDisplay;
      break;
    case 7:
      config_ = &_ledWhitePointProjectionConfigW812;
      break;
    case 9:
    case 10:
    case 11:
      // Keeps a pointer, not a copy: the caller's config must outlive its use here, and later
      // edits to its matrices and curves show up in WhitePointProject() without another
      // ParamInit().
      config_ = &config;
      break;
    default:
      break;
  }
  const float u = std::min(f2, 1.0f);
  f2_ = f2;
  f1_ = f1;
  const auto& P = config_->polynomial;
  xL_ = Horner(P[0], u);
  yL_ = Horner(P[1], u);
  a_ = Horner(P[2], u);
  b_ = Horner(P[3], u);
  c_ = Horner(P[4], u);
  s_ = Horner(P[5], u);
  // Valid calibration replaces the centre polynomials by a straight line between the two
  // calibrated chromaticities: the first at u = 0, the second at u = 1. The orientation still
  // comes from the polynomials. The axes shrink to a quarter but not below 0.01: 0.08 becomes
  // 0.02, while 0.02 would be 0.005 and becomes 0.01.
  if (cal.valid) {
    float x1;
    float y1;
    float x2;
    float y2;
    Chromaticity(config_->cameraToXYZ, cal.a, 1, cal.b, &x1, &y1);
    Chromaticity(config_->cameraToXYZ, 1, cal.c == 0 ? 0 : 1 / cal.c,
                 cal.c == 0 ? 0 : cal.d / cal.c, &x2, &y2);
    xL_ = (1 - u) * x1 + u * x2;
    yL_ = (1 - u) * y1 + u * y2;
    a_ = std::max(0.01f, Horner(P[2], u) / 4);
    b_ = std::max(0.01f, Horner(P[3], u) / 4);
  }
}

void CDualLEDsWhitePointProjector::WhitePointProject(uint32_t u1, uint32_t u2, uint32_t u3,
                                                     uint32_t u4, uint32_t u5, uint32_t u6,
                                                     Projection& io, float ccm[9]) const {
  const float* M = config_->cameraToXYZ;
  // White balance gains are the inverse of the camera's response to a neutral, so the reciprocals
  // with green at 1 give the ambient white in camera space.
  const float inR = io.gainR == 0 ? 0 : 1 / io.gainR;
  const float inB = io.gainB == 0 ? 0 : 1 / io.gainB;
  const float X = M[0] * inR + M[1] + M[2] * inB;
  const float Y = M[3] * inR + M[4] + M[5] * inB;
  const float Z = M[6] * inR + M[7] + M[8] * inB;
  const float sum = X + Y + Z;
  const float xa = sum == 0 ? 0 : X / sum;
  const float ya = sum == 0 ? 0 : Y / sum;
  const float dx = xa - xL_;
  const float dy = ya - yL_;
  // Turns the offset from the centre into the ellipse's own axes. The way back below uses the
  // transposed matrix, which restores the same point only while c_² + s_² is 1.
  float px = c_ * dx - s_ * dy;
  float py = s_ * dx + c_ * dy;
  const float a = std::max(a_, 0.01f);
  const float b = std::max(b_, 0.01f);
  // a_ and b_ are full axis lengths, hence the factor 4: with a = 0.04 the point px = 0.02, py = 0
  // gives exactly 1 and counts as inside. Inside points are not moved, so their distance to the
  // flash white is zero apart from rounding.
  if (4 * ((px / a) * (px / a) + (py / b) * (py / b)) > 1) {
    float best = INFINITY;
    float bx = px;
    float by = py;
    constexpr float kDegree = 3.14159265f / 180.0f;
    // The outline is approximated by twelve chords of 30 degrees, which close the full turn from
    // 180 to 540. The nearest point over all chords wins, and on a tie the earlier chord stays.
    for (int edge = 0; edge < 12; ++edge) {
      const float phi0 = (180.0f + 30.0f * edge) * kDegree;
      const float phi1 = (210.0f + 30.0f * edge) * kDegree;
      const float ax = a / 2 * std::cos(phi0);
      const float ay = b / 2 * std::sin(phi0);
      const float ex = a / 2 * std::cos(phi1) - ax;
      const float ey = b / 2 * std::sin(phi1) - ay;
      const float length = ex * ex + ey * ey;
      const float t =
          length == 0 ? 0 : std::clamp(((px - ax) * ex + (py - ay) * ey) / length, 0.0f, 1.0f);
      const float qx = ax + t * ex;
      const float qy = ay + t * ey;
      const float d = (px - qx) * (px - qx) + (py - qy) * (py - qy);
      if (d < best) {
        best = d;
        bx = qx;
        by = qy;
      }
    }
    px = bx;
    py = by;
  }
  const float xw = xL_ + c_ * px + s_ * py;
  const float yw = yL_ - s_ * px + c_ * py;
  const auto one = [](uint32_t v) { return v == 0 ? 1.0f : static_cast<float>(v); };
  const float m1 = one(std::max(u1, u4));
  const float m2 = one(std::max(u2, u5));
  const float m3 = one(std::max(u3, u6));
  // Share of u1 in the larger of u1 and u4: 30 against 120 gives 0.25. The floor of 1 keeps r
  // above zero when u1 is 0.
  float r = std::max<float>(static_cast<float>(u1), 1.0f) / m1;
  if (config_->ratioLimit) {
    const float k = u3 == 0 ? 0.2f : (u3 == 1 ? 0.4f : static_cast<float>(u3));
    r = std::min({r, u2 / m2, k / m3});
  }
  const float d2 = (xa - xw) * (xa - xw) + (ya - yw) * (ya - yw);
  const float wB = Curve(config_->distanceCurve, d2);
  const float wA = Curve(config_->ratioCurve, r);
  const float wC = Curve(config_->exponentCurve, r);
  // wC is an exponent on the distance weight, not a weight of its own: f1_ = 1, wB = 0.25, wC =
  // 0.5 and wA = 0.8 give 0.5 * 0.8 = 0.4.
  const float strength = f1_ * std::pow(wB, wC) * wA;
  io.strength = strength;
  const float* N = config_->xyzToCamera;
  GainsOf(N, xw, yw, Y, &io.projectedGainR, &io.projectedGainB);
  if (config_->ccmBlend) {
    // At least 60% of the caller's matrix survives, even where the gains below follow a higher
    // strength.
    const float t = std::min(strength, 0.4f);
    const float ux = xw == 0 ? 1 : xw;
    const float uy = yw == 0 ? 1 : yw;
    float T[6];
    for (int i = 0; i < 6; ++i) {
      const float* k = config_->ccmTerm[i];
      T[i] = k[0] + k[1] / ux + k[2] * xw + k[3] / uy + k[4] * yw;
    }
    // One element of each row is derived so that the row sums to 1, which leaves grey unchanged by
    // the flash matrix.
    const float flash[9] = {
        T[0], T[1], 1 - T[0] - T[1], T[2], 1 - T[2] - T[3], T[3], 1 - T[4] - T[5], T[4], T[5]};
    for (int k = 0; k < 9; ++k) ccm[k] = (1 - t) * ccm[k] + t * flash[k];
  }
  // The blend happens in chromaticity, not in the gains; strength 0 returns the ambient point and
  // 1 the projected one, both at the ambient luminance Y.
  const float x = (1 - strength) * xa + strength * xw;
  const float y = (1 - strength) * ya + strength * yw;
  GainsOf(N, x, y, Y, &io.gainR, &io.gainB);
}

void CAWBAFE::SetFlashProjectionConfig(const sAWBFlashProjectionConfigEntry& entry) {
  sDualLEDsWhitePointProjectionConfig& c = flashProjectionConfig;
  // M, N and the matrix terms lie contiguously in the first 48 floats.
  for (int i = 0; i < 9; ++i) c.cameraToXYZ[i] = entry.value[i] / 65536.0f;
  for (int i = 0; i < 9; ++i) c.xyzToCamera[i] = entry.value[9 + i] / 65536.0f;
  for (int i = 0; i < 30; ++i) c.ccmTerm[i / 5][i % 5] = entry.value[18 + i] / 65536.0f;
  // The entry groups polynomial values by power, the model by quantity, so this transposes: k = 1,
  // p = 2 moves value[56] to polynomial[2][1].
  for (int k = 0; k < 6; ++k) {
    for (int p = 0; p < 6; ++p) c.polynomial[p][k] = entry.value[48 + 6 * k + p] / 65536.0f;
  }
  sDualLEDsCurve* curves[4] = {&c.ratioCurve, &c.distanceCurve, &c.exponentCurve, &c.mixCurve};
  for (int g = 0; g < 4; ++g) {
    const auto& group = entry.curve[g];
    // With a count below three the remaining knots keep their earlier values.
    const int knots = std::min<int>(group.count, 3);
    for (int i = 0; i < knots; ++i) {
      curves[g]->knot[i][0] = group.x[i] / 16384.0f;
      curves[g]->knot[i][1] = group.y[i] / 16384.0f;
    }
  }
  c.ratioLimit = entry.flag[0] != 0;
  c.ccmBlend = entry.flag[1] != 0;
}

}  // namespace q6isp
