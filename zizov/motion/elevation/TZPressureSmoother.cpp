/*
 * Turns raw pressure samples into one smoothed pressure and elevation per sample. add corrects the
 * sample, stores it, measures the rate and updates the low-pass before it asks for the window's
 * average, so the fallback is current whenever the window has no result. The window needs a
 * measured rate, a full history and the end of any holdoff. Both paths end in the same elevation
 * sums.
 */
#include "zizov/motion/elevation/TZPressureSmoother.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace tz {
namespace {

constexpr float kSeaLevel = 101325;  ///< Pa.
constexpr float kExponent = 0.190263f, kScale = 44330.77f;
constexpr double kFirstInterval = 0.04;  ///< s, taken for the first sample.

/// Window length, its offset in the history and the weight parameter, by sample rate.
struct WindowChoice {
  float above_hz;
  size_t length, offset;
  float parameter;
};
// Offset and length add up to 164 in each row, so every window ends at the newest sample. Rows go
// from fast to slow, and the 0 row takes whatever rate is left.
constexpr WindowChoice kWindows[] = {{28.5f, 164, 0, 32}, {22.5f, 128, 36, 25}, {0, 104, 60, 20}};

/// The weight `distance` samples from the centre: the polynomial at distance / (2.56 parameter).
float Weight(float distance, float parameter) {
  const float u = std::abs(distance) / (2.56f * parameter);
  // The span nearly matches the window: parameter 20 reaches 51.2 samples, so the two ends of the
  // 104 window, 51.5 from its centre, weigh nothing.
  if (u >= 1) return 0;
  const std::array<float, 6>& a = SmoothingPolynomial();
  float w = 0;
  for (size_t i = a.size(); i-- > 0;) w = w * u + a[i];
  return std::max(w, 0.0f);
}

}  // namespace

float ElevationOf(float pascal) { return (1 - std::pow(pascal / kSeaLevel, kExponent)) * kScale; }

float TZPressureCompensation::correct(float pascal, float celsius) const {
  if (table_.empty()) return pascal;
  const std::array<float, 3> w = Weights(celsius);
  return pascal - (coefficients_[0] * w[0] + coefficients_[1] * w[1] + coefficients_[2] * w[2]);
}

std::array<float, 3> TZPressureCompensation::Weights(float celsius) const {
  // Written as a negation so that a NaN temperature also takes the first row; the ends of the
  // table are held, not extrapolated.
  if (!(celsius > table_.front().celsius)) return table_.front().w;
  for (size_t i = 1; i < table_.size(); ++i) {
    const Entry& a = table_[i - 1];
    const Entry& b = table_[i];
    if (celsius > b.celsius) continue;
    const float t = (celsius - a.celsius) / (b.celsius - a.celsius);
    return {a.w[0] + t * (b.w[0] - a.w[0]), a.w[1] + t * (b.w[1] - a.w[1]),
            a.w[2] + t * (b.w[2] - a.w[2])};
  }
  return table_.back().w;
}

TZSmoothedPressure TZPressureSmoother::add(float raw, float celsius, uint64_t time) {
  const double interval =
      previous_time_ ? static_cast<double>(time - *previous_time_) * 1e-6 : kFirstInterval;
  // Restarting before the sample is stored makes it the first of the new history. A time that runs
  // backwards wraps to a huge unsigned gap and restarts too.
  if (previous_time_ && time - *previous_time_ >= kRestartGap) Restart(time);
  previous_time_ = time;
  intervals_.PushOverwriting(static_cast<float>(interval));

  const float pascal = compensation_.correct(raw, celsius);
  history_.PushOverwriting({pascal, time});
  MeasureRate(time);
  const float alpha = static_cast<float>(interval / (kTimeConstant + interval));
  low_pass_ = low_pass_ ? *low_pass_ + alpha * (pascal - *low_pass_) : pascal;

  TZSmoothedPressure out;
  if (std::optional<TZSmoothedPressure> w = Window(time)) {
    out = *w;
    last_result_ = time;
    stale_ = false;
  } else {
    const bool stale = last_result_ && time - *last_result_ > kStaleLimit;
    // Set only on the turn to stale: renewed at each stale sample, the holdoff would keep moving
    // ahead of the time and no window result could end it.
    if (stale && !stale_) earliest_window_ = std::max(earliest_window_, time + kWindowHoldoff);
    stale_ = stale;
    out = {.pascal = *low_pass_, .time = time, .noise = stale ? -1.0f : Spread()};
  }
  out.temperature_tenths = base::SaturateCast<int32_t>(std::lround(celsius * 10.0f));
  out.elevation = ElevationOf(out.pascal);
  Accumulate(out.elevation);
  return out;
}

void TZPressureSmoother::Restart(uint64_t time) {
  history_.Clear();
  rate_count_ = 0;
  // A window of 0 keeps Window from answering until MeasureRate has chosen a row again.
  window_ = offset_ = 0;
  low_pass_.reset();
  earliest_window_ = time + kWindowHoldoff;
}

void TZPressureSmoother::MeasureRate(uint64_t time) {
  if (rate_count_++ == 0) rate_start_ = time;
  if (rate_count_ != kRateSamples || time == rate_start_) return;
  // Reached once per restart, at the 163rd sample. With samples 40 ms apart that is 6.48 s after
  // the first, giving about 25.2 Hz and the 128 window.
  const float hz = 1.63e8f / static_cast<float>(time - rate_start_);
  for (const WindowChoice& c : kWindows) {
    if (hz > c.above_hz || c.above_hz == 0) {
      window_ = c.length, offset_ = c.offset, parameter_ = c.parameter;
      return;
    }
  }
}

std::optional<TZSmoothedPressure> TZPressureSmoother::Window(uint64_t time) const {
  if (window_ == 0 || !history_.full() || time < earliest_window_) return std::nullopt;
  // The lengths are even, so the centre falls between two samples, 63.5 for 128, and the weights
  // are symmetric about it; a steady slope therefore averages to its value there.
  const float centre = static_cast<float>(window_ - 1) / 2;
  double sum = 0, weights = 0;
  for (size_t i = 0; i < window_; ++i) {
    const float w = Weight(static_cast<float>(i) - centre, parameter_);
    sum += static_cast<double>(w) * history_[offset_ + i].pascal;
    weights += w;
  }
  if (!(weights > 0)) return std::nullopt;
  const uint64_t first = history_[offset_].time, last = history_.back().time;
  return TZSmoothedPressure{.pascal = static_cast<float>(sum / weights),
                            .time = first + (last - first) / 2,
                            .noise = Spread(),
                            .windowed = true};
}

float TZPressureSmoother::Spread() const {
  // Shortly after a restart fewer than 142 samples exist, and the spread covers those.
  const size_t n = std::min(history_.size(), kSpread);
  if (n == 0) return 0;
  float low = history_.back().pascal, high = low;
  for (size_t i = history_.size() - n; i < history_.size(); ++i) {
    low = std::min(low, history_[i].pascal);
    high = std::max(high, history_[i].pascal);
  }
  return high - low;
}

void TZPressureSmoother::Accumulate(float elevation) {
  if (previous_elevation_) {
    const float change = elevation - *previous_elevation_;
    (change > 0 ? climb_ : descent_) += std::abs(change);
  }
  // Restart does not clear this, so the change across a gap still enters the climb or the descent.
  previous_elevation_ = elevation;
}

}  // namespace tz
