// Between QPs and quantiser steps, and the approximate powers of the rate model. The
// approximations are part of its tuning: exact ones would choose other QPs.
#pragma once

#include <cstdint>

namespace cendro {

inline constexpr int kMaxQp = 51;
/// The ratio of the steps of neighbouring QPs.
inline constexpr double kStepRatio = 1.122462058823529;

/// A stream's QPs, which its bit depth shifts by `offset`.
class QpScale {
 public:
  constexpr explicit QpScale(int offset = 0) : offset_(offset) {}

  /// What an 8-bit stream calls `qp`.
  constexpr int operator()(int qp) const { return qp + offset_; }
  constexpr int max() const { return kMaxQp + offset_; }

  float StepOf(int qp) const;
  /// The QP whose step is nearest on a logarithmic scale; 0 for a step below that of QP 0.
  int QpOf(float step) const;

 private:
  int offset_;
};

float FastSqrt(float value);
/// value^0.75, for a value of at least 1.
float PowerThreeQuarters(float value);

/// Adds a half and truncates.
uint32_t Round(float value);

/// One step of a mean in which older samples weigh less, kept as a sum and a weight: its value is
/// sum / weight.
inline void Decay(float& sum, float& weight, float sample, double decay) {
  sum = decay * sum + sample;
  weight = decay * weight + 1;
}

}  // namespace cendro
