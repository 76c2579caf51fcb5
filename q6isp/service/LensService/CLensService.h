// The lens service: per camera channel a ring of focal-length entries, which the lens control
// fills as the lens moves and the exposure filter reads to scale its target with the zoom. Declared
// here for its callers; it is built with the camera services, and until then `instance` stays
// null (or a test image's double), which every caller tests first. It locks internally.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"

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

  // What lens control keeps here.

  /// Stores the channel's run mode; a channel above 5 is ignored.
  void SetApsRunMode(uint32_t channel, uint32_t mode);
  /// Appends a stabiliser sample; -1 when its time stamp is not newer than the newest.
  int AddLenXYPos(uint32_t channel, const _sLenPositionXY* position);

  static inline CLensService* instance = nullptr;
};
