// The records of the face-depth projector's control: the entries of its mode and control tables,
// and the blocks in which the capture filter keeps the projector's safety, its frame history and
// the presence scanner's window. What the driver reports (module description, temperature,
// errors) is q6isp/bases/projector_records.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "q6isp/bases/projector_records.h"
#include "q6isp/filters/IC/ProjectorMode.h"

/// One entry of the mode table and of the control table that plays one entry a frame.
struct IRProjectorControl {
  /// Of `flags`.
  static constexpr base::Bit kFired{0};    ///< The entry fired on this frame (current copy only).
  static constexpr base::Bit kFiller{1};   ///< A filler (flood) frame.
  static constexpr base::Bit kDefined{4};  ///< The mode-table entry was set.
  /// `repeat` of the terminal entry and of an endless loop.
  static constexpr uint32_t kForever = 0xFFFFFFFF;

  uint32_t flags;
  /// Loop end: repeats still to run; terminal entry: kForever (play goes back to entry 0); script
  /// entries 1; entries built from the sequence 0.
  uint32_t repeat;
  /// Ordinary entry: its number among its slot's repeats; filler: among the fillers; loop end:
  /// the control-table position of the loop start.
  uint32_t number;
  uint32_t pulseWidth;  ///< µs: the first channel pulse width that is neither 0 nor all ones.
  uint32_t frameCount;  ///< In the current-entry copy: frames played so far.
  q6isp::ProjectorMode mode;
};
static_assert(sizeof(IRProjectorControl) == 92 && offsetof(IRProjectorControl, pulseWidth) == 12 &&
              offsetof(IRProjectorControl, mode) == 20);

namespace q6isp::projector {

/// The mode table's size; an index at or above it ends a sequence.
inline constexpr uint32_t kModes = 64;
inline constexpr uint16_t kSequenceEnd = kModes;

/// Bits of a mode's control word (ProjectorMode::flags).
namespace control_word {
inline constexpr uint32_t kPulseWidthGiven = 0x10000000;  ///< Word 2 is the pulse width.
inline constexpr uint32_t kLoopEnd = 0xA000;              ///< A control-table loop-end entry.
inline constexpr base::Bit kLoopStartA{14}, kLoopStartB{15}, kLoopEndFlag{13};
inline constexpr base::Field kSequenceFlags{.shift = 0, .width = 24};
/// Of a request to the mode-table update.
inline constexpr base::Bit kKeepChannels{31}, kKeepControl{30}, kStoreSequence{29};
}  // namespace control_word

/// Mode-word placeholders the host writes for values only the module knows.
namespace placeholder {
inline constexpr uint32_t kMaximum = 0xCAFE;     ///< Current: the channel's maximum.
inline constexpr uint32_t kCalibrated = 0xCA1B;  ///< Current: calibrated; flood pulse: calibrated.
inline constexpr uint32_t kHalf = 0xCA1C;        ///< Flood pulse: half the calibrated width.
inline constexpr uint32_t kUnset = 0xFFFFFFFF;   ///< Leave the stored word.
}  // namespace placeholder

/// One slot of the play sequence.
struct SequenceSlot {
  uint16_t mode;   ///< Mode-table index; kSequenceEnd or more ends the sequence.
  uint16_t count;  ///< Frames in a row, or a loop's repeats.
};
static_assert(sizeof(SequenceSlot) == 4);

/// Run state of the projector.
enum class RunState : uint32_t {
  kStopped = 0,
  kRunning = 1,
  kStopRequested = 2,      ///< The next frame check stops it in full.
  kPowerOffRequested = 4,  ///< The next frame check disarms and switches the device off.
};

/// The filter's frame-error flags the projector raises (section 0 of the host metadata).
namespace frame_error {
inline constexpr uint16_t kProjector = 0x20;
inline constexpr uint16_t kCapacitanceMonitor = 0x40;
inline constexpr uint16_t kTemperatureChip = 0x80;
inline constexpr uint16_t kThrottle = 0x100;
inline constexpr uint16_t kTemperatureA = 0x200;
inline constexpr uint16_t kTemperatureB = 0x400;
inline constexpr uint16_t kTemperatureStatus = 0x800;
inline constexpr uint16_t kPulsesCounted = 0x1000;
inline constexpr uint16_t kHeldOff = 0x2000;
inline constexpr uint16_t kFloodGap = 0x4000;
inline constexpr uint16_t kConsecutiveFlood = 0x8000;
}  // namespace frame_error

/// Bits of the stream-debug word.
namespace stream_debug {
inline constexpr uint32_t kReset = 0x400;
inline constexpr base::Bit kStartTrace{0}, kModeTableTrace{1}, kTableTrace{2}, kNoLinkMessages{3},
    kMetaTrace{4}, kTemperatureTrace{5}, kSafetyTrace{6}, kSafetyQueryTrace{7}, kErrorRecovery{8},
    kSetErrorRecovery{9}, kFloodChecks{10}, kIgnoreDepthEngine{16}, kNoScannerCoexistence{17},
    kNoScannerWindow{18}, kDriverTriggers{19}, kCapacitanceTest{28};
}  // namespace stream_debug

/// Bits of the projector options word.
namespace options {
inline constexpr base::Bit kPollErrors{0};    ///< Poll the driver's errors every frame.
inline constexpr base::Bit kDeleteDriver{2};  ///< Written: detach and delete the driver.
}  // namespace options

/// The start override that the exposure filter's start input sets and ProjectorStart uses.
struct StartOverride {
  static constexpr uint32_t kNone = 8;  ///< Strobe type: projector off.
  uint32_t strobeType = kNone;
  uint16_t exposureUs = 0;
  uint16_t frameRate = 0;   ///< 8.8 frames per second.
  uint16_t analogGain = 0;  ///< 8.8.
};

/// The pulse-limit state (cleared by init, reset and a full stop).
struct SafetyBlock {
  static constexpr uint64_t kNoDetection = ~uint64_t{0};
  static constexpr uint16_t kNoLimit = 0xFFFF;
  enum State : uint8_t { kClear = 0, kCounting = 1, kHeldOff = 3 };

  uint64_t switchOffTime = 0;  ///< µs of the environment's clock.
  uint64_t detectionAtSwitchOff = 0;
  uint64_t detectionAtCountStart = 0;
  uint64_t earliestDetection = kNoDetection;
  uint8_t state = kClear;
  uint8_t depthEngineFlag = 0;  ///< The object-too-close byte of the last depth-engine message.
  uint8_t scannerFlag = 0;      ///< 1: the presence scanner reports the phone in a pocket.
  uint8_t framesWithoutScannerState = 0;
  uint16_t dotLimit = kNoLimit;
  uint16_t floodLimit = kNoLimit;
  uint16_t countedFrames = 0;
  uint32_t lastDepthArgument = 0;
  uint32_t lastDepthValue = 0;  ///< 0x1000: flood.
  uint32_t depthDetections = 0;
  uint32_t scannerDetections = 0;
  uint32_t switchOffs = 0;
};

/// The error filter's words and the over-current tracking.
struct ErrorBlock {
  static constexpr uint32_t kThrottleUnreported = 0x80000000;
  uint32_t count = 0;
  uint32_t word[2] = {0, 0};  ///< Reported once in section 28, then cleared.
  uint32_t throttle = 0;
  uint32_t overCurrentErrors = 0;
  uint32_t overCurrentFrames = 0;  ///< 0: not tracking.
};

/// One frame of the configuration history.
struct HistoryRecord {
  uint64_t pulseStart;                         ///< µs.
  uint64_t previousFrameStart;                 ///< µs.
  uint32_t pulseWidth;                         ///< µs.
  uint32_t framePeriod;                        ///< µs.
  uint32_t sensorExposure;                     ///< µs, as the sensor reports it.
  uint16_t current[ProjectorSpec::kChannels];  ///< mA.
  uint16_t frameNumber;
  uint16_t depthCode;  ///< The depth engine's code for the frame's mode.
};

/// The usage counters, µs of pulse (command 149 hands them out in this order).
struct UsageCounters {
  static constexpr uint16_t kHighCurrent = 1250;  ///< mA.
  uint32_t channel1High;
  uint32_t channel1Low;
  uint32_t channel2High;
  uint32_t channel2Low;
  uint32_t channel3;
  uint32_t channel4;
  uint32_t channel5;
  uint32_t withoutFiring;  ///< µs the projector did not fire.
};
static_assert(sizeof(UsageCounters) == 32);

/// The frame history of one stream (cleared by ProjectorStart).
struct HistoryBlock {
  static constexpr size_t kRecords = 16;
  /// Of `dumpFlags`.
  static constexpr base::Bit kSummaryPending{0}, kScannerChanged{1};

  HistoryRecord records[kRecords];
  uint16_t next;
  uint16_t last;
  uint32_t pulses;  ///< Records written since the stream's start; `next` is this mod kRecords.
  uint64_t pulseStart;
  uint64_t strobeLatch;
  uint64_t lastFrameStart;
  uint64_t lastFiring;
  uint64_t firstPulseStart;
  uint64_t notFiringSince;
  uint64_t firstFloodStart;
  uint64_t firstDotStart;
  uint32_t lastPulseWidth;
  uint16_t dumpFlags;
  uint8_t consecutiveFloods;
  uint8_t dotFrames;
  UsageCounters usage;
};

/// The presence scanner's window around each pulse.
struct WindowBlock {
  static constexpr uint32_t kThresholdReset = 2020;  ///< µs.
  static constexpr uint32_t kCloseAhead = 1020;      ///< µs before the pulse.
  static constexpr uint32_t kNoState = 0xFF;
  /// `threshold` bits that, all set and with stream-debug bit 28, select the capacitance test.
  static constexpr base::Field kCapacitanceSelect{.shift = 28, .width = 3};
  /// The window word of a frame record.
  enum Phase : uint32_t { kStopped = 0, kAnnounced = 1, kClosing = 2, kOpen = 3 };

  uint32_t threshold = kThresholdReset;
  int32_t lead = 0;  ///< µs from now to the window's close.
  uint32_t announcedPeriod = 0;
  uint32_t lastSent = kNoState;
  uint32_t pending = kNoState;
  uint32_t openedAt = 0;  ///< µs after the frame start.
  int16_t count = 0;
  uint8_t subscribed = 0;
};

}  // namespace q6isp::projector
