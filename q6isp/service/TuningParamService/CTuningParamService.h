// The tuning-parameter service: one tuning object per camera position. Declarations only: the
// service is built with the camera services.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CSensorTuningParam;

class CTuningParamService : public CObject {
 public:
  using CObject::CObject;

  /// The sensor's tuning object, or the default object.
  CSensorTuningParam* TuningParamsByID(uint32_t sensorId);

  /// Null while the service does not exist.
  static inline CTuningParamService* instance = nullptr;
};
