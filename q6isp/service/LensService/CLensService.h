// The lens service: per camera channel a ring of focal-length entries, which the lens control
// fills as the lens moves and the exposure filter reads to scale its target with the zoom. Declared
// here for its callers; it is built with the camera services, and until then `instance` stays
// null (or a test image's double), which every caller tests first. It locks internally.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

/// One entry of a channel's focal-length ring, in millimetres.
struct sLensFocalLengthEntry {
  float effectiveFocalLength;
  float previousFocalLength;
};

class CLensService : public CObject {
 public:
  using CObject::CObject;

  /// The newest entry of the channel's ring, copied under the service's lock; false when the
  /// channel has none.
  bool FocalLengthLatestGet(uint32_t channel, sLensFocalLengthEntry& entry);

  static inline CLensService* instance = nullptr;
};
