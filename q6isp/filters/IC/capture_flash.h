// The flash sequence of a still capture, as both capture lines run it: its events and states,
// the request it works from, the flash words it reports for the frame, and the arithmetic of the
// main flash's pulse and of the cool-down that follows it.
#pragma once

#include <cstdint>

namespace capture_flash {

/// The machine and its actions over a filter of either line (capture_flash_sequence.h).
template <typename Filter>
class FlashSequence;

/// Events of the flash machine.
enum Event : int {
  kRequest = 0,
  kMainFlashFinished = 1,
  kRisingSync = 2,
  kFrameStart = 3,
  kSecondPreflash = 4,
  kExposureResult = 5,
  kFocusDone = 6,
  kWhiteBalanceDone = 7,
  kSettingsApplied = 8,
  kPreflashDone = 9,
  kTimerExpired = 10,
  kFirstMainFrameDone = 11,
  kAbort = 12,
  kMainExposureReady = 13,
};

/// States of the flash machine.
enum State : int {
  kStateIdle = 0,
  kStateRequested = 1,
  kStateCoolDown = 2,
  kStateWaitingCoolDown = 3,
  kStatePreflash1 = 4,
  kStatePreflash2 = 5,
  kStateMainDelay = 6,
  kStateMainExposure = 7,
  kStateMainSettings = 8,
  kStateSettingsApplied = 9,
  kStateExposureReady = 10,
  kStateArmed = 11,
  kStateMainFirstFrame = 12,
  kStateMainFrames = 13,
};

/// What the sequence keeps of a request beside the host's flash command.
struct sFlashRequest {
  uint8_t noExposureWait;  ///< 0 from the flash command.
  uint8_t afPending;
  uint16_t mainStrength;  ///< 0xFFFF: from the exposure filter's main-flash value.
  uint32_t framesLeft;    ///< Of the main flash.
  uint32_t mainParameters[2];
  uint32_t distances[2];  ///< For the pre-flash current.
  uint32_t aeMainValue;   ///< The exposure filter's main-flash value.
  uint8_t pulseMode;
  uint32_t flashOnUs;
  uint32_t exposureUs;
  uint32_t marginUs;
};

/// The flash words reported with each frame.
struct sFlashFrameWords {
  uint32_t strengthRatio;  ///< 256 = 1.0.
  uint32_t ratioBase;      ///< 256.
  uint8_t frameCounter;
  uint8_t lastFrame;
  uint8_t thirdByte;
  uint8_t requestByte;
  uint32_t mainParameters[2];
  uint32_t flashStage;
  uint32_t whiteBalanceStage;
  uint32_t focusStage;
  uint8_t preflashOn;
  uint8_t secondPreflash[2];
  uint8_t whiteBalanceDone;
  float whitePoint[2];
  uint32_t ledType;
  uint32_t metadataWord;
  uint32_t readoutUs;  ///< The frame's readout time.
};

/// The stage words' value outside a sequence.
inline constexpr uint32_t kStageIdle = 1;
/// The cool-down when the strobe reports no usable duration, milliseconds.
inline constexpr uint32_t kDefaultCoolDownMs = 200;
/// The shortest delay before a main flash that switches the stabiliser's mode, milliseconds.
inline constexpr uint32_t kStabiliserDelayMs = 50;

/// The cool-down after a main flash of `frames` frames: frames × 25,600,000 / (second × frame
/// rate in 8.8) ms while `first` is below 0xFFFFFFFF and the divisor is not 0; else 200 ms.
constexpr uint32_t CoolDownMs(uint32_t frames, uint32_t first, uint32_t second,
                              uint32_t frameRate) {
  const uint64_t divisor = uint64_t{second} * frameRate;
  if (first == 0xFFFF'FFFF || divisor == 0) return kDefaultCoolDownMs;
  const uint64_t ms = uint64_t{frames} * 25'600'000 / divisor;
  return ms > 0xFFFF'FFFF ? 0xFFFF'FFFF : static_cast<uint32_t>(ms);
}

/// The main flash's pulse (start, length), microseconds.
struct sPulse {
  float start;
  float length;
  bool tooLong;  ///< Readout, margin and flash-on exceed the exposure.
};
constexpr sPulse MainFlashPulse(bool pulseMode, uint32_t exposureUs, uint32_t readoutUs,
                                uint32_t marginUs, uint32_t flashOnUs) {
  if (!pulseMode) {
    return {-1800.0F, static_cast<float>(exposureUs) + static_cast<float>(readoutUs) + 2400.0F,
            false};
  }
  const bool tooLong = uint64_t{readoutUs} + marginUs + flashOnUs > exposureUs;
  return {
      static_cast<float>(exposureUs) - static_cast<float>(marginUs) - static_cast<float>(flashOnUs),
      static_cast<float>(flashOnUs), tooLong};
}

}  // namespace capture_flash
