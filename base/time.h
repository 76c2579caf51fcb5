// Spans of time. Microseconds and counter ticks are different types, and a conversion between
// them is always written out. A point in time is the span since the counter started.
#pragma once

#include <compare>
#include <cstdint>

namespace base {

/// An unsigned count of `Unit`. Arithmetic wraps as the counter does.
template <typename Unit>
class Duration {
 public:
  constexpr Duration() = default;
  constexpr explicit Duration(uint64_t count) : count_(count) {}
  static constexpr Duration max() { return Duration(UINT64_MAX); }

  constexpr uint64_t count() const { return count_; }

  constexpr Duration& operator+=(Duration other) { return *this = *this + other; }
  constexpr Duration& operator-=(Duration other) { return *this = *this - other; }

  friend constexpr auto operator<=>(Duration, Duration) = default;
  friend constexpr Duration operator+(Duration a, Duration b) {
    return Duration(a.count_ + b.count_);
  }
  friend constexpr Duration operator-(Duration a, Duration b) {
    return Duration(a.count_ - b.count_);
  }
  friend constexpr Duration operator*(Duration a, uint64_t n) { return Duration(a.count_ * n); }
  friend constexpr Duration operator*(uint64_t n, Duration a) { return a * n; }
  friend constexpr Duration operator/(Duration a, uint64_t n) { return Duration(a.count_ / n); }
  friend constexpr uint64_t operator/(Duration a, Duration b) { return a.count_ / b.count_; }
  friend constexpr Duration operator%(Duration a, Duration b) {
    return Duration(a.count_ % b.count_);
  }

 private:
  uint64_t count_ = 0;
};

using Micros = Duration<struct MicrosecondUnit>;
/// Periods of the system counter.
using Ticks = Duration<struct TickUnit>;

inline constexpr uint32_t kCounterHz = 24'000'000;
inline constexpr uint32_t kTicksPerMicro = kCounterHz / 1'000'000;

constexpr Micros Milliseconds(uint64_t count) { return Micros(count * 1'000); }
constexpr Micros Seconds(uint64_t count) { return Micros(count * 1'000'000); }

constexpr Ticks ToTicks(Micros span) { return Ticks(span.count() * kTicksPerMicro); }
/// Rounds down.
constexpr Micros ToMicros(Ticks span) { return Micros(span.count() / kTicksPerMicro); }

}  // namespace base
