// The controllers' state-space steps and the frequency schedule of the observer controllers.
#include "q6isp/drivers/LensCtrlDrv/Aps/state_space.h"

#include <cmath>
#include <cstring>

#include "q6isp/drivers/LensCtrlDrv/Aps/blaslite.h"

namespace aps {

// --- Row-major scalar form --------------------------------------------------------------------

template <int N>
void RowStateSpace<N>::Take(const sLoopCoefficients<N>& k) {
  // Both sides have the same row-major layout for a given N, so whole arrays can be copied. The
  // sizes are taken from the destination members.
  std::memcpy(a_, k.a, sizeof a_);
  std::memcpy(b_, k.b, sizeof b_);
  std::memcpy(c_, k.c, sizeof c_);
  std::memcpy(d_, k.d, sizeof d_);
  // States built up under the old coefficients have no meaning under the new ones and would
  // disturb the first outputs.
  ClearStates();
}

template <int N>
float RowStateSpace<N>::Output() const {
  float y = 0.0f;
  for (int i = 0; i < N; ++i) y = y + c_[i] * x_[i];
  return y;
}

template <int N>
float RowStateSpace<N>::Step(float target, float position) {
  // The inputs are stored first because both the output and the state update read them. The output
  // uses the old states, so the target reaches it in the same sample only through D.
  u_[0] = target;
  u_[1] = position;
  y_ = Output() + d_[0] * u_[0] + d_[1] * u_[1];
  // Every row of the update needs the old x. Written in place, row 1 would already see the new
  // x[0].
  float next[N] = {};
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) next[i] = next[i] + a_[i][j] * x_[j];
    next[i] = next[i] + b_[i][0] * u_[0] + b_[i][1] * u_[1];
  }
  std::memcpy(x_, next, sizeof x_);
  return y_;
}

template <int N>
void RowStateSpace<N>::ClearStates() {
  for (float& x : x_) x = 0.0f;
}

// The member templates are defined in this source file, so only the sizes instantiated here link
// from elsewhere. A new size needs a line here and its extern declaration in the header.
template class RowStateSpace<4>;
template class RowStateSpace<6>;
template class RowStateSpace<7>;

// --- Column-major kernel form -----------------------------------------------------------------

template <int N>
void ColumnStateSpace<N>::Take(const sLoopCoefficients<N>& k) {
  for (int i = 0; i < N; ++i) {
    // The row-major source is turned into columns: for N = 4, element (1, 2) lands at 2 · 4 + 1 =
    // 9. B follows the same way, the target column first and the position column from index N.
    for (int j = 0; j < N; ++j) a_[j * N + i] = k.a[i][j];
    b_[i] = k.b[i][0];
    b_[N + i] = k.b[i][1];
  }
  std::memcpy(c_, k.c, sizeof c_);
  std::memcpy(d_, k.d, sizeof d_);
  ClearStates();
}

template <int N>
float ColumnStateSpace<N>::Output() const {
  return blaslite_dot<N>(c_, x_);
}

template <int N>
float ColumnStateSpace<N>::Step(float target, float position) {
  u_[0] = target;
  u_[1] = position;
  // The C and D products are summed separately and then added. This order differs from the row
  // form's, so the two classes may differ in the last bits.
  y_ = blaslite_dot<N>(c_, x_) + blaslite_dot<2>(d_, u_);
  // The kernels add to what their output already holds, so it must start at zero, and the second
  // call adds B·u onto A·x.
  float next[N] = {};
  blaslite_matrix_vector_mul_add<N, N>(BlasliteNoTrans, a_, x_, next);
  blaslite_matrix_vector_mul_add<N, 2>(BlasliteNoTrans, b_, u_, next);
  std::memcpy(x_, next, sizeof x_);
  return y_;
}

template <int N>
void ColumnStateSpace<N>::ClearStates() {
  for (float& x : x_) x = 0.0f;
}

template class ColumnStateSpace<4>;
template class ColumnStateSpace<8>;

// --- Scheduled observer loop ------------------------------------------------------------------

namespace {

// The sample time in seconds, used both in the resonance model and as the integrator's weight.
constexpr float kTs = 0.001f;

/// Element (i, j) of a column-major matrix of four rows.
constexpr int At(int i, int j) { return j * 4 + i; }

/// The resonance's exact zero-order hold in single precision.
struct sResonance {
  float phi11, phi12, phi21, phi22, gamma1, gamma2;
};

// Needs 0 < ζ < 1 and w > 0, as w1, w2 and w are divisors. The model has unit gain at rest: apart
// from rounding, gamma1 = 1 − phi11 and gamma2 = −phi21, so a constant input u settles at position
// u and velocity 0.
sResonance Discretise(float zeta, float w) {
  const float w1 = std::sqrt(1.0f - zeta * zeta);
  // Equal to w1 on paper, but the factored form rounds differently, so exchanging them can change
  // the last bits of the result.
  const float w2 = std::sqrt((1.0f + zeta) * (1.0f - zeta));
  const float s1 = std::sin(w * kTs * w1);
  const float s2 = std::sin(w * kTs * w2);
  const float c2 = std::cos(w * kTs * w2);
  const float e = std::exp(w * -kTs * zeta);
  const float w2sq = w * w;
  sResonance r;
  r.phi11 = e * (zeta * s2 + w2 * c2) / w2;
  r.phi12 = s1 * e / (w * w1);
  r.phi21 = -(w * s2 * e) / w2;
  r.phi22 = e * (w2 * c2 - zeta * s2) / w2;
  r.gamma1 = -(w2sq * (e * (zeta * s2 + w2 * c2) - w2)) / w2sq / w2;
  r.gamma2 = w2sq * s2 * e / (w * w2);
  return r;
}

}  // namespace

void ScheduledCore::Take(const sScheduleTable& t) {
  // Only the table is stored. A, B, C and the states keep their old values until Schedule(f)
  // builds new matrices.
  q_ = t.q;
  count_ = t.count;
  std::memcpy(breakpoint_, t.breakpoint, sizeof breakpoint_);
  std::memcpy(gain_, t.gain, sizeof gain_);
  std::memcpy(observer_, t.observer, sizeof observer_);
  gravitySag_ = t.gravitySag;
}

void ScheduledCore::Take(const sFixedMatrices& m) {
  // A Q of 0 marks the fixed form: Schedule(f) returns on it, so these matrices stay as loaded.
  q_ = 0.0f;
  for (float& a : a_) a = 0.0f;
  for (float& b : b_) b = 0.0f;
  for (float& c : c_) c = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a_[At(i, j)] = m.a[i][j];
    b_[At(i, 0)] = m.b[i];
    // The opposite sign makes the compensator see only target − position. The gravity column was
    // zeroed above, so that input has no effect.
    b_[At(i, 1)] = -m.b[i];
  }
  c_[0] = m.c0;
}

ScheduledCore::sRows ScheduledCore::Interpolate(float fs) const {
  // The count is made signed so that last can be compared with i. Schedule has already returned
  // for a count of 0.
  const int last = static_cast<int>(count_) - 1;
  int i = 0;
  while (i <= last && !(fs < breakpoint_[i])) ++i;
  // i is the first breakpoint above fs. For 72 Hz in the M3J set i = 4, so lo = 3 (70 Hz) and hi =
  // 4 (75 Hz). Outside the table both indices name the same end row.
  const int lo = i == 0 ? 0 : (i > last ? last : i - 1);
  const int hi = i == 0 ? 0 : (i > last ? last : i);
  sRows rows;
  // With equal indices the weight below would be 0 / 0, so the end row is copied as it is.
  if (lo == hi) {
    std::memcpy(rows.gain, gain_[lo], sizeof rows.gain);
    std::memcpy(rows.observer, observer_[lo], sizeof rows.observer);
    return rows;
  }
  const float t = (fs - breakpoint_[lo]) / (breakpoint_[hi] - breakpoint_[lo]);
  for (int k = 0; k < 4; ++k) rows.gain[k] = (1.0f - t) * gain_[lo][k] + t * gain_[hi][k];
  for (int k = 0; k < 2; ++k) {
    rows.observer[k] = (1.0f - t) * observer_[lo][k] + t * observer_[hi][k];
  }
  return rows;
}

void ScheduledCore::Schedule(float f) {
  // Covers fixed matrices and a core without a table, and keeps 0.5 / q_ from dividing by zero.
  if (q_ == 0.0f || count_ == 0) return;
  const float zeta = 0.5f / q_;
  const float w = f * 6.28318f;
  // The lookup stays inside the table, ω takes f itself.
  float fs = f;
  const float first = breakpoint_[0];
  const float last = breakpoint_[count_ - 1];
  // In the M3J set, 50 Hz looks up 55.1 and 120 Hz looks up 99.9, while the resonance model still
  // uses 50 or 120.
  if (first >= fs) fs = first + 0.1f;
  if (fs >= last) fs = last - 0.1f;

  for (float& a : a_) a = 0.0f;
  for (float& b : b_) b = 0.0f;
  const sResonance r = Discretise(zeta, w);
  const sRows rows = Interpolate(fs);
  const float* g = rows.gain;
  const float l0 = rows.observer[0];
  const float l1 = rows.observer[1];

  // The first two rows predict the resonance from the previous command in state 2 and subtract the
  // observer's share. Row 2 repeats the gains, so state 2 becomes the output just given. Row 3
  // holds the integral.
  const float aRows[4][4] = {{r.phi11 - l0, r.phi12, r.gamma1, 0.0f},
                             {r.phi21 - l1, r.phi22, r.gamma2, 0.0f},
                             {g[0], g[1], g[2], g[3]},
                             {0.0f, 0.0f, 0.0f, 1.0f}};
  // Gravity enters like a command of sag times gravity through the resonance's input terms. The
  // last row integrates the error: an error of 100 adds 0.1 a sample, which a g3 of 804.89 turns
  // into 80.5 at the next output.
  const float bRows[4][3] = {{0.0f, l0, r.gamma1 * gravitySag_},
                             {0.0f, l1, r.gamma2 * gravitySag_},
                             {0.0f, 0.0f, 0.0f},
                             {kTs, -kTs, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) a_[At(i, j)] = aRows[i][j];
    for (int j = 0; j < 3; ++j) b_[At(i, j)] = bRows[i][j];
    c_[i] = g[i];
  }
}

float ScheduledCore::Output() const { return blaslite_dot<4>(c_, x_); }

float ScheduledCore::Step(float target, float position, float gravity) {
  u_[0] = target;
  u_[1] = position;
  u_[2] = gravity;
  // Must precede Advance, which overwrites the states this output is formed from.
  y_ = Output();
  Advance();
  return y_;
}

float ScheduledCore::StepWithFeedThrough(float target, float position, const float d[2]) {
  u_[0] = target;
  u_[1] = position;
  // Clears what an earlier Step may have left, since Advance multiplies all three inputs.
  u_[2] = 0.0f;
  y_ = Output() + blaslite_dot<2>(d, u_);
  Advance();
  return y_;
}

void ScheduledCore::Advance() {
  float next[4] = {};
  blaslite_matrix_vector_mul_add<4, 4>(BlasliteNoTrans, a_, x_, next);
  blaslite_matrix_vector_mul_add<4, 3>(BlasliteNoTrans, b_, u_, next);
  std::memcpy(x_, next, sizeof x_);
}

void ScheduledCore::ClearStates() {
  for (float& x : x_) x = 0.0f;
}

void ScheduledCore::SetGravitySag(float s) {
  // The sign is dropped, so −40 stores 40. B holds the product formed in Schedule, so a new sag
  // reaches it with the next Schedule(f).
  if (std::fabs(s) > 0.0f) gravitySag_ = std::fabs(s);
}

// --- Three-state compensator ------------------------------------------------------------------

void Compensator3::Take(const sCompensator3& k) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a_[j * 3 + i] = k.a[i][j];
    b_[i] = k.b[i];
    // Derived here so that the two inputs act on the states only through target − position; D
    // keeps its two separate entries.
    b_[3 + i] = -k.b[i];
    c_[i] = k.c[i];
  }
  d_[0] = k.d[0];
  d_[1] = k.d[1];
  ClearStates();
}

float Compensator3::Step(float target, float position) {
  u_[0] = target;
  u_[1] = position;
  y_ = c_[0] * x_[0] + c_[1] * x_[1] + c_[2] * x_[2] + d_[0] * u_[0] + d_[1] * u_[1];
  float next[3] = {};
  // Walks the matrix column by column, adding x[j] times column j. The order of these sums fixes
  // the rounding.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) next[i] = next[i] + a_[j * 3 + i] * x_[j];
  }
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) next[i] = next[i] + b_[j * 3 + i] * u_[j];
  }
  std::memcpy(x_, next, sizeof x_);
  return y_;
}

void Compensator3::ClearStates() {
  for (float& x : x_) x = 0.0f;
}

}  // namespace aps
