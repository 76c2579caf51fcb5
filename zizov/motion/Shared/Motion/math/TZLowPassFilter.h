// First-order low-pass filters: the first three samples are averaged, later ones move the state by
// alpha times the error, with alpha = 1 - exp(-step / time constant). A decimating filter also
// answers, for every period-th sample, that an output is due.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

template <typename T>
class TZLowPassFilter {
 public:
  /// Seconds; a time constant of 0 passes samples through.
  void init(float time_constant, float step);
  /// Seconds. The period is rounded to whole samples, at least one.
  void initDecimated(float step, float period, float time_constant);
  void reset() {
    count_ = 0;
    state_ = T{};
    countdown_ = period_;
  }
  /// True when the sample completes a decimation period (always without decimation).
  bool update(const T& x);
  /// Replaces the state, as if it had settled there.
  void seed(const T& x) {
    state_ = x;
    count_ = 3;
  }

  const T& value() const { return state_; }
  uint32_t count() const { return count_; }
  float alpha() const { return alpha_; }

 private:
  uint32_t count_ = 0;
  float alpha_ = 1.0f;
  T state_{};
  uint32_t period_ = 1;
  uint32_t countdown_ = 1;
};

using TZScalarLowPass = TZLowPassFilter<float>;
using TZVectorLowPass = TZLowPassFilter<Vector3>;

extern template class TZLowPassFilter<float>;
extern template class TZLowPassFilter<Vector3>;

}  // namespace tz
