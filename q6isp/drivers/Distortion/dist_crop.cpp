// The crop window that makes the destination camera's view match the source's: through the plane
// homography between the two cameras (pair 0), or through both lenses' radial mappings and the
// extrinsic (pair 1), then fitted to the output window's aspect and to a zoom.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/matrix_helpers.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/dist_state.h"

namespace {

// `GetCropWindow` finds where the centre of the source's view falls in the destination image and
// puts a window around it. Pair 0 takes the centre from `CalcDstROINew2`, which also sizes the
// window; pair 1 takes it from `ApplyHomgraphyBetweenCams` and leaves the size to
// `AdjustCropForZoom`. Focal lengths, adjusted centres, rotation and translation must already be
// in the driver's state, as the `kTablesKnown` test expects; until then a centred window is
// returned. The results are also kept in `params_` for later queries.
constexpr char kLogSource[] = "q6isp/drivers/Distortion/dist_crop";

using namespace dist_state;
using q6isp::wire::sBTRect;

/// mm.
constexpr float kPlaneDepth = 1000.0f;
/// A top row within this many rows of the last one stays where it was.
constexpr int32_t kTopRowDeadBand = 2;

/// A 3-vector through a homography, then divided by its third component.
void Project(const float h[9], const float p[3], float out[2]) {
  float q[3];
  sMatrix hm{3, 3, const_cast<float*>(h)};
  sMatrix pm{3, 1, const_cast<float*>(p)};
  sMatrix qm{3, 1, q};
  MatrixMult(&hm, &pm, &qm);
  out[0] = q[0] / q[2];
  out[1] = q[1] / q[2];
}

/// The output size of aspect a : b fitted into a w × h sensor, in whole pixels.
void FitAspect(int32_t a, int32_t b, int32_t w, int32_t h, int32_t* width, int32_t* height) {
  // Aspects are compared as whole 1/256 steps. For 1920 by 1080 in a 4000 by 3000 sensor, 455 is
  // not below 341, so the full width is kept and the height becomes 1080 * 4000 / 1920 = 2250. A
  // narrower output keeps the full height instead.
  if (base::DivideOrZero(a * 256, b) < base::DivideOrZero(w * 256, h)) {
    *width = base::DivideOrZero(a * h, b);
    *height = h;
  } else {
    *width = w;
    *height = base::DivideOrZero(b * w, a);
  }
}

}  // namespace

void CDistDrv::GetCropWindow(sBTRect* crop, sBTRect* region, int32_t focus1, int32_t focus0,
                             const sBTRect* zoom, float focalOverride) {
  CScopedLock guard(lock_);
  if (crop == nullptr) return;
  // One non-zero side is enough to switch the fixed window on. `region` and the stored rectangles
  // are then left as they were.
  if (fixedCrop_[2] != 0 || fixedCrop_[3] != 0) {
    *crop = {fixedCrop_[0], fixedCrop_[1], fixedCrop_[2], fixedCrop_[3]};
    return;
  }
  // Has to run before `outputWindow_` is read below, since the zoom's aspect may change the output
  // size.
  if (zoom != nullptr && zoom->height != 0) {
    UpdateOutputSize(static_cast<float>(zoom->width.get()) /
                     static_cast<float>(zoom->height.get()));
  }
  const int32_t w = outputWindow_[0], h = outputWindow_[1];
  // With a 4000 by 3000 sensor and a 3200 by 1800 window this gives x 400 and y 600. `region` is
  // not written on this path.
  if (!HasBits(kTablesKnown)) {
    *crop = {(sensorWidth_[1] - w) / 2, (sensorHeight_[1] - h) / 2, static_cast<uint32_t>(w),
             static_cast<uint32_t>(h)};
    params_[1].rect = *crop;
    return;
  }
  // Indexed by lens, the reverse of the parameter order, in which lens 1's focus comes first.
  const int32_t focus[2] = {focus0, focus1};
  for (uint32_t lens = 0; lens < 2; ++lens) {
    sDistortion& p = params_[lens];
    p.scaledFocusPosition =
        base::SaturateCast<int32_t>(static_cast<float>(focus[lens]) * p.focalLengthScale);
    // With 256000 units per mm, a scaled position of 512000 and a pixel of 0.001 mm give 2000
    // pixels.
    p.focusTerm = static_cast<float>(p.scaledFocusPosition) / p.pixelSize / kFocusUnitsPerMm;
  }
  sBTRect ownRegion{};
  if (region == nullptr) region = &ownRegion;
  float centre[2];
  // Both depths are the same, so one plane decides the centre. With a zoom the window is rebuilt
  // from `centre` further down, so the rectangle made here lasts only when there is none.
  if (pair_ != kLensPairWideSWide) {
    CalcDstROINew2(crop, region, kPlaneDepth, kPlaneDepth, centre);
    crop->x = crop->x + params_[1].principalOffsetX;
    crop->y = crop->y + params_[1].principalOffsetY;
  } else {
    if (!pairOneTablesBuilt_) BuildPairOneRadiusTables();
    // The plane's normal, facing straight along the source's axis. It is not const because the
    // callee normalises it in place.
    float direction[3] = {0.0f, 0.0f, 1.0f};
    const float point[2] = {(static_cast<float>(sensorWidth_[0]) - 1.0f) / 2.0f,
                            (static_cast<float>(sensorHeight_[0]) - 1.0f) / 2.0f};
    ApplyHomgraphyBetweenCams(kPlaneDepth, direction, point, focalOverride, centre);
  }
  // Pair 1 has only a centre at this point and needs this step to get a size. Pair 0 already has a
  // window and comes here just for a zoom.
  if (pair_ == kLensPairWideSWide || zoom != nullptr) {
    // Without a zoom the source's whole output is the view.
    const sBTRect whole{0, 0, outputWindow_[2], outputWindow_[3]};
    AdjustCropForZoom(crop, region, zoom != nullptr ? *zoom : whole, centre[0], centre[1]);
  }
  params_[1].rect = *crop;
  params_[0].rect = *region;
}

// Maps source pixels to destination pixels for points on the plane z = `depth` in the source's
// frame. With equal focal lengths of 1000, no rotation, principal points at 0, a translation of 10
// mm in x and a depth of 1000 mm, the image shifts by 1000 * 10 / 1000 = 10 pixels. The source
// focal length and the depth are divisors and must not be zero.
void CDistDrv::CalcHomographyNew(const sHomographyParams& source,
                                 const sHomographyParams& destination, float depth, float out[9]) {
  const float fs = static_cast<float>(source.focalLength);
  const float fd = static_cast<float>(destination.focalLength);
  // The inverse is written out directly, which holds because the camera matrix has one focal
  // length for both axes and no skew.
  float ksInverse[9] = {1.0f / fs, 0,         -source.principalPoint[0] / fs,
                        0,         1.0f / fs, -source.principalPoint[1] / fs,
                        0,         0,         1};
  float kd[9] = {fd, 0, destination.principalPoint[0], 0, fd, destination.principalPoint[1], 0,
                 0,  1};
  float rsT[9], r[9], rts[3], t[3], tn[9], sum[9], kdSum[9];
  float rs[9], rd[9], ts[3], nOverDepth[3] = {0, 0, 1.0f / depth};
  // `sMatrix` takes plain float pointers, so the const inputs are copied first.
  std::copy_n(source.rotation, 9, rs);
  std::copy_n(destination.rotation, 9, rd);
  std::copy_n(source.translation, 3, ts);
  sMatrix rsM{3, 3, rs}, rsTM{3, 3, rsT}, rdM{3, 3, rd}, rM{3, 3, r};
  MatrixRotate(&rsTM, &rsM, 0.0f);
  // R = R_d · R_sᵀ takes source coordinates to destination coordinates, whatever common frame the
  // two rotations refer to.
  MatrixMult(&rdM, &rsTM, &rM);
  // t = t_d − R·t_s.
  sMatrix tsM{3, 1, ts}, rtsM{3, 1, rts}, tM{3, 1, t};
  MatrixMult(&rM, &tsM, &rtsM);
  float td[3];
  std::copy_n(destination.translation, 3, td);
  sMatrix tdM{3, 1, td};
  MatrixAdd(&tdM, &rtsM, &tM, -1);
  // K_d · (R + t·nᵀ/depth) · K_s⁻¹.
  sMatrix nM{1, 3, nOverDepth}, tnM{3, 3, tn}, sumM{3, 3, sum};
  MatrixMult(&tM, &nM, &tnM);
  MatrixAdd(&rM, &tnM, &sumM, 1);
  sMatrix kdM{3, 3, kd}, kdSumM{3, 3, kdSum}, ksM{3, 3, ksInverse}, outM{3, 3, out};
  MatrixMult(&kdM, &sumM, &kdSumM);
  MatrixMult(&kdSumM, &ksM, &outM);
}

void CDistDrv::CalcDstROINew2(sBTRect* crop, sBTRect* region, float depth1, float depth2,
                              float centre[2]) {
  const sDistortion &p0 = params_[0], &p1 = params_[1];
  // The source camera sits at the origin without rotation, so the pair's own rotation and
  // translation describe the destination alone.
  sHomographyParams source{base::SaturateCast<int32_t>(p0.scaledFocalLengthPx),
                           {p0.adjOpticalCenterX, p0.adjOpticalCenterY},
                           {1, 0, 0, 0, 1, 0, 0, 0, 1},
                           {0, 0, 0}};
  sHomographyParams destination{base::SaturateCast<int32_t>(p1.scaledFocalLengthPx),
                                {p1.adjOpticalCenterX, p1.adjOpticalCenterY},
                                {},
                                {}};
  std::copy_n(rotation_, 9, destination.rotation);
  std::copy_n(translationF_, 3, destination.translation);
  float h1[9], h2[9];
  CalcHomographyNew(source, destination, depth1, h1);
  // Equal depths give the same matrix, so the second one is copied rather than computed again.
  if (depth2 == depth1) {
    std::copy_n(h1, 9, h2);
  } else {
    CalcHomographyNew(source, destination, depth2, h2);
  }
  const int32_t w0 = sensorWidth_[0], h0 = sensorHeight_[0];
  const int32_t w1 = sensorWidth_[1], h1s = sensorHeight_[1];
  const float p[3] = {static_cast<float>(w0 + 1) / 2.0f, static_cast<float>(h0 + 1) / 2.0f, 1.0f};
  float q1[2], q2[2];
  Project(h1, p, q1);
  Project(h2, p, q2);
  // The centre is the midpoint of the two depths' projections, a compromise when they differ.
  centre[0] = (q1[0] + q2[0]) / 2.0f;
  centre[1] = (q1[1] + q2[1]) / 2.0f;

  // Output (destination C × D, source A × B) fitted into each sensor.
  const int32_t c = outputWindow_[0], d = outputWindow_[1];
  const int32_t a = outputWindow_[2], b = outputWindow_[3];
  int32_t adjusted0[2], adjusted1[2];
  // Both sensors are fitted to the source output's aspect. The first result becomes `region`, the
  // second sets the size of the crop.
  FitAspect(a, b, w0, h0, &adjusted0[0], &adjusted0[1]);
  FitAspect(a, b, w1, h1s, &adjusted1[0], &adjusted1[1]);

  const float ratio =
      static_cast<float>(source.focalLength) == 0.0f
          ? 0.0f
          : static_cast<float>(destination.focalLength) / static_cast<float>(source.focalLength);
  // Sizes less 1 are distances from first to last pixel. With a focal ratio of 0.5, 4000 fitted
  // columns and c equal to a, the width is floor(0.5 * 3999) = 1999. Around a centre of 2000 the
  // edges are 1000 and 2999, and the + 1 in the rectangle turns that back into 2000 columns.
  const float width =
      std::floor(ratio * std::round(static_cast<float>(adjusted1[0] - 1) *
                                    static_cast<float>(c - 1) / static_cast<float>(a - 1)));
  const float height =
      std::floor(ratio * std::round(static_cast<float>(adjusted1[1] - 1) *
                                    static_cast<float>(d - 1) / static_cast<float>(b - 1)));
  const int32_t x0 = base::SaturateCast<int32_t>(std::floor(centre[0] - width / 2.0f));
  const int32_t x1 = base::SaturateCast<int32_t>(std::floor(centre[0] + width / 2.0f));
  int32_t y0 = base::SaturateCast<int32_t>(std::floor(centre[1] - height / 2.0f));
  const int32_t y1 = base::SaturateCast<int32_t>(std::floor(centre[1] + height / 2.0f));
  // Taken before the top row is steadied, so that moving `y0` shifts the window without changing
  // its height.
  const int32_t rows = y1 - y0 + 1;

  // A top row that only wobbles keeps still.
  if (cropDeNoise_ && lastCropTop_ != 0.0f) {
    const auto previous = base::SaturateCast<int32_t>(lastCropTop_);
    const int32_t move = y0 - previous;
    if (move > kTopRowDeadBand) {
      y0 = previous + (move - kTopRowDeadBand);
    } else if (move < -kTopRowDeadBand) {
      y0 = previous + (move + kTopRowDeadBand);
    } else {
      y0 = previous;
    }
  }
  // The steadied row is stored, not the computed one, so slow drift adds up against it until it
  // leaves the dead band.
  lastCropTop_ = static_cast<float>(y0);
  *crop = {x0, y0, static_cast<uint32_t>(x1 - x0 + 1), static_cast<uint32_t>(rows)};

  int32_t rx = (w0 - adjusted0[0]) / 2, ry = (h0 - adjusted0[1]) / 2;
  if (adjusted0[0] > w0) {
    VRN_ERROR("img width %d > adjustedWidth %d", static_cast<int>(w0),
              static_cast<int>(adjusted0[0]));
    rx = 0;
  }
  // An aspect just below the sensor's can tie in `FitAspect`: 1666 by 1250 in 4000 by 3000 gives
  // 3001 rows. The origin is then set to 0 and not taken from a negative difference.
  if (adjusted0[1] > h0) {
    VRN_ERROR("img Height %d > adjustedHeight %d", static_cast<int>(h0),
              static_cast<int>(adjusted0[1]));
    ry = 0;
  }
  *region = {rx, ry, static_cast<uint32_t>(adjusted0[0]), static_cast<uint32_t>(adjusted0[1])};
}

// Turns lens 0's correction table into matching lists of ideal and distorted radii in mm for
// `Distort`. It runs once, until `pairOneTablesBuilt_` is cleared, and uses the static table, so
// the current focus position has no influence on it.
void CDistDrv::BuildPairOneRadiusTables() {
  int16_t table[kGDCTableEntries];
  // A corner radius of 0 marks the static table as not computed, so it is made here when
  // calibration and sensor size are known.
  if (staticCorner_[0] == 0 && HasBits(kCalibration[0] | kSensor[0])) {
    TableFor(staticTable_[0], 0, staticFocus_[0], &staticCorner_[0], false);
  }
  std::copy_n(staticTable_[0], kGDCTableEntries, table);
  const float pixel = static_[0].pixelSize;
  for (uint32_t i = 0; i < kGDCTableEntries; ++i) {
    idealRadius_[0][i] = sample_[i] * pixel;
    // Table entries are in 1/256 pixel: at sample 100, an entry of 512 with a pixel of 0.001 mm
    // pairs the ideal radius 0.1 mm with the distorted 0.102 mm.
    distortedRadius_[0][i] = (sample_[i] + static_cast<float>(table[i]) / 256.0f) * pixel;
    idealRadius_[1][i] = distortedRadius_[1][i] = 0.0f;
  }
  // Lens 1 gets an identity mapping. Its radii are zero up to a last entry of 1, so a radius of
  // 0.3 lands in the last segment and comes back as 0.3; radii above 1 are extended along the same
  // line.
  idealRadius_[1][kGDCTableEntries - 1] = distortedRadius_[1][kGDCTableEntries - 1] = 1.0f;
  pairOneTablesBuilt_ = true;
}

// Follows one source pixel through space instead of using a homography matrix: undistort, meet the
// plane, move into the destination camera, project and distort. Lengths are in mm until the final
// return to pixels.
void CDistDrv::ApplyHomgraphyBetweenCams(float depth, float direction[3], const float point[2],
                                         float focalOverride, float out[2]) {
  const sDistortion &p0 = params_[0], &p1 = params_[1];
  const float pixel0 = static_[0].pixelSize, pixel1 = static_[1].pixelSize;
  // Source pixel → mm about the distortion centre → ideal image point.
  const float distorted[2] = {(point[0] - p0.adjDistortionCenterX) * pixel0,
                              (point[1] - p0.adjDistortionCenterY) * pixel0};
  // An override has to be in mm, like the product it replaces.
  const float f0 = focalOverride > 0.0f ? focalOverride : p0.scaledFocalLengthPx * pixel0;
  float ideal[2];
  Distort(distorted, 2, idealRadius_[0], distortedRadius_[0], f0, nullptr, p0.radius, true, true,
          ideal);
  // The ray through it meets the plane n·X = depth.
  const float norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                               direction[2] * direction[2]);
  for (int n = 0; n < 3; ++n) direction[n] = direction[n] / norm;
  const float ray[3] = {ideal[0], ideal[1], f0};
  const float along = direction[0] * ray[0] + direction[1] * ray[1] + direction[2] * ray[2];
  // Stretches the ray to the plane. With the normal along z, a focal length of 4 mm and a depth of
  // 1000 mm, lambda is 250, so an image point 0.2 mm off the axis lies 50 mm off it in space. The
  // ray must not run parallel to the plane.
  const float lambda = depth / along;
  float world[3] = {ray[0] * lambda, ray[1] * lambda, ray[2] * lambda};
  // Into the destination camera, projected, then through its radial mapping.
  float moved[3];
  sMatrix rM{3, 3, rotation_}, wM{3, 1, world}, mM{3, 1, moved};
  MatrixMult(&rM, &wM, &mM);
  for (int n = 0; n < 3; ++n) moved[n] += translationF_[n];
  const float f1 = p1.scaledFocalLengthPx * pixel1;
  const float projected[2] = {f1 * moved[0] / moved[2], f1 * moved[1] / moved[2]};
  float mapped[2];
  Distort(projected, 2, idealRadius_[1], distortedRadius_[1], f1, nullptr, p1.radius, true, false,
          mapped);
  out[0] = mapped[0] / pixel1 + p1.adjDistortionCenterX;
  out[1] = mapped[1] / pixel1 + p1.adjDistortionCenterY;
}

// Sizes the window around a known centre and replaces whatever `crop` held. The zoom's sides and
// both focal lengths are divisors and must not be zero.
void CDistDrv::AdjustCropForZoom(sBTRect* crop, sBTRect* region, const sBTRect& zoom, float cx,
                                 float cy) const {
  *region = zoom;
  const float sx = static_cast<float>(outputWindow_[2]) / static_cast<float>(zoom.width.get());
  const float sy = static_cast<float>(outputWindow_[3]) / static_cast<float>(zoom.height.get());
  // The harmonic mean merges the two axes' zoom factors into one, so the window keeps the output's
  // aspect. A 2000 by 1500 zoom of a 4000 by 3000 output gives 2; with a source focal length twice
  // the destination's, `ratio` is 4 and a 4000 wide output needs 1000 columns.
  const float s = 2.0f * sx * sy / (sx + sy);
  const float ratio = params_[0].scaledFocalLengthPx * s / params_[1].scaledFocalLengthPx;
  const float w = static_cast<float>(outputWindow_[0]) / ratio;
  const float h = static_cast<float>(outputWindow_[1]) / ratio;
  const int32_t x0 = base::RoundHalfAwayFromZero<int32_t>(cx - (w - 1.0f) / 2.0f);
  const int32_t x1 = base::RoundHalfAwayFromZero<int32_t>(cx + (w - 1.0f) / 2.0f);
  const int32_t y0 = base::RoundHalfAwayFromZero<int32_t>(cy - (h - 1.0f) / 2.0f);
  const int32_t y1 = base::RoundHalfAwayFromZero<int32_t>(cy + (h - 1.0f) / 2.0f);
  *crop = {x0, y0, static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
}

// Moves a point along its radius by the ratio between two radius tables, keeping its direction.
// With n of 3 the point is homogeneous and `out[2]` becomes 1; with 2 it is not written. `focal`
// matters only when there is a tilt.
void CDistDrv::Distort(const float* point, uint32_t n, const float* idealRadius,
                       const float* distortedRadius, float focal, const float tilt[2],
                       float maxRadius, bool apply, bool inverse, float* out) {
  float x = point[0], y = point[1];
  if (n == 3) {
    x /= point[2];
    y /= point[2];
    out[2] = 1.0f;
  }
  const bool tilted = tilt != nullptr && (tilt[0] != 0.0f || tilt[1] != 0.0f);
  // The offset is added to the viewing angle, not to the coordinate. `tilt[1]` acts on x and
  // `tilt[0]` on y.
  auto tiltBy = [&] {
    x = focal * std::tan(std::atan(x / focal) + tilt[1]);
    y = focal * std::tan(std::atan(y / focal) + tilt[0]);
  };
  if (tilted) tiltBy();
  if (apply) {
    float r = std::sqrt(x * x + y * y);
    // Only the radius used for the lookup is limited. A point farther out is still scaled from its
    // own position, with the factor found at `maxRadius`.
    if (maxRadius > 0.0f) r = std::min(r, maxRadius);
    // Looked up in one table, interpolated in the other: inverse takes distorted to ideal.
    const float* from = inverse ? distortedRadius : idealRadius;
    const float* to = inverse ? idealRadius : distortedRadius;
    // Starting at 1 keeps `i - 1` valid, and stopping at the last entry makes radii past the table
    // continue its last segment. The search relies on `from` not decreasing.
    uint32_t i = 1;
    while (i < kGDCTableEntries - 1 && from[i] < r) ++i;
    const float span = from[i] - from[i - 1];
    // Equal neighbours, as in lens 1's run of zeros, would divide by zero, so the entry itself is
    // taken.
    const float value =
        span != 0.0f ? to[i - 1] + (r - from[i - 1]) * (to[i] - to[i - 1]) / span : to[i];
    // At the centre there is no direction to scale along, and the division would be 0 / 0.
    const float scale = r == 0.0f ? 1.0f : value / r;
    x *= scale;
    y *= scale;
  }
  if (tilted) tiltBy();
  out[0] = x;
  out[1] = y;
}
