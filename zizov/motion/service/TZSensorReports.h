// The axis reports of the sensor services as the motion library reads them: three 16.16 values
// and a status word, which is 0 for a sample.
#pragma once

#include <array>
#include <optional>

#include "zizov/SPU/sensor/VelmoAxisSensor.h"
#include "zizov/SPU/service/spu.h"

namespace tz {

struct AxisReading {
  std::array<float, 3> value;  ///< In the sensor's unit.
  float temperature;           ///< °C.
  uint32_t status;

  static std::optional<AxisReading> From(const spu::Report& report) {
    const std::optional<AxisSample> sample = base::Load<AxisSample>(report.payload);
    if (!sample) return std::nullopt;
    constexpr float kScale = 1.0f / 65536.0f;
    return AxisReading{.value = {sample->x * kScale, sample->y * kScale, sample->z * kScale},
                       .temperature = sample->temperature * kScale,
                       .status = sample->index};
  }
};

}  // namespace tz
