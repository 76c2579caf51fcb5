/*
 * Smooths scalars or vectors with one step formula, whose gain is 1, 1/2 and 1/3 for the first
 * three samples and alpha afterwards. Decimation only marks when an output is due; every sample
 * still moves the state.
 */
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"

#include <cmath>

namespace tz {
namespace {

float Alpha(float time_constant, float step) {
  // A step of 0.01 s against a constant of 0.1 s gives 1 - exp(-0.1) = 0.095.
  return time_constant == 0.0f ? 1.0f : 1.0f - std::exp(-step / time_constant);
}

template <typename T>
T Step(const T& state, const T& x, float gain) {
  return state + gain * (x - state);
}

}  // namespace

template <typename T>
void TZLowPassFilter<T>::init(float time_constant, float step) {
  alpha_ = Alpha(time_constant, step);
  period_ = countdown_ = 1;
  count_ = 0;
  state_ = T{};
}

template <typename T>
void TZLowPassFilter<T>::initDecimated(float step, float period, float time_constant) {
  // init sets the period back to 1, so it must run before the period is set.
  init(time_constant, step);
  const float samples = step > 0.0f ? std::round(period / step) : 1.0f;
  // The cap keeps the conversion within uint32_t, and a NaN fails the comparison and gives 1.
  period_ = countdown_ = samples >= 1.0f ? static_cast<uint32_t>(std::fmin(samples, 1e9f)) : 1;
}

template <typename T>
bool TZLowPassFilter<T>::update(const T& x) {
  if (count_ < 3) {
    // The running mean of the first three samples.
    state_ = Step(state_, x, 1.0f / static_cast<float>(count_ + 1));
    ++count_;
  } else {
    state_ = Step(state_, x, alpha_);
  }
  if (--countdown_ != 0) return false;
  countdown_ = period_;
  return true;
}

template class TZLowPassFilter<float>;
template class TZLowPassFilter<Vector3>;

}  // namespace tz
