// The host's per-frame metadata (`sCIspMetaDataShared`): the record in the first plane of every
// host-metadata buffer that goes back to the host beside a frame. A 268-byte header holds the
// directory of 62 sections; each enabled section lies at the offset that the directory gives,
// counted from the start of the record, and a disabled one has offset 0. The capture filter fixes
// which sections are enabled and where they lie; the stages downstream fill their own sections.
// Everything here is little-endian at any alignment: the host reads the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

using base::Le;

inline constexpr uint16_t kHostMetaDataVersion = 0x0A03;
inline constexpr size_t kHostMetaDataSectionCount = 62;

/// Sections by their index in the directory, where their role is known.
enum eCIspMetaDataSection : uint8_t {
  kSectionInput = 0,  ///< `sCIspMetaDataSharedInput`: the capture fields.
  kSectionHistogram = 1,
  kSectionAE = 2,   ///< `sCIspMetaDataSharedAE`.
  kSectionAF = 3,   ///< `sCIspMetaDataSharedAF`.
  kSectionAWB = 4,  ///< `sCIspMetaDataSharedAWB`.
  kSectionToneCurve = 5,
  kSectionReprocessAWB = 7,  ///< The section that the white-balance engine fills for reprocessing.
  kSectionStatistics = 11,   ///< The front-end statistics, up to their largest size.
  kSectionPDAFDebug = 14,
  kSectionLocalHistogram = 15,
  kSectionStabiliserDebug = 16,
  kSectionStabiliserCalibration = 18,
  kSectionStabiliserWarp = 20,
  kSectionMotionSamples = 21,
  kSectionFocusMap = 22,
  kSectionDMAConfig = 23,
  kSectionProjector = 28,
  kSectionPowerMeasurements = 33,
  kSectionCBAFDebug = 45,
  kSectionChecksum = 47,
  kSectionCameraCalibration = 48,
  kSectionSIFR = 54,
  kSectionKeyPoints = 58,
  kSectionSplitPD = 59,
  kSectionBlurAFDebug = 61,
};

/// The size of each section type, in bytes. Section 11 takes the statistics' largest size, which
/// the statistics filter reports; nothing fixes the size of section 58.
inline constexpr std::array<uint32_t, kHostMetaDataSectionCount> kHostMetaDataSectionSize{
    760,  4280,   5260,     3652,  876,    24,     24,     396,  772,    188,     4,
    0,    2048,   54888,    32840, 6156,   65540,  16388,  64,   35900,  1736,    11008,
    4144, 644,    9236,     61208, 786600, 33012,  116,    456,  96,     1024,    1453212,
    44,   1216,   10032,    4212,  1036,   148024, 695440, 1788, 246036, 2945604, 3848,
    452,  129236, 10033888, 248,   24,     32,     40,     100,  16,     16,      40,
    204,  6124,   2064,     0,     64,     1028,   48268};

/// The header; the directory holds one offset per section, 0 for a disabled one.
struct sCIspMetaDataShared {
  Le<uint16_t> version;      ///< kHostMetaDataVersion.
  Le<uint16_t> chip;         ///< The chip identifier.
  Le<uint32_t> timeCodeLow;  ///< The ISP time code of the frame start.
  Le<uint32_t> timeCodeHigh;
  Le<uint32_t> frameStartCount;
  Le<uint32_t> sectionCount;  ///< kHostMetaDataSectionCount, or 0 without an image sensor.
  Le<uint32_t> sectionOffset[kHostMetaDataSectionCount];
};
static_assert(sizeof(sCIspMetaDataShared) == 268);
static_assert(offsetof(sCIspMetaDataShared, sectionOffset) == 20);

/// The byte of the directory word of `section`, as the stages downstream name their words.
constexpr size_t SectionOffsetWord(unsigned section) { return 20 + 4 * section; }
static_assert(SectionOffsetWord(kSectionAF) == 32 && SectionOffsetWord(kSectionDMAConfig) == 112);
static_assert(SectionOffsetWord(kSectionChecksum) == 208 &&
              SectionOffsetWord(kSectionKeyPoints) == 252);

/// Section 0, the capture fields. Words whose role is not known are named after their writer.
struct sCIspMetaDataSharedInput {
  Le<uint32_t> sensorId;
  Le<uint32_t> focusActuatorId;  ///< 0 when none.
  Le<uint32_t> strobeId;         ///< 0 when none.
  Le<uint32_t> zero12;
  Le<uint32_t> readoutMode;  ///< The readout record's mode byte; also the frame-length override.
  Le<uint32_t> readoutTime;  ///< Line time × line count.
  Le<uint16_t> sensorOutputWidth;  ///< Shifted right by the binning shift.
  Le<uint16_t> sensorOutputHeight;
  Le<uint16_t> binningHorizontal;  ///< The configuration's binning bytes.
  Le<uint16_t> binningVertical;
  Le<uint32_t> zero32;
  Le<uint16_t> binnedOutputWidth36;
  Le<uint16_t> binnedOutputHeight38;
  Le<uint16_t> strobeWord;
  uint8_t strobeFired;
  uint8_t binningKind;  ///< 0, or 2 with pixel binning.
  uint8_t captureConfigLow;
  uint8_t rawPixelBits;
  uint8_t configurationIndex;
  uint8_t readoutSelector;
  Le<uint32_t> frameRate;  ///< 8.8.
  Le<uint32_t> zero52;
  Le<uint16_t> binnedOutputWidth56;
  Le<uint16_t> binnedOutputHeight58;
  Le<uint16_t> sensorInterfaceWord[2];
  Le<uint16_t> sensorReadoutValue[2];
  Le<uint16_t> rawPixelFormat;
  Le<uint16_t> packing;  ///< Low 4 bits.
  uint8_t readoutFlag;
  /// 0 when a frame-length override is set; the statistics filter reads it as its bypass flag (1:
  /// unity gains, no lens shading and black level).
  uint8_t noFrameLengthOverride;
  uint8_t sensorTiming[8];
  Le<uint16_t> sensorTimingWord[2];
  Le<uint16_t> sensorGeometry[4];
  Le<uint16_t> frameLengthOverride;  ///< Also read as the first pixel of a replayed frame.
  char fwVersion[32];                ///< The build identification, as texts.
  char fwLinkedTime[32];
  char fwToolChain[32];
  char fwRepositories[128];
  Le<uint32_t> setfileMainVersion;
  Le<uint32_t> setfileSubVersion;
  std::byte reserved328[8];
  Le<uint16_t> sensorTemperature;  ///< Whole degrees.
  uint8_t frameSkippingInterval;
  uint8_t vblankMarginCheck;
  Le<uint32_t> sensorConfigMode;
  Le<uint32_t> configModeTiming[6];
  Le<uint32_t> hostMetaDataConfigIndex;
  Le<uint32_t> whiteBalanceWord;
  Le<uint32_t> blackLevel;  ///< At the pixel depth.
  Le<uint16_t> strobeCurrent[2];
  Le<uint16_t> preFlashCCT;
  Le<uint16_t> hdrRatio;             ///< 256 for a configuration without HDR.
  Le<uint16_t> blackLevelGainScale;  ///< 8.8.
  Le<uint16_t> sifrRatio;
  Le<uint32_t> ispTimestampFrequency;
  Le<uint32_t> zero396;
  Le<uint16_t> sectionVersion;  ///< 5.
  Le<uint16_t> readoutRecordWord;
  Le<uint16_t> sensorCrop[6];  ///< x, y, width, height, second width and height.
  Le<uint32_t> captureFilterWord416;
  std::byte reserved420[8];
  Le<uint32_t> oisMode;  ///< The stabiliser's mode.
  Le<uint32_t> sensorConfiguration0;
  Le<uint32_t> zero436;
  Le<uint16_t> binnedOutputWidth440;
  Le<uint16_t> binnedOutputHeight442;
  std::byte reserved444[14];
  Le<uint16_t> channel;
  uint8_t reserved460;
  uint8_t hdrConfiguration;
  std::byte reserved462[30];
  Le<uint16_t> digitalCrop[4];  ///< Offsets and size.
  uint8_t statisticsShiftH;     ///< The statistics filter's decimation.
  uint8_t statisticsShiftV;
  std::byte reserved502[2];
  Le<uint32_t> exposureMode;  ///< Low 24 bits also read as the frame number by the flows.
  Le<uint16_t> sensorCropRect508[4];
  std::byte reserved516[32];
  Le<uint32_t> zero548[4];
  std::byte reserved564[16];
  Le<uint32_t> statisticsPreScaleH;  ///< Written by the statistics filter.
  Le<uint32_t> statisticsPreScaleV;
  Le<uint16_t> captureFilterWord588;
  std::byte reserved590[18];
  Le<uint32_t> fixedFocalLength;  ///< 16.16.
  std::byte reserved612[8];
  Le<uint32_t> strobeFrameWord;
  Le<uint16_t> beyondCropRegion[4];
  uint8_t binningShift;
  std::byte reserved633[7];
  Le<uint16_t> ledPerModuleCalibration[4];  ///< 2.14.
  Le<uint32_t> captureKind;  ///< 1 in streaming modes 5 and 6, 2 during replay, else 0.
  Le<uint16_t> sensorCropRect652[4];
  uint8_t compressedRaw;
  uint8_t captureFilterFlag661;
  std::byte reserved662[14];
  Le<uint16_t> sensorCropRect676[4];
  std::byte reserved684[12];
  Le<uint16_t> imageDataRegion[4];
  std::byte reserved704[52];
  uint8_t fixedFocus;
  uint8_t compressionMode;
  std::byte reserved758[2];
};
static_assert(sizeof(sCIspMetaDataSharedInput) == 760);
static_assert(offsetof(sCIspMetaDataSharedInput, frameRate) == 48 &&
              offsetof(sCIspMetaDataSharedInput, frameLengthOverride) == 94 &&
              offsetof(sCIspMetaDataSharedInput, fwRepositories) == 192 &&
              offsetof(sCIspMetaDataSharedInput, setfileMainVersion) == 320 &&
              offsetof(sCIspMetaDataSharedInput, sensorTemperature) == 336 &&
              offsetof(sCIspMetaDataSharedInput, ispTimestampFrequency) == 392 &&
              offsetof(sCIspMetaDataSharedInput, sectionVersion) == 400 &&
              offsetof(sCIspMetaDataSharedInput, sensorCrop) == 404 &&
              offsetof(sCIspMetaDataSharedInput, oisMode) == 0x1AC &&
              offsetof(sCIspMetaDataSharedInput, sensorConfiguration0) == 432 &&
              offsetof(sCIspMetaDataSharedInput, channel) == 458 &&
              offsetof(sCIspMetaDataSharedInput, digitalCrop) == 492 &&
              offsetof(sCIspMetaDataSharedInput, statisticsShiftH) == 500 &&
              offsetof(sCIspMetaDataSharedInput, exposureMode) == 504 &&
              offsetof(sCIspMetaDataSharedInput, zero548) == 548 &&
              offsetof(sCIspMetaDataSharedInput, statisticsPreScaleH) == 580 &&
              offsetof(sCIspMetaDataSharedInput, captureFilterWord588) == 588 &&
              offsetof(sCIspMetaDataSharedInput, fixedFocalLength) == 608 &&
              offsetof(sCIspMetaDataSharedInput, binningShift) == 632 &&
              offsetof(sCIspMetaDataSharedInput, captureKind) == 648 &&
              offsetof(sCIspMetaDataSharedInput, compressedRaw) == 660 &&
              offsetof(sCIspMetaDataSharedInput, imageDataRegion) == 696 &&
              offsetof(sCIspMetaDataSharedInput, fixedFocus) == 756);

/// Section 2, exposure: the fields that the capture filter and the exposure engine write, by the
/// engine's names where both write a place.
struct sCIspMetaDataSharedAE {
  static constexpr size_t kTiles = 512;

  Le<uint32_t> exposureTime;
  Le<uint16_t> analogGain;
  Le<uint16_t> digitalGain;  ///< × the black-level gain scale / 256.
  Le<uint16_t> secondGain;
  Le<uint16_t> valid;     ///< 1.
  uint8_t recordFlag[4];  ///< The first and the fourth also decide the bracketing log.
  Le<uint32_t> isStable;  ///< Also the capture filter's record byte.
  Le<uint32_t> flickerFreq;
  Le<uint32_t> flickerChanged;
  Le<uint32_t> curSceneBrightnessEstimate;
  Le<uint32_t> targetSceneBrightness;
  Le<uint32_t> lux;  ///< The flash lux on a flash frame, else `luxMean`; also a record value.
  Le<uint32_t> centreMean;
  Le<uint32_t> weightedRegionMean;
  Le<uint32_t> frameMean;
  Le<uint32_t> brightRegionWeightBase;
  Le<uint32_t> brightRegionMask;
  uint8_t tileWeight[kTiles];  ///< Row-major.
  Le<uint32_t> exposureMode;
  Le<uint32_t> frameLengthUsed;
  Le<uint32_t> atMaxFrameSize;
  Le<uint32_t> atMaxGain;  ///< Also one exposure byte of the capture filter.
  Le<uint16_t> hostExposureBias;
  Le<uint16_t> meteringMode;
  uint8_t numTilesX;  ///< Also the bracket grid's columns.
  uint8_t numTilesY;  ///< And its rows.
  uint8_t tileMatrix;
  uint8_t reserved595;
  /// A u16 brightness per tile, then up to 256 histogram values; the bracket grid's values.
  Le<uint16_t> tileBrightness[kTiles];
  std::byte faceExposureState[48];
  Le<uint64_t> lastEIT;
  Le<uint32_t> prevSceneBrightness;
  Le<uint32_t> zero1680;
  Le<uint16_t> aeMode;
  Le<uint16_t> panoRatio;  ///< `lastEIT` × 256 / `panoReferenceEIT`.
  Le<uint64_t> panoReferenceEIT;
  Le<uint32_t> roundedMeanBrightness;
  Le<uint32_t> recordGain;
  Le<uint32_t> largestTileChange;
  Le<uint32_t> word1708;
  Le<uint32_t> word1712;
  Le<uint16_t> word1716;
  std::byte reserved1718[2];
  Le<uint32_t> luxLow;
  Le<uint32_t> luxHigh;
  Le<uint32_t> gainWord1728;  ///< The record's value when the first flag byte is set, else 256.
  uint8_t byte1732;
  std::byte reserved1733[3];
  /// In streaming modes 5 and 6 and during replay; else 0.
  Le<uint32_t> appliedExposureTime;
  Le<uint16_t> appliedGain;
  Le<uint16_t> appliedTotalGain;  ///< Capped at 0xFF00.
  Le<uint16_t> appliedSecondGain;
  std::byte reserved1746[2];
  std::byte faceExposure[220];
  std::byte flicker[20];
  std::byte faceAndFlash[48];
  Le<uint16_t> centreWeight[kTiles];
  Le<uint32_t> word3060;
  std::byte flashSequence[64];
  Le<uint32_t> bracketTarget;
  Le<uint32_t> bracketBase;
  std::byte reserved3136[2056];
  std::byte flashSequence5192[12];
  Le<uint32_t> bracketingActive;
  std::byte flashSequence5208[16];
  Le<uint16_t> integrationRatio;  ///< × 256.
  uint8_t byte5226;
  std::byte flashSequence5227[25];
  Le<uint32_t> totalGain;
  Le<uint32_t> recordThirdGain;
};
static_assert(sizeof(sCIspMetaDataSharedAE) == kHostMetaDataSectionSize[kSectionAE]);
static_assert(offsetof(sCIspMetaDataSharedAE, valid) == 10 &&
              offsetof(sCIspMetaDataSharedAE, recordFlag) == 12 &&
              offsetof(sCIspMetaDataSharedAE, isStable) == 16 &&
              offsetof(sCIspMetaDataSharedAE, curSceneBrightnessEstimate) == 28 &&
              offsetof(sCIspMetaDataSharedAE, lux) == 36 &&
              offsetof(sCIspMetaDataSharedAE, brightRegionMask) == 56 &&
              offsetof(sCIspMetaDataSharedAE, tileWeight) == 60 &&
              offsetof(sCIspMetaDataSharedAE, exposureMode) == 572 &&
              offsetof(sCIspMetaDataSharedAE, atMaxGain) == 584 &&
              offsetof(sCIspMetaDataSharedAE, meteringMode) == 590 &&
              offsetof(sCIspMetaDataSharedAE, numTilesX) == 592 &&
              offsetof(sCIspMetaDataSharedAE, tileMatrix) == 594 &&
              offsetof(sCIspMetaDataSharedAE, tileBrightness) == 596 &&
              offsetof(sCIspMetaDataSharedAE, faceExposureState) == 1620 &&
              offsetof(sCIspMetaDataSharedAE, lastEIT) == 1668 &&
              offsetof(sCIspMetaDataSharedAE, prevSceneBrightness) == 1676 &&
              offsetof(sCIspMetaDataSharedAE, zero1680) == 1680 &&
              offsetof(sCIspMetaDataSharedAE, aeMode) == 1684 &&
              offsetof(sCIspMetaDataSharedAE, panoRatio) == 1686 &&
              offsetof(sCIspMetaDataSharedAE, panoReferenceEIT) == 1688 &&
              offsetof(sCIspMetaDataSharedAE, roundedMeanBrightness) == 1696 &&
              offsetof(sCIspMetaDataSharedAE, recordGain) == 1700 &&
              offsetof(sCIspMetaDataSharedAE, largestTileChange) == 1704 &&
              offsetof(sCIspMetaDataSharedAE, word1716) == 1716 &&
              offsetof(sCIspMetaDataSharedAE, luxLow) == 1720 &&
              offsetof(sCIspMetaDataSharedAE, gainWord1728) == 1728 &&
              offsetof(sCIspMetaDataSharedAE, appliedExposureTime) == 1736 &&
              offsetof(sCIspMetaDataSharedAE, appliedSecondGain) == 1744 &&
              offsetof(sCIspMetaDataSharedAE, faceExposure) == 1748 &&
              offsetof(sCIspMetaDataSharedAE, flicker) == 1968 &&
              offsetof(sCIspMetaDataSharedAE, faceAndFlash) == 1988 &&
              offsetof(sCIspMetaDataSharedAE, centreWeight) == 2036 &&
              offsetof(sCIspMetaDataSharedAE, word3060) == 3060 &&
              offsetof(sCIspMetaDataSharedAE, bracketTarget) == 3128 &&
              offsetof(sCIspMetaDataSharedAE, flashSequence5192) == 5192 &&
              offsetof(sCIspMetaDataSharedAE, bracketingActive) == 5204 &&
              offsetof(sCIspMetaDataSharedAE, integrationRatio) == 5224 &&
              offsetof(sCIspMetaDataSharedAE, totalGain) == 5252 &&
              offsetof(sCIspMetaDataSharedAE, recordThirdGain) == 5256);

/// Section 3, focus: the fields that the focus engine, the focus filter, the statistics filter and
/// the focus movement write; window w's values are at index w. The scan history covers the first
/// 16 steps of a search.
struct sCIspMetaDataSharedAF {
  static constexpr size_t kWindows = 16;
  static constexpr size_t kHistorySteps = 16;
  static constexpr size_t kFollowWords = 5;

  Le<uint64_t> weightedScore;  ///< The frame's weight-averaged window score.
  Le<uint16_t> focusPosition;  ///< The lens position the engine reports for the frame.
  Le<uint16_t> bestScanPos;
  Le<uint64_t> earlyOutScoreLimit;
  Le<uint16_t> earlyOutParam0;
  Le<uint16_t> oneShotFlag;
  Le<uint16_t> statsUsed;
  Le<uint16_t> lensPosition;
  Le<uint64_t> windowScore[kWindows];
  Le<uint32_t> faceWindowIndex;  ///< 65535: none.
  Le<uint16_t> faceX, faceY, faceWidth, faceHeight;
  Le<uint32_t> windowFilterSum[kWindows][4];  ///< Bits 16 to 47 of filter sums 0 to 3.
  Le<uint16_t> lensMoving;
  Le<uint16_t> peakTrackingFlag;
  Le<uint16_t> focusMode;
  Le<uint16_t> weightPercentile;
  Le<uint16_t> minFallCount;
  Le<uint16_t> fallRatio;
  Le<uint32_t> historyCount;
  Le<uint16_t> historyPosition[kHistorySteps];
  Le<uint64_t> historyScore[kWindows][kHistorySteps];  ///< 0 for a window not in use.
  uint8_t peakTrackingProbe[64];                       ///< The probe positions of the round.
  Le<uint32_t> peakTrackingProbeCount;
  Le<uint64_t> weightedScoreHistory[kHistorySteps];
  std::byte reserved2716[4];
  Le<uint16_t> pdafFlag;
  Le<uint16_t> windowScoresValid;  ///< 1.
  Le<uint32_t> focusPositionId;
  Le<uint32_t> focusActivity;  ///< Below 3.
  uint8_t continuousFocusOn;
  uint8_t pdafInUse;
  uint8_t requestByte;  ///< The single-focus request.
  uint8_t reserved2735;
  Le<uint32_t> focusStatus;
  Le<uint32_t> pdafStatus;       ///< Below 5.
  Le<int16_t> pdafTargetOffset;  ///< (Target position − focus position) × 4.
  Le<uint16_t> secondPercent;
  Le<uint32_t> previousFocusStatus;  ///< Below 6.
  Le<uint64_t> designatedWindowScore;
  Le<uint16_t> designatedWindowIndex;
  Le<uint16_t> referencePosition;
  Le<uint64_t> referenceScore;
  Le<uint16_t> manualFlag;
  std::byte reserved2774[2];
  Le<uint32_t> focusNowSequence;  ///< The completed focus-now sequence.
  Le<uint16_t> follow[kFollowWords];
  std::byte reserved2790[2];
  Le<uint32_t> peakTrackingTurns;
  uint8_t peakTrackingHistory[kHistorySteps];  ///< The first visited positions.
  /// Per window, the last direction vote of banks 2 and 3: 1 up, 0 down.
  uint8_t peakTrackingVote[2][kWindows];
  std::byte reserved2844[256];
  Le<int32_t> lastSlaveWindowId;
  std::byte reserved3104[256];
  Le<int32_t> regionType;
  Le<uint16_t> region[3][4];
  Le<uint16_t> engineDone;  ///< The last word that the focus engine writes: 1.
  Le<uint16_t> openLoopLogicalPosition;
  std::byte reserved3392[4];
  Le<uint64_t> filter3Score[kWindows];
  /// Thousandths of the first output's size: x, y, width, height.
  Le<int16_t> normalisedWindow[kWindows][4];
};
static_assert(sizeof(sCIspMetaDataSharedAF) == kHostMetaDataSectionSize[kSectionAF]);
static_assert(offsetof(sCIspMetaDataSharedAF, focusPosition) == 8 &&
              offsetof(sCIspMetaDataSharedAF, bestScanPos) == 10 &&
              offsetof(sCIspMetaDataSharedAF, earlyOutScoreLimit) == 12 &&
              offsetof(sCIspMetaDataSharedAF, earlyOutParam0) == 20 &&
              offsetof(sCIspMetaDataSharedAF, oneShotFlag) == 22 &&
              offsetof(sCIspMetaDataSharedAF, statsUsed) == 0x18 &&
              offsetof(sCIspMetaDataSharedAF, lensPosition) == 26 &&
              offsetof(sCIspMetaDataSharedAF, windowScore) == 0x1C &&
              offsetof(sCIspMetaDataSharedAF, faceWindowIndex) == 156 &&
              offsetof(sCIspMetaDataSharedAF, faceHeight) == 166 &&
              offsetof(sCIspMetaDataSharedAF, windowFilterSum) == 0xA8 &&
              offsetof(sCIspMetaDataSharedAF, lensMoving) == 424 &&
              offsetof(sCIspMetaDataSharedAF, peakTrackingFlag) == 426 &&
              offsetof(sCIspMetaDataSharedAF, focusMode) == 428 &&
              offsetof(sCIspMetaDataSharedAF, weightPercentile) == 430 &&
              offsetof(sCIspMetaDataSharedAF, fallRatio) == 434 &&
              offsetof(sCIspMetaDataSharedAF, historyCount) == 436 &&
              offsetof(sCIspMetaDataSharedAF, historyPosition) == 440 &&
              offsetof(sCIspMetaDataSharedAF, historyScore) == 472 &&
              offsetof(sCIspMetaDataSharedAF, peakTrackingProbe) == 2520 &&
              offsetof(sCIspMetaDataSharedAF, peakTrackingProbeCount) == 2584 &&
              offsetof(sCIspMetaDataSharedAF, weightedScoreHistory) == 2588 &&
              offsetof(sCIspMetaDataSharedAF, pdafFlag) == 2720 &&
              offsetof(sCIspMetaDataSharedAF, windowScoresValid) == 0xAA2 &&
              offsetof(sCIspMetaDataSharedAF, focusPositionId) == 2724 &&
              offsetof(sCIspMetaDataSharedAF, focusActivity) == 2728 &&
              offsetof(sCIspMetaDataSharedAF, continuousFocusOn) == 0xAAC &&
              offsetof(sCIspMetaDataSharedAF, pdafInUse) == 0xAAD &&
              offsetof(sCIspMetaDataSharedAF, requestByte) == 2734 &&
              offsetof(sCIspMetaDataSharedAF, focusStatus) == 2736 &&
              offsetof(sCIspMetaDataSharedAF, pdafStatus) == 0xAB4 &&
              offsetof(sCIspMetaDataSharedAF, pdafTargetOffset) == 0xAB8 &&
              offsetof(sCIspMetaDataSharedAF, secondPercent) == 0xABA &&
              offsetof(sCIspMetaDataSharedAF, previousFocusStatus) == 2748 &&
              offsetof(sCIspMetaDataSharedAF, designatedWindowScore) == 2752 &&
              offsetof(sCIspMetaDataSharedAF, designatedWindowIndex) == 2760 &&
              offsetof(sCIspMetaDataSharedAF, referencePosition) == 2762 &&
              offsetof(sCIspMetaDataSharedAF, referenceScore) == 2764 &&
              offsetof(sCIspMetaDataSharedAF, manualFlag) == 2772 &&
              offsetof(sCIspMetaDataSharedAF, focusNowSequence) == 0xAD8 &&
              offsetof(sCIspMetaDataSharedAF, follow) == 2780 &&
              offsetof(sCIspMetaDataSharedAF, peakTrackingTurns) == 2792 &&
              offsetof(sCIspMetaDataSharedAF, peakTrackingHistory) == 2796 &&
              offsetof(sCIspMetaDataSharedAF, peakTrackingVote) == 2812 &&
              offsetof(sCIspMetaDataSharedAF, lastSlaveWindowId) == 3100 &&
              offsetof(sCIspMetaDataSharedAF, regionType) == 0xD20 &&
              offsetof(sCIspMetaDataSharedAF, region) == 0xD24 &&
              offsetof(sCIspMetaDataSharedAF, engineDone) == 3388 &&
              offsetof(sCIspMetaDataSharedAF, openLoopLogicalPosition) == 3390 &&
              offsetof(sCIspMetaDataSharedAF, filter3Score) == 0xD44 &&
              offsetof(sCIspMetaDataSharedAF, normalisedWindow) == 0xDC4);

/// One entry of section 23, filled by the DMA output driver.
struct sCIspMetaDataSharedDMAEntry {
  std::byte bytes[40];
};

/// Section 23: the DMA configuration of the frame's outputs.
struct sCIspMetaDataSharedDMAConfig {
  Le<uint32_t> count;
  sCIspMetaDataSharedDMAEntry entry[16];
};
static_assert(sizeof(sCIspMetaDataSharedDMAConfig) == kHostMetaDataSectionSize[kSectionDMAConfig]);

/// The checksum record at the start of section 47.
struct sCIspMetaDataSharedCRC {
  Le<uint16_t> checksum;
  Le<uint16_t> length;
};
static_assert(sizeof(sCIspMetaDataSharedCRC) == 4);

/// The start of section 58; the key-point words follow from byte 40.
struct sCIspMetaDataSharedKeyPoints {
  std::byte reserved0[36];
  Le<uint32_t> count;
  // Le<uint32_t> keyPoint[count] follows.
};
static_assert(sizeof(sCIspMetaDataSharedKeyPoints) == 40);

/// One motion sample of section 21.
struct sCIspMetaDataSharedMotionSample {
  std::byte bytes[100];
};

/// Section 21: the motion samples of the frame.
struct sCIspMetaDataSharedMotion {
  static constexpr size_t kMaxSamples = 110;
  Le<uint16_t> version;  ///< 1.
  Le<uint16_t> count;
  std::byte reserved4[4];
  sCIspMetaDataSharedMotionSample sample[kMaxSamples];
};
static_assert(sizeof(sCIspMetaDataSharedMotion) == kHostMetaDataSectionSize[kSectionMotionSamples]);

}  // namespace q6isp::wire
