// The rate model: a frame costs coefficient x complexity / step bits. This keeps the smoothed
// complexity and learns the coefficient from every frame.
#pragma once

#include <cstdint>

#include "cendro2/ratecontrol/StreamSettings.h"

namespace cendro {

class ComplexityModel {
 public:
  /// Takes in a frame that cost `bits` at quantiser step `step`.
  void Learn(const StreamSettings& stream, const FrameResult& frame, float step, uint32_t bits);

  /// The picture is so plain that the model says nothing.
  bool trivial() const { return rawComplexity_ <= kTrivialComplexity; }
  float smoothedComplexity() const { return smoothedComplexity_; }

  /// The step at which the next frame would cost `bits`, after `frames` frames.
  float StepFor(float bits, uint32_t frames) const {
    return modelSum_ / frames * smoothedComplexity_ / bits;
  }
  /// Forgets the past: the stream so far is taken to have cost `bits` at `step`.
  void Refit(float bits, float step) { modelSum_ = bits * step / smoothedComplexity_; }

 private:
  static constexpr float kTrivialComplexity = 5;

  float calculateComplexity(const StreamSettings& stream, const FrameResult& frame);

  // Decaying means of the intra and inter costs, and of their sum per block.
  float intraSum_ = 0;
  float intraWeight_ = 0;
  float interSum_ = 0;
  float interWeight_ = 0;
  float complexityMean_ = 0;
  float complexityMeanCount_ = 0;
  uint32_t accumulateCount_ = 0;
  float rawComplexity_ = 0;
  /// The last complexity that was not trivial.
  float complexitySample_ = 0;
  float complexitySampleCount_ = 0;
  float smoothedComplexity_ = 0;
  /// Of step x bits / complexity over all frames.
  float modelSum_ = 1;
};

}  // namespace cendro
