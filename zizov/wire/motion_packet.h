// The motion sample that the hub's camera-stabilisation fusion sends the camera, as the payload of
// a motion-link message of type 200. Little-endian and packed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::camera_link {

struct OISMotionPacket {
  static constexpr uint8_t kLength = 94;
  /// `mode`: the quality of the bias behind the attitude. Model bias: the bias is not estimated
  /// on the fly but taken from the temperature model.
  static constexpr uint8_t kModeBias = 1, kModeConverged = 2, kModeUncertain = 4,
                           kModeModelBias = 64;
  static constexpr uint8_t kHasAccelerometer = 1 << 0, kEverySample = 1 << 1;
  static constexpr uint64_t kNoAccelerometer = ~uint64_t{0};

  uint8_t mode;
  uint8_t length = kLength;
  base::Le<uint64_t> timestamp;  ///< Of the gyro sample, µs.
  base::Le<float> attitude[4];   ///< x, y, z, w.
  base::Le<float> predicted[4];  ///< x, y, z, w.
  base::Le<float> gravity[3];    ///< Body frame, g.
  uint8_t prediction_ms;
  uint8_t reserved_55[2] = {};
  uint8_t flags;
  base::Le<uint64_t> accelerometer_time;  ///< µs.
  base::Le<float> acceleration[3];        ///< g.
  base::Le<float> quality;                ///< Degrees per second.
  base::Le<float> rate[3];                ///< Bias-corrected, rad/s.
};
static_assert(sizeof(OISMotionPacket) == OISMotionPacket::kLength &&
              offsetof(OISMotionPacket, predicted) == 26 &&
              offsetof(OISMotionPacket, gravity) == 42 && offsetof(OISMotionPacket, flags) == 57 &&
              offsetof(OISMotionPacket, acceleration) == 66 &&
              offsetof(OISMotionPacket, rate) == 82);

}  // namespace spu::camera_link
