// The scene classifier's answers for exposure and white balance. Declared here for its callers; it
// is built with the camera services, and until then `instance` stays null (or a test image's
// double), which every caller tests first.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CClassifierService : public CObject {
 public:
  using CObject::CObject;

  /// Non-zero when a scene class is available for the channel's exposure.
  int GetSceneClassConfidenceforAE(uint32_t channel, float& first, float& second, float& third,
                                   bool& flag);
  /// Non-zero when a scene-class confidence is available for the channel's white balance.
  int GetSceneClassConfidenceforAWB(uint32_t channel, float& confidence, float& first,
                                    float& second, float& third, bool& valid);

  static inline CClassifierService* instance = nullptr;
};
