// Takes from each feature vector the mean of the window of frames around it, which delays the
// frames by half a window.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/WorkArea.h"
#include "zizov/wire/keyword_blob.h"

namespace keyword {

class MeanNormaliser {
 public:
  [[nodiscard]] bool Build(const NormalisationBlock& block, size_t features, WorkArea& area);
  void Reset();
  /// Sheds the rounding errors that the running sum has gathered.
  void RebuildSum();

  /// Empty while the first frames are held back.
  std::span<const float> Normalise(std::span<const float> frame);

 private:
  std::span<float> Slot(uint32_t index) const {
    return ring_.subspan(index % window_ * sum_.size(), sum_.size());
  }
  void AddToSum(std::span<const float> frame, float weight);

  uint32_t window_ = 0;
  float leak_ = 1;
  std::span<float> ring_;
  std::span<float> sum_;
  std::span<float> output_;
  uint32_t next_ = 0;
  uint32_t summed_ = 0;
  uint32_t held_back_ = 0;
};

}  // namespace keyword
