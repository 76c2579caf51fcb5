// What the channel commands of the sensor-clock, synchronisation, output, platform and extension
// families keep of a channel between commands: the values they store for later reads, and the
// switches that other commands test. Plain data, part of the channel record; zero at
// initialisation unless a field says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/geometry.h"

namespace q6isp {

struct sDSCChannelCommandState {
  static constexpr size_t kIsoEntries = 14;

  /// The ISO characterisation table, two values an entry.
  uint32_t isoTable[kIsoEntries][2];

  // Capture.
  /// 0 to 2 as the host last set it.
  uint32_t quadCaptureMode;
  bool capturePrepared;
  bool outOfBoundDepth;
  /// Camera control 3's value and the camera control 4 switch.
  uint32_t cameraControl3;
  uint8_t cameraControl4;

  // Master/slave synchronisation.
  bool slaveFrameSkipping;
  uint32_t frameSkippingRatio;
  uint32_t minFrameSkippingRatio;
  /// Camera groups of a session: the group members' maxima.
  uint16_t maxActiveSlaveCams;
  uint16_t maxActiveChronels;
  /// The skip ratio follows the preview master's frame rate.
  bool autoSkipRatio;
  uint32_t skipRatio;

  // Colour calibration and shading.
  /// 2^28 divided by each of the host's ratios, kept in 16 bits.
  uint16_t colorCalRatioInverse[2];
  /// The host's absolute calibration {low-CCT R/G, B/G, high-CCT R/G, B/G}, used in place of the
  /// module's while the switch is on.
  uint16_t colorCalAbsOverride[4];
  bool colorCalAbsOverrideEnable;
  /// The full-resolution shading table's parameters: the first pair, then the second.
  uint16_t fullResLscParams[4];
  bool fullResLscPresent;

  // Outputs.
  bool outputConfigured[2];
  wire::sBTRect captureCrop;
  bool captureCropSet;
  /// 0 to 3.
  uint32_t previewStream;
  uint8_t auxPyramid[3];
  /// Of the multi-band noise-reduction buffers.
  uint16_t mbnrBufferWidth;
  uint16_t mbnrBufferHeight;

  // Tone.
  bool rgbToneCurve;
  /// 1 after the record's initialisation.
  bool ltmRunning;
  bool toneCurveSuspended;
  /// Set by the front-end-scaler commands: a size was set, and its adjustment follows the crops.
  bool fesSizeSet;
  bool fesAutoAdjust;
  /// The exposure filter's context-switch mode: 0 off, 1 to 3.
  uint32_t contextSwitchMode;

  // The configuration, exposure and sensor families.
  /// The sensor interface: pixel format, pack type, DMA compression and companding.
  uint32_t sifPixelFormat;
  uint32_t sifPackType;
  bool dmaCompress;
  bool companding;
  /// 0xFF: the host's DMA compression holds.
  uint8_t dmaCompressOverride = 0xFF;
  /// The output format of the last raw reprocessing.
  uint32_t rawReprocessFormat;
  /// Set: a buffer return also returns the pair's other channel. Nothing sets it.
  bool pairedReturn;
  /// Set: the recycle mode stays as it is. Nothing sets it.
  bool recycleModeLock;
  /// The lens controller recovers the lens when the check byte is the two's complement of the
  /// 8-bit sum of the other two. Nothing writes them.
  uint8_t lensRecovery[2];
  uint8_t lensRecoveryCheck;
  /// 8.8 frames per second, as the host last set them.
  uint16_t aeMaxFrameRate;
  uint16_t aeMinFrameRate;
  uint32_t gainCap;
  uint32_t oisBracketingMode;
  /// The first 212 bytes of the last exposure/gain table of type 4.
  std::byte aeTableType4[212];
  /// The sensor id that the last successful install gave.
  uint32_t installedSensorId;
};

}  // namespace q6isp
