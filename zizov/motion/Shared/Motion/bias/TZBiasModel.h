// The temperature models of the gyro bias that the host fits and sends: a straight line per axis
// (command 10), or eight temperature segments blended smoothly with a temperature-dependent model
// error (command 22). Both predict tbias in rad/s from a temperature in °C.
#pragma once

#include <cstdint>

#include "base/wire.h"
#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

/// Command 10.
struct LinearBiasCommand {
  uint8_t code;
  uint8_t age_hours;
  uint8_t reserved[2];
  base::Le<float> slope[3];      ///< Degrees per second per °C.
  base::Le<float> intercept[3];  ///< Degrees per second.
};
static_assert(sizeof(LinearBiasCommand) == 28);

/// Command 22.
struct BiasTableCommand {
  static constexpr int kSegments = 8, kErrors = 18;
  struct Segment {
    base::Le<float> slope[3];      ///< Degrees per second per °C.
    base::Le<float> intercept[3];  ///< Degrees per second.
  };
  uint8_t code;
  uint8_t reserved[3];
  Segment segments[kSegments];
  base::Le<float> boundaries[kSegments - 1];  ///< °C, ascending.
  base::Le<float> half_width;                 ///< °C.
  uint8_t error[kErrors];                     ///< 0.01 degrees per second, at 2, 6, 10, ... 70 °C.
};
static_assert(sizeof(BiasTableCommand) == 246 && offsetof(BiasTableCommand, boundaries) == 196 &&
              offsetof(BiasTableCommand, error) == 228);

struct LinearBiasFit {
  static constexpr float kUnreliableBelow = 20.0f;  ///< °C.
  static constexpr uint8_t kOldHours = 96;
  static constexpr float kError = 0.017453292f;  ///< rad/s.

  Vector3 slope{}, intercept{};
  uint8_t age_hours = 0;

  static LinearBiasFit From(const LinearBiasCommand& command);
  Vector3 predict(float temperature) const;
  bool unreliable(float temperature) const {
    return temperature < kUnreliableBelow || age_hours > kOldHours;
  }
};

struct BiasTable {
  static constexpr float kUnreliableBelow = 20.0f;  ///< °C.

  BiasTableCommand command{};

  Vector3 predict(float temperature) const;
  /// rad/s.
  float error(float temperature) const;
  bool unreliable(float temperature) const { return temperature < kUnreliableBelow; }
  /// Same segments, boundaries, half-width and error table.
  bool sameModel(const BiasTableCommand& other) const;
};

}  // namespace tz
