// The ellipsoid fit: a symmetric matrix A and a vector b such that |A x + b| = 1 for the field
// samples x, found by Gauss-Newton on the nine terms. Each iteration solves the normal equations
// through their U-D factors; the fit stops after 100 iterations or once the sum of squared
// residuals improves by less than 1 %. A factor that is not positive, or a fitted radius that is
// not, abandons the fit.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

struct EllipsoidFit {
  std::array<float, 9> matrix;  ///< Row by row.
  Vector3 linear;
  float residual;      ///< Mean squared residual, relative.
  float rms_residual;  ///< µT.
  Vector3 direction;   ///< The calibrated samples' mean direction, unit or zero.
  float spread;        ///< 1 - the mean resultant length of the calibrated directions.
  size_t iterations;
};

inline constexpr size_t kFitTerms = 9;
using FitMatrix = std::array<std::array<double, kFitTerms>, kFitTerms>;
using FitVector = std::array<double, kFitTerms>;

/// Solves N x = g for a symmetric N through N = U D U'. Empty, with the bad factor logged, unless
/// every factor of D is positive.
std::optional<FitVector> SolveUD(const FitMatrix& n, const FitVector& g);

/// Starts from `start` when its level is non-zero, else from the sphere about the samples' centre.
std::optional<EllipsoidFit> FitEllipsoid(std::span<const Vector3> samples,
                                         const CalibrationRecord& start);

/// The sum of squared residuals | |A x + b| - 1 | over the samples.
double SumOfSquares(std::span<const Vector3> samples, const std::array<float, 9>& matrix,
                    const Vector3& linear);

}  // namespace tz
