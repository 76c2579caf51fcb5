// The class model of the motion classifier and the posterior it keeps between windows. A window's
// feature vector is projected to 8 dimensions; each class scores it with a Gaussian of its own;
// the scores weigh a prior that decays to the model's default when windows stop coming.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zizov/motion/classifier/TZClassifierWindow.h"

namespace tz {

inline constexpr size_t kClassCount = 9;
inline constexpr size_t kProjected = 8;

struct TZClassGaussian {
  std::array<float, kProjected> mean;
  std::array<std::array<float, kProjected>, kProjected> inverse_covariance;  ///< Row-major.
  float weight;
};

/// Constant data of the image.
struct TZClassModelData {
  std::array<uint32_t, kClassCount> codes;
  std::array<std::array<float, kFeatureCount>, kProjected> projection;
  std::array<TZClassGaussian, kClassCount> classes;
  std::array<float, kClassCount> default_prior;
  /// transition[j][i]: from class j to class i; null for none.
  const std::array<std::array<float, kClassCount>, kClassCount>* transition;
};

/// The model the image carries.
const TZClassModelData& ShippedClassModel();

using TZClassScores = std::array<float, kClassCount>;

class TZClassModel {
 public:
  explicit TZClassModel(const TZClassModelData& data);

  /// The class's index in the model, if it has one.
  std::optional<size_t> indexOf(uint32_t code) const;
  /// Each class's likelihood of `features`.
  TZClassScores likelihoods(const TZFeatureVector& features) const;
  /// One window: decays the prior, weighs it, decides, and sets the next prior. The class code,
  /// 0 for no decision.
  uint32_t classify(const TZFeatureVector& features, uint64_t now);
  /// Back to the default prior (a window without a decision).
  void restoreDefault();
  /// A static window, which the model does not weigh: the posteriors, and with them the next
  /// prior, go back to the default.
  void resetPosterior();

  const TZClassScores& posterior() const { return posterior_; }
  const TZClassScores& prior() const { return prior_; }
  bool degenerate() const { return degenerate_; }
  void setThreshold(size_t index, float threshold) { thresholds_[index] = threshold; }

 private:
  void Decay(uint64_t now);
  uint32_t Decide() const;
  void NextPrior();

  const TZClassModelData& data_;
  TZClassScores thresholds_;
  TZClassScores prior_;
  TZClassScores posterior_{};
  uint64_t updated_ = 0;  ///< µs; 0 before the first window.
  float sum_ = 0;
  bool degenerate_ = false;
};

}  // namespace tz
