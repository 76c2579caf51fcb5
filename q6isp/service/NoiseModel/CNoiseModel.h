// The noise-model service: the noise standard deviation of a sensor at a list of signal levels,
// for the gains and exposure of a frame. Declarations only: the service is built with the camera
// services.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

/// A sensor's noise model as the host gives it (16 bytes).
struct sSensorNoiseModel {
  uint32_t m0;  ///< Read by nobody here.
  uint32_t a;   ///< 16.16.
  uint32_t c;   ///< 16.16.
  uint32_t b;   ///< 16.16.
};
static_assert(sizeof(sSensorNoiseModel) == 16);

class CNoiseModel : public CObject {
 public:
  using CObject::CObject;

  /// Fills out[count] for camera `camera` (see GetStdTableByID).
  void GetStdTable(uint8_t camera, bool combineGains, bool secondModel, bool quarterDigitalGain,
                   bool allowPrecomputed, bool keyFlag, uint16_t keyWord, uint16_t analogGain,
                   uint16_t digitalGain, uint16_t secondKeyWord, uint16_t levelScale,
                   const uint16_t* levels, uint8_t count, uint32_t* out, bool perLevel);
  /// The same for the first camera whose sensor is `sensorId`, or camera 0.
  void GetStdTableByID(uint32_t sensorId, bool combineGains, bool secondModel,
                       bool quarterDigitalGain, bool allowPrecomputed, bool keyFlag,
                       uint16_t keyWord, uint16_t analogGain, uint16_t digitalGain,
                       uint16_t secondKeyWord, uint16_t levelScale, const uint16_t* levels,
                       uint8_t count, uint32_t* out, bool perLevel);

  /// The camera's record, which begins with its first model; null for a camera it does not have.
  const sSensorNoiseModel* SensorNoiseModelGet(uint8_t camera);

  static inline CNoiseModel* instance = nullptr;
};
