// The lens service: for each of the six camera channels what the camera filters need to know of
// the lens: time-stamped histories of its focus (Z) moves and stabiliser (XY) positions, averages
// of both over an exposure window, the lens calibration that matches the camera module, the
// absolute-position-system run mode and the last open-loop focus position. The camera services'
// registry creates it (capacity 1024, guard 20); every caller tests `instance` for null first.
//
// One lock, which nests, guards everything but the matched calibrations, which
// GetLenCharacterizationData and GetLenPosition read without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/service/CHistoryRing.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

namespace q6isp::wire {
struct sCIspCmdChSensorLensCalibrationDataSet;
struct sCIspCmdChSensorLensCalibrationDataGet;
}  // namespace q6isp::wire
/// Lens control's stabiliser position record, 80 bytes: the service takes and returns X, Y, two
/// carried words and the time stamp from its bytes 56-79.
struct _sLenPositionXY;
enum eLCAbsolutePositionSystemMode : uint32_t;

/// What the lens calibration says of a module (56 bytes): the focal model, by logical lens
/// position p, is c1 + p c2 below the knee c0 and c3 + p c4 from it; gravity moves the lens by
/// `gravityFactor` codes a g. The service never writes the principal point, the pixel scale or
/// the front flag: they are 0 in every stored item.
struct sLenCharacterizationData {
  double principalPointX;
  double principalPointY;
  uint32_t sensorID;       ///< 0: any sensor.
  uint8_t integratorInfo;  ///< 0: any integrator.
  uint8_t lensCoefficientsValid;
  float lensCoefficients[5];
  float pixelScale;
  float gravityFactor;
  uint32_t frontCamera;
};
static_assert(sizeof(sLenCharacterizationData) == 56 &&
              offsetof(sLenCharacterizationData, sensorID) == 16 &&
              offsetof(sLenCharacterizationData, integratorInfo) == 20 &&
              offsetof(sLenCharacterizationData, lensCoefficientsValid) == 21 &&
              offsetof(sLenCharacterizationData, lensCoefficients) == 24 &&
              offsetof(sLenCharacterizationData, gravityFactor) == 48);

/// One lens calibration, as the built-in tables and the host's items hold it (64 bytes).
struct sLensCalibrationItem {
  uint32_t lensId;      ///< 0: any lens.
  uint32_t actuatorId;  ///< 0: any actuator.
  sLenCharacterizationData value;
};
static_assert(sizeof(sLensCalibrationItem) == 64 && offsetof(sLensCalibrationItem, value) == 8);

/// An entry of a lens-controller channel's temperature history (16 bytes).
struct sLensTemperatureEntry {
  uint64_t timestamp;  ///< ISP time code.
  float temperature;   ///< Degrees Celsius.
  uint32_t carried;
};
static_assert(sizeof(sLensTemperatureEntry) == 16 &&
              offsetof(sLensTemperatureEntry, temperature) == 8);

/// An entry of a lens-record history (32 bytes); lens control appends one only when its time
/// stamp is newer than the newest.
struct sLensRecordEntry {
  float afCurrent;
  float oisX;
  float oisY;
  float gravity;
  uint64_t timestamp;  ///< ISP time code.
  float focalLength;
  float opticalPosition;
};
static_assert(sizeof(sLensRecordEntry) == 32 && offsetof(sLensRecordEntry, timestamp) == 16);

/// One entry of a channel's focal-length ring, in millimetres.
struct sLensFocalLengthEntry {
  float effectiveFocalLength;
  float previousFocalLength;
};

/// One entry of a channel's lens-move history (48 bytes): lens control and the capture filters
/// write it; the fields after the move's duration are theirs and are carried unchanged.
struct _sLenPositionZ {
  static constexpr uint32_t kAtRest = 2;  ///< `moveKind`: at rest at `startPosition`.

  uint16_t startPosition;
  uint16_t targetPosition;
  uint32_t moveKind;   ///< kAtRest, or a move that runs linearly from start to target.
  uint64_t timestamp;  ///< ISP time code.
  uint32_t moveDurationUs;
  uint8_t carried[28];
};
static_assert(sizeof(_sLenPositionZ) == 48 && offsetof(_sLenPositionZ, timestamp) == 8 &&
              offsetof(_sLenPositionZ, moveDurationUs) == 16);

/// The focus fields that the capture filters carry in `_sLenPositionZ::carried` for the
/// phase-detection filter; an entry without them has `valid` 0.
struct sLenPositionZFocus {
  uint8_t valid;
  uint8_t lensFlag;  ///< The lens was moving during the frame.
  uint8_t focusMapRequest;
  uint8_t flashFocus;
  int32_t method;  ///< The AF method of the frame, 1 to 5.
  uint8_t reserved[20];
};
static_assert(sizeof(sLenPositionZFocus) == sizeof(_sLenPositionZ::carried));

/// One stabiliser sample of lens control (80 bytes). The service keeps X, Y, the two words and
/// the time stamp of it; the leading 56 bytes are lens control's own.
struct _sLenPositionXY {
  int32_t delayInput[2];  ///< The values fed into the loop's delay lines.
  int32_t position[2];    ///< 1/256 um.
  uint16_t hall[2];
  uint16_t drive[2];  ///< Read again after the step's drive command.
  int32_t disturbanceEst[2];
  uint32_t trackErrSum[2];
  uint32_t stepCount;
  uint32_t spare;
  uint8_t boost;
  uint16_t temperature;  ///< The stabiliser driver's last value.
  uint16_t tilvarCurrentMean;
  float x;  ///< um.
  float y;
  float words[2];      ///< The position without the device's correction, um.
  uint64_t timestamp;  ///< ISP time code.
};
static_assert(sizeof(_sLenPositionXY) == 80 && offsetof(_sLenPositionXY, boost) == 48 &&
              offsetof(_sLenPositionXY, temperature) == 50 && offsetof(_sLenPositionXY, x) == 56 &&
              offsetof(_sLenPositionXY, words) == 64 && offsetof(_sLenPositionXY, timestamp) == 72);

/// A record of a channel's XY history (56 bytes): the position with its running integrals.
struct sLenXYRecord {
  float x;
  float y;
  float words[2];      ///< Copied unchanged from the caller's record.
  uint64_t timestamp;  ///< ISP time code.
  int64_t positiveXIntegral;
  int64_t negativeXIntegral;
  int64_t positiveYIntegral;
  int64_t negativeYIntegral;
};
static_assert(sizeof(sLenXYRecord) == 56 && offsetof(sLenXYRecord, timestamp) == 16 &&
              offsetof(sLenXYRecord, positiveXIntegral) == 24 &&
              offsetof(sLenXYRecord, negativeYIntegral) == 48);

/// The host debug block that GetLenServiceDebugInfo fills (1,568 bytes of at least 1,592).
struct sLenServiceDebugInfo {
  static constexpr uint32_t kVersion = 0x10001;
  static constexpr size_t kMostRecords = 32;
  static constexpr size_t kLeastSize = 1592;

  uint32_t version;  ///< kVersion.
  uint16_t recordCount;
  uint16_t matched;  ///< Channel 0's matched flag, low 16 bits.
  _sLenPositionZ records[kMostRecords];
  float lensCoefficients[5];  ///< Channel 0's, written only while it has a match.
  float gravityFactor;
};
static_assert(offsetof(sLenServiceDebugInfo, records) == 8 &&
              offsetof(sLenServiceDebugInfo, lensCoefficients) == 1544 &&
              offsetof(sLenServiceDebugInfo, gravityFactor) == 1564 &&
              sizeof(sLenServiceDebugInfo) == 1568);

class CLensService : public CObject {
 public:
  static constexpr uint32_t kChannels = 6;
  static constexpr uint32_t kQueuedItems = 10;

  /// Capacity 0 means 1024, guard 0 means 20; the readable window is capacity - guard - 1.
  CLensService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard);
  ~CLensService() override;
  /// Channel 0's matched calibration item, when it has one.
  int Info() const override;

  /// The newest entry of the channel's ring, copied under the service's lock; false when the
  /// channel has none.
  bool FocalLengthLatestGet(uint32_t channel, sLensFocalLengthEntry& entry);

  // Channels are below 6. Results are 0 for success and -1 for failure unless said otherwise.

  /// The channel's absolute-position-system run mode (an eLCAbsolutePositionSystemMode).
  uint32_t GetApsRunMode(uint32_t channel);
  /// The logical lens position (0 to 255) of a DAC code under a gravity component along the
  /// optical axis; -1 while the channel has no calibration.
  int GetLenPosition(float& position, uint32_t channel, uint32_t dacCode, float gravity);
  /// The entries of the channel's move history around `timestamp`: lower's time stamp <= it <=
  /// upper's. With `allowLatest` set, a time after the newest gives lower = the newest, upper = 0
  /// and leaves the flag set; otherwise the flag comes back clear.
  int GetLenZIndexByTs(uint64_t timestamp, uint64_t& lower, uint64_t& upper, bool& allowLatest,
                       uint32_t channel);
  /// A copy of the entry at `index` while it is still held.
  int GetLenZByIndex(uint64_t index, _sLenPositionZ& record, uint32_t channel);

  // The histories and settings that lens control writes. Every operation but
  // GetLenCharacterizationData takes the service's lock.

  /// Appends a copy to the channel's move history; -1 when not newer than the newest entry.
  int AddLenZPos(const _sLenPositionZ& record, uint32_t channel);
  /// Appends the stabiliser position, with its running integrals, to the channel's XY history;
  /// -1 when not newer than the newest.
  int AddLenXYPos(uint32_t channel, const _sLenPositionXY& record);
  /// X, Y, the two words and the time stamp of a readable XY record into `record`'s bytes
  /// 56-79; -1 (and `record` untouched) otherwise.
  int GetLenXYByIndex(uint32_t channel, uint64_t index, _sLenPositionXY& record);
  /// The XY records around `timestamp`, as GetLenZIndexByTs.
  int GetLenXYIndexByTs(uint32_t channel, uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                        bool& allowLatest);
  /// The time-weighted mean XY position over [start, end]; 0 and 0 with -1 on failure.
  int GetAvgXYPos(uint32_t channel, uint64_t start, uint64_t end, float& x, float& y);
  /// Empties the XY histories of all six channels.
  void ResetLenXY();
  /// The time-weighted mean focus position over [start, end]: 0, -1 (not found) or -8 (an
  /// empty interval); `position` is untouched on failure.
  int GetAvgZPos(uint64_t start, uint64_t end, uint32_t channel, float& position);

  /// Records the channel's module identity and looks its calibration up in the board's table
  /// or among the queued items; ignored past channel 5.
  void SetSensorModuleInfo(uint32_t channel, uint32_t sensorId, uint32_t lensId,
                           uint32_t actuatorId, uint32_t integratorId);
  /// Stores or queues the host's calibration item for the channel.
  void SetLensCalibrationInfo(uint32_t channel,
                              const q6isp::wire::sCIspCmdChSensorLensCalibrationDataSet& command);
  /// Writes the channel's matched item into the host's reply.
  void GetLensCalibrationInfo(uint32_t channel,
                              q6isp::wire::sCIspCmdChSensorLensCalibrationDataGet& reply);
  /// Fills the host's debug block (sLenServiceDebugInfo) with the channel's newest Z records
  /// since the last call; nothing for a null buffer or one below 1,592 bytes.
  void GetLenServiceDebugInfo(void* buffer, size_t size, uint32_t channel);
  /// The channel's matched calibration, the built-in default without one; null past channel 5.
  /// Takes no lock.
  const sLenCharacterizationData* GetLenCharacterizationData(uint32_t channel);
  /// Ignored past channel 5.
  void SetApsRunMode(uint32_t channel, eLCAbsolutePositionSystemMode mode);
  /// The position-system type of the channel's run mode: 2, 1 or 0.
  uint32_t GetApsType(uint32_t channel);
  /// The logical open-loop position; the setter ignores a channel past 5.
  void SetLogicalOLPosFromDAC(uint32_t channel, uint16_t position);
  uint16_t GetLogicalOLPosFromDAC(uint32_t channel);

  // The histories that lens control, the exposure filter and the capture wrappers append to and
  // read inline, each use under ServiceLock() (KS_lockw / KS_unlock; it nests).
  static constexpr uint32_t kLensRecordHistories = 2;
  static constexpr uint32_t kTemperatureHistories = 4;
  /// Null past kLensRecordHistories - 1.
  CHistoryRing<sLensRecordEntry>* LensRecordHistory(uint32_t index);
  /// Null past kTemperatureHistories - 1.
  CHistoryRing<sLensTemperatureEntry>* TemperatureHistory(uint32_t index);
  RESOURCE ServiceLock();

  static inline CLensService* instance = nullptr;

 private:
  /// What the service keeps of one channel.
  struct sChannelState {
    sLensCalibrationItem matchedItem;
    uint32_t matched;  ///< 1: `matchedItem` holds the channel's calibration.
    // The module identity.
    uint32_t moduleValid;
    uint32_t lensId;
    uint32_t actuatorId;
    uint32_t sensorId;
    uint32_t integratorId;
    // The XY history, held directly; capacity and window are the service's.
    sLenXYRecord* xyStorage;
    uint64_t xyWriteCount;
    uint32_t xyCount;
    CHistoryRing<_sLenPositionZ>* zHistory;
    uint64_t debugCursor;  ///< The next Z index that GetLenServiceDebugInfo reports.
    eLCAbsolutePositionSystemMode apsRunMode;
    uint16_t logicalOLPosition;
  };

  class XYView;

  void MatchModule(sChannelState& channel, const sLensCalibrationItem* items, uint32_t count);
  const sLenXYRecord& XYAt(const sChannelState& channel, uint64_t index) const;
  bool XYReadable(const sChannelState& channel, uint64_t index) const;
  /// The Z look-up of GetLenZIndexByTs, for a caller that holds the lock already.
  static int ZLookUp(const CHistoryRing<_sLenPositionZ>& history, uint64_t ts, uint64_t& lower,
                     uint64_t& upper, bool& allowLatest);
  /// The last Z record at or before `ts` (the newest for 0 or a later ts); -1 before the oldest.
  static int ZIndexAtOrBefore(const CHistoryRing<_sLenPositionZ>& history, uint64_t ts,
                              uint64_t& index);
  /// Record `r`'s share of the Z mean over [a, b]: its area, with the time code's `ticksPerUs`.
  static float ZArea(const _sLenPositionZ& r, uint64_t a, uint64_t b, float ticksPerUs);

  uint32_t capacity_;
  uint32_t window_;
  sChannelState channels_[kChannels];
  sLensCalibrationItem* queuedItems_;  ///< kQueuedItems, zeroed at construction.
  uint32_t queuedCount_ = 0;
  CHistoryRing<sLensRecordEntry>* lensRecordHistories_[kLensRecordHistories];
  CHistoryRing<sLensTemperatureEntry>* temperatureHistories_[kTemperatureHistories];
  RESOURCE lock_;
};
