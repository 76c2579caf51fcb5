/*
 * Builds a ten-point table of the share of photons missed at each measured rate, and uses it to
 * scale signal and rate back up. Fit chooses between a straight line and a dead-time model by the
 * calibration's kind, and returns to the default table when the chosen fit fails. Correct looks
 * the share up through Missed, which needs rising breakpoints.
 */
#include "zizov/proximity/PileupTable.h"

#include <algorithm>
#include <cmath>

namespace proximity {
namespace {

constexpr std::array<float, PileupTable::kPoints> kDefaultBreakpoints{
    0, 965.6f, 1931.2f, 2896.7f, 3862.3f, 4827.9f, 5793.5f, 6759.1f, 7724.7f, 8690.2f};
constexpr std::array<float, PileupTable::kPoints> kDefaultValues{
    0, 0.0394f, 0.0806f, 0.1239f, 0.1698f, 0.2191f, 0.2729f, 0.3334f, 0.4051f, 0.5034f};

// Keeps 1 - missed at 0.1 or more in a line-fitted table, so Correct raises a signal at most
// tenfold there.
constexpr float kMostMissed = 0.9f;
/// s: the dead time of one SPAD.
constexpr double kDeadTimePerSpad = 2.75e-9;
constexpr int kPulseWidths = 100;
constexpr double kShortestPulse = 5e-9, kPulseSpan = 4.5e-8;
/// Per second: the top of the rate fit's table.
constexpr double kTopRate = 42'000'000;

struct Line {
  float intercept;
  float slope;
  float residual;  ///< The largest over the points.
};

/// The least-squares line through four points, the last being (0, 0).
Line FitPoints(const std::array<float, 4>& a, const std::array<float, 4>& z) {
  const float mean_a = (a[0] + a[1] + a[2]) / 4;
  const float spread = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] - 4 * mean_a * mean_a;
  float sum_az = 0;
  float sum_z = 0;
  for (size_t i = 0; i < 4; ++i) {
    sum_az += a[i] * z[i];
    sum_z += z[i];
  }
  const float mean_z = sum_z / 4;
  Line line{};
  line.slope = (sum_az - 4 * mean_a * mean_z) / spread;
  line.intercept = mean_z - mean_a * line.slope;
  for (size_t i = 0; i < 4; ++i)
    line.residual = std::max(line.residual, std::fabs(z[i] - (line.intercept + line.slope * a[i])));
  return line;
}

}  // namespace

void PileupTable::Reset() {
  breakpoints_ = kDefaultBreakpoints;
  values_ = kDefaultValues;
}

void PileupTable::Fit(const PileupFit& fit) {
  Reset();
  bool fitted = false;
  if (fit.kind == 2 || fit.kind == 3) {
    // The line uses all six parameters, so a single zero rejects it; the rate fit below needs only
    // p[1], p[2] and p[4].
    const bool complete = std::ranges::none_of(fit.parameter, [](float p) { return p == 0; });
    fitted = complete && fit.effective_spads != 0 && FitLine(fit.parameter);
  } else if (fit.kind == 1) {
    const auto& p = fit.parameter;
    const bool complete = p[1] != 0 && p[2] != 0 && p[4] != 0;
    fitted = complete && fit.effective_spads != 0 && FitRate(p, fit.effective_spads);
  }
  if (!fitted) Reset();
}

/// z = z0 + B a through the three calibration points and the origin, for the best response r.
bool PileupTable::FitLine(const std::array<float, 6>& p) {
  const std::array<float, 4> a{p[0], p[2], p[3], 0};
  const float spread = p[0] * p[0] + p[2] * p[2] + p[3] * p[3] -
                       4 * ((p[0] + p[2] + p[3]) / 4) * ((p[0] + p[2] + p[3]) / 4);
  if (spread == 0) return false;
  bool found = false;
  Line best{};
  // Tries r from 0.9 to 1.0 in 21 steps. With p[4] / p[1] = 0.655 and r = 0.9, the second point's
  // missed share is 1 - 0.59 = 0.41. On equal residuals the smaller r stays.
  for (int step = 0; step <= 20; ++step) {
    const float r = 0.9f + 0.005f * static_cast<float>(step);
    const std::array<float, 4> z{1 - r, 1 - r * p[4] / p[1], 1 - r * p[5] / p[1], 0};
    const Line line = FitPoints(a, z);
    if (line.residual < 1 && (!found || line.residual < best.residual)) {
      best = line;
      found = true;
    }
  }
  // An intercept below 1 and a positive slope make the breakpoints positive and rising. The
  // negated comparisons also reject NaN.
  if (!found || !(best.intercept < 1) || !(best.slope > 0)) return false;
  breakpoints_[0] = 0;
  values_[0] = 0;
  for (size_t i = 1; i < kPoints; ++i) {
    // The top breakpoint is the measured rate that the line corrects to kRateScale, as long as the
    // cap doesn't apply; the others lie at even ninths of it.
    const float rate = static_cast<float>(i) / 9 * (1 - best.intercept) * kRateScale /
                       (best.slope * kRateScale + 1);
    breakpoints_[i] = rate;
    values_[i] = std::clamp(best.intercept + best.slope * rate, 0.0f, kMostMissed);
    if (best.intercept + best.slope * rate >= kMostMissed) values_[i] = kMostMissed;
  }
  return true;
}

/// The paralysable detector: the pulse width that explains the measured rate, then its table.
bool PileupTable::FitRate(const std::array<float, 6>& p, float effective_spads) {
  const double measured = p[2];
  const double rate = measured * 1000 * p[1] / p[4];
  const double dead_time = effective_spads * kDeadTimePerSpad;
  // The 100 widths run from 5 ns to 50 ns, both ends included.
  auto width = [](int i) { return kShortestPulse + i * kPulseSpan / (kPulseWidths - 1); };
  int chosen = 0;
  // A width is taken only if its error is below the measured rate itself; if none is, the shortest
  // width stays.
  double least = measured;
  for (int i = 0; i < kPulseWidths; ++i) {
    const double tau = width(i);
    const double model = rate * std::exp(-rate * (dead_time * std::exp(-rate * tau) + tau)) / 1000;
    const double error = std::fabs(model - measured);
    if (error < least) {
      least = error;
      chosen = i;
    }
  }
  const double tau = width(chosen);
  // Stored before the table is checked, so it is kept even if the fit is then rejected.
  pulse_width_ns_ = static_cast<float>(tau * 1e9);
  std::array<float, kPoints> breakpoints{};
  std::array<float, kPoints> values{};
  for (size_t j = 1; j < kPoints; ++j) {
    const double u = static_cast<double>(j) * kTopRate / 9;
    const double kept = std::exp(-u * (dead_time * std::exp(-tau * u) + tau));
    breakpoints[j] = static_cast<float>(u / 1000 * kept);
    values[j] = static_cast<float>(1 - kept);
  }
  // In this model the measured rate can fall again as the true rate grows. One measured rate would
  // then fit two shares, and Missed could divide by zero, so such a table is refused before the
  // members are touched.
  for (size_t j = 1; j < kPoints; ++j) {
    if (!(breakpoints[j] > breakpoints[j - 1])) return false;
  }
  breakpoints_ = breakpoints;
  values_ = values;
  return true;
}

float PileupTable::Missed(float rate) const {
  // Negative rates and NaN give 0; rates beyond the last breakpoint take the last value. In the
  // default table 1448.4 lies halfway between 965.6 and 1931.2, which gives 0.06.
  if (!(rate >= breakpoints_[0])) return 0;
  for (size_t i = 1; i < kPoints; ++i) {
    if (rate < breakpoints_[i]) {
      const float share = (rate - breakpoints_[i - 1]) / (breakpoints_[i] - breakpoints_[i - 1]);
      return values_[i - 1] + share * (values_[i] - values_[i - 1]);
    }
  }
  return values_[kPoints - 1];
}

PileupCorrection PileupTable::Correct(float signal, float rate) const {
  const float missed = Missed(rate);
  return {.signal = signal / (1 - missed),
          .rate = rate / ((1 - missed) * kRateScale),
          .missed = missed};
}

}  // namespace proximity
