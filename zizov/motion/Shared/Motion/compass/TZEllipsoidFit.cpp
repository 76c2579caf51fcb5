/*
 * Fits the nine terms by repeated linearised least squares in double precision and returns the
 * result as floats. FitEllipsoid picks the starting terms, then each pass has NormalEquations
 * build the system at the current terms and SolveUD yield the step that is subtracted from them.
 * Once the passes end, the diagonal is checked, SumOfSquares measures the rounded result, and
 * Directions fills in the spread and mean direction. A failure in the solver or the diagonal check
 * returns an empty optional, not a partial fit.
 */
#include "zizov/motion/Shared/Motion/compass/TZEllipsoidFit.h"

#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr size_t kLargestIterations = 100;
constexpr double kLeastImprovement = 0.01;
/// A factor this small against its diagonal is taken as zero.
constexpr double kSingular = 1e-12;

/// The terms in order: a11, a12, a13, a22, a23, a33, b1, b2, b3.
struct Terms {
  std::array<double, kFitTerms> p;

  // Only the upper triangle of the row-by-row matrix is read; matrix() writes the mirrored
  // elements back, so the fit stays symmetric.
  static Terms From(const std::array<float, 9>& a, const Vector3& b) {
    return {{a[0], a[1], a[2], a[4], a[5], a[8], b[0], b[1], b[2]}};
  }
  std::array<float, 9> matrix() const {
    const auto f = [](double v) { return static_cast<float>(v); };
    return {f(p[0]), f(p[1]), f(p[2]), f(p[1]), f(p[3]), f(p[4]), f(p[2]), f(p[4]), f(p[5])};
  }
  Vector3 linear() const {
    return {static_cast<float>(p[6]), static_cast<float>(p[7]), static_cast<float>(p[8])};
  }
  std::array<double, 3> apply(const Vector3& x) const {
    return {p[0] * x[0] + p[1] * x[1] + p[2] * x[2] + p[6],
            p[1] * x[0] + p[3] * x[1] + p[4] * x[2] + p[7],
            p[2] * x[0] + p[4] * x[1] + p[5] * x[2] + p[8]};
  }
};

Terms SphereAbout(std::span<const Vector3> samples) {
  std::array<double, 3> centre{};
  for (const Vector3& x : samples) {
    for (size_t i = 0; i < 3; ++i) centre[i] += x[i];
  }
  for (double& c : centre) c /= static_cast<double>(samples.size());
  double radius = 0.0;
  for (const Vector3& x : samples) {
    radius += std::hypot(x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]);
  }
  radius /= static_cast<double>(samples.size());
  // Scaling by 1 / radius puts the average sample at distance 1: centre (10, 0, 0) and radius 50
  // give s = 0.02 and b1 = -0.2, so (60, 0, 0) maps to 1. A radius of 0 gives all-zero terms, for
  // which the samples are skipped and SolveUD finds a zero factor.
  const double s = radius > 0.0 ? 1.0 / radius : 0.0;
  return {{s, 0, 0, s, 0, s, -s * centre[0], -s * centre[1], -s * centre[2]}};
}

/// The normal equations J'J and J'r at `terms`, and the sum of squared residuals.
double NormalEquations(std::span<const Vector3> samples, const Terms& terms, FitMatrix& n,
                       FitVector& g) {
  n = {};
  g = {};
  double sum = 0.0;
  for (const Vector3& x : samples) {
    const std::array<double, 3> y = terms.apply(x);
    const double norm = std::hypot(y[0], y[1], y[2]);
    if (norm == 0.0) continue;
    const double u[3] = {y[0] / norm, y[1] / norm, y[2] / norm};
    const double r = norm - 1.0;
    // Derivatives of |A x + b| by each term. An off-diagonal term stands in two rows of A, hence
    // its two products.
    const double j[kFitTerms] = {u[0] * x[0],
                                 u[0] * x[1] + u[1] * x[0],
                                 u[0] * x[2] + u[2] * x[0],
                                 u[1] * x[1],
                                 u[1] * x[2] + u[2] * x[1],
                                 u[2] * x[2],
                                 u[0],
                                 u[1],
                                 u[2]};
    for (size_t a = 0; a < kFitTerms; ++a) {
      g[a] += j[a] * r;
      for (size_t b = a; b < kFitTerms; ++b) n[a][b] += j[a] * j[b];
    }
    sum += r * r;
  }
  for (size_t a = 0; a < kFitTerms; ++a) {
    for (size_t b = 0; b < a; ++b) n[a][b] = n[b][a];
  }
  return sum;
}

/// Mean calibrated direction, and its resultant length.
void Directions(std::span<const Vector3> samples, const Terms& terms, EllipsoidFit& fit) {
  std::array<double, 3> sum{};
  for (const Vector3& x : samples) {
    const std::array<double, 3> y = terms.apply(x);
    const double norm = std::hypot(y[0], y[1], y[2]);
    if (norm == 0.0) continue;
    for (size_t i = 0; i < 3; ++i) sum[i] += y[i] / norm;
  }
  const double length = std::hypot(sum[0], sum[1], sum[2]);
  // Identical directions give a mean of 1 and a spread of 0; directions that cancel out give a
  // spread of 1.
  const double mean = length / static_cast<double>(samples.size());
  fit.spread = static_cast<float>(1.0 - mean);
  fit.direction = {};
  if (length > 0.0) {
    for (size_t i = 0; i < 3; ++i) fit.direction[i] = static_cast<float>(sum[i] / length);
  }
}

}  // namespace

std::optional<FitVector> SolveUD(const FitMatrix& n, const FitVector& g) {
  FitMatrix u{};
  FitVector d{};
  // Columns go from last to first because d[j] and column j of U are built from the columns to
  // their right.
  for (size_t j = kFitTerms; j-- > 0;) {
    double dj = n[j][j];
    for (size_t k = j + 1; k < kFitTerms; ++k) dj -= u[j][k] * u[j][k] * d[k];
    // The threshold is relative to the diagonal, so it does not depend on the scale of the
    // samples, and a zero diagonal is caught too.
    if (std::fabs(dj) <= kSingular * std::fabs(n[j][j])) {
      TZ_LOG(1, "D[%zu] == 0, semidefinite matrix!", j);
      return std::nullopt;
    }
    if (dj < 0.0) {
      TZ_LOG(1, "D(%zu) <= 0 non-positive definite matrix!", j);
      return std::nullopt;
    }
    d[j] = dj;
    u[j][j] = 1.0;
    for (size_t i = 0; i < j; ++i) {
      double uij = n[i][j];
      for (size_t k = j + 1; k < kFitTerms; ++k) uij -= u[i][k] * u[j][k] * d[k];
      u[i][j] = uij / dj;
    }
  }
  // U z = g, then U' x = z / D.
  FitVector z{};
  for (size_t i = kFitTerms; i-- > 0;) {
    z[i] = g[i];
    for (size_t k = i + 1; k < kFitTerms; ++k) z[i] -= u[i][k] * z[k];
  }
  FitVector x{};
  for (size_t i = 0; i < kFitTerms; ++i) {
    x[i] = z[i] / d[i];
    for (size_t k = 0; k < i; ++k) x[i] -= u[k][i] * x[k];
  }
  return x;
}

double SumOfSquares(std::span<const Vector3> samples, const std::array<float, 9>& matrix,
                    const Vector3& linear) {
  const Terms terms = Terms::From(matrix, linear);
  double sum = 0.0;
  for (const Vector3& x : samples) {
    const std::array<double, 3> y = terms.apply(x);
    const double r = std::hypot(y[0], y[1], y[2]) - 1.0;
    sum += r * r;
  }
  return sum;
}

std::optional<EllipsoidFit> FitEllipsoid(std::span<const Vector3> samples,
                                         const CalibrationRecord& start) {
  // Nine unknowns need at least nine samples; this also keeps the divisions by the sample count
  // away from zero.
  if (samples.size() < kFitTerms) return std::nullopt;
  Terms terms = SphereAbout(samples);
  if (start.level != 0) {
    std::array<float, 9> a{};
    for (size_t i = 0; i < 9; ++i) a[i] = start.matrix[i];
    terms = Terms::From(a, {start.linear[0], start.linear[1], start.linear[2]});
  }
  FitMatrix n;
  FitVector g;
  Terms previous = terms;
  double previous_sum = 0.0;
  size_t iteration = 0;
  for (; iteration < kLargestIterations; ++iteration) {
    const double sum = NormalEquations(samples, terms, n, g);
    if (iteration > 0) {
      // A step that made the sum worse is undone, and the next test then ends the loop because the
      // gain is negative. A small gain keeps its step: from 2.00 to 1.99 is under 1 %, so the fit
      // stops there.
      if (sum > previous_sum) terms = previous;
      if (previous_sum - sum < kLeastImprovement * previous_sum) break;
    }
    const std::optional<FitVector> step = SolveUD(n, g);
    if (!step) return std::nullopt;
    previous = terms;
    previous_sum = sum;
    for (size_t a = 0; a < kFitTerms; ++a) terms.p[a] -= (*step)[a];
  }
  EllipsoidFit fit{.matrix = terms.matrix(), .linear = terms.linear(), .iterations = iteration};
  const double radius = (1.0 / terms.p[0] + 1.0 / terms.p[3] + 1.0 / terms.p[5]) / 3.0;
  // Written as a negated conjunction so that NaN terms fail as well.
  if (!(terms.p[0] > 0.0 && terms.p[3] > 0.0 && terms.p[5] > 0.0 && radius > 0.0)) {
    TZ_LOG(1, "invalid radius, bailing!");
    return std::nullopt;
  }
  // Measured again because the loop may have put earlier terms back, and on the float matrix that
  // callers receive.
  const double mean =
      SumOfSquares(samples, fit.matrix, fit.linear) / static_cast<double>(samples.size());
  fit.residual = static_cast<float>(mean);
  // The mean radius turns the relative residual into a field strength: a mean of 0.0004 at 50 µT
  // gives 50 * 0.02 = 1 µT.
  fit.rms_residual = static_cast<float>(radius * std::sqrt(mean));
  Directions(samples, terms, fit);
  return fit;
}

}  // namespace tz
