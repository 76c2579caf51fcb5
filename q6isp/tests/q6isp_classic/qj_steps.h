// What the projector control's steps ("qj...") take and answer, for the image and its scenarios
// alike. The steps drive one projector control over a stand-in of its capture filter (a camera
// "FrontRGB" on channel 2 with an IMX354-like sensor) and the face-depth driver's double.
#pragma once

#include <cstdint>

namespace classic_test::projector_steps {

/// The stand-in filter's words that "qjset" writes and "qjget" reads.
enum class HostWord : uint64_t {
  kCurrentExposure,  ///< µs; 0xFFFFFFFF: not set.
  kFrameExposure,    ///< The frame record's exposure, µs.
  kFrameCount,
  kStreaming,
  kFramePeriod,  ///< µs.
  kFrameRate,    ///< 8.8.
  kPendingFrameRate,
  kAnalogGain,
  kFrameErrors,
  kExposureUpdates,  ///< The sensor's ExposureTimeUpdate calls.
  kLastExposureUpdate,
  kRefuseExposure,  ///< Non-zero: the sensor refuses exposure updates.
  kFrameStrobeType,
  kFrameAnalogGain,
  kFrameRateWord,
  kFrameLength,
  kStrobeType,
  kGainUpdates,  ///< The sensor's AnalogGainUpdate calls.
  kCount,
};

/// The control's words that "qjget" reads after the host's (HostWord::kCount + n).
enum class ControlWord : uint64_t {
  kTableLength = static_cast<uint64_t>(HostWord::kCount),
  kPosition,
  kArmed,
  kRunState,
  kStreamDebug,
  kSafetyState,
  kCountedFrames,
  kSwitchOffs,
  kDepthDetections,
  kOverCurrentErrors,
  kOverCurrentFrames,
  kErrorCount,
  kFillerCount,
  kHasTable,
  kHasTimer,  ///< The projector timer is held.
  kTimerRunning,
  kWindowPhase,    ///< The frame record's presence-scanner window word.
  kInterruptTime,  ///< µs of the last timer interrupt.
};

/// A field of a table entry ("qjent": the control table; "qjmode": the mode table).
enum class EntryField : uint64_t {
  kFlags,
  kRepeat,
  kNumber,
  kPulseWidth,
  kFrameCount,
  kControlWord,
  kModeWord2,
  kChannelWord,  ///< + 3 × channel + {0 current, 1 timing, 2 width}.
};

/// A field of what frame n of "qjplay" played ("qjfrm").
enum class FrameField : uint64_t {
  kPulseWidth,  ///< Of the entry played.
  kFired,
  kFiller,
  kNumber,
  kModeWord2,  ///< Of the frame record's mode.
  kCurrent1,   ///< mA, of the frame record's mode.
  kCurrent3,
  kExposureNow,  ///< The filter's current exposure after the frame.
  kModeCalls,    ///< The driver's ProjectorModeControl calls so far.
};

/// "qjplay" keeps this many frames.
inline constexpr uint64_t kKeptFrames = 64;
/// Encodings of "qjseq": slot k is byte k of a (mode index; 0xFF ends) and of b (count).
inline constexpr uint64_t kEndOfSlots = 0xFF;

}  // namespace classic_test::projector_steps
