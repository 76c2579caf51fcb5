// The host's bracketing and projector-exposure commands on a camera channel: exposure brackets of
// one or two cameras, with focus steps and a capture from the frame history, the manual exposure
// with the projector, the projector's repeat sequence and the face-identification brackets.
// A bracket holds at most 12 frames (6 pairs of frames in a doublet bracket).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp::wire {

inline constexpr size_t kBracketMaxFrames = 12;
inline constexpr size_t kBracketMaxPairs = 6;
inline constexpr size_t kBracketFocusWindows = 16;
inline constexpr size_t kChronelCaptureMaxFrames = 8;

/// One focus window of a bracket: the statistics window it replaces and where it lies.
struct sCIspBracketFocusWindow {
  Le<uint32_t> index;
  sCIspRectNormalized rect;
};
static_assert(sizeof(sCIspBracketFocusWindow) == 12);

/// A capture from the frame history, alone or embedded in a bracket.
struct sCIspCmdChChronelCapture {
  struct Frame {
    int8_t index;  ///< Frames back from the newest.
    uint8_t type;
  };
  /// Bits 16-30 of the channel word name the cameras captured together.
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> retain;
  Le<uint16_t> frameCount;  ///< At most 8.
  Le<uint16_t> frameStoreType;
  uint8_t reserved18[2];
  Le<uint32_t> timestampLow;
  Le<uint32_t> timestampHigh;
  Le<uint16_t> requestType;
  Frame frames[kChronelCaptureMaxFrames];
  uint8_t reserved46[2];
};
static_assert(sizeof(sCIspCmdChChronelCapture) == 48 &&
              offsetof(sCIspCmdChChronelCapture, retain) == 12 &&
              offsetof(sCIspCmdChChronelCapture, frameStoreType) == 16 &&
              offsetof(sCIspCmdChChronelCapture, timestampLow) == 20 &&
              offsetof(sCIspCmdChChronelCapture, requestType) == 28 &&
              offsetof(sCIspCmdChChronelCapture, frames) == 30);

/// CISP_CMD_CH_AE_BRACKETING_PARAMS_SET and its SDOF, OIS and dual forms (0x0222, 0x024C, 0x023D,
/// 0x024D, 0x0247, 0x0248, 0x024F, 0x0250).
struct sCIspCmdChAEBracketingParams {
  sCIspControllerCmdHdrCh head;  ///< Bit 31 of the channel word: the synchronised master.
  Le<uint16_t> frameCount;
  Le<uint16_t> values[kBracketMaxFrames];  ///< EV in 8.8, or the frame's code.
  Le<uint16_t> focusWindowCount;
  sCIspBracketFocusWindow focusWindows[kBracketFocusWindows];
  Le<uint32_t> maxIntegration;  ///< µs.
  Le<uint32_t> maxGain;         ///< 8.8.
  uint8_t chronelCapture;       ///< Not 0: also take the frames from the frame history.
  uint8_t reserved241[3];
  sCIspCmdChChronelCapture capture;
  Le<uint16_t> secondValues[kBracketMaxFrames];  ///< The second camera's, or the OIS frame's.
};
static_assert(sizeof(sCIspCmdChAEBracketingParams) == 316 &&
              offsetof(sCIspCmdChAEBracketingParams, values) == 14 &&
              offsetof(sCIspCmdChAEBracketingParams, focusWindowCount) == 38 &&
              offsetof(sCIspCmdChAEBracketingParams, focusWindows) == 40 &&
              offsetof(sCIspCmdChAEBracketingParams, maxIntegration) == 232 &&
              offsetof(sCIspCmdChAEBracketingParams, maxGain) == 236 &&
              offsetof(sCIspCmdChAEBracketingParams, chronelCapture) == 240 &&
              offsetof(sCIspCmdChAEBracketingParams, capture) == 244 &&
              offsetof(sCIspCmdChAEBracketingParams, secondValues) == 292);

/// CISP_CMD_CH_AE_BRACKETING_MANUAL_SET and its SDOF form (0x0233, 0x024B): exposure and gain of
/// every frame.
struct sCIspCmdChAEBracketingManual {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> frameCount;
  uint8_t reserved14[2];
  Le<uint32_t> exposures[kBracketMaxFrames];  ///< µs.
  Le<uint16_t> gains[kBracketMaxFrames];      ///< 8.8.
  Le<uint16_t> focusWindowCount;
  uint8_t reserved90[2];
  sCIspBracketFocusWindow focusWindows[kBracketFocusWindows];
  uint8_t chronelCapture;
  uint8_t reserved285[3];
  sCIspCmdChChronelCapture capture;
};
static_assert(sizeof(sCIspCmdChAEBracketingManual) == 336 &&
              offsetof(sCIspCmdChAEBracketingManual, exposures) == 16 &&
              offsetof(sCIspCmdChAEBracketingManual, gains) == 64 &&
              offsetof(sCIspCmdChAEBracketingManual, focusWindowCount) == 88 &&
              offsetof(sCIspCmdChAEBracketingManual, focusWindows) == 92 &&
              offsetof(sCIspCmdChAEBracketingManual, chronelCapture) == 284 &&
              offsetof(sCIspCmdChAEBracketingManual, capture) == 288);

/// CISP_CMD_CH_AE_BRACKETING_DUAL_MANUAL_SET and its SDOF form (0x0246, 0x024E): the master's
/// frames as the manual bracket, then the slave's.
struct sCIspCmdChAEBracketingDualManual {
  sCIspCmdChAEBracketingManual master;
  Le<uint32_t> slaveExposures[kBracketMaxFrames];  ///< µs.
  Le<uint16_t> slaveGains[kBracketMaxFrames];      ///< 8.8.
};
static_assert(sizeof(sCIspCmdChAEBracketingDualManual) == 408 &&
              offsetof(sCIspCmdChAEBracketingDualManual, slaveExposures) == 336 &&
              offsetof(sCIspCmdChAEBracketingDualManual, slaveGains) == 384);

/// The projector's part of a frame as the host sends it: a projector mode without its first word.
struct sCIspProjectorBlock {
  struct Pulse {
    Le<uint32_t> current;
    Le<uint32_t> delay;
    Le<uint32_t> width;
  };
  Le<uint32_t> flags;
  Le<uint32_t> lutEntry;
  Pulse pulses[5];
};
static_assert(sizeof(sCIspProjectorBlock) == 68);

/// CISP_CMD_CH_AE_BRACKETING_PROJECTOR_MANUAL_SET (0x0251): exposure, gain and projector of every
/// frame.
struct sCIspCmdChAEBracketingProjectorManual {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> frameCount;
  uint8_t reserved14[2];
  Le<uint32_t> exposures[kBracketMaxFrames];  ///< µs.
  Le<uint16_t> gains[kBracketMaxFrames];      ///< 8.8.
  uint8_t reserved88[248];
  sCIspProjectorBlock projectors[kBracketMaxFrames];
};
static_assert(sizeof(sCIspCmdChAEBracketingProjectorManual) == 1152 &&
              offsetof(sCIspCmdChAEBracketingProjectorManual, exposures) == 16 &&
              offsetof(sCIspCmdChAEBracketingProjectorManual, gains) == 64 &&
              offsetof(sCIspCmdChAEBracketingProjectorManual, projectors) == 336);

/// CISP_CMD_CH_AE_INTEGRATION_GAIN_PROJECTOR_SET (0x0252): a manual exposure with the projector.
struct sCIspCmdChAEIntegrationGainProjector {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> exposure;  ///< µs.
  Le<uint16_t> analogGain;
  Le<uint16_t> ispGain;
  Le<uint16_t> digitalGain;
  uint8_t reserved22[2];
  Le<uint32_t> tag;
  Le<uint32_t> frameRate;  ///< 8.8 frames per second; 0: free.
  sCIspProjectorBlock projector;
};
static_assert(sizeof(sCIspCmdChAEIntegrationGainProjector) == 100 &&
              offsetof(sCIspCmdChAEIntegrationGainProjector, analogGain) == 16 &&
              offsetof(sCIspCmdChAEIntegrationGainProjector, digitalGain) == 20 &&
              offsetof(sCIspCmdChAEIntegrationGainProjector, tag) == 24 &&
              offsetof(sCIspCmdChAEIntegrationGainProjector, frameRate) == 28 &&
              offsetof(sCIspCmdChAEIntegrationGainProjector, projector) == 32);

/// Pattern codes of the host's projector commands.
inline constexpr int16_t kProjectorPatternFlood = 0x1000;

/// CISP_CMD_CH_AE_PROJECTOR_REPEAT_SEQUENCE_SET (0x0259).
struct sCIspCmdChAEProjectorRepeatSequence {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> count;
  Le<int16_t> patterns[kBracketMaxFrames];
};
static_assert(sizeof(sCIspCmdChAEProjectorRepeatSequence) == 38);

/// One frame of a unified bracket.
struct sCIspUnifiedBracketFrame {
  Le<uint16_t> exposureRatio;
  Le<uint16_t> secondRatio;
  uint8_t exposureType;
  uint8_t captureType;
  uint8_t secondRatioMode;
  uint8_t reserved;
};
static_assert(sizeof(sCIspUnifiedBracketFrame) == 8);

/// CISP_CMD_CH_UNIFIED_BRACKETING_PARAMS_SET (0x025B).
struct sCIspCmdChUnifiedBracketing {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> frameCount;
  Le<uint16_t> focusWindowCount;
  Le<int32_t> focusWaitMs;
  sCIspBracketFocusWindow focusWindows[kBracketFocusWindows];
  sCIspUnifiedBracketFrame frames[kBracketMaxFrames];
  sCIspCmdChChronelCapture capture;
};
static_assert(sizeof(sCIspCmdChUnifiedBracketing) == 356 &&
              offsetof(sCIspCmdChUnifiedBracketing, focusWaitMs) == 16 &&
              offsetof(sCIspCmdChUnifiedBracketing, focusWindows) == 20 &&
              offsetof(sCIspCmdChUnifiedBracketing, frames) == 212 &&
              offsetof(sCIspCmdChUnifiedBracketing, capture) == 308);

/// CISP_CMD_CH_DUAL_UNIFIED_BRACKETING_PARAMS_SET (0x025C): the unified bracket with a block of
/// frames for the slave camera; each slave frame adds its projector byte.
struct sCIspCmdChDualUnifiedBracketing {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> frameCount;
  Le<uint16_t> focusWindowCount;
  Le<int32_t> focusWaitMs;
  sCIspBracketFocusWindow focusWindows[kBracketFocusWindows];
  sCIspUnifiedBracketFrame masterFrames[kBracketMaxFrames];
  sCIspUnifiedBracketFrame slaveFrames[kBracketMaxFrames];
  uint8_t slaveProjector[kBracketMaxFrames];
  uint8_t reserved416[4];
  sCIspCmdChChronelCapture capture;
};
static_assert(sizeof(sCIspCmdChDualUnifiedBracketing) == 468 &&
              offsetof(sCIspCmdChDualUnifiedBracketing, masterFrames) == 212 &&
              offsetof(sCIspCmdChDualUnifiedBracketing, slaveFrames) == 308 &&
              offsetof(sCIspCmdChDualUnifiedBracketing, slaveProjector) == 404 &&
              offsetof(sCIspCmdChDualUnifiedBracketing, capture) == 420);

/// One frame of one camera in a multi-camera unified bracket.
struct sCIspMultiUnifiedBracketFrame {
  Le<int16_t> exposureValue;  ///< EV in 8.8; on the infrared camera its projector pattern.
  Le<int16_t> secondValue;
  uint8_t tableMode;
  uint8_t secondRatioMode;
  uint8_t captureType;
  uint8_t focusFlag;  ///< 1: lengthen the frame for the lens.
  Le<float> gain;
  Le<uint32_t> exposureTime;  ///< µs.
  Le<uint32_t> flickerRounding;
  Le<uint32_t> reflow;
  Le<uint32_t> secondaryAwb;
};
static_assert(sizeof(sCIspMultiUnifiedBracketFrame) == 28);

/// One camera's block of a multi-camera unified bracket.
struct sCIspMultiUnifiedBracketCamera {
  /// Camera type 3 is the infrared camera, whose frames carry projector patterns.
  Le<uint32_t> cameraType;
  sCIspMultiUnifiedBracketFrame frames[kBracketMaxFrames];
};
static_assert(sizeof(sCIspMultiUnifiedBracketCamera) == 340);

/// CISP_CMD_CH_MULTI_UNIFIED_BRACKETING_PARAMS_SET (0x025D).
struct sCIspCmdChMultiUnifiedBracketing {
  static constexpr size_t kMaxCameras = 3;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> cameraCount;  ///< At most 3 are taken.
  Le<uint16_t> frameCount;   ///< At most 12 are taken.
  sCIspMultiUnifiedBracketCamera cameras[kMaxCameras];
  Le<int32_t> focusWaitMs;
  Le<uint16_t> focusWindowCount;
  uint8_t reserved1042[2];
  sCIspBracketFocusWindow focusWindows[kBracketFocusWindows];
  sCIspCmdChChronelCapture capture;
};
static_assert(sizeof(sCIspCmdChMultiUnifiedBracketing) == 1284 &&
              offsetof(sCIspCmdChMultiUnifiedBracketing, cameras) == 16 &&
              offsetof(sCIspCmdChMultiUnifiedBracketing, focusWaitMs) == 1036 &&
              offsetof(sCIspCmdChMultiUnifiedBracketing, focusWindows) == 1044 &&
              offsetof(sCIspCmdChMultiUnifiedBracketing, capture) == 1236);

/// CISP_CMD_CH_QVN_PROJECTOR_BRACKETING_MANUAL_SET (0x3002).
struct sCIspCmdChQvnProjectorBracketingManual {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> frameCount;
  uint8_t reserved14[2];
  Le<uint32_t> exposures[kBracketMaxFrames];  ///< µs.
  Le<uint16_t> gains[kBracketMaxFrames];      ///< 8.8.
  Le<int16_t> strobePatterns[kBracketMaxFrames];
  Le<uint32_t> frameWords[kBracketMaxFrames];
  Le<uint16_t> probes[kBracketMaxFrames];
};
static_assert(sizeof(sCIspCmdChQvnProjectorBracketingManual) == 184 &&
              offsetof(sCIspCmdChQvnProjectorBracketingManual, strobePatterns) == 88 &&
              offsetof(sCIspCmdChQvnProjectorBracketingManual, frameWords) == 112 &&
              offsetof(sCIspCmdChQvnProjectorBracketingManual, probes) == 160);

/// CISP_CMD_CH_QVN_DOUBLET_BRACKETING_SET (0x3003): pairs of frames.
struct sCIspCmdChQvnDoubletBracketing {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> pairCount;  ///< 0: five pairs.
  Le<uint16_t> random;
  Le<uint16_t> powerProfile;
  Le<uint16_t> powerProfileParameter;
  Le<uint32_t> orders[kBracketMaxPairs];
  Le<uint32_t> probePatterns[kBracketMaxPairs];
};
static_assert(sizeof(sCIspCmdChQvnDoubletBracketing) == 68 &&
              offsetof(sCIspCmdChQvnDoubletBracketing, orders) == 20 &&
              offsetof(sCIspCmdChQvnDoubletBracketing, probePatterns) == 44);

/// CISP_CMD_CH_QVN_SECRET_VALIDATION (0x3004).
struct sCIspCmdChQvnSecretValidation {
  static constexpr uint16_t kMaxProfile = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> useDoublet;
  Le<uint16_t> probePattern;
  Le<uint16_t> profile;
  uint8_t reserved18[2];
};
static_assert(sizeof(sCIspCmdChQvnSecretValidation) == 20);

/// CISP_CMD_CH_AE_BRACKETING_WAIT_FOR_FOCUS_PARAMS_SET (0x0242).
struct sCIspCmdChAEBracketingWaitForFocus {
  sCIspControllerCmdHdrCh head;
  uint8_t reserved12[4];
  Le<uint32_t> timeoutMs;
};
static_assert(sizeof(sCIspCmdChAEBracketingWaitForFocus) == 20);

/// CISP_CMD_CH_AE_BRACKETING_FOCUS_DELTA_SET (0x024A): focus positions of the next brackets.
struct sCIspCmdChAEBracketingFocusDelta {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> count;  ///< More than 12 keeps 12.
  Le<uint16_t> positions[kBracketMaxFrames];
  Le<uint16_t> seconds[kBracketMaxFrames];
  uint8_t reserved62[2];
};
static_assert(sizeof(sCIspCmdChAEBracketingFocusDelta) == 64 &&
              offsetof(sCIspCmdChAEBracketingFocusDelta, seconds) == 38);

}  // namespace q6isp::wire
