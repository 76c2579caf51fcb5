// The state and input matrices of the fixed position controllers whose output rows are given but
// whose A and B are the maker's tuning: the seven-state "NV", the six-state "UT" and the
// eight-state 75 Hz and 85 Hz notch members.
//
// Each is designed for the board's focus plant, a 70 Hz resonance of quality factor 20 and unit
// static gain sampled at 1 kHz, whose command takes effect one sample late:
//   1. the four-state observer loop of the fixed family: a model of the resonance corrected by a
//      predictor observer on the measured position (steady-state Kalman gain), the previous command
//      as the model's input, the integral of Ts·(target − position), and linear-quadratic state
//      feedback on those four states, with the member's feed-through D;
//   2. its command passed through the member's further sections (notches, a lag);
//   3. a change of state coordinates that gives the realisation the member's output row C, the
//      transfer function unchanged.
// The closed loop with the plant is required stable (LAPACK's eigenvalues, on the coefficients
// rounded to single precision as the controllers hold them).
#include <cmath>
#include <string>
#include <vector>

#include "q6isp/tools/synthetic_data/control_design.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

/// A controller with inputs (target, position) and one output.
struct sController {
  Matrix a, b, c, d;
};

struct sMember {
  const char* name;  // the names of the arrays
  const char* title;
  std::vector<double> c;  // the given output row
  double d0, d1;
  std::vector<sSection> sections;
  double positionWeight, integralWeight, commandWeight;
};

/// Steps 1 and 2.
sController Design(const sMember& member, const sResonanceHold& plant) {
  const Matrix& phi = plant.phi;
  const Matrix& gamma = plant.gamma;
  sSection filter;
  double filterD = 1.0;
  int extra = 0;
  if (!member.sections.empty()) {
    filter = member.sections[0];
    for (size_t i = 1; i < member.sections.size(); ++i) {
      filter = Cascade(filter, member.sections[i]);
    }
    filterD = filter.d;
    extra = filter.a.rows;
  }
  // The loop's own feed-through, so that the member's D is the whole controller's.
  const double dv0 = member.d0 / filterD;
  const double dv1 = member.d1 / filterD;

  // State feedback on (position, velocity, previous command, integral), with the position's
  // feed-through taken into the plant.
  Matrix as(4, 4);
  Place(as, 0, 0, phi);
  Place(as, 0, 2, gamma);
  as(3, 0) = -kTs;
  as(3, 3) = 1.0;
  Matrix bs(4, 1);
  bs(2, 0) = 1.0;
  as(2, 0) += dv1;
  Matrix q(4, 4);
  q(0, 0) = member.positionWeight;
  q(2, 2) = member.commandWeight;
  q(3, 3) = member.integralWeight;
  const Matrix k = Lqr(as, bs, q, 1.0);
  const Matrix l = Kalman(phi, 1e-2, 1e-4);

  const int n = 4 + extra;
  sController ctl{Matrix(n, n), Matrix(n, 2), Matrix(1, n), Matrix(1, 2)};
  for (int j = 0; j < 2; ++j) {
    ctl.a(0, j) = phi(0, j);
    ctl.a(1, j) = phi(1, j);
  }
  ctl.a(0, 0) -= l(0, 0);
  ctl.a(1, 0) -= l(1, 0);
  ctl.a(0, 2) = gamma(0, 0);
  ctl.a(1, 2) = gamma(1, 0);
  for (int j = 0; j < 4; ++j) ctl.a(2, j) = k(0, j);
  ctl.a(3, 3) = 1.0;
  ctl.b(0, 1) = l(0, 0);
  ctl.b(1, 1) = l(1, 0);
  ctl.b(2, 0) = dv0;
  ctl.b(2, 1) = dv1;
  ctl.b(3, 0) = kTs;
  ctl.b(3, 1) = -kTs;
  if (extra == 0) {
    for (int j = 0; j < 4; ++j) ctl.c(0, j) = k(0, j);
    ctl.d(0, 0) = dv0;
    ctl.d(0, 1) = dv1;
    return ctl;
  }
  // The sections take the loop's command v = K·x + Dv·u.
  Place(ctl.a, 4, 0, filter.b * k);
  Place(ctl.a, 4, 4, filter.a);
  ctl.b(4, 0) = 0.0;
  for (int i = 0; i < extra; ++i) {
    ctl.b(4 + i, 0) = filter.b(i, 0) * dv0;
    ctl.b(4 + i, 1) = filter.b(i, 0) * dv1;
  }
  Place(ctl.c, 0, 0, Scaled(k, filter.d));
  Place(ctl.c, 0, 4, filter.c);
  ctl.d(0, 0) = member.d0;
  ctl.d(0, 1) = member.d1;
  return ctl;
}

/// x' = Λ·x with Λ diagonal, taking each output weight to the given one where both are non-zero.
sController ScaleStates(const sController& ctl, const Matrix& cg) {
  const int n = ctl.a.rows;
  Matrix scale = Matrix::Identity(n);
  Matrix inverse = Matrix::Identity(n);
  for (int i = 0; i < n; ++i) {
    if (std::fabs(ctl.c(0, i)) > 1e-12 && std::fabs(cg(0, i)) > 1e-12) {
      scale(i, i) = ctl.c(0, i) / cg(0, i);
      inverse(i, i) = 1.0 / scale(i, i);
    }
  }
  return {scale * ctl.a * inverse, scale * ctl.b, ctl.c * inverse, ctl.d};
}

/// Step 3: a diagonal scaling, then x' = S·x with c_given·S = c, S = I + a·bᵀ,
/// a = c_givenᵀ/|c_given|², bᵀ = c − c_given.
sController Realise(const sController& designed, const std::vector<double>& given) {
  const int n = designed.a.rows;
  Require(static_cast<int>(given.size()) == n, "an output row of the wrong size");
  Matrix cg(1, n);
  for (int i = 0; i < n; ++i) cg(0, i) = given[i];
  const sController ctl = ScaleStates(designed, cg);
  const double norm = (cg * Transposed(cg))(0, 0);
  const Matrix a = Scaled(Transposed(cg), 1.0 / norm);
  const Matrix bt = ctl.c - cg;
  const double pivot = 1.0 + (bt * a)(0, 0);
  Require(std::fabs(pivot) > 1e-3, "the change of coordinates is singular");
  const Matrix s = Matrix::Identity(n) + a * bt;
  const Matrix sInverse = Matrix::Identity(n) - Scaled(a * bt, 1.0 / pivot);
  sController out{s * ctl.a * sInverse, s * ctl.b, cg, ctl.d};
  const Matrix check = ctl.c * sInverse - cg;
  for (const double v : check.value) Require(std::fabs(v) < 1e-9, "the output row is not met");
  return out;
}

/// The closed loop of the plant (its command one sample late) and the controller as stored.
double ClosedLoopRadius(const sController& ctl, const sResonanceHold& plant) {
  const sController f{RoundedToFloat(ctl.a), RoundedToFloat(ctl.b), RoundedToFloat(ctl.c),
                      RoundedToFloat(ctl.d)};
  const int n = f.a.rows;
  // Plant states: position, velocity, the command in flight.
  Matrix m(3 + n, 3 + n);
  Place(m, 0, 0, plant.phi);
  Place(m, 0, 2, plant.gamma);
  // Command u = C·x + D1·position.
  m(2, 0) = f.d(0, 1);
  for (int j = 0; j < n; ++j) m(2, 3 + j) = f.c(0, j);
  for (int i = 0; i < n; ++i) m(3 + i, 0) = f.b(i, 1);
  Place(m, 3, 3, f.a);
  return SpectralRadius(m);
}

std::vector<float> Floats(const Matrix& m) {
  std::vector<float> out;
  for (const double v : m.value) out.push_back(static_cast<float>(v));
  return out;
}

void Generate(DataWriter& writer) {
  const sResonanceHold plant = Hold(70.0, 20.0);
  const std::vector<sMember> members = {
      {"kV01",
       "seven states: the loop, a notch at 140 Hz and a 400 Hz lag",
       {0.901631892, -0.000684590021, -1.0, 0.0, 3.74604058, 35.7018585, -0.00205378002},
       0.02996833,
       0.0,
       {Notch(140.0, 0.85), Lag(400.0)},
       4e4,
       4e9,
       1e-4},
      {"kV03",
       "six states: the loop and a notch at 160 Hz",
       {-0.00561660016, -0.0040356, -0.80801028, 3.76980257, -4.43601894, 23.7692261},
       0.9369721,
       -0.19015381,
       {Notch(160.0, 0.85)},
       4e4,
       4e9,
       1e-4},
      {"k75Hz",
       "eight states: the loop and notches at 145 and 160 Hz",
       {-0.0317817517, -0.00428562006, -0.947880447, 194.813599, 0.353567898, 0.0881709978,
        0.0878623724, -0.385416836},
       0.0,
       0.0,
       {Notch(145.0, 0.9), Notch(160.0, 0.9)},
       4e4,
       4e9,
       1e-4},
      {"k85Hz",
       "eight states: the loop and notches at 150 and 190 Hz",
       {0.296866298, -0.00296496996, -0.882150054, 150.916901, 0.375776082, 0.387978256,
        0.0494275317, -0.557800949},
       0.0,
       0.0,
       {Notch(150.0, 0.9), Notch(190.0, 0.9)},
       4e4,
       4e9,
       1e-4},
  };
  for (const sMember& member : members) {
    const sController ctl = Realise(Design(member, plant), member.c);
    const double radius = ClosedLoopRadius(ctl, plant);
    if (!(radius < 0.9995))
      Fail("%s: the closed loop is not stable (radius %.6f)", member.name, radius);
    char note[160];
    std::snprintf(note, sizeof note, "%s; closed-loop spectral radius %.4f.", member.title, radius);
    writer.Floats(std::string(member.name) + "A", Floats(ctl.a),
                  std::string(note) + "\nA, row by row.");
    writer.Floats(std::string(member.name) + "B", Floats(ctl.b),
                  "B, row by row (target, position).");
  }
}

const Registration kRegistration{
    "aps_controllers",
    "The fixed focus controllers' state and input matrices, designed for a 70 Hz, Q 20 plant.",
    &Generate};

}  // namespace
}  // namespace synthetic
