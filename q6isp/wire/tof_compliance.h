// The time-of-flight projector's eye-safety compliance record that the host asks the depth
// channel for. The depth-histogram filter fills the sensor's and the power supply's fields; the
// projector strobe's driver fills the others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

struct sCIspTofProjectorCompliance {
  static constexpr size_t kMaxTofValues = 12;  ///< Bytes 8 to 55.

  uint8_t tofValueCount;  ///< 4 when the sensor is not a time-of-flight sensor.
  std::byte pad1[3];
  base::Le<float> tofValue;
  base::Le<float> tofValues[kMaxTofValues];
  base::Le<float> sensorTemperature;
  std::byte strobe60[6];    ///< The strobe driver's.
  uint8_t supplyParam0[3];  ///< The power supply's output parameter 0.
  uint8_t supplyParam2;
  uint8_t supplyParam1;
  std::byte strobe71[5];
};
static_assert(sizeof(sCIspTofProjectorCompliance) == 76 &&
              offsetof(sCIspTofProjectorCompliance, tofValue) == 4 &&
              offsetof(sCIspTofProjectorCompliance, tofValues) == 8 &&
              offsetof(sCIspTofProjectorCompliance, sensorTemperature) == 56 &&
              offsetof(sCIspTofProjectorCompliance, supplyParam0) == 66 &&
              offsetof(sCIspTofProjectorCompliance, supplyParam2) == 69 &&
              offsetof(sCIspTofProjectorCompliance, supplyParam1) == 70);
