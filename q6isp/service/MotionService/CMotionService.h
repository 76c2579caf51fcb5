// The motion service: the gravity samples of the motion sensors and the latest presence-scan
// state that the always-on processor reports. Declared here for its callers; it is built with the
// camera services, and until then `instance` stays null (or a test image's double), which every
// caller tests first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"

/// The device attitude: a unit quaternion, scalar first.
struct _sQuaternion {
  double w, x, y, z;
};
static_assert(sizeof(_sQuaternion) == 32);

/// A presence-scan state as the always-on processor reports it: the service keys its histories on
/// the time and the message type; the other bytes pass through unchanged.
struct sBrevantState {
  uint64_t timestamp;  ///< ISP time code of the report.
  uint16_t state;      ///< Bit 4: the phone is in a pocket.
  uint8_t reserved10[4];
  uint8_t messageType;    ///< eMotionCaptureBrevantMessageType: 0 report, 1 detection mode.
  uint8_t detectionMode;  ///< 3: a presence scan is running.
  uint8_t reserved16[8];
};
static_assert(sizeof(sBrevantState) == 24 && offsetof(sBrevantState, state) == 8 &&
              offsetof(sBrevantState, messageType) == 14);

/// `sBrevantState::messageType`.
enum eMotionCaptureBrevantMessageType : uint8_t {
  kBrevantMessageReport = 0,
  kBrevantMessageDetectionMode = 1,
};

struct sMotionDataMeta;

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

  // What the motion capture filter and video stabilisation use.
  /// Copies the record into the history.
  void AddMotionData(const sMotionDataMeta* record);
  /// The index of the newest record; false when there is none.
  bool GetLatestIndex(uint64_t& index);
  /// The decoded record at `index` while the history still holds it, else null.
  const sMotionDataMeta* GetRawMotionDataByIndex(uint64_t index);
  /// Stores a copy in the history of its message type; -1 (not stored) unless it is newer than
  /// the newest state of that type.
  int AddBrevantState(const sBrevantState* state);

  static inline CMotionService* instance = nullptr;
};
