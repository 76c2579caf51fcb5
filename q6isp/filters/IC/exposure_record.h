// The capture line's view of an exposure result and of a frame's applied exposure record. The
// record is the exposure engine's (`sAEMetaData`, in the engine's order); the capture line reads
// it by its own names. What the engine has no field for lies in the record's reserved tail: the
// frame record's capture block (`capture::sAECaptureBlock`, frame_record.h) and, in that block's
// own reserved bytes, what only the exposure schedule carries from a result to its frame
// (`sAEScheduleFields`). The engine writes none of those, so they are 0 in a result.
//
// Names: the capture line's ISP gain is the engine's `digitalGain`; its frame length
// `vFrameSize`; its exposure mode `manualValue`; its inverse binning gain `binningGain`; its
// exposure bookkeeping word `currentEIT` and the compensation's `intermediateEIT`; its second
// readout available `sifrPresent` and that readout's skip ratio `sifrSkip`; its statistics weight
// block `tileBrightness`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/filters/IC/frame_record.h"

namespace q6isp {
using capture::sAECaptureBlock;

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

/// What only the exposure schedule keeps of a result and of its frame.
struct sAEScheduleFields {
  uint8_t flashSubMode;
  uint8_t flashFire;
  uint8_t flashSuppressed;
  uint8_t bracketPreEntry;
  uint8_t preFlashMarker;
  uint8_t stabiliserHold;
  uint8_t statisticsFlag;
  uint8_t flashOn;
  uint8_t flashActive;
  uint8_t splitPD;
  Le<uint16_t> focusPosition;
  Le<uint16_t> frameType;
  Le<uint32_t> flashValueB;
  Le<uint32_t> strobeParameterA;
  Le<uint32_t> strobeLevel;
  Le<uint32_t> strobeParameterB;
  Le<uint32_t> strobeWordF;
  Le<uint32_t> strobeOn;
  Le<uint32_t> projectorMode;  ///< The control-table value for strobe types 3 to 7.
  Le<uint32_t> projectorParameter;
  Le<uint32_t> projectorExposureUs;
  Le<uint32_t> statistics[3];
  Le<uint32_t> exposureModeWord;
  Le<uint32_t> sifrExposureUs;
  uint8_t spare[4];  ///< Unused; the later fields keep their places.
  Le<uint32_t> gainLimit;
  Le<float> gainCeiling;     ///< A factor; 1.0 or less means none.
  Le<uint16_t> frameRate;    ///< 8.8 frames a second, of the applied frame length.
  Le<uint16_t> lastRequest;  ///< The request bits the trigger applied (2, 0x10, 4, 0x400).
  uint8_t window[40];        ///< The exposure window block.
  ProjectorMode appliedProjector;
};
static_assert(sizeof(sAEScheduleFields) == 198 &&
              offsetof(sAEScheduleFields, focusPosition) == 10 &&
              offsetof(sAEScheduleFields, window) == 86 &&
              offsetof(sAEScheduleFields, appliedProjector) == 126);
static_assert(sizeof(sAEScheduleFields) <= sizeof(capture::sAECaptureBlock::reserved));

/// The capture block and the schedule's fields of a result or a frame's exposure record.
inline capture::sAECaptureBlock& CaptureBlockOf(sAEMetaData& record) {
  return *reinterpret_cast<capture::sAECaptureBlock*>(record.reserved);
}
inline const capture::sAECaptureBlock& CaptureBlockOf(const sAEMetaData& record) {
  return *reinterpret_cast<const capture::sAECaptureBlock*>(record.reserved);
}
inline sAEScheduleFields& ScheduleFieldsOf(sAEMetaData& record) {
  return *reinterpret_cast<sAEScheduleFields*>(CaptureBlockOf(record).reserved);
}
inline const sAEScheduleFields& ScheduleFieldsOf(const sAEMetaData& record) {
  return *reinterpret_cast<const sAEScheduleFields*>(CaptureBlockOf(record).reserved);
}

}  // namespace q6isp
