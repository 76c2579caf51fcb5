// The capture line's view of an exposure result and of a frame's applied exposure record. The
// record is the exposure engine's (`sAEMetaData`, in the engine's order); the capture line reads
// it by its own names, and keeps what the engine has no field for (its request counter, the flash
// and strobe words it carries from a result to the frame, the applied projector row) in the
// record's reserved tail as `sAECaptureFields`. The engine writes none of those, so they are 0 in
// a result; a frame's copy holds what the capture line applied.
//
// Names: the capture line's ISP gain is the engine's `digitalGain`; its compensation gain and
// bookkeeping word are `intermediateGain` and `intermediateEIT`; its frame length `vFrameSize`;
// its exposure mode `manualValue`; its low-light request `contextSwitchDecision`; its HDR
// secondary value `evMinusRatio`; its inverse binning gain `binningGain`; its exposure
// bookkeeping word `currentEIT`; its statistics weight block `tileBrightness`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/ProjectorMode.h"

namespace q6isp {

/// Bits of the update flags (`sAEMetaData::status`) as the capture line reads them.
namespace ae_update {
inline constexpr uint16_t kWindow = 1 << 0;  ///< A new exposure window block.
inline constexpr uint16_t kExposure = 1 << 1;
inline constexpr uint16_t kAnalogGain = 1 << 2;
inline constexpr uint16_t kIspGain = 1 << 3;
inline constexpr uint16_t kFrameLength = 1 << 4;
inline constexpr uint16_t kDigitalGain = 1 << 5;  ///< Of the sensor.
inline constexpr uint16_t kInverseBinning = 1 << 6;
inline constexpr uint16_t kGainsForced = 1 << 7;
inline constexpr uint16_t kFocus = 1 << 8;
inline constexpr uint16_t kProjectorRow = 1 << 9;
inline constexpr uint16_t kStrobe = 1 << 10;
inline constexpr uint16_t kPreFlashType = 1 << 12;
inline constexpr uint16_t kDropBracket = 1 << 13;
inline constexpr uint16_t kNoSensor = 1 << 14;  ///< No sensor programming.
inline constexpr uint16_t kCompensation = 1 << 15;
inline constexpr uint16_t kGains = kAnalogGain | kIspGain | kDigitalGain;
}  // namespace ae_update

/// The exposure modes (`manualValue`) that select a result's path.
namespace ae_mode {
inline constexpr uint32_t kRegular = 0;
inline constexpr uint32_t kRepeatStart = 1;
inline constexpr uint32_t kRepeatExposure = 2;
inline constexpr uint32_t kDelayedStart = 3;  ///< Regular, exposure bit cleared, one frame late.
inline constexpr uint32_t kBracketProjector = 4;
inline constexpr uint32_t kRepeatCancel = 6;
inline constexpr uint32_t kSequence = 256;
inline constexpr uint32_t kRegularMoved = 257;
inline constexpr uint32_t kManual = 258;  ///< No gain move, no compensation.
}  // namespace ae_mode

/// What the capture line keeps of a result that the engine has no field for.
struct sAECaptureFields {
  uint16_t secondaryFlags;
  uint16_t requestCounter;
  uint32_t exposureUs;
  uint16_t sensorDigitalGain;  ///< 8.8.
  uint8_t captureRequest;      ///< Non-zero: an update for the flash; 2: quadra full resolution.
  uint8_t flashTypeCode;
  uint8_t flashSubMode;
  uint8_t sequenceActive;  ///< A flash or bracket sequence.
  uint8_t flashFieldC;
  uint8_t flashFire;
  uint8_t lastOfSequence;
  uint8_t flashFieldD;
  uint8_t flashSuppressed;
  uint8_t bracketPreEntry;
  uint8_t flashFollowsAE;
  uint8_t preFlashMarker;
  uint8_t stabiliserHold;
  uint8_t statisticsFlag;
  uint8_t sifrMode;
  uint8_t flashOn;
  uint8_t flashActive;
  uint8_t splitPD;
  uint16_t focusPosition;
  uint16_t flashDuration;
  uint16_t frameType;
  uint32_t flashValueA;
  uint32_t flashValueB;
  uint32_t targetA;
  uint32_t targetB;
  uint32_t strobeParameterA;
  uint32_t strobeLevel;
  uint32_t strobeParameterB;
  uint32_t strobeParameterC;
  uint32_t strobeWordE;
  uint32_t strobeWordF;
  uint32_t strobeOn;
  uint32_t projectorMode;  ///< The control-table value for strobe types 3 to 7.
  uint32_t projectorParameter;
  uint32_t projectorExposureUs;
  uint32_t statistics[3];
  uint32_t exposureModeWord;
  uint32_t sifrExposureUs;
  uint32_t sifrSkipRatio;
  uint32_t gainLimit;
  float gainCeiling;   ///< A factor; 1.0 or less means none.
  uint32_t frameRate;  ///< 8.8 frames a second, of the applied frame length.
  uint8_t window[40];  ///< The exposure window block.
  ProjectorMode appliedProjector;
};
static_assert(sizeof(sAECaptureFields) == 240 && offsetof(sAECaptureFields, flashValueA) == 36 &&
              offsetof(sAECaptureFields, statistics) == 92 &&
              offsetof(sAECaptureFields, window) == 128 &&
              offsetof(sAECaptureFields, appliedProjector) == 168);

/// Where the capture fields lie in the record's reserved tail: 8-byte aligned.
inline constexpr size_t kCaptureFieldsOffset = 2;
static_assert((offsetof(sAEMetaData, reserved) + kCaptureFieldsOffset) % 8 == 0 &&
              kCaptureFieldsOffset + sizeof(sAECaptureFields) <= sizeof(sAEMetaData::reserved));

inline sAECaptureFields& CaptureFieldsOf(sAEMetaData& record) {
  return *reinterpret_cast<sAECaptureFields*>(record.reserved + kCaptureFieldsOffset);
}
inline const sAECaptureFields& CaptureFieldsOf(const sAEMetaData& record) {
  return *reinterpret_cast<const sAECaptureFields*>(record.reserved + kCaptureFieldsOffset);
}

}  // namespace q6isp
