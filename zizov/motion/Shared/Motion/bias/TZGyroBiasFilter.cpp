/*
 * Learns, per axis, how far the gyro bias departs from a temperature model's prediction, using
 * windows of rates as scalar Kalman measurements. The caller fills and clears the windows, runs
 * update() per axis and then feed(), which turns the resulting variances into the converged and
 * worst-case flags. Gaps go through reset(), which either widens P or forgets the deviation. The
 * published bias is the sum of prediction and deviation, so changing one without the other moves
 * it.
 */
#include "zizov/motion/Shared/Motion/bias/TZGyroBiasFilter.h"

#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr uint64_t kColdGap = 1'799'999'999;    ///< µs: a longer gap is a cold start.
constexpr float kWarmGrowth = 3.5e-6f;          ///< P growth over 30 minutes.
constexpr float kWarmSpan = 1'800'000'000.0f;   ///< µs.
constexpr float kMeanThreshold = 0.06f;         ///< rad/s.
constexpr float kRelaxedMeanThreshold = 0.49f;  ///< rad/s.
constexpr float kUpdateVariance = 1.25e-6f;     ///< Above it a moving axis is not updated.
constexpr float kStillNoise = 3.3333334e-5f;    ///< R of an update while all axes are still.
constexpr float kMovingNoise = 1e-4f;
constexpr float kFloorSigma = 0.00174f;            ///< rad/s.
constexpr float kSigmaSpan = 0.01566f;             ///< rad/s.
constexpr float kFloorUncertainty = 0.099694654f;  ///< Degrees per second.

}  // namespace

void TZBiasWindow::Refresh() {
  if (!stale_) return;
  stale_ = false;
  const size_t n = samples_.size();
  if (n == 0) {
    mean_ = variance_ = 0.0f;
    return;
  }
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += samples_[i];
  mean_ = sum / static_cast<float>(n);
  // Below three samples the variance is reported as 0, which looks perfectly still; update()
  // avoids acting on that by demanding a full window first.
  if (n < 3) {
    variance_ = 0.0f;
    return;
  }
  float squares = 0.0f;
  for (size_t i = 0; i < n; ++i) squares += (samples_[i] - mean_) * (samples_[i] - mean_);
  variance_ = squares / static_cast<float>(n);
}

void TZGyroBiasFilter::coldStart() {
  dbias_ = {};
  p_ = {kInitialVariance, kInitialVariance, kInitialVariance};
}

void TZGyroBiasFilter::resetFit() {
  TZ_LOG(1, "TZGyroBiasEstimator::TZGyroBiasEstimator: biasFitReset");
  // tbias_ is left alone, so bias() falls back to the bare model prediction until new updates
  // arrive.
  coldStart();
  converged_ = false;
}

void TZGyroBiasFilter::reset(uint64_t elapsed) {
  clearFlags();
  if (elapsed > kColdGap) {
    TZ_LOG(1, "TZGyroBiasEstimator::reset: cold start");
    coldStart();
    model_valid_ = false;
  } else {
    TZ_LOG(1, "TZGyroBiasEstimator::reset: warm start [%f < %f]",
           static_cast<float>(elapsed) * 1e-6f, 1800.0f);
    // The deviation survives and only its variance widens, in proportion to the gap: 15 minutes
    // add half of kWarmGrowth, 1.75e-6.
    grow(kWarmGrowth * static_cast<float>(elapsed) / kWarmSpan);
  }
  TZ_LOG(1, "TZGyroBiasEstimator::reset: dbias.x,%.2e,.y,%.2e,.z,%.2e,P.x,%.2e,.y,%.2e,.z,%.2e",
         dbias_[0], dbias_[1], dbias_[2], p_[0], p_[1], p_[2]);
}

void TZGyroBiasFilter::grow(float amount) { p_ = p_ + Vector3{amount, amount, amount}; }

bool TZGyroBiasFilter::update(size_t axis, TZBiasWindow& window, bool all_still,
                              bool relaxed_mean) {
  if (!window.full()) return false;
  const float threshold = relaxed_mean ? kRelaxedMeanThreshold : kMeanThreshold;
  const float mean = window.mean(), variance = window.variance();
  const float d = mean - tbias_[axis];
  const bool mean_check = std::fabs(d) >= threshold;
  const bool variance_check = variance >= kStillVariance;
  TZ_LOG(2,
         "SENSOR,GyroBiasEstimator,zupt,axis,%d,mean,%20.20f,variance,%20.20f,tbias,%20.20f,"
         "dbias,%20.20f,meancheck,%d,varcheck,%d,allowRelaxedMean,%d",
         static_cast<int>(axis), mean, variance, tbias_[axis], dbias_[axis], mean_check ? 1 : 0,
         variance_check ? 1 : 0, relaxed_mean ? 1 : 0);
  // With all axes still the window is used whatever its mean or variance, so the relaxed threshold
  // matters only while something moves. The window is not cleared here; running the same samples
  // again would shrink P a second time.
  if (!all_still && (mean_check || variance >= kUpdateVariance)) return false;
  const float r = all_still ? kStillNoise : kMovingNoise;
  // From P = 0.004 and r = 3.33e-5 the gain is 0.992, so the first still window nearly sets dbias
  // outright and leaves P at 3.3e-5. Without growth in between, five still updates bring P below
  // kConvergedVariance; moving ones need fifteen.
  const float gain = p_[axis] / (p_[axis] + r);
  const float residual = d - dbias_[axis];
  dbias_[axis] += gain * residual;
  p_[axis] *= 1.0f - gain;
  TZ_LOG(2,
         "SENSOR,GyroBiasEstimator,axis,%d, variance,%20.20f, gain,%20.20f, residual, %20.20f, "
         "allStill, %d",
         static_cast<int>(axis), p_[axis], gain, residual, all_still ? 1 : 0);
  return true;
}

void TZGyroBiasFilter::feed(uint64_t time) {
  last_update_ = time;
  // Convergence latches: later growth of P does not undo it, only clearFlags() or resetFit() does.
  if (!converged_) {
    converged_ = largestVariance() < kConvergedVariance;
    if (converged_) TZ_LOG(1, "TZGyroBiasEstimator::feedGyro: converged!");
  }
  worst_case_ = model_unreliable_ && !converged_;
  TZ_LOG(2,
         "SENSOR,GyroBiasEstimator,dbias.x,%.2e,.y,%.2e,.z,%.2e,tbias.x,%.2e,.y,%.2e,.z,%.2e,P.x,%."
         "2e,.y,%.2e,.z,%.2e,converged,%u,ready,%u,worstcase,%u,timestamp,%lld",
         dbias_[0], dbias_[1], dbias_[2], tbias_[0], tbias_[1], tbias_[2], p_[0], p_[1], p_[2],
         unsigned{converged_}, unsigned{ready_}, unsigned{worst_case_}, static_cast<int64_t>(time));
}

// dbias_ is untouched, so the sum jumps by the change in tbias unless shift() is given the same
// delta: tbias 0.010 to 0.012 with dbias 0.003 to 0.001 keeps 0.013.
void TZGyroBiasFilter::setModel(const Vector3& tbias, bool unreliable, float error) {
  model_valid_ = true;
  model_unreliable_ = unreliable;
  model_error_ = error;
  tbias_ = tbias;
}

float TZGyroBiasFilter::largestVariance() const {
  return std::fmax(p_[0], std::fmax(p_[1], p_[2]));
}

float TZGyroBiasFilter::uncertainty() const {
  const float m = std::sqrt(largestVariance());
  // Sigma is mapped linearly from the floor (x = 0) to the model's error (x = 1, sigma 0.0174
  // rad/s). A fresh P of 0.004 has sigma 0.063, so x is capped and the model's error is reported.
  const float x = std::fmin((m - kFloorSigma) / kSigmaSpan, 1.0f);
  if (x < 0.0f) return kFloorUncertainty;
  return (kFloorSigma + x * (model_error_ - kFloorSigma)) * kDegreesPerRadian;
}

}  // namespace tz
