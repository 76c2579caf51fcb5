// The classic capture filter's part of each frame's host metadata: the section directory it
// starts with, the header and resets that every buffer gets when it is taken, and the per-frame
// fill of its sections from the frame record and what the filter and its devices report. The
// filter gathers that report once a frame into `sHostFrameSource`; the writers touch only enabled
// sections and never write outside the buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/metadata/host_metadata_layout.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_capture.h"

namespace q6isp::capture {

/// The classic filter's section sizes before rounding; section 11 takes the statistics' largest
/// size when the directory is built.
inline constexpr std::array<uint32_t, wire::kHostMetaDataSectionCount> kCaptureSectionSizes = [] {
  auto sizes = wire::kHostMetaDataSectionSize;
  sizes[wire::kSectionKeyPoints] = 8232;
  return sizes;
}();

/// What decides the sections that the directory starts with.
struct sHostDirectoryStart {
  uint32_t statisticsSize = 0;  ///< Section 11, when boot argument 1 is non-zero.
  bool projector = false;       ///< Sensor kind 1 or 2 with a strobe, or a raw-frame replay.
  bool powerSupply = false;
};

/// The directory of a channel's initialisation.
HostMetaDataLayout HostMetadataSectionInit(const sHostDirectoryStart& start);

/// The header's directory and the per-buffer resets of a buffer just taken from the pool.
void HostMetaDataBufferInit(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                            bool sensor);

/// Per-frame values of the frame section that come from the filter and its devices.
struct sHostSensorReport {
  uint32_t sensorId = 0;
  uint32_t focusActuatorId = 0;
  uint32_t strobeId = 0;
  float lineTimeUs = 0;
  uint8_t binning[2]{};  ///< The configuration's flags.
  uint32_t bitsPerPixel = 0;
  uint16_t configBlackLevel = 0;
  uint16_t moduleWord14 = 0;  ///< Bytes 14 and 6 of the module information.
  uint16_t moduleWord6 = 0;
  std::array<uint8_t, 8> moduleBytes54{};
  uint16_t moduleWord46 = 0;
  uint16_t moduleWord48 = 0;
  uint16_t moduleByte64 = 0;
  uint16_t inverseBinningGain = 0;
  uint16_t inverseBinningMode = 1;
  float temperature = 0;
  uint32_t configMode = 0;
  std::array<uint32_t, 6> characterisation{};  ///< Of that mode, zero words from row 0.
  bool hdrConfiguration = false;
  uint16_t sifrRatio = 0;
  wire::sBTRect imageDataRegion{};
  uint16_t fullWidth = 0;  ///< Configuration 0's size.
  uint16_t fullHeight = 0;
  uint8_t horizontalScalerShift = 0;
};

/// The strobe's values on a frame whose flash fired.
struct sHostStrobeReport {
  bool present = false;
  uint16_t current[2]{};
  uint16_t preFlashCct = 0;
  uint32_t mainFlashCurrentLimit = 0;
  bool ledCalibrationValid = false;
  std::array<float, 4> ledCalibration{};
  uint8_t ntcStatus = 0;
};

/// The processing windows of the frame section.
struct sHostWindowReport {
  uint16_t fsclOutputWidth = 0;  ///< 0: no full-size scaler.
  uint16_t fsclOutputHeight = 0;
  wire::sBTRect fsclCrop{};
  wire::sBTRect processingInput{};
  wire::sBTRect sifCrop{};  ///< Of the last zoom update.
  bool sideBySide = false;
};

struct sHostFrameSource {
  uint16_t chipId = 0;
  uint64_t timestamp = 0;
  uint32_t frameCounter = 0;
  bool sensor = false;
  bool live = true;  ///< Not streaming mode 5 or 6.
  bool replay = false;
  sHostSensorReport report;
  sHostStrobeReport strobe;
  sHostWindowReport windows;
  uint16_t captureWidth = 0;
  uint16_t captureHeight = 0;
  uint8_t binningMark = 0;
  uint64_t streamWord = 0;  ///< The filter's.
  uint64_t pipelineWord = 0;
  uint8_t configurationIndex = 0;
  uint32_t lastStartConfiguration = 0;
  uint8_t highFpsAF = 0;
  uint16_t rawStride = 0;
  const char* fwVersion = "";
  const char* fwLinkedTime = "";
  const char* fwToolChain = "";
  const char* fwRepositories = "";
  uint32_t setfileVersion[2]{};
  uint8_t property509 = 1;
  uint32_t colourCalibrationWord = 0;
  uint32_t timestampFrequency = 0;
  uint32_t quadraRequestState = 0;
  int32_t imageOrientation = 0;
  uint32_t oisMode = 0;
  uint8_t cameraPosition = 0;
  bool torchSection = false;
  uint64_t torchOn = 0;
  uint64_t torchOff = 0;
  uint32_t frameTag = 0;
  uint64_t preFlashStart = 0;
  uint64_t preFlashDone = 0;
  bool focusActuator = false;
  float fixedFocalLength = 0;
  uint8_t fixedFocus = 0;
  uint8_t previewScaler = 0;
  uint8_t ntcEnabled = 0;
  bool flashPending = false;
  // Focus section.
  bool apsType2 = false;
  uint16_t apsLogicalPosition = 0;
  bool logicalPositionFlag = false;
  uint8_t frameRateTransition = 0;
  uint32_t lastReachedFocusId = 0;
  // The held lens-shading buffer's payload; empty when none is held.
  std::span<const std::byte> lensShading;
  // Section 54: the filter's second-readout request of the frame.
  uint8_t sifrRequest = 0;
  // Section 7.
  uint8_t perChannelBlackLevel = 0;
  // Section 18.
  bool oisCalibration = false;
  std::array<uint64_t, 2> environmentCalibration{};
  bool environmentCalibrationSet = false;
  std::span<const std::byte> oisCalibrationRecord;
  // Section 33.
  bool powerMeasured = false;
  std::array<float, 8> power{};
  // Section 43: the filter's synchronisation ring.
  std::span<const std::byte> syncRing;  ///< 64 records of 60 bytes.
  uint32_t syncCount = 0;
  uint32_t syncOldest = 0;
  uint16_t syncWord = 0;
  // Section 48.
  uint64_t calibrationPassThrough = 0;
  double calibrationX = 0;
  double calibrationY = 0;
};

/// The per-frame fill of every enabled section the filter writes. The frame record's flash
/// duration is cleared at the end, by the caller also without a buffer.
void HostMetaDataFill(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                      const sMetaData& record, const sHostFrameSource& source);

/// The white-level scale (2^bpp × 256) / (2^bpp − black level), 0 when the divisor is 0.
uint16_t WhiteLevelScale(uint32_t bitsPerPixel, uint16_t blackLevel);

/// The sensor configuration mode of the characterisation table (13 rows).
uint32_t SensorConfigMode(uint8_t binning1, uint8_t binning2, uint8_t inverseBinningMode, bool hdr,
                          bool nonQuadra);

/// The calibration point of a stored camera calibration in the current configuration.
struct sCalibrationPoint {
  uint64_t passThrough = 0;
  double x = 0;
  double y = 0;
};
struct sCalibrationConfiguration {
  uint16_t width = 0;
  uint16_t startColumn = 0;
  uint16_t startRow = 0;
  uint8_t binning[2]{};
};
sCalibrationPoint ComputeCameraCalPoint(double scale, uint64_t passThrough, double x, double y,
                                        uint16_t calibrationWidth,
                                        const sCalibrationConfiguration& calibrated,
                                        const sCalibrationConfiguration& current);

}  // namespace q6isp::capture
