// The time-of-flight projector's eye-safety compliance record that the host asks the depth
// channel for. The depth-histogram filter clears it, fills the sensor's and the power supply's
// fields and byte 0, then hands it to the laser transmitter's driver, which fills its own: its
// measurements lie over the sensor's list from byte 12 on, so of that list only the first value
// reaches the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

/// The transmitter's measurements, volts unless said otherwise.
struct sTofStrobeMeasurements {
  base::Le<float> traceVoltage;     ///< ADC channel 1.
  base::Le<float> traceResistance;  ///< Ω.
  base::Le<float> headRoomVoltage;  ///< Only when byte 0 names a sampler channel.
  base::Le<float> channel8Voltage;
  base::Le<float> channel8Scaled;  ///< × 5.
  base::Le<float> channel3Voltage;
  base::Le<float> channel3Scaled;  ///< × 100 / 2250.
  base::Le<float> ntcVoltage;      ///< ADC channel 4.
  base::Le<float> ntcTemperature;  ///< °C.
  base::Le<float> dieVoltage;      ///< ADC channel 0.
  base::Le<float> dieTemperature;  ///< °C.
};
static_assert(sizeof(sTofStrobeMeasurements) == 44);

struct sCIspTofProjectorCompliance {
  static constexpr size_t kMaxTofValues = 12;  ///< Bytes 8 to 55.
  /// Byte 0 at this value or above: no head-room sampler channel.
  static constexpr uint8_t kNoSamplerChannel = 4;

  /// The sensor's list count (4 when the sensor is not a time-of-flight sensor); the transmitter
  /// reads it as its head-room sampler channel.
  uint8_t tofValueCount;
  uint8_t laserIntensity;  ///< The transmitter's.
  std::byte pad2[2];
  base::Le<float> tofValue;
  union {
    base::Le<float> tofValues[kMaxTofValues] = {};
    struct {
      base::Le<float> firstTofValue;
      sTofStrobeMeasurements strobe;
    } measured;
  };
  base::Le<float> sensorTemperature;
  uint8_t armingStatus;     ///< Transmitter register 0x40.
  uint8_t faults[3];        ///< Registers 0x44-0x46.
  uint8_t stateMachine;     ///< Register 0x57, bits 4-0.
  uint8_t typeCode;         ///< Register 0x3D.
  uint8_t supplyParam0[3];  ///< The power supply's output parameter 0.
  uint8_t supplyParam2;
  uint8_t supplyParam1;
  std::byte pad71;
  base::Le<float> voltageSetting;  ///< V; 0 when the module has none.
};
static_assert(sizeof(sCIspTofProjectorCompliance) == 76 &&
              offsetof(sCIspTofProjectorCompliance, laserIntensity) == 1 &&
              offsetof(sCIspTofProjectorCompliance, tofValue) == 4 &&
              offsetof(sCIspTofProjectorCompliance, tofValues) == 8 &&
              offsetof(sCIspTofProjectorCompliance, measured.strobe) == 0x0C &&
              offsetof(sCIspTofProjectorCompliance, measured.strobe.headRoomVoltage) == 0x14 &&
              offsetof(sCIspTofProjectorCompliance, measured.strobe.dieTemperature) == 0x34 &&
              offsetof(sCIspTofProjectorCompliance, sensorTemperature) == 0x38 &&
              offsetof(sCIspTofProjectorCompliance, armingStatus) == 0x3C &&
              offsetof(sCIspTofProjectorCompliance, stateMachine) == 0x40 &&
              offsetof(sCIspTofProjectorCompliance, typeCode) == 0x41 &&
              offsetof(sCIspTofProjectorCompliance, supplyParam0) == 66 &&
              offsetof(sCIspTofProjectorCompliance, supplyParam2) == 69 &&
              offsetof(sCIspTofProjectorCompliance, supplyParam1) == 70 &&
              offsetof(sCIspTofProjectorCompliance, voltageSetting) == 0x48);
