// The AD584x stabiliser's calibrated geometry: the Hall matrix H (Hall counts to Q8 µm), the drive
// matrix B (drive codes to Q8 µm) and its inverse, from each axis's direction and scale; the
// position from the two Hall samples with the coil drive and neutral reading taken out; and the
// open-loop drives for a target, limited per axis and in sum.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace ad584x {

/// What the geometry reads of the stabiliser's calibration, by axis X, Y.
struct StabiliserCalibration {
  std::array<int32_t, 2> hToMicrons{};           ///< µm per Hall count, 16 fraction bits.
  std::array<int32_t, 2> emCoupling{};           ///< Hall counts per drive code, 16 fraction bits.
  std::array<int32_t, 2> neutralHallPosition{};  ///< Hall counts, 8 fraction bits.
  std::array<int16_t, 2> micronsToB{};           ///< Drive codes per µm, 8 fraction bits.
  std::array<float, 2> radiansFromXtoH{};
  std::array<float, 2> radiansFromXtoB{};

  static StabiliserCalibration From(const q6isp::sOisCalData& record);
};

using Matrix2 = std::array<std::array<float, 2>, 2>;

struct StabiliserPosition {
  int32_t x, y;  ///< Q8 µm, within ±500 µm.
};
struct StabiliserDrive {
  int16_t x, y;
};

class CStabiliserModel {
 public:
  static constexpr int32_t kPositionLimit = 128000;  ///< 500 µm.
  static constexpr int16_t kDriveLimit = 784;
  static constexpr int16_t kBoostedDriveLimit = 1023;

  void Set(const StabiliserCalibration& calibration);
  /// Replaces H and B (the quadratic gain model moves them with the position); B's inverse
  /// follows, or is zero where B has none.
  void SetMatrices(const Matrix2& hall, const Matrix2& drive);

  /// The position of Hall samples (wx, wy, signs applied) with the coils at (rawX, rawY) and the
  /// focus coil's share (ax, ay) in Hall counts.
  StabiliserPosition Position(int16_t wx, int16_t wy, int16_t rawX, int16_t rawY, float ax,
                              float ay) const;
  /// The coil drives that put the stabiliser at (x, y) Q8 µm, open loop.
  StabiliserDrive OpenLoopDrive(int32_t x, int32_t y, bool boost, int32_t sumLimit) const;
  /// Where drives put the stabiliser: B x raw (Q8 µm).
  StabiliserPosition PositionOfDrive(int16_t rawX, int16_t rawY) const;

  const Matrix2& hall() const { return h_; }
  const Matrix2& drive() const { return b_; }
  const Matrix2& inverseDrive() const { return c_; }
  float determinant() const { return det_; }

 private:
  StabiliserCalibration calibration_{};
  Matrix2 h_{}, b_{}, c_{};
  float det_ = 0.0f;
};

/// Drives limited to ±784 (±1023 boosted), then scaled together to the drive-sum limit.
StabiliserDrive LimitDrive(int32_t dx, int32_t dy, bool boost, int32_t sumLimit);

}  // namespace ad584x
