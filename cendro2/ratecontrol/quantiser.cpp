/*
 * Keeps one table of 64 quantiser steps, looks it up by QP and by nearest step, and computes the
 * approximate roots and powers of the rate model. QpScale adds only its offset: QP 0 of an 8-bit
 * stream sits at index 12, and other bit depths reach the same steps under shifted numbers.
 * PowerThreeQuarters is built on FastSqrt and inherits its error.
 */
#include "cendro2/ratecontrol/quantiser.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/arithmetic.h"

namespace cendro {
namespace {

constexpr int kIndexOfQp0 = 12;
constexpr int kLastIndex = 63;

/// Entry i is 0.85 x 2^((i - 24) / 6).
constexpr std::array<float, kLastIndex + 1> QSTEP = [] {
  constexpr double kSixthRootsOfTwo[] = {1.0,
                                         1.122462048309373,
                                         1.259921049894873,
                                         1.414213562373095,
                                         1.587401051968199,
                                         1.781797436280679};
  std::array<float, kLastIndex + 1> steps{};
  for (int i = 0; i <= kLastIndex; ++i)
    steps[i] = 0.85 / 16 * (1 << i / 6) * kSixthRootsOfTwo[i % 6];
  return steps;
}();

struct Decade {
  float start;
  float power;
};
constexpr Decade kDecades[] = {
    {1, 1},          {1e1f, 5.623413f}, {1e2f, 31.62278f}, {1e3f, 177.8279f},
    {1e4f, 1000.0f}, {1e5f, 5623.413f}, {1e6f, 31622.78f}, {1e7f, 177827.9f}};

}  // namespace

float QpScale::StepOf(int qp) const {
  // Widened to 64 bits so that an extreme QP cannot overflow before the clamp gives it an end
  // step.
  return QSTEP[std::clamp<int64_t>(int64_t{qp} - offset_ + kIndexOfQp0, 0, kLastIndex)];
}

int QpScale::QpOf(float step) const {
  const int first = kIndexOfQp0 - offset_;
  if (step < StepOf(0)) return 0;
  for (int index = std::max(first, 0); index < kLastIndex; ++index) {
    const float lower = QSTEP[index];
    const float upper = QSTEP[index + 1];
    // Takes the upper QP when the step is past the geometric mean of its two neighbours.
    if (step <= upper) return index - first + (step / lower > upper / step);
  }
  return kLastIndex - first;
}

float FastSqrt(float value) {
  constexpr uint32_t kInverseRootEstimate = 0x5F37'5A86;
  constexpr int kNewtonSteps = 4;
  float inverse =
      std::bit_cast<float>(kInverseRootEstimate - (std::bit_cast<uint32_t>(value) >> 1));
  for (int step = 0; step < kNewtonSteps; ++step)
    inverse *= 1.5f - 0.5f * value * inverse * inverse;
  return value * inverse;
}

float PowerThreeQuarters(float value) {
  Decade decade = kDecades[0];
  for (const Decade& next : kDecades) {
    if (value >= next.start) decade = next;
  }
  // For 200 the decade is 100 and the mantissa 2, giving 31.62 x 1.682, or about 53.2.
  const float mantissa = value / decade.start;
  return decade.power * FastSqrt(FastSqrt(mantissa * mantissa * mantissa));
}

uint32_t Round(float value) { return base::SaturateCast<uint32_t>(value + 0.5f); }

}  // namespace cendro
