// The camera services' registry. Declared here for its callers; it is built with the camera
// services, and until then a test image supplies what its callers use.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CServices : public CObject {
 public:
  using CObject::CObject;

  /// The camera orientation of a channel: 0 rear-facing, 1 front-facing.
  static uint32_t GetCameraOrientationByChannelId(uint64_t channel);
};
