// The exposure filters' command set: codes 6 to 79 of the exposure base and 80 to 99 of the
// exposure filter itself, the argument record each carries after s3ACmdHead, and the records and
// enumerations that callers hand over. Small records travel as copies; tables stay in the caller's
// memory and travel by address, so the caller keeps them valid until the handler has run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/projector_records.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/ae_records.h"
#include "q6isp/filters/Algorithm/3A/CAMFBase.h"

namespace q6isp {
struct sCAEFDExposureParameters;
}  // namespace q6isp
using q6isp::sAEControlParam;
using q6isp::sCAEExpGainEntry;
using q6isp::sCAEFDExposureParameters;
using q6isp::sCAESceneDynamicMeteringParams;
using q6isp::sEITParams;

/// Which channels an exposure filter serves.
enum eAEMultiChUseCase : uint32_t {
  kAEUseCaseRear = 0,
  kAEUseCaseInfrared = 1,
  kAEUseCaseFront = 2,
  kAEUseCaseSingle = 3,
  kAEUseCaseDual = 4,
  kAEUseCaseRearAll = 5,
};

enum eCAETableType : uint32_t;
enum eAEMode : uint32_t;
enum eAEManualMode : uint32_t;
enum eContextSwitchMode : uint32_t;
enum eContextSwitchConfiguration : uint32_t;
enum MeteringMode : uint32_t;
enum eAEPhotometerDataStatus : uint32_t;

enum eCAECmd : int {
  kAEConvergenceSpeedSet = 6,
  kAEConvergenceSpeedGet = 7,
  kAEStabilityToUnstableSet = 10,
  kAEStabilityToUnstableGet = 11,
  kAEStabilityToStableSet = 12,
  kAEStabilityToStableGet = 13,
  kAEOutlierClipCountSet = 14,
  kAEOutlierClipCountGet = 15,
  kAEExposureBiasSet = 16,
  kAEExposureBiasGet = 17,
  kAEPreFrameSet = 18,
  kAEPreFrameGet = 19,
  kAEMaxIntegrationTimeSet = 20,
  kAEMaxIntegrationTimeGet = 21,
  kAEGainCapSet = 22,
  kAEGainCapGet = 23,
  kAEAGCSet = 24,
  kAEAGCGet = 25,
  kAEInitialEITSet = 26,
  kAETargetBrightnessSet = 27,
  kAEConvSpeedSet = 28,
  kAEVirtualFrameSizeSet = 29,
  kAEAGCsSet = 30,
  kAEVirtualFrameOffsetsSet = 31,
  kAEMinimumEITSet = 32,
  kAEFlickerDetectionDataSet = 33,
  kAEMainFlashParamsSet = 34,
  kAEConfigure = 35,
  kAEEITBoundariesSet = 36,
  kAEEITBoundariesUpdate = 37,
  kAEControlParamGet = 38,
  kAELuxCalcParamsSet = 39,
  kAEBracketingParamsSet = 40,
  kAETargetBrightnessGet = 41,
  kAEManualFlashExposureSet = 42,
  kAEMainFlashParamsGet = 43,
  kAEContextSwitchConfig = 44,
  kAEConvergeAndSaveAEParams = 45,
  kAEIntegrationTimeSet = 46,
  kAEGainSet = 47,
  kAEManualModeSet = 48,
  kAEGainCapMinSet = 49,
  kAEGainCapMinGet = 50,
  kAEGainCapInIntegrationSet = 51,
  kAEGainCapInIntegrationGet = 52,
  kAEGainCapMinOffExpTimeSet = 53,
  kAEGainCapMinOffExpTimeGet = 54,
  kAEOperationModeSet = 55,
  kAEOperationModeGet = 56,
  kAEPanoAELimitSet = 57,
  kAEEVMinusMinMaxSet = 58,
  kAEEVMinusMinMaxGet = 59,
  kAEExpGainTableSet = 60,
  kAEExpGainTableGet = 61,
  kAEQVNStart = 62,
  kAEQVNStop = 63,
  kAEStableGet = 66,
  kAESlowSyncFlashSet = 67,
  kAESlowSyncFlashGet = 68,
  kAEStageDetectEnableSet = 69,
  kAEStageDetectEnableGet = 70,
  kAEFdaeWeightMultiplierSet = 71,
  kAEProjectorRepeatParamsSet = 72,
  kAEUnifiedBracketingParamsSet = 73,
  kAEConfigurationInfoSet = 74,
  kAEMultiCamSessionSet = 75,
  kAEMultiChUnifiedBracketingParamsSet = 76,
  kAEUpdateSuspendAutoResume = 77,
  kAEsuspendMaskGet = 78,
  kAEManualExposureGainSet = 79,
  // The exposure filter's own.
  kAEDynamicSceneMeteringConfigSet = 80,
  kAEDynamicSceneMeteringStart = 81,
  kAEDynamicSceneMeteringStop = 82,
  kAETileWeightsSet = 83,
  kAEMeteringModeSet = 84,
  kAEWindowWeightSet = 85,
  kAEFlickerFreqSet = 86,
  kAEMaxFrameRateGainLimitSet = 87,
  kAEMaxFrameRateGainLimitGet = 88,
  kAETilesMatrixMetaDataEnable = 89,
  kAEBinningGainLuxThresholdSet = 90,
  kAEPseudoYWeightSet = 91,
  kAEFDMeteringConfigSet = 92,
  kAEFDMeteringConfigGet = 93,
  kAEGainConvergenceNormalizationSet = 94,
  kAEGainConvergenceNormalizationGet = 95,
  kAEMaxDGSet = 96,
  kAEFlickerDetectionTuningParamsConfigure = 97,
  kAEContextSwitchTransitionPointSet = 98,
  kAeBodyDetectionSet = 99,
  kAELastCode = 99,
};

// Records that callers hand to the exposure filter.
namespace q6isp {

/// Main-flash parameters: word 0 belongs to the filter (its four main-flash bytes: pre-flash 1
/// minimum and maximum frames, pre-flash 2 minimum and maximum), words 1 to 7 to the engine.
struct sAEMainFlashParams {
  uint32_t words[8];
};
static_assert(sizeof(sAEMainFlashParams) == 32);

/// The flash record's manual exposure, four words as the controller copies them: the engine keeps
/// words 0, 2 and 3; word 1 is the flash record's word that only the capture side reads.
struct sAEFlashManualExposure {
  uint32_t strobeManualOverride;
  uint32_t flashRecordWord;
  uint32_t manualITime;  ///< µs.
  uint16_t manualAnalogGain;
  uint16_t manualDigitalGain;  ///< 8.8.
};
static_assert(sizeof(sAEFlashManualExposure) == 16 &&
              offsetof(sAEFlashManualExposure, manualITime) == 8);

/// The flicker detector's tuning.
struct sAntiFlickerTuningParamters {
  uint32_t consecutiveFrameThreshold;
  uint32_t toleratedBandCount;
  uint32_t checkFlag;
};

/// Legacy bracketing. The three table parts stay in the caller's record; the command carries the
/// scalars and their addresses.
///
/// The EV form's two lists: EV in 8.8 (or the frame's code), the first camera's and the second's.
struct sAEBracketingEVLists {
  int16_t listA[12];
  int16_t listB[12];
};
/// The first table, 192 bytes from byte 20, laid out as the channel controller writes it.
struct sAEBracketingLists {
  union {
    sAEBracketingEVLists ev;
    uint32_t timeListA[12];  ///< µs, when time based: the EV form's place.
  };
  uint16_t gainListA[12];   ///< 8.8.
  uint32_t timeListB[12];   ///< µs.
  uint16_t gainListB[12];   ///< 8.8.
  uint32_t frameWords[12];  ///< Infrared brackets: each frame's extra frame time, µs.
};
static_assert(sizeof(sAEBracketingLists) == 192 && offsetof(sAEBracketingLists, ev.listB) == 24 &&
              offsetof(sAEBracketingLists, gainListA) == 48 &&
              offsetof(sAEBracketingLists, timeListB) == 72 &&
              offsetof(sAEBracketingLists, gainListB) == 120 &&
              offsetof(sAEBracketingLists, frameWords) == 144);
/// The second table's form for the face-identification brackets: the frames' kinds, the bracket's
/// order mode and kind-table rows, the frames' (or pairs') pattern values and the pairs' order.
struct sAEFaceIdBracketing {
  uint32_t kinds[12];  ///< The projector pattern codes: 3 or 0 is a flood.
  uint32_t orderMode;  ///< 0 flood first, 1 random, 2 by each pair's flag.
  uint32_t kindRow;    ///< 1-6: the row of kind tables 1 to 3; else none.
  uint32_t kindRow4;   ///< 1-4: the row of kind table 4.
  uint16_t patterns[12];
  uint16_t projectorFirst[6];  ///< Per pair, with order mode 2.
};
static_assert(sizeof(sAEFaceIdBracketing) == 96 && offsetof(sAEFaceIdBracketing, patterns) == 60 &&
              offsetof(sAEFaceIdBracketing, projectorFirst) == 84);
/// The channel controller fills it by byte offset: the infrared-table flag at 6, the frame count at
/// 16, the lists from 20.
struct sAEBracketingParams {
  uint32_t mode;
  uint8_t resultValue;  ///< Copied into the result.
  uint8_t timeBased;
  uint8_t rgbIRTable;  ///< Whether `rgbIRValues` is present: an RGB and infrared bracket.
  uint32_t lowerLimit;
  uint32_t upperLimit;
  uint8_t count;  ///< Total frames.
  sAEBracketingLists lists;
  /// The 48-byte table: the colour bracket's focus positions on its two tracks (one i16 a frame).
  int16_t focusTracks[2][12];
  /// The second table: 96 bytes of values for the RGB and infrared pair or of the
  /// face-identification bracket, or in the infrared per-frame bracket (mode 14) one 72-byte
  /// parameter record a frame.
  union {
    uint32_t rgbIRValues[24];
    sAEFaceIdBracketing faceId;
    uint32_t frameParameters[12][18];
  };
};
static_assert(sizeof(sAEBracketingParams) == 20 + 192 + 48 + 864 &&
              offsetof(sAEBracketingParams, rgbIRTable) == 6 &&
              offsetof(sAEBracketingParams, lowerLimit) == 8 &&
              offsetof(sAEBracketingParams, count) == 16 &&
              offsetof(sAEBracketingParams, lists) == 20 &&
              offsetof(sAEBracketingParams, focusTracks) == 212 &&
              offsetof(sAEBracketingParams, rgbIRValues) == 260);

struct sAEUnifiedBracketingParams {
  uint32_t mode;  ///< 15 or 16.
  uint8_t resultValue;
  uint8_t fixedFrames;
  uint8_t count;
  uint8_t reserved;
  std::byte frames[216];  ///< Per-frame lists of both cameras and the fixed-frame values.
};
static_assert(sizeof(sAEUnifiedBracketingParams) == 224);

struct sAEMultiChUnifiedBracketingParams {
  uint32_t mode;  ///< 17.
  uint8_t count;
  uint8_t channelCount;  ///< At most three.
  uint8_t channels[3];
  std::byte reserved[3];
  std::byte frames[1020];
};
static_assert(sizeof(sAEMultiChUnifiedBracketingParams) == 1032);

struct sAEProjectorRepeatSequenceParams {
  uint8_t enable;
  uint8_t idAdvance;  ///< Frame ids the sequence takes.
  uint16_t value;
  std::byte entries[48];
};
static_assert(sizeof(sAEProjectorRepeatSequenceParams) == 52);

/// The lux-model parameters as the engine takes them: two words.
struct sLuxCalcParams {
  uint32_t words[2];
};
static_assert(sizeof(sLuxCalcParams) == sizeof(::sLuxCalcParams));

/// A manual exposure-gain set (code 79), kept until a frame applies it.
struct CAEManualExposureGainSet {
  uint32_t integrationTime;  ///< µs.
  uint16_t analogGain;
  uint16_t digitalGain;
  uint16_t frameRate;  ///< 8.8 fps; 0: free.
  uint32_t exposureTimeUs;
  uint32_t frameLength;
};

}  // namespace q6isp

using q6isp::CAEManualExposureGainSet;
using q6isp::sAEBracketingLists;
using q6isp::sAEBracketingParams;
using q6isp::sAEFlashManualExposure;
using q6isp::sAEMainFlashParams;
using q6isp::sAEMultiChUnifiedBracketingParams;
using q6isp::sAEProjectorRepeatSequenceParams;
using q6isp::sAEUnifiedBracketingParams;
using q6isp::sAntiFlickerTuningParamters;

// Argument records, after s3ACmdHead.
namespace ae_args {

struct U8 {
  uint8_t value;
};
struct U16 {
  uint16_t value;
};
struct U32 {
  uint32_t value;
};
struct S32 {
  int32_t value;
};
struct U32x2 {
  uint32_t first, second;
};
struct U32x3 {
  uint32_t values[3];
};
struct U32x4 {
  uint32_t values[4];
};
struct U16x2 {
  uint16_t first, second;
};
struct U16x3 {
  uint16_t values[3];
};
struct S16x2 {
  int16_t first, second;
};
struct U8x3 {
  uint8_t values[3];
};
struct Speeds {
  uint8_t up, down;
};
struct ExposureBias {
  uint16_t bias;
  uint32_t step;
};
struct EITBoundaries {
  uint32_t configuration;              ///< eContextSwitchConfiguration.
  alignas(4) std::byte eitParams[76];  ///< sEITParams, copied.
};
struct ControlParam {
  sAEControlParam* params;  ///< Filled in place.
};
struct Bracketing {
  uint32_t mode;
  uint16_t value;  ///< The result value and the time-based flag.
  uint8_t count;
  uint32_t lowerLimit;
  uint32_t upperLimit;
  uint8_t rgbIRTable;
  const sAEBracketingLists* lists;
  const int16_t* focusTracks;  ///< Both tracks, 24 values.
  const uint32_t* rgbIRValues;
};
struct ExpGainTable {
  uint32_t type;   ///< eCAETableType.
  uint16_t count;  ///< Get: the answer.
  uint8_t fifth;   ///< Get: the answer.
  sCAEExpGainEntry* entries;
};
struct QVNStart {
  uint8_t flowType;
  uint32_t second, third, fourth;
};
struct Pointer {
  const void* record;
};
struct ConfigurationInfo {
  uint16_t blanking;
  uint8_t value;
};
struct Sessions {
  uint8_t session[6];  ///< 0xFF: none.
};
struct SuspendAutoResume {
  uint64_t suspendChannel;
  uint64_t resumeChannel;
};
struct ManualExposureGain {
  uint32_t a;
  uint16_t b;
  uint16_t d;  ///< The third and fourth arguments travel swapped.
  uint16_t c;
  uint32_t e;
  uint32_t f;
};
struct TileWeights {
  uint32_t columns;  ///< At most 32.
  uint32_t rows;     ///< At most 16.
  const uint8_t* weights;
};
struct FlickerFreq {
  uint32_t status;          ///< eAEPhotometerDataStatus.
  uint16_t count;           ///< At most 2.
  uint32_t frequencies[2];  ///< 16.16 Hz.
  uint16_t first[2];
  uint16_t second[2];
  uint8_t apply;
};
struct FDMetering {
  alignas(4) std::byte params[24];  ///< sCAEFDExposureParameters, copied.
};
struct FDMeteringGet {
  sCAEFDExposureParameters* params;
};

}  // namespace ae_args

/// Length byte of each exposure command, by code; 0 for codes without a command.
inline constexpr uint8_t kAECmdLength[kAELastCode + 1] = {
    20,  20, 20, 28, 28, 28,                  // 0-5
    28,  28, 0,  0,  28, 28, 28, 28, 28, 28,  // 6-15
    28,  28, 28, 28, 28, 28, 28, 28, 28, 28,  // 16-25
    28,  28, 36, 36, 28, 28, 28, 28, 52, 20,  // 26-35
    100, 28, 28, 28, 68, 28, 36, 52, 28, 28,  // 36-45
    28,  28, 28, 28, 28, 28, 28, 28, 28, 28,  // 46-55
    28,  28, 28, 28, 36, 36, 36, 20, 0,  0,   // 56-65
    28,  28, 28, 28, 28, 28, 28, 28, 28, 28,  // 66-75
    28,  36, 28, 44, 60, 20, 20, 36, 28, 28,  // 76-85
    52,  28, 28, 28, 28, 28, 44, 28, 28, 28,  // 86-95
    28,  36, 28, 28,                          // 96-99
};
static_assert(
    k3ACmdLengthOf<ae_args::EITBoundaries> == 100 && k3ACmdLengthOf<ae_args::Bracketing> == 68 &&
    k3ACmdLengthOf<ae_args::ExpGainTable> == 36 && k3ACmdLengthOf<ae_args::QVNStart> == 36 &&
    k3ACmdLengthOf<ae_args::ManualExposureGain> == 44 &&
    k3ACmdLengthOf<ae_args::SuspendAutoResume> == 36 && k3ACmdLengthOf<sAEMainFlashParams> == 52 &&
    k3ACmdLengthOf<sAEFlashManualExposure> == 36 &&
    k3ACmdLengthOf<sCAESceneDynamicMeteringParams> == 60 &&
    k3ACmdLengthOf<ae_args::FlickerFreq> == 52 && k3ACmdLengthOf<ae_args::FDMetering> == 44 &&
    k3ACmdLengthOf<ae_args::TileWeights> == 36 &&
    k3ACmdLengthOf<sAntiFlickerTuningParamters> == 36 && k3ACmdLengthOf<ae_args::U32x4> == 36 &&
    k3ACmdLengthOf<sLuxCalcParams> == 28);

/// Data messages of the infrared exposure filter to its consumer: a command word and arguments.
namespace ae_ir_data {
inline constexpr uint32_t kHalvexSessionState = 0x10000000;  ///< | state; argument u32.
inline constexpr uint32_t kStreamingControl = 0x30000000;    ///< | 1 on, | 0 off.
inline constexpr uint32_t kCaptureStartMode3 = 0x20030100;
inline constexpr uint32_t kCaptureStartMode6 = 0x20060100;

struct HalvexSessionState {
  uint32_t word;
  uint32_t argument;
};
struct StreamingControl {
  uint32_t word;
};
struct CaptureStart {
  uint32_t word;
  uint32_t exposureAndRate;  ///< Exposure | frame rate (8.8) << 16.
  uint32_t flowType;
  uint32_t coached;
};
}  // namespace ae_ir_data
