// How the classic capture filter builds each frame's `sMetaData` record. A stream's first record is
// built from defaults; every later one starts as a copy of the previous record, so that a value
// nobody refreshes carries over, and then gets the per-record refresh. The filter gathers what a
// record takes from itself and its devices into the plain settings below, so that building a record
// needs neither the filter's task nor its drivers. Integers are 8.8 where a gain or rate says so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace capture_flash {
struct sFlashFrameWords;
}  // namespace capture_flash

namespace q6isp::capture {

using base::Le;

/// The flash state machine's block of a record (`sMetaData::flash`): the flash sequence's frame
/// words (capture_flash::sFlashFrameWords, in the same order) and the block's last word. Defaults
/// are zero but the three stage words; the filter keeps its own copy, which goes into every new
/// record at frame done in second-readout DMA mode.
struct sFlashStateBlock {
  static constexpr uint32_t kStageDefault = 1;

  Le<uint32_t> strengthRatio;
  Le<uint32_t> ratioBase;
  uint8_t frameCounter;  ///< With `lastFrame` the host frame section's word at 0x028.
  uint8_t lastFrame;
  uint8_t thirdByte;
  uint8_t requestByte;  ///< The host frame section's byte at 0x048.
  Le<uint32_t> mainParameters[2];
  /// Flash, white-balance and focus stages; the third at its default lets the lens-shading
  /// feedback run at frame send.
  Le<uint32_t> stageWord[3];
  uint8_t preflashOn;  ///< The flash fired on the frame: the host frame section's byte at 0x02A.
  /// Statistics on every frame of a flash sequence: read by the statistics filters.
  uint8_t secondPreflash[2];
  uint8_t whiteBalanceDone;
  Le<float> whitePoint[2];
  Le<uint32_t> ledType;
  Le<uint32_t> metadataWord;
  Le<uint32_t> readoutUs;
  std::byte reserved56[24];
  Le<uint32_t> lastWord;  ///< Cleared in every record.
};
static_assert(sizeof(sFlashStateBlock) == sizeof(sMetaDataFlash));
static_assert(offsetof(sFlashStateBlock, stageWord) == 20 &&
              offsetof(sFlashStateBlock, whitePoint) == 36 &&
              offsetof(sFlashStateBlock, readoutUs) == 52 &&
              offsetof(sFlashStateBlock, lastWord) == 80);

/// The flash block of `record`, and its defaults.
sFlashStateBlock FlashStateOf(const sMetaData& record);
void FlashStateSet(sMetaData& record, const sFlashStateBlock& block);
sFlashStateBlock FlashStateDefaults();
/// The flash sequence's words of the frame as a record's flash block, with the block's last word.
sFlashStateBlock FlashStateOfWords(const capture_flash::sFlashFrameWords& words, uint32_t lastWord);

/// The capture line's own words of a frame's exposure record, which the exposure engine's core
/// leaves unnamed: they lie in the core's reserved bytes (`sAEMetaData::reserved`), so a copy of an
/// engine result leaves them as the capture line set them only where the engine writes zeros.
/// Exposure in sensor clocks is the core's `exposure`, the ISP gain its `digitalGain`, the frame
/// length `vFrameSize`, the HDR ratio `hdrExposureRatio`, the strobe type `strobeType`.
struct sAECaptureBlock {
  static constexpr uint32_t kUnset = 0xDEADBEEF;
  static constexpr uint8_t kNoFlashType = 0xFF;

  Le<uint16_t> secondaryFlags;
  Le<uint16_t> sensorDigitalGain;  ///< 8.8.
  Le<uint32_t> requestCounter;
  Le<uint32_t> exposureUs;
  Le<uint32_t> limitWords[2];  ///< 60 and 180 in a record built from defaults.
  Le<uint16_t> binningUnity;   ///< 4096 beside the inverse binning gain `binningGain`.
  uint8_t captureRequest;
  uint8_t flashTypeCode;  ///< kNoFlashType by default.
  /// 4 skips the statistics, 2 sends to the frame history on odd frames only.
  Le<int32_t> lowLightRequest;
  uint8_t sequenceActive;  ///< A flash or bracket sequence runs: AWB results stay out.
  uint8_t flashFieldC;
  uint8_t lastOfSequence;
  uint8_t flashFieldD;
  Le<uint32_t> flashValueA;   ///< 256 by default.
  Le<uint32_t> flashPair[2];  ///< {180, 200} by default.
  Le<uint32_t> bookkeeping;
  Le<uint16_t> hdrSecondary;  ///< 256 by default.
  Le<uint16_t> hdrFollowing;  ///< 256 by default.
  Le<int32_t> pairZeroMinusOne[2];
  Le<uint32_t> unsetMarker[2];  ///< kUnset.
  Le<uint16_t> flashDuration;
  uint8_t flashFollowsAE;
  uint8_t exposureMode;
  Le<uint32_t> isoBase;
  Le<uint32_t> strobeParameterC;      ///< -1 by default.
  Le<uint32_t> strobeWordE;           ///< -1 by default; set by the capture start.
  Le<uint32_t> strobeSequenceMarker;  ///< 3, or 6 with a strobe sequence.
  Le<float> unityScale;               ///< 1.0.
  Le<uint32_t> targetWord[2];         ///< A and B of the host's exposure section.
  Le<float> statisticsWord;           ///< The first exposure statistics word.
  Le<uint16_t> compensationGain;      ///< The exposure-change compensation gain: 256.
  uint8_t sifrAvailable;              ///< The configuration has a second readout.
  uint8_t sifrMode;
  Le<uint32_t> sifrFactor;  ///< 256: the 8.8 factor behind the second-readout fields.
  Le<uint16_t> sifrTail;
  Le<uint16_t> sifrRatio;       ///< 4096 by default: the second-readout ratio word.
  Le<uint32_t> clockRate;       ///< The third exposure word: the sensor's clock, Hz.
  Le<uint32_t> bracketMinimum;  ///< Lines.
  uint8_t queueChoice;          ///< The exposure schedule's queue-choice byte.
  std::byte reserved[405];
};
static_assert(sizeof(sAECaptureBlock) == sizeof(sAEMetaData::reserved));

/// The capture block of a record's exposure core, and back.
sAECaptureBlock CaptureExposureOf(const sMetaData& record);
void CaptureExposureSet(sMetaData& record, const sAECaptureBlock& block);

/// Frame words of the projector control that the record keeps in its reserved bytes after the
/// focus scan block.
struct sFrameProjectorWords {
  Le<uint32_t> presenceState;  ///< 0xFF: none.
  Le<uint32_t> presenceWindow;
  Le<uint32_t> temperature;
};
sFrameProjectorWords ProjectorWordsOf(const sMetaData& record);
void ProjectorWordsSet(sMetaData& record, const sFrameProjectorWords& words);

/// What the capture stop keeps of the last record for the next stream's first record and start.
struct sWarmStartStore {
  bool valid = false;
  uint16_t awbGain[4]{};
  uint16_t appliedGain[4]{};
  uint16_t furtherGain[4]{};
  uint16_t globalColourGain = 0;
  uint16_t globalColourGainNext = 0;  ///< The u16 after it.
  int16_t colourMatrix[9]{};
  uint16_t redBlueGain[2]{};  ///< Unity 16384.
  uint16_t headColourGain[4]{};
  uint32_t exposureClocks = 0;
  uint32_t exposureUs = 0;
  uint16_t analogGain = 0;
  uint16_t sensorDigitalGain = 0;
  uint16_t ispGain = 0;
  uint16_t compensationGain = 0;
  uint16_t hdrSecondary = 0;
};

/// A stop's store of the record's white balance, colour matrix and exposure, for the next start.
void WarmStartStoreFrom(sWarmStartStore& store, const q6isp::sMetaData& record);

/// The white-balance defaults of a record built without a warm start.
namespace awb_defaults {
inline constexpr std::array<uint16_t, 4> kGain{7611, 4096, 4096, 9183};
inline constexpr std::array<uint16_t, 4> kFurtherGain{3086, 1661, 1661, 3724};
inline constexpr uint16_t kGlobalColourGain = 8192;
inline constexpr std::array<int16_t, 9> kColourMatrix{6876,  -2423, -357,  -1144, 6600,
                                                      -1361, 189,   -3088, 6996};
inline constexpr uint16_t kRedBlueGain = 16384;
inline constexpr uint32_t kUnsetMarker = 0xDEADBEEF;
}  // namespace awb_defaults

/// The projector mode of a strobe type, written into a record at capture start.
constexpr uint32_t ProjectorModeConvert(uint32_t strobeType) {
  switch (strobeType) {
    case 3:
      return 4096;
    case 4:
      return 2;
    case 5:
      return 1;
    case 6:
      return 3;
    case 7:
      return 4;
    default:
      return 0;
  }
}

/// A statistics mode setting of the channel (default 1) as the record's statistics mode word;
/// 1 in the word means no statistics for the frame.
constexpr uint32_t StatisticsModeWord(uint32_t setting) {
  constexpr std::array<uint32_t, 4> kWords{2, 0, 3, 4};
  return setting < kWords.size() ? kWords[setting] : 0;
}
inline constexpr uint32_t kNoStatistics = 1;

/// The sensor configuration's part in a record; `present` false without a sensor.
struct sFrameSensor {
  bool present = false;
  uint16_t blackLevel = 0;    ///< At the configuration's pixel depth.
  uint32_t bitsPerPixel = 0;  ///< Of the configuration's pixel format.
  uint8_t binning[2]{};
  uint32_t sensorId = 0;
  uint16_t outputWidth = 0;
  uint16_t outputHeight = 0;
};

/// What a record built from defaults takes besides the refreshed fields.
struct sFrameDefaults {
  sFrameSensor sensor;
  uint8_t cameraPosition = 0;
  uint32_t clockRate = 0;          ///< The sensor's current clock, Hz.
  uint32_t initialExposureUs = 0;  ///< From the exposure filter's first-frame settings.
  uint32_t lineLength = 0;         ///< Clocks a line.
  uint32_t minFrameLength = 0;     ///< Lines.
  uint16_t lowestFrameRate = 0;    ///< 8.8.
  /// 8.8: the filter's frame-rate override, else the configuration's maximum; 0 without a sensor.
  uint16_t frameRate = 0;
  uint16_t hdrRatio = 0x800;
  uint16_t isoBase = 0;
  uint32_t focusPosition = 0;  ///< The actuator's current position; 0 without one.
  uint8_t hdrConfiguration = 0;
  uint8_t linearisationRequest = 0;
  uint16_t readOutOffset[2]{};
  uint32_t sifrReadoutOffset = 0;  ///< Lines: the filter's offset and the sensor's.
  uint8_t sifrSkipRatio = 0;
  uint8_t splitPDOn = 0;
  uint8_t sifrOn = 0;
  uint8_t strobeFlag = 0;
  uint32_t strobeOn = 0;
  std::array<float, 4> zoomRatio{2.0f, 0.5f, 2.0f, 0.5f};
  /// The module's colour calibration, applied as the head's colour gains when present.
  bool colourCalibration = false;
  std::array<uint16_t, 4> colourCalibrationGain{};
  const sWarmStartStore* warmStart = nullptr;
};

/// Fills `record` from nothing.
void FrameRecordDefaultsFill(sMetaData& record, const sFrameDefaults& defaults);

/// The focus actuator's values that every record gets while one is attached.
struct sFrameFocusValues {
  float sensitivity = 0;  ///< µm per firmware DAC step, in the position's run mode.
  std::array<float, 3> defaultFocus{};
  int32_t logicalFocusPosition = 0;
};

/// What every record gets, defaults or copy.
struct sFrameRefresh {
  /// The pipeline-decimation service's rate of its active row; none without the service.
  std::optional<float> decimationRate;
  uint8_t firstFrames = 0;
  uint64_t streamWord = 0;
  uint64_t pipelineWord = 0;
  uint32_t pixelFormat = 0;
  uint8_t control[2]{};
  uint32_t streamingMode = 0;
  uint32_t frameTag = 0;
  const sFrameFocusValues* focus = nullptr;  ///< Null without a focus actuator.
  /// The filter's per-channel black levels: none, one for all channels, or four.
  uint32_t blackLevelCount = 0;
  std::array<std::array<uint32_t, 4>, 4> blackLevel{};
  uint32_t statisticsModeSetting = 1;
  wire::sBTRect cameraControlROI{};
};

/// The pipeline-decimation factor of a record: the service's rate × 256 / the record's frame rate
/// (8.8), not below 1.0; 1.0 without the service or without a frame rate.
float PipelineDecimationFactor(std::optional<float> serviceRate, uint16_t frameRate);

/// The per-record refresh, in its order.
void FrameRecordRefresh(sMetaData& record, const sFrameRefresh& refresh);

/// The held lens-shading buffer's part in a record.
struct sFrameLensShading {
  bool held = false;
  uint8_t secondReadoutFrame = 0;  ///< The filter's active byte when the buffer's flag is set.
  uint32_t gain[2]{};              ///< The buffer's first and third gain.
};

/// The first and third lens-shading gains of a lens-shading filter's output record: the peaks of
/// its base and adjusted profiles (8192 when not normalised); nothing for a shorter payload.
std::optional<std::array<uint32_t, 2>> LensShadingGainsOf(std::span<const std::byte> table);

/// The per-record steps after the template: lens shading, black level and binning, the per-frame
/// flags and, with projector state, the projector mode's exposure.
void FrameRecordFinish(sMetaData& record, const sFrameSensor& sensor,
                       const sFrameLensShading& lensShading, const uint32_t* projectorExposureUs);

/// Black level on a 16-bit scale and its 8.8 gain.
int16_t BlackLevel16(const sFrameSensor& sensor);
uint16_t BlackLevelGain(const sFrameSensor& sensor);

}  // namespace q6isp::capture
