// The motion service: the gravity samples of the motion sensors and the latest presence-scan
// state that the always-on processor reports. Declared here for its callers; it is built with the
// camera services, and until then `instance` stays null (or a test image's double), which every
// caller tests first.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

/// The device attitude: a unit quaternion, scalar first.
struct _sQuaternion {
  double w, x, y, z;
};
static_assert(sizeof(_sQuaternion) == 32);

/// The latest presence-scan state, as message type 1 carries it.
struct sBrevantState {
  uint32_t messageType;
  uint32_t detectionMode;  ///< 3: a presence scan is running.
  uint64_t timestamp;      ///< ISP time code of the report.
};

class CMotionService : public CObject {
 public:
  using CObject::CObject;

  /// The gravity vector at `timestamp` (ISP time code; 0: the latest sample), interpolated
  /// between the two samples around it; with `allowLatest` a time after the newest sample takes
  /// the newest. 0 when it filled `gravity`, non-zero (and `gravity` untouched) without a sample.
  int GetGravityByTs(uint64_t timestamp, float gravity[3], bool allowLatest);
  /// The attitude at `timestamp`, likewise, interpolated on the sphere.
  int GetQuaternionByTs(uint64_t timestamp, _sQuaternion& attitude, bool allowLatest);
  /// The latest state of `messageType` (1); 0 when there is one.
  int GetLatestBrevantState(sBrevantState& state, uint32_t messageType);

  static inline CMotionService* instance = nullptr;
};
