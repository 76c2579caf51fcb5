// The controller generators' shared design pieces.
#include "q6isp/tools/synthetic_data/control_design.h"

#include <cmath>

#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {

/// Zero-order hold of ω0² / (s² + 2ζω0·s + ω0²) by the matrix exponential of [[A, B], [0, 0]]·Ts.
sResonanceHold Hold(double f0, double q, double ts) {
  const double w0 = 2.0 * kPi * f0;
  const double zeta = 0.5 / q;
  Matrix m(3, 3);
  m(0, 1) = 1.0;
  m(1, 0) = -w0 * w0;
  m(1, 1) = -2.0 * zeta * w0;
  m(1, 2) = w0 * w0;
  const Matrix e = Exponential(Scaled(m, ts));
  sResonanceHold h{Matrix(2, 2), Matrix(2, 1)};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) h.phi(i, j) = e(i, j);
    h.gamma(i, 0) = e(i, 2);
  }
  return h;
}

/// The stabilising solution's gain of x[n+1] = A·x + B·u, cost Σ xᵀQx + R·u²: u = K·x.
Matrix Lqr(const Matrix& a, const Matrix& b, const Matrix& q, double r) {
  Matrix p = q;
  Matrix k(1, a.rows);
  for (int iteration = 0; iteration < 200000; ++iteration) {
    const Matrix btp = Transposed(b) * p;
    const double denominator = r + (btp * b)(0, 0);
    k = Scaled(btp * a, -1.0 / denominator);
    const Matrix next = q + Transposed(a) * p * a + Transposed(a) * p * b * k;
    double change = 0.0;
    for (size_t i = 0; i < p.value.size(); ++i) {
      change = std::fmax(change, std::fabs(next.value[i] - p.value[i]));
    }
    p = next;
    if (change < 1e-12 * (1.0 + std::fabs(p.value[0]))) break;
  }
  return k;
}

/// The steady-state predictor gain of the resonance model on the measured position.
Matrix Kalman(const Matrix& phi, double processNoise, double measurementNoise) {
  Matrix c(1, 2);
  c(0, 0) = 1.0;
  const Matrix l = Lqr(Transposed(phi), Transposed(c), Scaled(Matrix::Identity(2), processNoise),
                       measurementNoise);
  return Scaled(Transposed(l), -1.0);  // 2 × 1
}

/// (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²) in controllable form.
sSection Biquad(double b0, double b1, double b2, double a1, double a2) {
  sSection s{Matrix(2, 2), Matrix(2, 1), Matrix(1, 2), b0};
  s.a(0, 0) = -a1;
  s.a(0, 1) = -a2;
  s.a(1, 0) = 1.0;
  s.b(0, 0) = 1.0;
  s.c(0, 0) = b1 - b0 * a1;
  s.c(0, 1) = b2 - b0 * a2;
  return s;
}

/// A notch at f Hz with pole radius r, unit static gain.
sSection Notch(double f, double r) {
  const double theta = 2.0 * kPi * f * kTs;
  const double a1 = -2.0 * r * std::cos(theta);
  const double a2 = r * r;
  const double n1 = -2.0 * std::cos(theta);
  const double gain = (1.0 + a1 + a2) / (2.0 + n1);
  return Biquad(gain, gain * n1, gain, a1, a2);
}

/// The Tustin low-pass of corner fc Hz, unit static gain.
sSection Lag(double fc) {
  const double tau = 1.0 / (2.0 * kPi * fc);
  const double k = kTs / (2.0 * tau + kTs);
  const double a = (2.0 * tau - kTs) / (2.0 * tau + kTs);
  sSection s{Matrix(1, 1), Matrix(1, 1), Matrix(1, 1), k};
  // y = k·(u + u1) + a·y1: state y1 + ... in the form x = k·u1 + a·y1.
  s.a(0, 0) = a;
  s.b(0, 0) = k + a * k;
  s.c(0, 0) = 1.0;
  return s;
}

/// first, then second.
sSection Cascade(const sSection& first, const sSection& second) {
  const int n1 = first.a.rows;
  const int n2 = second.a.rows;
  sSection s{Matrix(n1 + n2, n1 + n2), Matrix(n1 + n2, 1), Matrix(1, n1 + n2), second.d * first.d};
  Place(s.a, 0, 0, first.a);
  Place(s.a, n1, 0, second.b * first.c);
  Place(s.a, n1, n1, second.a);
  Place(s.b, 0, 0, first.b);
  Place(s.b, n1, 0, Scaled(second.b, first.d));
  Place(s.c, 0, 0, Scaled(first.c, second.d));
  Place(s.c, 0, n1, second.c);
  return s;
}

sSection Chain(const std::vector<sSection>& sections) {
  Require(!sections.empty(), "no sections to chain");
  sSection s = sections[0];
  for (size_t i = 1; i < sections.size(); ++i) s = Cascade(s, sections[i]);
  return s;
}

}  // namespace synthetic
