// The fixed 4 × 4 gain of the focus plant identification's recursive estimator.
//
// The estimator refines a resonance (f, Q) from a normalised step response y (0 before the step,
// 1 at rest after it; u the normalised drive, 0 then 1) through the parameters
// θ = (a1, a2, b1, b2) of y[n] = a1·y[n−1] + a2·y[n−2] + b1·u[n−1] + b2·u[n−2], started from the
// exact discrete model of (f, Q) at 1 ms and updated each sample as
// θ ← θ + K·φ·(y[n] − φᵀ·θ), φ = (y[n−1], y[n−2], u[n−1], u[n−2]); the final a1, a2 give the
// poles, hence f and Q. K = μ·(R + λI)⁻¹ with R the mean of φ·φᵀ over the nominal plant's step
// response (70 Hz, Q 20), μ = 0.05, λ = 10⁻⁶·trace R. The tool checks that K takes a 10 % wrong
// frequency and a 20 % wrong Q back to within 1 % over the 399 samples of a step.
#include <cmath>
#include <complex>
#include <vector>

#include "q6isp/tools/synthetic_data/data_writer.h"
#include "q6isp/tools/synthetic_data/linear_algebra.h"

namespace synthetic {
namespace {

constexpr double kTs = 0.001;
constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 399;

/// (a1, a2, b1, b2) of the resonance's zero-order hold, unit static gain.
std::vector<double> Model(double f, double q) {
  const double w = 2.0 * kPi * f;
  const double zeta = 0.5 / q;
  Matrix m(3, 3);
  m(0, 1) = 1.0;
  m(1, 0) = -w * w;
  m(1, 1) = -2.0 * zeta * w;
  m(1, 2) = w * w;
  const Matrix e = Exponential(Scaled(m, kTs));
  const double trace = e(0, 0) + e(1, 1);
  const double det = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
  const double b1 = e(0, 2);
  const double b2 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
  return {trace, -det, b1, b2};
}

std::vector<double> StepResponse(const std::vector<double>& theta) {
  std::vector<double> y(kSamples + 2, 0.0);
  for (int n = 2; n < kSamples + 2; ++n) {
    const double u1 = n - 1 >= 2 ? 1.0 : 0.0;
    const double u2 = n - 2 >= 2 ? 1.0 : 0.0;
    y[n] = theta[0] * y[n - 1] + theta[1] * y[n - 2] + theta[2] * u1 + theta[3] * u2;
  }
  return y;
}

Matrix Regressor(const std::vector<double>& y, int n) {
  Matrix phi(4, 1);
  phi(0, 0) = y[n - 1];
  phi(1, 0) = y[n - 2];
  phi(2, 0) = n - 1 >= 2 ? 1.0 : 0.0;
  phi(3, 0) = n - 2 >= 2 ? 1.0 : 0.0;
  return phi;
}

/// f and Q of the poles of z² − a1·z − a2.
void Resonance(const std::vector<double>& theta, double* f, double* q) {
  const std::complex<double> root =
      (theta[0] + std::sqrt(std::complex<double>(theta[0] * theta[0] + 4.0 * theta[1]))) / 2.0;
  const std::complex<double> s = std::log(root) / kTs;
  *f = std::abs(s) / (2.0 * kPi);
  *q = std::abs(s) / (-2.0 * s.real());
}

void Generate(DataWriter& writer) {
  const std::vector<double> y = StepResponse(Model(70.0, 20.0));
  Matrix r(4, 4);
  for (int n = 2; n < kSamples + 2; ++n) {
    const Matrix phi = Regressor(y, n);
    r = r + phi * Transposed(phi);
  }
  r = Scaled(r, 1.0 / kSamples);
  const double lambda = 1e-6 * (r(0, 0) + r(1, 1) + r(2, 2) + r(3, 3));
  const Matrix gain =
      Scaled(Solve(r + Scaled(Matrix::Identity(4), lambda), Matrix::Identity(4)), 0.05);
  const Matrix stored = RoundedToFloat(gain);

  // The check: from a wrong start back to the plant, in the gain as stored.
  std::vector<double> theta = Model(77.0, 16.0);
  for (int n = 2; n < kSamples + 2; ++n) {
    const Matrix phi = Regressor(y, n);
    double error = y[n];
    for (int k = 0; k < 4; ++k) error -= phi(k, 0) * theta[k];
    const Matrix step = Scaled(stored * phi, error);
    for (int k = 0; k < 4; ++k) theta[k] += step(k, 0);
  }
  double f, q;
  Resonance(theta, &f, &q);
  if (std::fabs(f - 70.0) > 0.7 || std::fabs(q - 20.0) > 0.2) {
    Fail("the identification gain does not converge: f %.3f Q %.3f", f, q);
  }
  std::vector<float> values;
  for (const double v : stored.value) values.push_back(static_cast<float>(v));
  char note[120];
  std::snprintf(note, sizeof note,
                "K, row by row; from (77 Hz, Q 16) it ends at (%.2f Hz, Q %.2f).", f, q);
  writer.Floats("kEstimatorGain", values, note);
}

const Registration kRegistration{
    "af_identification", "The focus plant identification's fixed estimator gain (synthetic).",
    &Generate};

}  // namespace
}  // namespace synthetic
