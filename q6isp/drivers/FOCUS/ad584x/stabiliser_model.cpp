/*
 * Set builds H and B one column per axis, a direction times a scale, and hands them to
 * SetMatrices, which stores them and derives B's inverse. Position then reads through H,
 * OpenLoopDrive goes through the inverse and ends in LimitDrive, and PositionOfDrive goes back
 * through B. SetMatrices leaves the calibration alone, so Position keeps using the coupling and
 * neutral reading of the last Set.
 */
#include "stabiliser_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"

namespace ad584x {
namespace {

int32_t LimitPosition(float value) {
  // The negated comparison is also true for NaN, which must not reach the integer cast below,
  // where its conversion is undefined.
  if (!(value >= -static_cast<float>(CStabiliserModel::kPositionLimit))) {
    return value != value ? 0 : -CStabiliserModel::kPositionLimit;
  }
  if (value >= static_cast<float>(CStabiliserModel::kPositionLimit)) {
    return CStabiliserModel::kPositionLimit;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

StabiliserCalibration StabiliserCalibration::From(const q6isp::sOisCalData& record) {
  // The record's parser names hold these by position and type.
  StabiliserCalibration c;
  // Values keep their fixed-point form here; Set and Position divide out the fraction bits.
  c.hToMicrons = {record.gainX, record.gainY};
  c.emCoupling = {record.crossX, record.crossY};
  c.neutralHallPosition = {record.hallOffsetX, record.hallOffsetY};
  c.micronsToB = {record.hallBiasX, record.hallBiasY};
  c.radiansFromXtoH = {record.axisAngleX, record.axisAngleY};
  c.radiansFromXtoB = {record.tiltAngleX, record.tiltAngleY};
  return c;
}

void CStabiliserModel::Set(const StabiliserCalibration& calibration) {
  calibration_ = calibration;
  for (size_t axis = 0; axis < 2; ++axis) {
    // From 16 fraction bits to Q8 µm: 65536, 1 µm a count, becomes 256.
    const float k = static_cast<float>(calibration.hToMicrons[axis]) / 256.0f;
    h_[0][axis] = std::cos(calibration.radiansFromXtoH[axis]) * k;
    h_[1][axis] = std::sin(calibration.radiansFromXtoH[axis]) * k;
    // A zero scale leaves that axis without drive rather than with an infinite one.
    const float m = calibration.micronsToB[axis];
    // m / 256 codes per µm is 256 / m µm per code, and Q8 brings another 256: m = 512 gives 128,
    // half a µm per code.
    const float scale = m == 0.0f ? 0.0f : 65536.0f / m;
    b_[0][axis] = std::cos(calibration.radiansFromXtoB[axis]) * scale;
    b_[1][axis] = std::sin(calibration.radiansFromXtoB[axis]) * scale;
  }
  SetMatrices(h_, b_);
}

void CStabiliserModel::SetMatrices(const Matrix2& hall, const Matrix2& drive) {
  h_ = hall;
  b_ = drive;
  det_ = b_[0][0] * b_[1][1] - b_[1][0] * b_[0][1];
  // One zero column in B is enough to make the determinant 0. The inverse is then all zeros and
  // OpenLoopDrive gives 0 on both axes.
  if (det_ == 0.0f) {
    c_ = {};
    return;
  }
  c_ = {{{b_[1][1] / det_, -b_[0][1] / det_}, {-b_[1][0] / det_, b_[0][0] / det_}}};
}

StabiliserPosition CStabiliserModel::Position(int16_t wx, int16_t wy, int16_t rawX, int16_t rawY,
                                              float ax, float ay) const {
  // The coil's own field comes off first, in Hall counts: a coupling of 32768 is half a count per
  // code, so a drive of 100 takes off 50.
  const float x = wx - static_cast<float>(calibration_.emCoupling[0]) * rawX / 65536.0f;
  const float y = wy - static_cast<float>(calibration_.emCoupling[1]) * rawY / 65536.0f;
  const float px = x - ax - static_cast<float>(calibration_.neutralHallPosition[0]) / 256.0f;
  const float py = y - ay - static_cast<float>(calibration_.neutralHallPosition[1]) / 256.0f;
  return {LimitPosition(h_[0][0] * px + h_[0][1] * py),
          LimitPosition(h_[1][0] * px + h_[1][1] * py)};
}

StabiliserDrive CStabiliserModel::OpenLoopDrive(int32_t x, int32_t y, bool boost,
                                                int32_t sumLimit) const {
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  return LimitDrive(base::SaturateCast<int32_t>(c_[0][0] * fx + c_[0][1] * fy),
                    base::SaturateCast<int32_t>(c_[1][0] * fx + c_[1][1] * fy), boost, sumLimit);
}

StabiliserDrive LimitDrive(int32_t dx, int32_t dy, bool boost, int32_t sumLimit) {
  const int32_t limit =
      boost ? CStabiliserModel::kBoostedDriveLimit : CStabiliserModel::kDriveLimit;
  // Clamping comes before std::abs, which is undefined for INT32_MIN.
  dx = std::clamp(dx, -limit, limit);
  dy = std::clamp(dy, -limit, limit);
  const int32_t sum = std::abs(dx) + std::abs(dy);
  if (sum > sumLimit) {
    // One factor for both axes keeps the direction of the drive: (900, -784) unboosted is clamped
    // to (784, -784), and a sumLimit of 784 halves that to (392, -392).
    const float factor = static_cast<float>(sumLimit) / static_cast<float>(sum);
    dx = base::SaturateCast<int32_t>(static_cast<float>(dx) * factor);
    dy = base::SaturateCast<int32_t>(static_cast<float>(dy) * factor);
  }
  return {static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
}

StabiliserPosition CStabiliserModel::PositionOfDrive(int16_t rawX, int16_t rawY) const {
  return {base::SaturateCast<int32_t>(b_[0][0] * rawX + b_[0][1] * rawY),
          base::SaturateCast<int32_t>(b_[1][0] * rawX + b_[1][1] * rawY)};
}

}  // namespace ad584x
