// What the test images' noise-model double was asked last, and what it answers: a flat noise of
// 4.0 (16.16) at every level, unless a scenario gives the answers of the first levels itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace noise_model_double {

inline constexpr size_t kMostLevels = 8;

/// The arguments of the last table request, by the service's names.
struct Request {
  uint32_t sensorId;
  bool combineGains, secondModel, quarterDigitalGain, allowPrecomputed, keyFlag;
  uint16_t keyWord, analogGain, digitalGain, secondKeyWord, levelScale;
  uint8_t count;
  bool perLevel;
  uint16_t levels[kMostLevels];  ///< The first of them.
};

const Request& LastRequest();

/// From now on the i-th requested level answers `sigma` (16.16); the others stay at 4.0.
void AnswerSet(size_t level, uint32_t sigma);

}  // namespace noise_model_double
