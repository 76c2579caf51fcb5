// The sections of the host's per-frame metadata that the classic capture filter writes besides the
// frame, exposure, focus and white-balance sections of host_metadata.h: the capture words of the
// histogram section, the white-level section, the stabiliser's calibration, the power
// measurements, the dual-camera synchronisation history, the calibration point, the second
// readout and the split phase detection. Each record spans its whole section; a place whose role
// the capture filter does not know keeps its writer's bytes. Little-endian at any alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/host_metadata.h"

namespace q6isp::wire {

/// Section 1: the histogram section's words that the capture filter sets each frame.
struct sCIspMetaDataSharedHistogramCapture {
  std::byte histogram0[4];
  Le<uint16_t> quadraWidth;  ///< The capture size in a quadra full-resolution frame.
  Le<uint16_t> quadraHeight;
  std::byte histogram8[0x1014 - 8];
  Le<uint16_t> cleared1014;
  std::byte histogram1016[0x1022 - 0x1016];
  Le<uint16_t> quadraZero[2];  ///< 0 in a quadra full-resolution frame.
  Le<uint16_t> quadraCaptureWidth;
  Le<uint16_t> quadraCaptureHeight;
  std::byte histogram102A[0x10AC - 0x102A];
  Le<float> unset[2];  ///< -1.0 each frame.
  std::byte histogram10B4[4280 - 0x10B4];
};
static_assert(sizeof(sCIspMetaDataSharedHistogramCapture) ==
              kHostMetaDataSectionSize[kSectionHistogram]);
static_assert(offsetof(sCIspMetaDataSharedHistogramCapture, cleared1014) == 0x1014 &&
              offsetof(sCIspMetaDataSharedHistogramCapture, quadraZero) == 0x1022 &&
              offsetof(sCIspMetaDataSharedHistogramCapture, quadraCaptureWidth) == 0x1026 &&
              offsetof(sCIspMetaDataSharedHistogramCapture, unset) == 0x10AC);

/// Section 7: the white level that the dynamic black level leaves on the frame.
struct sCIspMetaDataSharedWhiteLevel {
  static constexpr uint16_t kBlockLevelWord = 0x840;

  std::byte reserved0[0xA2];
  uint8_t perChannelBlackLevel;  ///< The filter keeps one black level a Bayer channel.
  std::byte reservedA3[0xD8 - 0xA3];
  Le<uint16_t> whiteLevelGain;  ///< 8.8.
  Le<uint16_t> blockLevel;      ///< kBlockLevelWord.
  std::byte reservedDC[396 - 0xDC];
};
static_assert(sizeof(sCIspMetaDataSharedWhiteLevel) == 396);
static_assert(offsetof(sCIspMetaDataSharedWhiteLevel, perChannelBlackLevel) == 0xA2 &&
              offsetof(sCIspMetaDataSharedWhiteLevel, whiteLevelGain) == 0xD8);

/// Section 18: the optical stabiliser's calibration as the module's memory holds it.
struct sCIspMetaDataSharedOisCalibration {
  Le<uint64_t> environmentWord[2];  ///< The environment's calibration words of its index.
  Le<uint16_t> gain[4];             ///< The record's words at 4-16, / 256 when scaled.
  Le<uint16_t> word20;
  Le<uint16_t> word24;
  Le<uint16_t> half28[2];
  Le<uint16_t> half96[2];
  Le<uint32_t> coefficient[4];  ///< The f32 at 32-44 × 2^24.
  Le<uint32_t> coefficient124;  ///< The f32 at 124 × 2^24.
  Le<uint16_t> half128;
  uint8_t byte116[2];
  uint8_t byte130;
  std::byte reserved61[3];
};
static_assert(sizeof(sCIspMetaDataSharedOisCalibration) ==
              kHostMetaDataSectionSize[kSectionStabiliserCalibration]);
static_assert(offsetof(sCIspMetaDataSharedOisCalibration, gain) == 0x10 &&
              offsetof(sCIspMetaDataSharedOisCalibration, half96) == 0x20 &&
              offsetof(sCIspMetaDataSharedOisCalibration, coefficient) == 0x24 &&
              offsetof(sCIspMetaDataSharedOisCalibration, coefficient124) == 0x34 &&
              offsetof(sCIspMetaDataSharedOisCalibration, half128) == 0x38 &&
              offsetof(sCIspMetaDataSharedOisCalibration, byte116) == 0x3A &&
              offsetof(sCIspMetaDataSharedOisCalibration, byte130) == 0x3C);

/// Section 30's type word.
inline constexpr uint32_t kSection30Type = 0x1007;

/// Section 33: the power supply's measurements of the frame.
struct sCIspMetaDataSharedPower {
  static constexpr uint16_t kTag = 0x1000;
  static constexpr size_t kVoltages = 4;  ///< × 32.
  static constexpr size_t kCurrents = 4;  ///< × 10,000.

  Le<uint16_t> tag;    ///< kTag.
  Le<uint16_t> valid;  ///< 1; 0 when the measurement failed.
  Le<uint64_t> timestamp;
  Le<int32_t> voltage[kVoltages];
  Le<int32_t> current[kCurrents];
};
static_assert(sizeof(sCIspMetaDataSharedPower) ==
              kHostMetaDataSectionSize[kSectionPowerMeasurements]);
static_assert(offsetof(sCIspMetaDataSharedPower, voltage) == 0xC &&
              offsetof(sCIspMetaDataSharedPower, current) == 0x1C);

/// Section 43: the dual-camera synchronisation history, oldest record first.
inline constexpr uint8_t kSectionSyncHistory = 43;
struct sCIspMetaDataSharedSyncHistory {
  static constexpr size_t kRecords = 64;
  static constexpr size_t kRecordBytes = 60;

  Le<uint16_t> zero;
  Le<uint16_t> word;
  Le<uint32_t> count;  ///< At most kRecords.
  std::byte record[kRecords][kRecordBytes];
};
static_assert(sizeof(sCIspMetaDataSharedSyncHistory) == kHostMetaDataSectionSize[43]);

/// Section 48: the camera calibration point in the current configuration's coordinates.
struct sCIspMetaDataSharedCameraCalibration {
  Le<uint64_t> passThrough;
  Le<double> x;
  Le<double> y;
};
static_assert(sizeof(sCIspMetaDataSharedCameraCalibration) ==
              kHostMetaDataSectionSize[kSectionCameraCalibration]);

/// Section 54: the frame's second readout.
struct sCIspMetaDataSharedSIFR {
  static constexpr uint16_t kNoRatio = 0x1000;
  static constexpr uint16_t kNoRelativeExposure = 0xFFFF;

  Le<uint16_t> mark;      ///< The frame comes in two parts.
  Le<uint16_t> request;   ///< The filter's second-readout request of the frame.
  Le<int64_t> timestamp;  ///< Frame time stamp + line time × readout offset.
  Le<uint32_t> exposureUs;
  Le<uint16_t> analogGain;
  Le<uint16_t> ispGain;  ///< (White-level scale × ISP gain) >> 8.
  Le<uint16_t> digitalGain;
  Le<uint16_t> ratio;             ///< kNoRatio without a second readout.
  Le<uint16_t> relativeExposure;  ///< Q10.
  std::byte reserved26[10];
  Le<uint32_t> ispGain32;
};
static_assert(sizeof(sCIspMetaDataSharedSIFR) == kHostMetaDataSectionSize[kSectionSIFR]);
static_assert(offsetof(sCIspMetaDataSharedSIFR, exposureUs) == 0xC &&
              offsetof(sCIspMetaDataSharedSIFR, ratio) == 0x16 &&
              offsetof(sCIspMetaDataSharedSIFR, relativeExposure) == 0x18 &&
              offsetof(sCIspMetaDataSharedSIFR, ispGain32) == 0x24);

/// Section 59: the split phase-detection readout of the frame.
struct sCIspMetaDataSharedSplitPD {
  std::byte reserved0[8];
  Le<uint32_t> one;  ///< 1.
  Le<uint32_t> pixelCount;
  Le<uint16_t> pattern;  ///< 1 or 2.
  Le<uint16_t> pitch3;   ///< The fourth offset-and-pitch word.
  Le<uint32_t> startX;
  Le<uint32_t> startY;
  Le<uint32_t> offset1;  ///< The second offset-and-pitch word.
  Le<uint32_t> offset4;  ///< The fifth.
  uint8_t lineMask;
  uint8_t pdLines;
  uint8_t on;
  std::byte reserved39[64 - 39];
};
static_assert(sizeof(sCIspMetaDataSharedSplitPD) == kHostMetaDataSectionSize[kSectionSplitPD]);
static_assert(offsetof(sCIspMetaDataSharedSplitPD, pixelCount) == 0xC &&
              offsetof(sCIspMetaDataSharedSplitPD, startX) == 0x14 &&
              offsetof(sCIspMetaDataSharedSplitPD, lineMask) == 0x24 &&
              offsetof(sCIspMetaDataSharedSplitPD, on) == 0x26);

/// Places of section 0 that lie in its reserved spans: the torch's switch times while section 13
/// is on, the strobe's temperature status and the byte that every new buffer resets.
namespace input_section {
inline constexpr size_t kStrobeNtcStatus = 0x1CC;
inline constexpr size_t kTorchOnTime = 0x1D4;  ///< u64 time code.
inline constexpr size_t kTorchOffTime = 0x1DC;
inline constexpr size_t kPreFlashStart = 0x224;  ///< u64 time codes, in `zero548`.
inline constexpr size_t kPreFlashDone = 0x22C;
inline constexpr size_t kBufferResetByte = 0x2EE;  ///< 0xFF in every new buffer.
/// Written at frame done: the strobe's pulse count of the frame (u16, 0xFF without a strobe) and
/// the frame path's error flags (u16), in the span after the set-file versions.
inline constexpr size_t kStrobePulseCount = 0x148;
inline constexpr size_t kFrameErrorFlags = 0x14A;
static_assert(kStrobePulseCount == offsetof(sCIspMetaDataSharedInput, reserved328));
static_assert(kTorchOnTime >= offsetof(sCIspMetaDataSharedInput, reserved462) &&
              kTorchOffTime + 8 <= offsetof(sCIspMetaDataSharedInput, digitalCrop));
static_assert(kPreFlashStart == offsetof(sCIspMetaDataSharedInput, zero548));
static_assert(kBufferResetByte >= offsetof(sCIspMetaDataSharedInput, reserved704) &&
              kBufferResetByte < offsetof(sCIspMetaDataSharedInput, fixedFocus));
static_assert(kStrobeNtcStatus == offsetof(sCIspMetaDataSharedInput, reserved460));
}  // namespace input_section

}  // namespace q6isp::wire
