// The warps: one rotation seen through the lens as K·R·K⁻¹ with the lens shift and the zoom, one
// warp a band of output rows across the readout, the limit on a band's vertical skew, and the
// blend toward the pure zoom that keeps the warped corners inside the valid input.
#include <algorithm>
#include <cmath>

#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/drivers/VIS/gvs_core.h"

namespace {

// Magnitudes at or below these limits count as zero before a division: kTiny for the corner
// solving and the translation, kTinier for the row limiter.
constexpr double kTiny = 1e-8, kTinier = 1e-10;

float Single(double value) { return static_cast<float>(value); }

/// The doubled-component products, each rounded to single precision, with the front camera's
/// mirror (x and z negated).
struct Products {
  // Each field is twice the product of two components: x = 0.1 gives xx = 0.02. A rotation matrix
  // entry is then a plain sum of fields.
  float xx, yy, zz, xy, xz, yz, wx, wy, wz;
};

// The quaternion comes by value, so mirroring leaves the caller's attitude alone. Negating x and z
// flips only xy, yz, wx and wz; xz holds both and keeps its sign.
Products ProductsOf(_sQuaternion q, bool front) {
  if (front) {
    q.x = -q.x;
    q.z = -q.z;
  }
  const float x2 = Single(2.0 * q.x), y2 = Single(2.0 * q.y), z2 = Single(2.0 * q.z);
  return {Single(q.x * x2), Single(q.y * y2), Single(q.z * z2), Single(q.x * y2), Single(q.x * z2),
          Single(q.y * z2), Single(q.w * x2), Single(q.w * y2), Single(q.w * z2)};
}

double FocalOf(const _sCameraCharacterizationData& c, const _sPicMetadata& p) {
  return p.focalLength != 0.0f ? double{p.focalLength} : GVSFocalLength(c, p.lensPosition);
}

// `out` must not overlap `a` or `b`, whose elements are still read after the first results are
// stored.
void Multiply3(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    }
  }
}

// Scales about (cx, cy), which stays fixed: x = cx gives s·cx + cx·(1 − s) = cx.
void PureZoom(float out[9], float s, double cx, double cy) {
  const float zoom[9] = {s, 0, Single(cx * (1.0 - s)), 0, s, Single(cy * (1.0 - s)), 0, 0, 1};
  std::copy_n(zoom, 9, out);
}

float InverseZoom(float zoom) { return zoom > 0.0f ? 1.0f / zoom : 1.0f; }

}  // namespace

void GVSComputeTransformFromCameraMotion(const _sQuaternion* rotation, const _sGVSStorageCore* core,
                                         const _sGVSPicInData* picture, const _sPosition* shift,
                                         float out[9]) {
  const _sCameraCharacterizationData c = core->characterization;
  const _sPicMetadata p = picture->meta;
  const Products q = ProductsOf(*rotation, c.frontCamera != 0);
  // The usual rotation matrix with its first two rows and its first two columns exchanged: image x
  // goes with the quaternion's y axis and image y with its x axis.
  const double r[9] = {1.0 - q.xx - q.zz,   double(q.xy) + q.wz, double(q.yz) - q.wx,
                       double(q.xy) - q.wz, 1.0 - q.yy - q.zz,   double(q.xz) + q.wy,
                       double(q.yz) + q.wx, double(q.xz) - q.wy, 1.0 - q.xx - q.yy};
  const double f = FocalOf(c, p), cx = c.principalPointX, cy = c.principalPointY;
  const double k[9] = {f, 0, cx, 0, f, cy, 0, 0, 1};
  const double kInverse[9] = {1 / f, 0, -cx / f, 0, 1 / f, -cy / f, 0, 0, 1};
  double kr[9], m[9];
  Multiply3(k, r, kr);
  Multiply3(kr, kInverse, m);
  // The shift is added to the translation column after the rotation. With scale and ratio 1 and
  // unit 0, a shift of 7 moves the warp by 7 / 1.4 = 5 pixels.
  if (shift != nullptr && core->lensShiftEnabled != 0) {
    const double factor =
        double{c.pixelScale} * p.lensShiftRatio / (picture->lensShiftUnit != 0 ? 1.0 : 1.4);
    m[2] += shift->x * factor;
    m[5] += shift->y * factor;
  }
  // The zoom multiplies from the right, so it acts on the output position before the rotation and
  // does not scale the lens shift added above.
  if (p.zoom > 0.0f) {
    const double s = 1.0 / p.zoom;
    const double z[9] = {s, 0, cx * (1 - s), 0, s, cy * (1 - s), 0, 0, 1};
    double zoomed[9];
    Multiply3(m, z, zoomed);
    std::copy_n(zoomed, 9, m);
  }
  for (int i = 0; i < 9; ++i) out[i] = Single(m[i]);
}

// Gives how far the rotation moves the principal point, in pixels: the focal length times the
// third column's first two entries over its last. A turn of 0.01 rad about x with f = 2742 gives
// out[0] ≈ −27.4.
void GVSComputeTranslationFromCameraMotion(const _sQuaternion* rotation,
                                           const _sCameraCharacterizationData* characterization,
                                           const _sPicMetadata* picture, float out[2]) {
  const _sCameraCharacterizationData c = *characterization;
  const Products q = ProductsOf(*rotation, c.frontCamera != 0);
  const double d = 1.0 - q.yy - q.xx;
  // The point has turned about 90° off the axis and has no finite position; `out` keeps what the
  // caller put there.
  if (std::fabs(d) < kTiny) return;
  const double f = FocalOf(c, *picture);
  out[0] = Single(f * (double(q.yz) - q.wx) / d);
  out[1] = Single(f * (double(q.xz) + q.wy) / d);
}

void GVSComputeTransforms(const _sTransformContext* transform, const _sQuaternion* corrections,
                          GVSWarp* out, const _sGVSStorageCore* core,
                          const _sGVSPicInData* picture) {
  const _sTransformContext t = *transform;
  const uint32_t n = t.samplesPerFrame, w = t.inputWidth, h = t.inputHeight;
  const uint32_t mode = t.warpMode;
  const bool noPerspective = mode == 0 || mode == 2 || mode == 3;
  const float s = InverseZoom(picture->meta.zoom);
  const double cx = core->characterization.principalPointX,
               cy = core->characterization.principalPointY;
  // The target lies just under the limit, so a band brought to it no longer counts as over the
  // limit.
  const float limit = w < 2049 ? 21.0f : 9.0f, target = w < 2049 ? 20.999f : 8.999f;
  const uint32_t warps = std::min(core->warpsPerFrame, kGVSMaxWarps);
  uint32_t band = 0;
  for (uint32_t row = t.marginY; row + t.marginY < h && band < warps;
       row += std::max(t.rowStep, 1u), ++band) {
    float* m = out[band];
    if (t.fallback != 0) {
      PureZoom(m, s, cx, cy);
    } else if (n >= 2) {
      // Places the row among the samples: with n = 6, h = 720 and row 36, u = 5·36 / 719 ≈ 0.25, a
      // quarter of the way from correction 0 to 1. With no margin the last row gives i = n − 1, so
      // `corrections` must hold n + 1 entries.
      const double u = double(n - 1) * row / std::max(h - 1, 1u);
      const auto i = std::min(static_cast<uint32_t>(u), n - 1);
      const _sQuaternion from = corrections[i], to = corrections[i + 1];
      const _sQuaternion rotation =
          GVSInterpolateQuaternionsByAngle(&from, &to, static_cast<float>(u - i), 0.0);
      const _sPosition shift = band < kGVSMaxBandShifts ? core->bandShift[band] : _sPosition{};
      GVSComputeTransformFromCameraMotion(
          &rotation, core, picture,
          core->lensShiftEnabled != 0 && band < kGVSMaxBandShifts ? &shift : nullptr, m);
    } else {
      std::copy_n(core->fallbackWarp, 9, m);
    }
    if (noPerspective) {
      m[6] = 0.0f;
      m[7] = 0.0f;
      m[8] = 1.0f;
    }
    const float a = t.minScale;
    // Every band takes the same weight, so the blend adds no steps between bands. This zoom is
    // centred on the image, not on the principal point, to match the one for which the corner
    // weights are solved.
    if (n >= 2 && t.marginLimiting != 0 && a < 1.0f) {
      const float ox = (1.0f - s) * (w - 1) / 2.0f, oy = (1.0f - s) * (h - 1) / 2.0f;
      const float z[9] = {s, 0, ox, 0, s, oy, 0, 0, 1};
      for (int e = 0; e < 9; ++e) m[e] = a * m[e] + (1.0f - a) * z[e];
    }
    // Runs after the blend, because the skew that counts is that of the finished warp. `limited`
    // starts false since the limiter can return without writing it.
    if (mode == 5) {
      bool limited = false;
      const _sGvsRect valid = t.validInput;
      GVSLimitRowVerticalShift(static_cast<float>(valid.y),
                               static_cast<float>(valid.y + valid.height - 1),
                               static_cast<float>(row), static_cast<float>(t.marginX),
                               static_cast<float>(w - 1 - t.marginX), m, &limited, limit, target);
    }
    // A single sample gives one warp for the whole frame; the loop below copies it to the other
    // slots.
    if (n == 1) {
      ++band;
      break;
    }
  }
  for (; band < warps; ++band) std::copy_n(out[0], 9, out[band]);
}

void GVSLimitRowVerticalShift(float top, float bottom, float row, float left, float right,
                              float m[9], bool* limited, float limit, float target) {
  const double y = row, xa = left, xb = right;
  // The limiter changes only m[3] and m[5], so these denominators stay valid throughout.
  const double da = m[6] * xa + m[7] * y + m[8], db = m[6] * xb + m[7] * y + m[8];
  if (std::fabs(da) <= kTinier || std::fabs(db) <= kTinier) return;
  const double va = (m[3] * xa + m[4] * y + m[5]) / da, vb = (m[3] * xb + m[4] * y + m[5]) / db;
  *limited = std::fabs(vb - va) > limit;
  if (!*limited) return;
  const double xm = (xa + xb) / 2;
  const double d = (xb - xm) * da - (xa - xm) * db;
  if (std::fabs(d) <= kTinier) return;
  const double signedTarget = vb - va < 0 ? -double{target} : double{target};
  const double oldM3 = m[3];
  // Solves vb − va = signedTarget for m[3] while the numerator at the middle column xm stays the
  // same; m[5] makes up the difference. For a 30 px skew over 1727 columns without perspective,
  // m[3] falls from 0.01737 to 0.01216 and m[5] rises by about 5.
  const double newM3 = (da * db * signedTarget + (db - da) * (m[5] + m[4] * y + xm * oldM3)) / d;
  m[3] = Single(newM3);
  m[5] = Single(m[5] + xm * (oldM3 - newM3));
  const double na = (m[3] * xa + m[4] * y + m[5]) / da, nb = (m[3] * xb + m[4] * y + m[5]) / db;
  // The upper end must not lie above the valid top, nor the lower end below its bottom.
  const bool aUpper = na <= nb;
  const double upper = aUpper ? na : nb, lower = aUpper ? nb : na;
  // Moves the end half a pixel inside the edge: with top 0, an end at −3 and a denominator of 1,
  // m[5] grows by 3.5. The top takes precedence if both edges are crossed.
  if (upper < top) {
    const double x = aUpper ? xa : xb, dd = aUpper ? da : db;
    m[5] = Single((top + 0.5) * dd - m[3] * x - m[4] * y);
  } else if (lower > bottom) {
    const double x = aUpper ? xb : xa, dd = aUpper ? db : da;
    m[5] = Single((bottom - 0.5) * dd - m[3] * x - m[4] * y);
  }
}

float GVSFindCornerBlendLimit(const float m[9], float x, float y, float left, float right,
                              float top, float bottom, float s, float ox, float oy) {
  const double a = m[0] * x + m[1] * y + m[2], b = m[3] * x + m[4] * y + m[5],
               w = m[6] * x + m[7] * y + m[8];
  const double px = std::fabs(w) <= kTiny ? a * w : a / w,
               py = std::fabs(w) <= kTiny ? b * w : b / w;
  // Finds the weight t at which the blended corner lies on the bound, from zoomed + t·(mapped −
  // zoomed) = bound·(1 + t·(w − 1)). With bound 0.5, zoomed 60, mapped −20 and w = 1, t = −59.5 /
  // −80 ≈ 0.744.
  const auto solve = [&](double bound, double zoomed, double mapped, float degenerate) {
    const double denominator = (mapped - zoomed) - bound * (w - 1.0);
    if (std::fabs(denominator) < kTiny) return degenerate;
    return Single((bound - zoomed) / denominator);
  };
  float tx = 1.0f, ty = 1.0f;
  if (px < left + 0.5) {
    tx = solve(left + 0.5, s * x + ox, a, -1.0f);
  } else if (px > right - 0.5) {
    tx = solve(right - 0.5, s * x + ox, a, -1.0f);
  }
  if (py < top + 0.5) {
    ty = solve(top + 0.5, s * y + oy, b, -2.0f);
  } else if (py > bottom - 0.5) {
    ty = solve(bottom - 0.5, s * y + oy, b, -2.0f);
  }
  return std::min(tx, ty);
}

// Takes the smallest weight that the four inset corners allow. Perspective is dropped before the
// corners are tested, so the weight belongs to the warp that is returned.
int GVSFindBestPerspectiveTransform(float m[9], uint32_t width, uint32_t height, float insetX,
                                    float insetY, const _sGvsRect* valid, bool dropPerspective,
                                    float zoom, float* scale) {
  const float s = InverseZoom(zoom);
  const float ox = (width - 1) * (1.0f - s) / 2.0f, oy = (height - 1) * (1.0f - s) / 2.0f;
  float warp[9];
  std::copy_n(m, 9, warp);
  if (dropPerspective) {
    warp[6] = 0.0f;
    warp[7] = 0.0f;
    warp[8] = 1.0f;
  }
  const _sGvsRect r = *valid;
  const float left = r.x, right = r.x + r.width - 1, top = r.y, bottom = r.y + r.height - 1;
  const float xs[2] = {insetX, width - 1 - insetX}, ys[2] = {insetY, height - 1 - insetY};
  float t = 1.0f;
  for (const float y : ys) {
    for (const float x : xs) {
      t = std::min(t, GVSFindCornerBlendLimit(warp, x, y, left, right, top, bottom, s, ox, oy));
    }
  }
  // A negative weight means that no blend helps, for instance when the pure zoom itself puts the
  // corner outside. `m` and `*scale` are then left unchanged.
  if (t < 0.0f || t > 1.0f) return -1;
  if (scale != nullptr) *scale = t;
  if (t < 1.0f) {
    const float z[9] = {s, 0, ox, 0, s, oy, 0, 0, 1};
    for (int e = 0; e < 9; ++e) warp[e] = t * warp[e] + (1.0f - t) * z[e];
  }
  std::copy_n(warp, 9, m);
  return 0;
}
