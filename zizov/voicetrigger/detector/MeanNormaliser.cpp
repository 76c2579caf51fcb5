#include "zizov/voicetrigger/detector/MeanNormaliser.h"

#include <algorithm>

#include "zizov/dsp/vector_kernels.h"

namespace keyword {

bool MeanNormaliser::Build(const NormalisationBlock& block, size_t features, WorkArea& area) {
  window_ = block.window_frames;
  leak_ = block.leak;
  return window_ != 0 && area.Take(ring_, uint64_t{window_} * features) &&
         area.Take(sum_, features) && area.Take(output_, features);
}

void MeanNormaliser::Reset() {
  next_ = summed_ = held_back_ = 0;
  std::ranges::fill(sum_, 0);
}

void MeanNormaliser::RebuildSum() {
  std::ranges::fill(sum_, 0);
  for (uint32_t age = summed_; age > 0; --age) AddToSum(Slot(next_ + window_ - age), 1);
}

void MeanNormaliser::AddToSum(std::span<const float> frame, float weight) {
  dsp::vf_scale_sum2(sum_, 1, frame, weight, sum_);
}

std::span<const float> MeanNormaliser::Normalise(std::span<const float> frame) {
  std::ranges::copy(frame, Slot(next_).begin());
  AddToSum(frame, 1);
  next_ = (next_ + 1) % window_;
  ++summed_;
  if (held_back_ < window_ / 2) {
    ++held_back_;
    return {};
  }

  const std::span centre = Slot(next_ + window_ / 2);
  const auto count = static_cast<float>(summed_);
  for (size_t i = 0; i < output_.size(); ++i) output_[i] = centre[i] - sum_[i] / count;
  if (summed_ == window_) {
    if (leak_ < 1) AddToSum(output_, (1 - leak_) * summed_);
    AddToSum(Slot(next_), -1);
    --summed_;
  }
  return output_;
}

}  // namespace keyword
