// The motion-capture link to the always-on processor, as the infrared exposure filter uses it:
// Halvex commands that subscribe to and unsubscribe from the detection mode. Declared here for its
// callers; it is built with the lens control and stabilisation, and until then `instance` stays
// null (or a test image's double), which every caller tests first.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

/// The Halvex commands the infrared exposure filter sends.
enum eHalvexCommand : uint32_t {
  kHalvexSubscribeDetectionMode = 2,
  kHalvexUnsubscribeDetectionMode = 3,
};

class CMotionCaptureAOP : public CObject {
 public:
  using CObject::CObject;

  /// Sends Halvex command `command` to the always-on processor; 0 once it is sent.
  int SendHalvexCmdToAOP(uint32_t command);

  static inline CMotionCaptureAOP* instance = nullptr;
};
