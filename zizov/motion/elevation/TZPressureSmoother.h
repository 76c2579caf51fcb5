// Pressure to a smoothed barometric elevation. Each sample is corrected for temperature, kept in a
// history of 164, and once the sample rate is known averaged over a symmetric window whose length
// follows the rate; until then, and while the window has not produced a result for too long, a
// first-order low-pass stands in. A gap of 80 ms or more restarts the smoothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/ring.h"

namespace tz {

/// Pa to metres above the standard sea-level pressure.
float ElevationOf(float pascal);

/// The temperature correction: p - (c0 w0 + c1 w1 + c2 w2), w looked up by temperature.
class TZPressureCompensation {
 public:
  struct Entry {
    float celsius;
    std::array<float, 3> w;
  };

  /// Command 30's coefficients.
  void setCoefficients(const std::array<float, 3>& c) { coefficients_ = c; }
  /// No table: no correction.
  void setTable(std::span<const Entry> table) { table_ = table; }
  float correct(float pascal, float celsius) const;

 private:
  std::array<float, 3> Weights(float celsius) const;

  std::array<float, 3> coefficients_{};
  std::span<const Entry> table_;
};

/// The image's compensation table, ascending in temperature.
std::span<const TZPressureCompensation::Entry> PressureCompensationTable();
/// The degree-5 polynomial of the smoothing weights, lowest power first, over [0, 1].
const std::array<float, 6>& SmoothingPolynomial();

struct TZSmoothedPressure {
  float pascal = 0;
  float elevation = 0;  ///< m.
  uint64_t time = 0;    ///< µs: the window's centre, or the sample's for the low-pass.
  float noise = 0;      ///< Pa, largest minus smallest of the last 142; -1 when stale.
  int32_t temperature_tenths = 0;
  bool windowed = false;  ///< The window's average, not the low-pass.
};

class TZPressureSmoother {
 public:
  static constexpr size_t kHistory = 164, kRateSamples = 163, kSpread = 142, kIntervals = 16;
  static constexpr uint64_t kRestartGap = 80'000;        ///< µs.
  static constexpr uint64_t kStaleLimit = 2'560'000;     ///< µs without a window result.
  static constexpr uint64_t kWindowHoldoff = 1'591'549;  ///< µs after going stale.
  static constexpr float kTimeConstant = 1.5915495f;     ///< s, of the low-pass.

  TZPressureCompensation& compensation() { return compensation_; }
  [[nodiscard]] TZSmoothedPressure add(float pascal, float celsius, uint64_t time);

  size_t window() const { return window_; }
  float climb() const { return climb_; }  ///< m, sum of the rises.
  float descent() const { return descent_; }
  const base::Ring<float, kIntervals>& intervals() const { return intervals_; }

 private:
  struct Sample {
    float pascal;
    uint64_t time;
  };
  void Restart(uint64_t time);
  void MeasureRate(uint64_t time);
  std::optional<TZSmoothedPressure> Window(uint64_t time) const;
  float Spread() const;
  void Accumulate(float elevation);

  TZPressureCompensation compensation_;
  base::Ring<Sample, kHistory> history_;
  base::Ring<float, kIntervals> intervals_;
  std::optional<uint64_t> previous_time_;
  uint64_t rate_start_ = 0;  ///< µs of the first sample at a stable rate.
  size_t rate_count_ = 0;
  size_t window_ = 0, offset_ = 0;  ///< 0: the rate is not known yet.
  float parameter_ = 0;
  std::optional<float> low_pass_;
  std::optional<uint64_t> last_result_;  ///< µs of the newest window result.
  uint64_t earliest_window_ = 0;
  bool stale_ = false;
  std::optional<float> previous_elevation_;
  float climb_ = 0, descent_ = 0;
};

}  // namespace tz
