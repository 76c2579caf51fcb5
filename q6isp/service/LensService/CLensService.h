// The lens service: per camera channel a ring of focal-length entries, which the lens control
// fills as the lens moves and the exposure filter reads to scale its target with the zoom. Declared
// here for its callers; it is built with the camera services, and until then `instance` stays
// null (or a test image's double), which every caller tests first. It locks internally.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

template <typename Entry>
class CHistoryRing;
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

class CLensService : public CObject {
 public:
  using CObject::CObject;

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
};
