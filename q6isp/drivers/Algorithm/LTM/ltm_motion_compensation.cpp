// Motion compensation of the local curves: where each grid point of this frame was in the
// previous one, from the camera rotation between them, and the previous curves taken from there by
// bilinear interpolation, blended with this frame's by the point's weight. Points whose history
// lies outside the previous grid take the current curve.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace q6isp {

namespace {

/// Swaps x and y with a change of sign and inverts z; its own inverse.
constexpr float defaultCameraToImuRotation[9] = {0, -1, 0, -1, 0, 0, 0, 0, -1};
// What computeHomography writes when the camera geometry is missing.
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// In blocks; keeps rounding in the mapping from counting as leaving the grid.
constexpr float kEdgeTolerance = 0.02f;
/// Processing-window domains: the pixels of the camera geometry, and those of the block layout.
constexpr uint32_t kDomainCamera = 0;
constexpr uint32_t kDomainBlocks = 4;

/// The size of the rectangle from (0, 0) to `corner`, mapped between two domains.
bool MapCorner(const sMetaData& frame, uint32_t from, uint32_t to, uint32_t x, uint32_t y,
               uint32_t& mappedX, uint32_t& mappedY) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return false;
  // A point is passed as the size of a rectangle anchored at the origin, so the mapped size is the
  // mapped point. On failure the outputs keep the caller's values; the grid mapping starts them at
  // 0.
  const wire::sBTRect corner{.x = 0, .y = 0, .width = x, .height = y};
  wire::sBTRect mapped{};
  if (service->MapAbsoluteRect(frame.focusFrame.channel, from, to, corner, mapped,
                               frame.head.frameNumber, false) != 0) {
    return false;
  }
  mappedX = mapped.width;
  mappedY = mapped.height;
  return true;
}

/// How far outside the 8 × 6 grid a position lies, less the tolerance.
float OutsideBy(float row, float column) {
  const float last = static_cast<float>(ltm_grid::kColumns - 1);
  const float bottom = static_cast<float>(ltm_grid::kRows - 1);
  // Straight-line distance in blocks. On 8 columns, column 7.5 with an inside row gives 0.5 − 0.02
  // = 0.48. A NaN position ends as 0, because fmaxf prefers the number.
  const float dx = (column >= 0 && column <= last) ? 0.0f : fmaxf(-column, column - last);
  const float dy = (row >= 0 && row <= bottom) ? 0.0f : fmaxf(-row, row - bottom);
  return fmaxf(std::sqrt(dx * dx + dy * dy) - kEdgeTolerance, 0.0f);
}

}  // namespace

void CLTMDrvLTM52::FollowMotion(const sMetaData& frame, bool attitudeKnown) {
  // Both attitudes must be in place before the call: this is the rotation between the previous
  // frame and this one.
  relativeAttitude = GVSMultiplyByInverseOfQuaternion(&previousAttitude, &attitude);
  motionValid = attitudeKnown;
  // The homography comes first in the condition, so it is refreshed even when the attitude is
  // unknown or remapping is not allowed. The map and weights are rewritten only when all three
  // conditions hold, so motionValid tells whether they belong to this frame.
  if (computeHomography(&relativeAttitude, &frame, homography) != 0 || !remapAllowed) {
    motionValid = false;
  } else if (motionValid) {
    (void)mapCurrentLTMGridToPreviousLTMGrid(homography, &frame, gridMap, gridWeights);
  }
}

int32_t CLTMDrvLTM52::computeHomography(const _sQuaternion* rotation, const sMetaData* frame,
                                        float* result) const {
  const sMetaDataLTM& ltm = frame->ltm;
  const float f = ltm.focalLength;
  const float cx = ltm.principalPointX;
  const float cy = ltm.principalPointY;
  // A zero in any of the three counts as no geometry; the focal length is also a divisor below.
  if (f == 0 || cx == 0 || cy == 0) {
    std::copy(kIdentity, kIdentity + 9, result);
    return -1;
  }
  float r[9];
  GVSRotationMatrixFromQuaternion(r, rotation);
  float rc[9];
  // The axis change is its own inverse, so the same matrix on both sides expresses the rotation in
  // camera axes.
  GVSMatrix3x3Multiply(r, defaultCameraToImuRotation, rc);
  float camera[9];
  GVSMatrix3x3Multiply(defaultCameraToImuRotation, rc, camera);
  // Pixel to ray, rotate, then back to pixel. The model is a pure rotation, with no camera
  // translation or scene depth, so no rotation gives the identity up to rounding.
  const float k[9] = {f, 0, cx, 0, f, cy, 0, 0, 1};
  const float kInverse[9] = {1 / f, 0, -cx / f, 0, 1 / f, -cy / f, 0, 0, 1};
  float rk[9];
  GVSMatrix3x3Multiply(camera, kInverse, rk);
  GVSMatrix3x3Multiply(k, rk, result);
  return 0;
}

int32_t CLTMDrvLTM52::mapCurrentLTMGridToPreviousLTMGrid(const float* h, const sMetaData* frame,
                                                         ltmGridpoint* map, float* weights) const {
  for (size_t r = 0; r < ltm_grid::kRows; ++r) {
    for (size_t c = 0; c < ltm_grid::kColumns; ++c) {
      const size_t point = r * ltm_grid::kColumns + c;
      // The grid point is the block's top-left corner: origin 16 and width 240 put column 2 at
      // 496.
      const uint32_t px = blockLayout.originX + blockLayout.blockWidth * static_cast<uint32_t>(c);
      const uint32_t py = blockLayout.originY + blockLayout.blockHeight * static_cast<uint32_t>(r);
      uint32_t x = 0, y = 0, u = 0, v = 0;
      (void)MapCorner(*frame, kDomainBlocks, kDomainCamera, px, py, x, y);
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // The perspective divisor of the homography, shared by both coordinates.
      const float d = h[6] * fx + h[7] * fy + h[8];
      const uint32_t previousX = base::SaturateCast<uint32_t>((h[0] * fx + h[1] * fy + h[2]) / d);
      const uint32_t previousY = base::SaturateCast<uint32_t>((h[3] * fx + h[4] * fy + h[5]) / d);
      (void)MapCorner(*frame, kDomainCamera, kDomainBlocks, previousX, previousY, u, v);
      // Back to grid units, where 1.5 lies halfway between rows 1 and 2. The signed 64-bit
      // difference lets a point above the origin become negative, which OutsideBy needs to see.
      const float row = static_cast<float>(static_cast<int64_t>(v) - blockLayout.originY) /
                        static_cast<float>(blockLayout.blockHeight);
      const float column = static_cast<float>(static_cast<int64_t>(u) - blockLayout.originX) /
                           static_cast<float>(blockLayout.blockWidth);
      map[point] = {row, column};
      const float e = OutsideBy(row, column);
      // The first and last rows switch fully to the current curve as soon as the history leaves
      // the grid, while the others fade over one block. With e = 0.3 the weight is 1 in row 0 and
      // 0.3 in row 2.
      const bool edgeRow = r == 0 || r == ltm_grid::kRows - 1;
      weights[point] = edgeRow ? (e > 0 ? 1.0f : 0.0f) : fminf(1.0f, e);
    }
  }
  return 0;
}

// `state` carries the history: it enters with the previous result and leaves with the blended one,
// ready for the next frame.
void CLTMDrvLTM52::applySpatialFilter(sLtmComputeOutput* state, const sLtmComputeOutput* current,
                                      const ltmGridpoint* map, const float* weights) {
  // Taken before the state's index is replaced below; it tells how far the stored curves are from
  // the current exposure.
  const float ratio =
      static_cast<float>(state->exposureIndex) / static_cast<float>(current->exposureIndex);
  // All the previous curves go to scratch first, because the blend writes into state while later
  // points still read their neighbours' old curves.
  for (size_t block = 0; block < ltm_grid::kBlocks; ++block) {
    if (ratio != 1.0f) {
      ResampleToExposure(state->localCurves[block], ratio, curveScratch[block]);
    } else {
      std::copy(state->localCurves[block], state->localCurves[block] + ltm_grid::kLocalPoints,
                curveScratch[block]);
    }
  }
  state->exposureIndex = current->exposureIndex;
  const auto cellOf = [](float position, size_t lines) {
    // A position that is not a number (no block layout yet) reads the first line.
    return base::SaturateCast<size_t>(std::clamp(position, 0.0f, static_cast<float>(lines - 1)));
  };
  float meanWeight = 0;
  for (size_t point = 0; point < ltm_grid::kBlocks; ++point) {
    const float row = map[point].row, column = map[point].column;
    // The clamp makes a position off the grid read the nearest edge line. On a whole position
    // floor and ceil agree and the fraction is 0, so the curve is taken as it is.
    const size_t r0 = cellOf(std::floor(row), ltm_grid::kRows);
    const size_t r1 = cellOf(std::ceil(row), ltm_grid::kRows);
    const size_t c0 = cellOf(std::floor(column), ltm_grid::kColumns);
    const size_t c1 = cellOf(std::ceil(column), ltm_grid::kColumns);
    const float fy = row - std::floor(row), fx = column - std::floor(column);
    const float* s00 = curveScratch[r0 * ltm_grid::kColumns + c0];
    const float* s01 = curveScratch[r0 * ltm_grid::kColumns + c1];
    const float* s10 = curveScratch[r1 * ltm_grid::kColumns + c0];
    const float* s11 = curveScratch[r1 * ltm_grid::kColumns + c1];
    const float w = weights[point];
    for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) {
      const float interpolated =
          (1 - fy) * ((1 - fx) * s00[k] + fx * s01[k]) + fy * ((1 - fx) * s10[k] + fx * s11[k]);
      // Weight 0 keeps pure history and weight 1 takes the current curve.
      state->localCurves[point][k] = (1 - w) * interpolated + w * current->localCurves[point][k];
    }
    meanWeight += w;
  }
  // Recomputed from the blended curves, since neither frame's own mean describes them.
  for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) {
    float sum = 0;
    for (size_t block = 0; block < ltm_grid::kBlocks; ++block) sum += state->localCurves[block][k];
    state->meanLocalCurve[k] = sum / static_cast<float>(ltm_grid::kBlocks);
  }
  // The global tables have no grid position, so they follow the average weight: 12 of 48 points at
  // weight 1 blend in a quarter of the current tables.
  const float wbar = std::clamp(meanWeight / static_cast<float>(ltm_grid::kBlocks), 0.0f, 1.0f);
  for (size_t i = 0; i < ltm_grid::kGlobalPoints; ++i) {
    state->rgbToneCurve[i] = (1 - wbar) * state->rgbToneCurve[i] + wbar * current->rgbToneCurve[i];
    state->globalLut[i] = (1 - wbar) * state->globalLut[i] + wbar * current->globalLut[i];
  }
  // Copied whole rather than blended; when the current frame has no matrices, the state's stay in
  // place.
  if ((current->validFlags & ltm_valid::kSpatialCcm) != 0) {
    std::copy(&current->spatialCcm[0][0],
              &current->spatialCcm[0][0] + sizeof current->spatialCcm / sizeof(float),
              &state->spatialCcm[0][0]);
  }
  if ((current->validFlags & ltm_valid::kAuxCurve) != 0) {
    std::copy(current->auxCurve, current->auxCurve + ltm_grid::kGlobalPoints, state->auxCurve);
  }
  // Gain and divisor also switch at once, without blending.
  state->outputGain = current->outputGain;
  state->lutDivisor = current->lutDivisor;
  // The bits within kTables come from the current frame; the state's other bits survive.
  state->validFlags = static_cast<uint8_t>((state->validFlags & ~ltm_valid::kTables) |
                                           (current->validFlags & ltm_valid::kTables));
}

}  // namespace q6isp
