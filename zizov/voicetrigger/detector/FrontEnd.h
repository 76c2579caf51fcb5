// Turns samples into one feature vector a frame: log mel energies, or the cepstra of those.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/MelFilterBank.h"

namespace keyword {

class FrontEnd {
 public:
  [[nodiscard]] bool Build(const FrontEndBlock& block, uint32_t sample_rate, WorkArea& area);

  uint32_t frame_shift() const { return shift_; }
  size_t feature_count() const { return features_.size(); }

  /// How many more samples complete the next frame; never 0.
  size_t SamplesWanted() const { return to_skip_ + samples_.size() - held_; }
  /// Takes no more than are wanted. Answers the features if they complete a frame, else nothing.
  std::span<const float> Feed(std::span<const int16_t> samples);

 private:
  bool BuildWindow(size_t length, WorkArea& area);
  bool BuildCepstra(WorkArea& area);

  void ShapeFrame();
  std::span<const float, kSpectrumBins> MeasureSpectrum();
  void ComputeFeatures(std::span<const float, kSpectrumBins> spectrum);
  void Advance();

  FrontEndBlock block_;
  uint32_t shift_ = 0;
  std::span<float> window_;
  MelFilterBank filters_;
  std::span<float> cosines_;
  std::span<float> lifter_;

  /// A window, and the one sample after it that pre-emphasis needs.
  std::span<int16_t> samples_;
  size_t held_ = 0;
  size_t to_skip_ = 0;
  std::span<float> frame_;
  std::span<float> transform_;
  std::span<float> energies_;
  /// Log mel energies or cepstra.
  std::span<float> coefficients_;
  /// The output: the coefficients themselves, unless derivatives are asked for.
  std::span<float> features_;
};

}  // namespace keyword
