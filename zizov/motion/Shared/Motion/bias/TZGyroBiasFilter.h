// The core of the gyro bias estimator: per axis, the deviation dbias of the bias from the
// temperature model's prediction tbias, with its variance P, learnt from windows of still gyro
// rates by scalar Kalman updates (zero-velocity updates). All rates are rad/s.
//
// Invariant: P stays positive; the published bias is tbias + dbias.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

/// The last 30 rates of one axis; mean and population variance are recomputed on demand.
class TZBiasWindow {
 public:
  static constexpr size_t kSize = 30;

  void push(float rate) {
    samples_.PushOverwriting(rate);
    stale_ = true;
  }
  void clear() {
    samples_.Clear();
    stale_ = true;
  }
  bool full() const { return samples_.full(); }
  float mean() {
    Refresh();
    return mean_;
  }
  /// 0 with fewer than three samples.
  float variance() {
    Refresh();
    return variance_;
  }

 private:
  void Refresh();

  base::Ring<float, kSize> samples_;
  bool stale_ = true;
  float mean_ = 0.0f;
  float variance_ = 0.0f;
};

class TZGyroBiasFilter {
 public:
  static constexpr float kInitialVariance = 0.004f;
  static constexpr float kConvergedVariance = 7e-6f;
  /// Largest window variance, and largest |mean - tbias|, of a device that is still.
  static constexpr float kStillVariance = 2.5e-6f;
  static constexpr float kStillMean = 0.03f;

  TZGyroBiasFilter() { coldStart(); }

  /// dbias 0 and P at its initial value.
  void coldStart();
  /// Forgets the learnt deviation of a fit that is gone: a cold start, not converged.
  void resetFit();
  /// A gap of `elapsed` µs in the samples: a warm start that grows P, or after 30 minutes a cold
  /// start that also drops the model. Windows are cleared by the caller.
  void reset(uint64_t elapsed);
  /// Process noise: P grows by `amount` on every axis.
  void grow(float amount);
  /// The zero-velocity update of one axis from its full window; true when dbias moved.
  bool update(size_t axis, TZBiasWindow& window, bool all_still, bool relaxed_mean);
  /// After updates at `time` µs: re-evaluates convergence and the worst-case flag.
  void feed(uint64_t time);
  /// The model's prediction, whether it is unreliable, and its error (rad/s).
  void setModel(const Vector3& tbias, bool unreliable, float error);
  /// A new fit changes the prediction by `delta`: dbias absorbs it, the sum stays.
  void shift(const Vector3& delta) { dbias_ = dbias_ - delta; }
  void clearFlags() { ready_ = converged_ = worst_case_ = false; }
  void setReady() { ready_ = true; }
  void setDisabled(bool disabled) { disabled_ = disabled; }

  /// Degrees per second, the one-sigma uncertainty of the published bias.
  float uncertainty() const;
  Vector3 bias() const { return tbias_ + dbias_; }
  const Vector3& dbias() const { return dbias_; }
  const Vector3& variance() const { return p_; }
  const Vector3& tbias() const { return tbias_; }
  float largestVariance() const;
  bool ready() const { return ready_; }
  bool converged() const { return converged_; }
  bool disabled() const { return disabled_; }
  bool worstCase() const { return worst_case_; }
  bool modelValid() const { return model_valid_; }

 private:
  Vector3 dbias_{};
  Vector3 p_{};
  uint64_t last_update_ = 0;
  bool ready_ = false;
  bool converged_ = false;
  bool disabled_ = false;
  bool worst_case_ = false;
  bool model_valid_ = false;
  bool model_unreliable_ = false;
  float model_error_ = 0.0f;
  Vector3 tbias_{};
};

}  // namespace tz
