/*
 * Builds window statistics and a step count straight from the samples. add() averages pairs into a
 * ring; compute() aligns if no alignment is held, then fills the statistics, then counts steps,
 * the last two both reading samples through the basis Align() made. At least 128 samples must be
 * held before compute(), because the window starts are found by unsigned subtraction from the
 * ring's size.
 */
#include "zizov/motion/classifier/TZStandInWindow.h"

#include <cmath>

namespace tz {
namespace {

constexpr float kStepRise = 0.08f, kStepRearm = -0.04f;  ///< g about the vertical mean.

float Dot(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<float, 3> Unit(const std::array<float, 3>& v) {
  const float n = std::sqrt(Dot(v, v));
  // A zero vector stays zero instead of dividing by zero; Align() relies on this to detect a
  // missing direction.
  return n > 0 ? std::array<float, 3>{v[0] / n, v[1] / n, v[2] / n} : std::array<float, 3>{};
}

std::array<float, 3> Cross(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

void TZStandInWindow::add(const AccelerometerSample& s) {
  const Vector v{s.x, s.y, s.z};
  // The first sample of a pair only waits; the second completes the average and advances the
  // count.
  if (!half_) {
    pending_ = v;
    half_ = true;
    return;
  }
  half_ = false;
  samples_.PushOverwriting(
      {(pending_[0] + v[0]) / 2, (pending_[1] + v[1]) / 2, (pending_[2] + v[2]) / 2});
  ++count_;
}

void TZStandInWindow::compute(uint32_t) {
  if (!aligned_) Align();
  Statistics();
  CountSteps();
}

void TZStandInWindow::Align() {
  Vector mean{};
  for (size_t i = 0; i < samples_.size(); ++i) {
    for (int a = 0; a < 3; ++a) mean[a] += samples_[i][a] / float(samples_.size());
  }
  const Vector up = Unit(mean);
  // Any axis not nearly parallel to up will do. With up at (0, 0, 1) the x axis is used and side
  // becomes (0, 1, 0); when up lies close to x, y takes over so the cross product does not vanish.
  const Vector side = Unit(Cross(up, std::abs(up[0]) < 0.9f ? Vector{1, 0, 0} : Vector{0, 1, 0}));
  basis_ = {side, up, Cross(side, up)};
  // False when the mean was zero, so the next compute() tries again.
  aligned_ = Dot(up, up) > 0;
}

TZStandInWindow::Vector TZStandInWindow::Aligned(const Vector& raw) const {
  // The length of the gravity row is 1 with an alignment, so 1 g comes off the vertical axis and a
  // device at rest reads about 0 there.
  const float g = std::sqrt(Dot(basis_[1], basis_[1]));
  return {Dot(basis_[0], raw), Dot(basis_[1], raw) - g, Dot(basis_[2], raw)};
}

void TZStandInWindow::Statistics() {
  facts_.aligned = aligned_;
  const size_t n = samples_.size();
  auto stats = [&](size_t from, Vector& mean, Vector& variance, bool aligned) {
    mean = {};
    variance = {};
    // Weights are 1 / count, giving a population variance.
    const float count = float(n - from);
    for (size_t i = from; i < n; ++i) {
      const Vector v = aligned ? Aligned(samples_[i]) : samples_[i];
      for (int a = 0; a < 3; ++a) mean[a] += v[a] / count;
    }
    for (size_t i = from; i < n; ++i) {
      const Vector v = aligned ? Aligned(samples_[i]) : samples_[i];
      for (int a = 0; a < 3; ++a) variance[a] += (v[a] - mean[a]) * (v[a] - mean[a]) / count;
    }
  };
  Vector whole_mean;
  stats(n - kRecent, facts_.recent_mean, facts_.recent_variance, true);
  stats(0, whole_mean, facts_.ring_variance, true);
  Vector raw_variance;
  stats(n - kRecent, facts_.raw_mean, raw_variance, false);
  // Tilt: the angle of gravity from the screen's normal, over the recent samples.
  float sum = 0, square = 0;
  for (size_t i = n - kRecent; i < n; ++i) {
    const Vector u = Unit(samples_[i]);
    // Clamped because rounding can push the component just past 1, where acos gives NaN. Gravity
    // along +z gives 0, along -z gives π.
    const float tilt = std::acos(std::fmin(1.f, std::fmax(-1.f, u[2])));
    sum += tilt;
    square += tilt * tilt;
  }
  facts_.tilt_mean = sum / kRecent;
  // The difference of squares can round to slightly below zero.
  facts_.tilt_variance = std::fmax(0.f, square / kRecent - facts_.tilt_mean * facts_.tilt_mean);
}

void TZStandInWindow::CountSteps() {
  const size_t n = samples_.size();
  float vertical_mean = 0;
  for (size_t i = n - kWindow; i < n; ++i) vertical_mean += Aligned(samples_[i])[1] / kWindow;
  int32_t steps = 0;
  for (size_t i = n - kWindow; i < n; ++i) {
    const float v = Aligned(samples_[i])[1] - vertical_mean;
    // After a step the signal must fall below -0.04 g before another counts: 0.10, 0.00, 0.09 is
    // one step. armed_ carries over to the next compute().
    if (armed_ && v > kStepRise) {
      ++steps;
      armed_ = false;
    } else if (!armed_ && v < kStepRearm) {
      armed_ = true;
    }
  }
  facts_.steps = steps;
}

}  // namespace tz
