// The logistic model applies only between the two limits of the tilt variability, and only for
// the activity codes that leave the decision open and when the second band carries energy;
// elsewhere in between the device counts as on the body.
#include "zizov/motion/classifier/features/TZOnBodyModel.h"

#include <cmath>

#include "zizov/motion/classifier/features/TZFeatureModelData.h"
#include "zizov/motion/classifier/features/TZOnBodyExtractor.h"

namespace tz {
namespace {

/// Activity codes for which the model decides: 0 to 7, 15, 18 to 20, 26 to 28, 30, 32 and above.
bool ModelDecides(uint8_t code) {
  if (code >= 32) return true;
  constexpr uint32_t kCodes = 0xFFu | 1u << 15 | 7u << 18 | 7u << 26 | 1u << 30;
  return ((kCodes >> code) & 1) != 0;
}

}  // namespace

void TZOnBodyModel::setParameters(const TZOnBodyParameters& parameters,
                                  TZOnBodyExtractor& extractor) {
  parameters_ = parameters;
  valid_ = parameters.activity_code != 0;
  const uint32_t length = parameters.ring_length;
  if (length >= 1 && length <= kMaxRing && length != length_) {
    length_ = length;
    decisions_.Clear();
  }
  extractor.setActivityCode(parameters.activity_code);
  extractor.setBands(OnBodyBands());
}

TZOnBodyState TZOnBodyModel::step(const TZOnBodyExtractor& extractor) {
  tilts_.push(extractor.tiltMean());
  if (!valid_) return state_ = {TZOnBodyState::kUndecided, 0};
  const float c = Probability(extractor.tiltVariability() * 100, extractor.secondEnergy() * 100);
  probability_ = c;
  const bool decision = c > parameters_.decision_threshold;
  if (decisions_.size() >= length_) (void)decisions_.Pop();
  (void)decisions_.Push(decision);
  return state_ = Smooth(decision, c);
}

float TZOnBodyModel::Probability(float b, float e) const {
  if (b > parameters_.upper_limit * 100) return 1;
  if (b < parameters_.lower_limit * 100) return 0;
  if (!ModelDecides(parameters_.activity_code) && e > parameters_.second_limit * 100) return 1;
  const auto& k = parameters_.beta;
  const float s = std::exp(k[0] + k[1] * b + k[2] * e + k[3] * e * b + k[4] * b * b + k[5] * e * e);
  return s / (s + 1);
}

TZOnBodyState TZOnBodyModel::Smooth(bool decision, float c) {
  const float threshold = parameters_.decision_threshold;
  if (decisions_.size() < length_) return {TZOnBodyState::kUndecided, decision ? 1u : 0u};
  size_t positive = 0;
  for (size_t i = 0; i < decisions_.size(); ++i) positive += decisions_[i] ? 1 : 0;
  const bool majority = parameters_.majority != 0;
  const bool on = majority ? positive > 0 : positive >= (length_ + 1) / 2;
  TZOnBodyState state;
  if (on) {
    state = {TZOnBodyState::kOnBody,
             (majority ? decision && c > threshold : c > threshold) ? 1u : 0u};
    if (parameters_.variance_check != 0 &&
        tilts_.statistics().variance > parameters_.variance_limit)
      state = {TZOnBodyState::kOffBody, 1};
  } else {
    state = {TZOnBodyState::kOffBody, 1 - c > threshold ? 1u : 0u};
  }
  return state;
}

}  // namespace tz
