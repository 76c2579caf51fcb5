// The motion service: the history of decoded motion records that the motion-capture filter
// appends, which the exposure, focus, lens-control, flow and vision filters ask for the device's
// attitude and gravity at a frame's time stamp, and the newest presence-scan states that arrive on
// the face-depth endpoint, one history per message type. The camera services' registry creates it;
// every caller tests `instance` for null first.
//
// The motion history has one writer and many readers and takes no lock (CHistoryRing's rules:
// capacity 1024 and guard 20 give 1,003 readable records). The presence-scan histories and the
// scratch state are guarded by the service's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/service/CHistoryRing.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

/// The motion-capture filter's decoded record, 168 bytes.
struct sMotionDataMeta;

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

/// A presence-scan state as the state histories hold it: the state and a copy of its time stamp.
struct sBrevantHistoryEntry {
  sBrevantState state;
  uint64_t timestamp;
};
static_assert(sizeof(sBrevantHistoryEntry) == 32 &&
              offsetof(sBrevantHistoryEntry, timestamp) == 24);

class CMotionService : public CObject {
 public:
  /// Capacity 0 means 1024, guard 0 means 20; the readable window is capacity - guard - 1.
  CMotionService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard);
  ~CMotionService() override;

  /// Prints nothing.
  int Info() const override;

  /// The gravity vector at `timestamp` (ISP time code; 0: the latest sample), interpolated
  /// between the two samples around it; with `allowLatest` a time after the newest sample takes
  /// the newest. 0 when it filled `gravity`, non-zero (and `gravity` untouched) without a sample.
  int GetGravityByTs(uint64_t timestamp, float gravity[3], bool allowLatest);
  /// The attitude at `timestamp`, likewise, interpolated on the sphere.
  int GetQuaternionByTs(uint64_t timestamp, _sQuaternion& attitude, bool allowLatest);
  /// The latest state of `messageType` (1); 0 when there is one.
  int GetLatestBrevantState(sBrevantState& state, uint32_t messageType);

  // The motion history: decoded records by index, counted from construction or the last Reset.
  // A record is valid when its packType is 2. Results are 0 for success and -1 for failure.

  /// Empties the motion history; the presence-scan states stay.
  void Reset();
  /// Appends a copy of the record; always 0.
  int AddMotionData(const sMotionDataMeta& record);
  /// The records around `timestamp` (0: the newest): lower's time stamp <= it <= upper's, equal
  /// ones giving lower = upper. With `allowLatest` set a time after the newest record gives lower
  /// = the newest, upper = 0 and leaves the flag set; otherwise the flag comes back clear.
  int GetIndexByTs(uint64_t timestamp, uint64_t& lower, uint64_t& upper, bool& allowLatest);
  /// True and the newest record's index while the history holds one.
  bool GetLatestIndex(uint64_t& index);
  /// The stored record at `index` while it is readable and valid, else null. No copy: a reader
  /// must be done with it before the writer has appended 20 more.
  const sMotionDataMeta* GetRawMotionDataByIndex(uint64_t index);
  /// Stores the state in the history of its message type (0, or any other); -1 and not stored
  /// when its time is not newer than the newest state of that type.
  int AddBrevantState(const sBrevantState& state);

  static inline CMotionService* instance = nullptr;

 private:
  /// Record `index` (any slot, readable or not).
  const sMotionDataMeta& RecordAt(uint64_t index) const;
  CHistoryRing<sBrevantHistoryEntry>& BrevantHistoryOf(uint32_t messageType);

  // The motion history, held directly: storage for `capacity` records from the framework heap,
  // then the write count, count, capacity and readable window.
  sMotionDataMeta* motionStorage_;
  HistoryCounters motionCounters_;
  /// Message type 0 (the scanner's state report), then every other type.
  CHistoryRing<sBrevantHistoryEntry>* brevantReports_;
  CHistoryRing<sBrevantHistoryEntry>* brevantOthers_;
  /// Guards the presence-scan histories and the scratch state.
  RESOURCE lock_;
  /// The state last passed in or read out, with its time stamp.
  sBrevantHistoryEntry scratch_{};
};
