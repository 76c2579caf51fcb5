// The core capture filter's own records: the roles of its 30 event semaphores, the buffers it
// holds between events, its frame bookkeeping, its stop and stream-pause states and its error
// counters. The filter (CImageCaptureCore.h) keeps one of each; they are plain data, owned by the
// task that serves the filter, except the counters and times of the capture face's
// `sCaptureFrameTimes`, which the interrupt routines write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CBuffer;

namespace q6isp::core {

/// The roles of the filter's 30 event semaphores, in the order `SignalProcessor` tests them: the
/// frame path's events first, then those of the hardware layer, the flash sequence and the
/// time-of-flight sequencer.
enum class eCoreEvent : uint8_t {
  kFrameEnd,            ///< Sensor-interface frame end, or the replay input's source done.
  kSifBit9,             ///< Sensor-interface bit 0x200: ignored.
  kCaptureDmaDone,      ///< Every expected output of the frame is written.
  kFrameStart,          ///< Sensor-interface frame start (the rising synchronisation).
  kSourceDone,          ///< The live source's source done: ignored.
  kSifArm,              ///< Sensor-interface bit 0x100.
  kMipiError,           ///< The MIPI receiver's error, or every 128th SIF error.
  kSifError,            ///< Sensor-interface bits 0xCE0.
  kFrameDoneTimeout,    ///< The frame-done watchdog expired.
  kAxiError,            ///< A bus error; the words were recorded first.
  kAckReady,            ///< The statistics consumer took the frame (semaphore A of the record).
  kAckReadyNext,        ///< The semaphore after it (semaphore B of the record).
  kCaptureStartDone,    ///< "Capture_start" ended.
  kSensorBootDone,      ///< "SensorBootTask" ended.
  kFlashStep,           ///< The flash hardware timing: event 10 of "FSMFlashCore".
  kProjectorTimer,      ///< The projector timer's interrupt.
  kMipiNonImage,        ///< MIPI non-image data (the hardware layer's).
  kSideBandData,        ///< Side-band output bit 1 (the hardware layer's).
  kSideBandError,       ///< A side-band status to report (the hardware layer's).
  kSideBandInError,     ///< A side-band input status to report (the hardware layer's).
  kProjectorInterrupt,  ///< The projector's error interrupt (the hardware layer's).
  kThumbnailRelease,    ///< Release the pending thumbnail (the hardware layer's).
  kTofFakeFrameSync,    ///< The time-of-flight fake frame-sync timer.
  kTofFrameSyncTimer,   ///< The time-of-flight internal frame-sync timer.
  kFlashAwbDone,        ///< The flash sequence's white balance is done.
  kFlashAfDone,         ///< The flash sequence's focus is done.
  kGeneralTimer,        ///< The filter's general kernel timer.
  kReplayFrame,         ///< A replayed frame's input is ready.
  kHardware28,          ///< Kept for the hardware layer.
  kHardware29,          ///< Kept for the hardware layer.
};
inline constexpr size_t kEventCount = 30;
static_assert(static_cast<size_t>(eCoreEvent::kHardware29) + 1 == kEventCount);

/// The two further semaphores beside the 30: acquired at construction, returned at destruction.
enum class eCoreExtraSemaphore : uint8_t {
  kMetaReady,  ///< Reset to pending at every metadata pre-fetch.
  kSpare,
};
inline constexpr size_t kExtraSemaphoreCount = 2;

/// The sensor-boot state: cleared at construction and by the initialisation.
enum class eSensorBoot : uint32_t { kNotBooted, kBooting, kBooted };

/// The stop state: the command processor sets 3, the frame-end handler moves it to 4.
enum class eStopState : uint8_t {
  kNone = 0,
  kStopRequested = 3,
  kStopped = 4,
};

/// The stream pause that the exposure filter asks for on input 0: 0 streaming, 1 requested, 2
/// and 3 counting down at the rising synchronisations, 4 paused (the sensor in standby).
struct sCoreStreamPause {
  uint32_t state = 0;
  uint8_t enabled = 0;        ///< A pause was requested: the rising synchronisation counts.
  uint64_t startTime = 0;     ///< ISP time code; 0: none.
  uint16_t minimum = 0xFFFF;  ///< 100 µs units; 0xFFFF: none.
  /// Pauses up to 100 ms, 250 ms, 400 ms and longer.
  std::array<uint32_t, 4> lengths{};
  static constexpr uint16_t kNoMinimum = 0xFFFF;
};

/// The buffers the filter holds between events. Each is a counted reference: whoever stores one
/// holds a reference, whoever replaces or drops it releases that reference.
struct sCoreHeldBuffers {
  CBuffer* metadata = nullptr;          ///< The record being filled for the frame in capture.
  CBuffer* previousMetadata = nullptr;  ///< The record of the frame that is completing.
  CBuffer* nextMetadata = nullptr;      ///< Pre-fetched for the next record.
  CBuffer* hostMetadata = nullptr;
  CBuffer* secondHostMetadata = nullptr;  ///< Pool 10: the auxiliary host metadata.
  // The raw buffer, its retained second reference and the split-phase-detection buffer are the
  // hardware layer's: the capture face's line state (rawBuffer, proxyBuffer, sideBandBuffer).
  CBuffer* leftoverRaw = nullptr;  ///< Left over from a missed arm.
  CBuffer* sifr = nullptr;
  CBuffer* splitPDCompanion = nullptr;
  CBuffer* lensShading = nullptr;
  CBuffer* previousLensShading = nullptr;
  CBuffer* toneMapping = nullptr;           ///< Input 5's local-tone-mapping setting.
  CBuffer* highRangeToneSetting = nullptr;  ///< Input 2's second buffer.
  CBuffer* dhp = nullptr;
  CBuffer* depth = nullptr;
  std::array<CBuffer*, 2> statistics{};
};

/// The frame bookkeeping beside the interrupt layer's counters and times (capture face).
struct sCoreFrameCounters {
  uint32_t frameNumber = 0;      ///< The frame-start count at the last processed frame start.
  uint32_t newFrameCount = 0;    ///< New-frame preparations.
  int32_t startupCountdown = 3;  ///< Decremented per preparation while positive.
  uint32_t droppedFrames = 0;
  uint32_t missedArmCount = 0;
  uint32_t lastAEUpdateRequest = 0;
  uint32_t lastAEUpdateCounter = 0;
  uint32_t lscCounter = 0;
  uint8_t lscPending = 0;
  uint8_t lscSent = 0;  ///< The current table was posted on output 4.
  uint32_t ltmCounter = 0;
  uint32_t recoveryCount = 0;     ///< Frame-done time-outs while a time-of-flight sensor runs.
  uint64_t currentFrameTime = 0;  ///< ISP time codes.
  uint64_t previousFrameTime = 0;
  uint32_t framePeriod = 0;       ///< Time-stamp ticks.
  uint64_t outputSequence = 0;    ///< The message counter of the outputs.
  uint32_t sensorFrameCount = 0;  ///< The record's sensor frame-count word at the frame start.
  int32_t lastFrameCount = -1;    ///< The frame count of the last rising synchronisation.
  uint32_t processedSinceStart = 0;
  uint32_t replayProcessedFrames = 0;  ///< Replayed frames done.
};

/// The error counters that a reset reports once and clears (the warning's order).
struct sCoreErrorCounters {
  uint32_t sifErrorCount = 0;
  uint32_t motionPktErrorCount = 0;
  uint32_t lpdpErrorCount = 0;
  uint32_t missedArmTotal = 0;  ///< Late arms in a row; reset by an arm in time.
  uint32_t projErrorCount = 0;
  uint32_t flagThrottle = 0;
  uint32_t sifErrorCode = 0;  ///< The last SIF error's status bits.
  uint8_t errorReport = 0;    ///< Report SIF errors to the host driver.
  bool AnyNonZero() const {
    return (sifErrorCount | motionPktErrorCount | lpdpErrorCount | missedArmTotal | projErrorCount |
            flagThrottle) != 0;
  }
};

/// Split phase detection: 0 off, 1 disable requested, 2 on, 3 enable requested.
enum class eSplitPDState : uint8_t { kOff, kDisableRequested, kOn, kEnableRequested };

}  // namespace q6isp::core
