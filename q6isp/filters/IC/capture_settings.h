// The classic capture filter's capture configuration: what the capture commands set and the
// streaming start, the frame path and the stop read. Sizes are pixels, rates 8.8 frames a second.
// One record, so that every concern names the same field.
#pragma once

#include <cstdint>

#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/wire/geometry.h"

namespace q6isp::capture {

/// Values that the exposure filter sends before a stream's first frame, each consumed by the
/// capture start; -1 (or 0 for the rate) is none.
struct sFirstFrameSettings {
  uint32_t exposureUs = 0xFFFFFFFF;
  int16_t analogGain = -1;
  uint32_t frameRate = 0;
  uint32_t strobeType = 0;
  uint32_t strobeSequenceMarker = 3;  ///< 6 when a strobe sequence was given.
  uint32_t strobeWord = 0xFFFFFFFF;
  uint32_t strobeSequenceWord = 0;
  /// The three halves as they came, with the strobe type.
  struct Kept {
    uint32_t strobeType = 0;
    int16_t exposure = 0;
    int16_t frameRate = 0;
    int16_t gain = 0;
  } kept;
};

/// What the exposure commands store for the first frame; -1 is none.
struct sInitialSettings {
  uint32_t exposureUs = 0xFFFFFFFF;
  int16_t sensorDigitalGain = -1;
  int16_t ispGain = -1;
};

struct sCaptureSettings {
  int32_t configIndex = 0;
  int32_t previousConfigIndex = -1;
  int32_t lastStartConfigIndex = 0;
  uint16_t captureWidth = 0;  ///< The sensor's output size.
  uint16_t captureHeight = 0;
  uint32_t sensorPixelFormat = 0;  ///< eFEPixelFormat.
  wire::sBTRect captureConfigCrop{};
  uint16_t configuredOutputWidth = 0;
  uint16_t configuredOutputHeight = 0;
  uint16_t outputWidth = 0;  ///< SetOutputSize's.
  uint16_t outputHeight = 0;
  wire::sBTRect fsclCrop{};  ///< The full-size scaler's crop and its scaled size.
  uint16_t fsclScaledWidth = 0;
  uint16_t fsclScaledHeight = 0;
  wire::sBTRect fullInputRegion{};
  wire::sBTRect preIspCrop{};
  wire::sBTRect sifCrop{};  ///< As the sensor interface is programmed.
  uint64_t streamWord = 0;  ///< stream_word.
  uint64_t pipelineWord = 14;
  uint8_t sifrRequest = 0;   ///< Set by a capture command.
  uint8_t sifrDualBank = 0;  ///< The request, taken at capture start with a second readout.
  uint8_t sifrActive = 0;
  uint8_t sifrExpectedSkipRatio = 0;
  uint32_t frameRate = 1;  ///< The rate the watchdog and the frame period use.
  uint32_t lastStartFrameRate = 0;
  uint32_t frameRateOverride = 0;  ///< 0: none.
  uint32_t frameRateOverrideNext = 0;
  int32_t testPattern = -1;  ///< -1: none.
  uint32_t requestedCaptureSize = 0;
  uint8_t warmStartup = 0;
  uint8_t keepValues = 0;  ///< Property 0x53C.
  sWarmStartStore warmStart;
  sFirstFrameSettings firstFrame;
  sInitialSettings initial;
  uint32_t statisticsModeSetting = 1;
  uint8_t streamingStarted = 0;
  uint8_t firstPixelType = 0;
};

/// The sensor-interface output DMA's pixel format of each capture pixel format 0-15; -1 none.
inline constexpr int32_t kDmaPixelFormats[16] = {0,  1,  2,  3,  9,  -1, -1, 18,
                                                 -1, -1, -1, 16, -1, -1, 10, 4};
/// The output DMA's format (an eDMAPixelFormat) of a capture pixel format: -1 as unsigned for
/// one without, and for 16 or more.
constexpr uint32_t DmaPixelFormatOf(uint64_t pixelFormat) {
  const int32_t format = pixelFormat < 16 ? kDmaPixelFormats[pixelFormat] : -1;
  return static_cast<uint32_t>(format);
}

}  // namespace q6isp::capture
