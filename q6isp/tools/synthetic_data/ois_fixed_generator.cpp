// The thirteen fixed-coefficient stabiliser position controllers (the maker's tables: A row by
// row n × n, B n × 2 (reference, position), C n).
//
// Each is an LQI/LQG design for one stabiliser axis's plant (a resonance of quality factor 6 to
// 25 and unit static gain, sampled at 1 kHz, the command one sample late), in the state order
// (integrator, resonance position and velocity estimates, previous command, further sections):
//   - a predictor observer of the resonance with its steady-state Kalman gain, fed by the
//     previous command;
//   - linear-quadratic feedback on (integral of Ts·(reference − position), the estimates, the
//     previous command); its integral weight is searched so that the output's first weight is
//     the one the table fixes, where it fixes one;
//   - a 500 Hz lag on the command (five- and nine-state members), and in the nine-state members
//     two second-order low-passes at 400 Hz on the position the observer takes (their output
//     weights are 0);
//   - the integrator scaled to the member's first-row step; "reference integrator" members then
//     take the integrator into coordinates in which its first row of B is (step, 0);
//   - where the table fixes the whole output row, a change of the remaining coordinates that
//     meets it.
// The closed loop with the plant is required stable (LAPACK's eigenvalues, in single precision).
#include <cmath>
#include <string>
#include <vector>

#include "q6isp/tools/synthetic_data/control_design.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

struct sMember {
  const char* name;
  int order;  // 5 or 9
  double f0, q;
  double step;
  bool referenceIntegrator;
  std::vector<double> givenC;  // the fixed leading weights (all n when the row is given)
};

struct sController {
  Matrix a, b, c;
};

/// Butterworth low-pass at fc by the bilinear transform, as a biquad section.
sSection LowPass(double fc) {
  const double k = std::tan(kPi * fc * kTs);
  const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
  const double b0 = k * k * norm;
  return Biquad(b0, 2.0 * b0, b0, 2.0 * (k * k - 1.0) * norm,
                (1.0 - std::sqrt(2.0) * k + k * k) * norm);
}

/// The loop for an integral weight.
sController Design(const sMember& m, const sResonanceHold& plant, double integralWeight) {
  const sSection out = Lag(500.0);
  const bool filtered = m.order == 9;
  const sSection meas = filtered ? Cascade(LowPass(400.0), LowPass(400.0)) : sSection{};
  const int nm = filtered ? meas.a.rows : 0;
  const int n = 4 + out.a.rows + nm;
  Require(n == m.order, "a member's order does not match its sections");

  // Feedback on (xi, position, velocity, previous command).
  Matrix as(4, 4);
  as(0, 0) = 1.0;
  as(0, 1) = -kTs;
  Place(as, 1, 1, plant.phi);
  Place(as, 1, 3, plant.gamma);
  Matrix bs(4, 1);
  bs(3, 0) = 1.0;
  Matrix weights(4, 4);
  weights(0, 0) = integralWeight;
  weights(1, 1) = 1e4;
  weights(3, 3) = 1e-4;
  const Matrix k = Lqr(as, bs, weights, 1.0);
  const Matrix l = Kalman(plant.phi, 1e-2, 1e-4);

  sController ctl{Matrix(n, n), Matrix(n, 2), Matrix(1, n)};
  ctl.a(0, 0) = 1.0;
  ctl.b(0, 0) = kTs;
  ctl.b(0, 1) = -kTs;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) ctl.a(1 + i, 1 + j) = plant.phi(i, j);
    ctl.a(1 + i, 1) -= l(i, 0);
    ctl.a(1 + i, 3) = plant.gamma(i, 0);
  }
  for (int j = 0; j < 4; ++j) ctl.a(3, j) = k(0, j);
  const int f0 = 4;
  Place(ctl.a, f0, 0, out.b * k);
  Place(ctl.a, f0, f0, out.a);
  Place(ctl.c, 0, 0, Scaled(k, out.d));
  Place(ctl.c, 0, f0, out.c);
  if (filtered) {
    // The observer takes the filtered position: L·(Cm·m + Dm·y − x̂1).
    const int m0 = f0 + out.a.rows;
    Place(ctl.a, m0, m0, meas.a);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < nm; ++j) ctl.a(1 + i, m0 + j) = l(i, 0) * meas.c(0, j);
      ctl.b(1 + i, 1) = l(i, 0) * meas.d;
    }
    for (int i = 0; i < nm; ++i) ctl.b(m0 + i, 1) = meas.b(i, 0);
  } else {
    ctl.b(1, 1) = l(0, 0);
    ctl.b(2, 1) = l(1, 0);
  }
  return ctl;
}

/// x' = S·x for an invertible S.
sController Transform(const sController& ctl, const Matrix& s, const Matrix& inverse) {
  return {s * ctl.a * inverse, s * ctl.b, ctl.c * inverse};
}

/// The integrator scaled to the member's step.
sController ScaleIntegrator(const sController& ctl, double step) {
  const int n = ctl.a.rows;
  Matrix s = Matrix::Identity(n), inverse = Matrix::Identity(n);
  s(0, 0) = step / kTs;
  inverse(0, 0) = kTs / step;
  return Transform(ctl, s, inverse);
}

/// x0' = x0 + w·x_rest with w ⟂ the rest's reference column and w·(position column) = step, so
/// that B's first row becomes (step, 0).
sController ReferenceIntegrator(const sController& ctl, double step) {
  const int n = ctl.a.rows;
  double norm = 0.0;
  for (int i = 1; i < n; ++i) {
    Require(std::fabs(ctl.b(i, 0)) < 1e-15, "the reference reaches more than the integrator");
    norm += ctl.b(i, 1) * ctl.b(i, 1);
  }
  Matrix s = Matrix::Identity(n), inverse = Matrix::Identity(n);
  for (int i = 1; i < n; ++i) {
    s(0, i) = step * ctl.b(i, 1) / norm;
    inverse(0, i) = -s(0, i);
  }
  return Transform(ctl, s, inverse);
}

/// A change of coordinates 1..n−1 that makes the output row the given one (its first weight is
/// already right): diagonal scaling, then I + a·bᵀ on the rest.
sController MeetOutputRow(const sController& ctl, const std::vector<double>& given) {
  const int n = ctl.a.rows;
  Matrix scale = Matrix::Identity(n), unscale = Matrix::Identity(n);
  for (int i = 1; i < n; ++i) {
    if (std::fabs(ctl.c(0, i)) > 1e-12 && std::fabs(given[i]) > 1e-12) {
      scale(i, i) = ctl.c(0, i) / given[i];
      unscale(i, i) = 1.0 / scale(i, i);
    }
  }
  const sController scaled = Transform(ctl, scale, unscale);
  Matrix cg(1, n), a(n, 1), bt(1, n);
  double norm = 0.0;
  for (int i = 1; i < n; ++i) norm += given[i] * given[i];
  for (int i = 1; i < n; ++i) {
    cg(0, i) = given[i];
    a(i, 0) = given[i] / norm;
    bt(0, i) = scaled.c(0, i) - given[i];
  }
  const double pivot = 1.0 + (bt * a)(0, 0);
  Require(std::fabs(pivot) > 1e-3, "the output row cannot be met");
  const Matrix s = Matrix::Identity(n) + a * bt;
  const Matrix inverse = Matrix::Identity(n) - Scaled(a * bt, 1.0 / pivot);
  sController out = Transform(scaled, s, inverse);
  for (int i = 1; i < n; ++i) {
    Require(std::fabs(out.c(0, i) - given[i]) < 1e-6 * (1.0 + std::fabs(given[i])),
            "the output row is not met");
  }
  return out;
}

/// Closed loop of the plant (command one sample late) with the controller as stored.
double ClosedLoopRadius(const sController& ctl, const sResonanceHold& plant) {
  const Matrix a = RoundedToFloat(ctl.a), b = RoundedToFloat(ctl.b), c = RoundedToFloat(ctl.c);
  const int n = a.rows;
  Matrix m(3 + n, 3 + n);
  Place(m, 0, 0, plant.phi);
  Place(m, 0, 2, plant.gamma);
  for (int j = 0; j < n; ++j) m(2, 3 + j) = c(0, j);
  for (int i = 0; i < n; ++i) m(3 + i, 0) = b(i, 1);
  Place(m, 3, 3, a);
  return SpectralRadius(m);
}

sController Build(const sMember& m) {
  const sResonanceHold plant = Hold(m.f0, m.q);
  double weight = 2e7;
  if (!m.givenC.empty()) {
    // The first output weight is Df·K0·Ts/step; K0 grows with the integral weight.
    const double wanted = m.givenC[0];
    double low = 1e3, high = 1e14;
    for (int i = 0; i < 200; ++i) {
      const double mid = std::sqrt(low * high);
      const double c0 = ScaleIntegrator(Design(m, plant, mid), m.step).c(0, 0);
      (c0 < wanted ? low : high) = mid;
    }
    weight = std::sqrt(low * high);
  }
  sController ctl = ScaleIntegrator(Design(m, plant, weight), m.step);
  if (!m.givenC.empty()) {
    Require(std::fabs(ctl.c(0, 0) - m.givenC[0]) < 1e-6 * std::fabs(m.givenC[0]),
            "the first output weight is out of the design's reach");
    ctl.c(0, 0) = m.givenC[0];
  }
  if (m.referenceIntegrator) ctl = ReferenceIntegrator(ctl, m.step);
  if (static_cast<int>(m.givenC.size()) == m.order) ctl = MeetOutputRow(ctl, m.givenC);
  return ctl;
}

void Generate(DataWriter& writer) {
  const std::vector<sMember> members = {
      {"kLQGv14", 5, 80.0, 8.0, 0.03125, false, {10.87, -2.8991, 1.6837, -1.4141, 1.2682}},
      {"kLQGv15", 5, 75.0, 6.0, 0.03125, false, {}},
      {"kLQGv16", 5, 85.0, 12.0, 0.03125, false, {}},
      {"kLQGv17", 5, 70.0, 18.0, 0.015625, false, {}},
      {"kLQGv18", 5, 90.0, 25.0, 0.0078125, false, {}},
      {"kLQIvA3p11X", 5, 75.0, 6.0, 0.001, true, {226.93}},
      {"kLQIvA3p11Y", 5, 77.0, 6.0, 0.001, true, {}},
      {"kLQIvA5p0X", 9, 70.0, 15.0, 0.000782305, false, {267.28}},
      {"kLQIvA5p0Y", 9, 72.0, 15.0, 0.000781666, false, {}},
      {"kLQIvM3p05X", 9, 85.0, 25.0, 0.000696546, true, {}},
      {"kLQIvM3p05Y", 9, 83.0, 25.0, 0.000779406, true, {}},
      {"kLQIvM4p1X", 5, 80.0, 10.0, 0.001, false, {}},
      {"kLQIvM4p1Y", 5, 82.0, 10.0, 0.001, false, {}},
  };
  for (const sMember& m : members) {
    sController ctl = Build(m);
    if (m.name == std::string("kLQGv17")) {
      // Its last two output weights are 0: the lag and the previous command feed C only
      // through the rest.
      std::vector<double> row(5);
      for (int i = 0; i < 5; ++i) row[i] = ctl.c(0, i);
      row[3] = row[4] = 0.0;
      row[1] = std::hypot(row[1], row[3]) * (row[1] < 0 ? -1.0 : 1.0);
      ctl = MeetOutputRow(ctl, row);
      ctl.c(0, 3) = ctl.c(0, 4) = 0.0;
    }
    const double radius = ClosedLoopRadius(ctl, Hold(m.f0, m.q));
    if (!(radius < 0.9995)) Fail("%s: the closed loop is not stable (radius %.6f)", m.name, radius);
    const auto floats = [](const Matrix& part) {
      std::vector<float> out;
      for (const double v : part.value) out.push_back(static_cast<float>(v));
      return out;
    };
    char note[200];
    std::snprintf(note, sizeof note,
                  "%d states for %.0f Hz, Q %.0f; step %.9g; closed-loop spectral radius %.4f.",
                  m.order, m.f0, m.q, m.step, radius);
    writer.Floats(std::string(m.name) + "A", floats(ctl.a), std::string(note) + "\nA, row by row.");
    writer.Floats(std::string(m.name) + "B", floats(ctl.b), "B, row by row (reference, position).");
    writer.Floats(std::string(m.name) + "C", floats(ctl.c));
  }
}

const Registration kRegistration{
    "ois_fixed",
    "The fixed stabiliser controllers' tables: A (n × n), B (n × 2), C (n), row by row.",
    &Generate};

}  // namespace
}  // namespace synthetic
