/*
 * Classifies a window by Bayes' rule: the prior is decayed for elapsed time, multiplied by each
 * class's Gaussian likelihood and normalised into a posterior. A decision needs one class over its
 * threshold, or a strong pair involving a vehicle. The posterior then shapes the next prior, while
 * a window without a decision puts the default back, so the result depends on the order of calls.
 */
#include "zizov/motion/classifier/TZClassModel.h"

#include <cmath>

#include "zizov/motion/classifier/TZClassifierRecords.h"

namespace tz {
namespace {

constexpr uint64_t kPriorHold = 12'800'000;  ///< µs without an update before the prior decays.
constexpr float kSmallestSum = 1e-40f;       ///< Subnormal: needs no flush-to-zero.
constexpr float kThreshold = 0.5f;
constexpr float kPairSum = 0.75f;
constexpr float kCertain = 0.9999999f;

}  // namespace

TZClassModel::TZClassModel(const TZClassModelData& data) : data_(data), prior_(data.default_prior) {
  thresholds_.fill(kThreshold);
}

std::optional<size_t> TZClassModel::indexOf(uint32_t code) const {
  for (size_t i = 0; i < kClassCount; ++i) {
    if (data_.codes[i] == code) return i;
  }
  return std::nullopt;
}

TZClassScores TZClassModel::likelihoods(const TZFeatureVector& features) const {
  std::array<float, kProjected> y{};
  for (size_t r = 0; r < kProjected; ++r) {
    for (size_t c = 0; c < kFeatureCount; ++c) y[r] += data_.projection[r][c] * features[c];
  }
  TZClassScores scores{};
  for (size_t k = 0; k < kClassCount; ++k) {
    const TZClassGaussian& g = data_.classes[k];
    std::array<float, kProjected> d;
    // Dividing by 4 shrinks the quadratic form by 16, and the factor -8 below restores the usual
    // -1/2. An offset of 4 with inverse covariance 1 gives d = 1 and exp(-8), the same as exp(-16
    // / 2).
    for (size_t i = 0; i < kProjected; ++i) d[i] = (y[i] - g.mean[i]) / 4;
    float q = 0;
    for (size_t i = 0; i < kProjected; ++i) {
      float row = 0;
      for (size_t j = 0; j < kProjected; ++j) row += g.inverse_covariance[i][j] * d[j];
      q += d[i] * row;
    }
    scores[k] = g.weight * std::exp(-8 * q);
  }
  return scores;
}

uint32_t TZClassModel::classify(const TZFeatureVector& features, uint64_t now) {
  Decay(now);
  const TZClassScores scores = likelihoods(features);
  float sum = 0;
  for (size_t k = 0; k < kClassCount; ++k) {
    posterior_[k] = prior_[k] * scores[k];
    sum += posterior_[k];
  }
  // Written as a negation so that a NaN sum also counts as degenerate. The floor then avoids a
  // division by zero, and the window yields code 0.
  degenerate_ = !(sum >= kSmallestSum);
  if (degenerate_) sum = kSmallestSum;
  for (float& p : posterior_) p /= sum;
  sum_ = sum;
  updated_ = now;
  const uint32_t code = degenerate_ ? 0 : Decide();
  if (code == 0) {
    restoreDefault();
  } else {
    NextPrior();
  }
  return code;
}

void TZClassModel::restoreDefault() { prior_ = data_.default_prior; }

void TZClassModel::resetPosterior() {
  posterior_ = data_.default_prior;
  restoreDefault();
}

void TZClassModel::Decay(uint64_t now) {
  // Returning early also keeps the unsigned subtraction below from wrapping. Time 0 marks that no
  // window has been classified yet.
  if (updated_ == 0 || now <= updated_ + kPriorHold) return;
  const double age = static_cast<double>(now - updated_ - kPriorHold);
  // The time constant is 128 s beyond the hold: after a gap of 140.8 s, e is about 0.37, so the
  // prior is 37% old and 63% default.
  const float e = static_cast<float>(std::exp(-(age / 128) * 1e-6));
  for (size_t k = 0; k < kClassCount; ++k) {
    prior_[k] = e * prior_[k] + (1 - e) * data_.default_prior[k];
  }
}

uint32_t TZClassModel::Decide() const {
  size_t best = 0, second = 1;
  if (posterior_[second] > posterior_[best]) std::swap(best, second);
  for (size_t k = 2; k < kClassCount; ++k) {
    // Strict comparisons leave the lower index ahead on a tie.
    if (posterior_[k] > posterior_[best]) {
      second = best;
      best = k;
    } else if (posterior_[k] > posterior_[second]) {
      second = k;
    }
  }
  if (posterior_[best] > thresholds_[best]) return data_.codes[best];
  const uint32_t best_low = data_.codes[best] & 0xFFFF;
  const bool second_vehicle = (data_.codes[second] & class_code::kVehicle) != 0;
  const bool best_mobile = (best_low & (class_code::kVehicle | class_code::kOnFoot)) != 0;
  // With posteriors of 0.45 and 0.35, the best misses a 0.5 threshold, but the sum of 0.80 passes
  // if the second is a vehicle class and the best is a vehicle or on-foot class. The best one's
  // code is returned, not the second's.
  if (second_vehicle && best_mobile && posterior_[best] + posterior_[second] > kPairSum) {
    return data_.codes[best];
  }
  return 0;
}

void TZClassModel::NextPrior() {
  if (data_.transition != nullptr) {
    const auto& t = *data_.transition;
    for (size_t i = 0; i < kClassCount; ++i) {
      float p = 0;
      // Sums over the source class j, so each new prior is the chance of arriving in class i.
      for (size_t j = 0; j < kClassCount; ++j) p += t[j][i] * posterior_[j];
      prior_[i] = p;
    }
    return;
  }
  for (size_t k = 0; k < kClassCount; ++k) {
    prior_[k] = posterior_[k] > kCertain ? kCertain * posterior_[k] + 1e-7f * data_.default_prior[k]
                                         : posterior_[k];
  }
}

}  // namespace tz
