// The white-balance filters' command set: codes 6 to 29 of the white-balance base and 30 to 77 of
// the white-balance filter, their argument records after s3ACmdHead, and the host's entry records
// that travel by address. An entry array stays in the caller's memory until the handler has run;
// its count travels beside it and is checked by the handler against the table it fills.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/3A/CAMFBase.h"

using q6isp::eAWBColorspace;
using q6isp::eAWBFlickerDetectionStatus;
using q6isp::eAWBScheme;

/// Which channels a white-balance filter serves.
enum eAWBMultiChUseCase : uint32_t {
  kAWBUseCaseRear = 0,
  kAWBUseCaseFront = 1,
  kAWBUseCaseSingle = 2,
  kAWBUseCaseDual = 3,
  kAWBUseCaseRearAll = 4,
};

/// The white-balance filter's two outputs.
enum eCAWBOutput : uint32_t { kAWBOutputCapture = 0, kAWBOutputAlgoControl = 1 };

enum eCAWBCmd : int {
  kAWBManualCCTSet = 6,
  kAWBCurrentCCTGet = 7,
  kAWBManualCCTRangeGet = 8,
  kAWBManualWBGainSet = 9,
  kAWBManualColorCalGainSet = 10,
  kAWBPreflashRunCntSet = 19,
  kAWBGainsUnderFlashSet = 20,
  kAWBGainBiasSet = 21,
  kAWBBracketingParamsSet = 22,
  kAWBManual2ndGainSet = 24,
  kAWBCurrent2ndGainGet = 25,
  kAWBHRUpdateSuspend = 26,
  kAWBHRUpdateResume = 27,
  kAWBHRParamSet = 28,
  kAWBMultiCamSessionSet = 29,
  // The white-balance filter's own.
  kAWBSensorCalBiasSet = 30,
  kAWBSchemeSet = 31,
  kAWBSchemeGet = 32,
  kAWBHistogramWeightSet = 33,
  kAWBCSCConfigUpdate = 34,
  kAWBCSC2ConfigUpdate = 35,
  kAWBColorHistConfigUpdate = 36,
  kAWBProjectionPointSet = 37,
  kAWBDaylightProjectionPointSet = 38,
  kAWBHistogramXToCCTLutSet = 39,
  kAWBCCM2DCoefficientSet = 40,
  kAWBPreCCMGainGet = 41,
  kAWBCCMGet = 42,
  kAWBTemporalCoherenceFilterSet = 43,
  kAWBPostTintParamSet = 44,
  kAWBMixLightingXLocSet = 45,
  kAWBMixLightingCCMSet = 46,
  kAWBTileStatsYThresholdSet = 47,
  kAWBRatioSpace2ndGainThresholdSet = 48,
  kAWBHistogramTrimFilterVSet = 49,
  kAWBHistogramTrimFilterHSet = 50,
  kAWBHistogramTrimScaleProfileSet = 51,
  kAWBSensorClockFreqSet = 52,
  kAWBCCMLuxClipSet = 53,
  kAWBCCMDesatThresholdSet = 54,
  kAWBPFMixThresholdSet = 55,
  kAWBFDAWBEnableSet = 56,
  kAWBSkinToWhiteLutSet = 57,
  kAWBCalibrationMatrixGet = 58,
  kAWBLowLightWPBlendingSet = 59,
  kAWBUnlockWPEnableSet = 60,
  kAWBFlashProjectionConfigSet = 61,
  kAWBRgbColorspaceSet = 62,
  kAWBRgbColorspaceGet = 63,
  kAWBSlaveCameraColorMatchingModelSet = 64,
  kAWBSlaveCameraListColorMatchingModelSet = 65,
  kAWBSlaveCameraColorConfigSet = 66,
  kAWBSensorCalBiasChannelSet = 67,
  kAWBFlickerDetectionResultSet = 68,
  kAWBSetFileVersionUpdate = 69,
  kAWBSpatialCCMEnableSet = 70,
  kAWBFlickerAWBEnableSet = 71,
  kAWBSnowSceneProjectionPointSet = 72,
  kAWBMultiSensorColorCalAbsSet = 73,
  kAWBStableGet = 74,
  kAWBSensorCalIdealChannelSet = 75,
  kAWBCCMStrengthTuningTableSet = 76,
  kAWBCCMDesatForSkinEnableSet = 77,
  kAWBLastCode = 77,
};

// Records that callers hand to the white-balance filter.

struct sCAWBManualCCT {
  uint32_t cct;  ///< Kelvin.
  uint32_t tag;
};
static_assert(sizeof(sCAWBManualCCT) == 8);

struct sCAWBManualWBGain {
  uint16_t gains[3];  ///< R, G, B, Q12.
  uint16_t reserved;
  uint32_t tag;
  uint32_t reserved2;
};
static_assert(sizeof(sCAWBManualWBGain) == 16);

struct sCAWBManualColorCalGain {
  uint16_t red;
  uint16_t blue;  ///< Q14.
  uint32_t reserved;
};
static_assert(sizeof(sCAWBManualColorCalGain) == 8);

struct sCAWBManual2ndGain {
  uint32_t enable;
  uint32_t gains[3];
};
static_assert(sizeof(sCAWBManual2ndGain) == 16);

/// The first word is the number of frames left in the bracket.
struct sAWBBracketingParams {
  uint32_t words[9];
};
static_assert(sizeof(sAWBBracketingParams) == 36);

struct sBTRGB16 {
  uint16_t red, green, blue;
};

// Host entry records, reached by address: the engine reads them as they come.
using sCIspCmdVelmoChAWBHistogramWeightEntry = q6isp::sAWBHistogramWeightEntry;
using sCIspCmdVelmoChAWBProjectionPointEntry = q6isp::sAWBProjectionPoint;
using sCIspCmdVelmoChAWBHistogramXToCCTLutEntry = q6isp::sAWBX2CCTEntry;
using sCIspCmdVelmoChAWBPostTintParamEntry = q6isp::sAWBPostTintEntry;
using sCIspCmdVelmoChAWBSkinToWhiteLUTEntry = q6isp::sAWBSkinToWhiteEntry;
using sCIspCmdVelmoChAWBFlashProjectionConfigSetEntry = q6isp::sAWBFlashProjectionConfigEntry;
using sCIspCmdVelmoChAWBSlaveCameraColorMatchingModelSetEntry = q6isp::sAWBColorMatchingModel;
using sCIspCmdVelmoChAWBSlaveCameraListColorMatchingModelSetEntry =
    q6isp::sAWBListColorMatchingEntry;
/// Accepted and not used by the Q8 engine.
struct sCIspCmdVelmoChAWBSlaveCameraColorConfigSetEntry {
  std::byte bytes[4];
};
inline constexpr size_t kAWBSkinToWhiteEntries = q6isp::kSkinToWhiteEntries;

/// Table limits that the handlers check counts against.
namespace awb_limits {
inline constexpr size_t kHistogramWeights = 6;
inline constexpr size_t kProjectionPoints = 30;
inline constexpr size_t kXToCCTEntries = 8;
inline constexpr size_t kPostTintEntries = 6;
inline constexpr size_t kCurvePoints = 8;
inline constexpr size_t kSnowPoints = 6;
inline constexpr size_t kListModels = 4;
}  // namespace awb_limits

// Argument records, after s3ACmdHead.
namespace awb_args {

struct U8 {
  uint8_t value;
};
struct U32 {
  uint32_t value;
};
struct U32x2 {
  uint32_t first, second;
};
struct U32x3 {
  uint32_t values[3];
};
struct U16 {
  uint16_t value;
};
struct U16x2 {
  uint16_t values[2];
};
struct U16x3 {
  uint16_t values[3];
};
struct U16x4 {
  uint16_t values[4];
};
struct U8x2 {
  uint8_t first, second;
};
struct Sessions {
  uint8_t session[6];  ///< 0xFF: none.
};
struct Pointer {
  const void* record;
};
template <typename Entry>
struct Entries {
  uint32_t count;
  const Entry* entries;
};
struct HistogramWeights {
  uint8_t count;
  const sCIspCmdVelmoChAWBHistogramWeightEntry* entries;
};
struct CSCConfig {
  q6isp::sFEStatCSCConfig config;
};
struct CSC2Config {
  q6isp::sFEStatCSC2Config config;
};
struct ColorHistConfig {
  q6isp::sFEStatColorHistConfig config;
};
struct CCM2D {
  const int16_t* sets[6];  ///< Nine entries each.
};
struct CCM {
  int32_t values[9];
};
struct S16x9 {
  int16_t values[9];
};
struct U16x13 {
  uint16_t values[13];
};
struct CalibrationMatrix {
  uint32_t first, second;
  int32_t matrixA[9];
  int32_t matrixB[9];
};
struct Curve {
  uint32_t count;  ///< At most 8.
  uint32_t x[8];
  uint32_t y[8];
};
struct FlickerResult {
  uint32_t status;  ///< eAWBFlickerDetectionStatus.
  int32_t pair[2];
  int32_t value;
  uint32_t words[3];
};
struct DesatForSkin {
  uint8_t enable;
  uint16_t value;
};

}  // namespace awb_args

/// Length byte of each white-balance command, by code; 0 for codes without a command.
inline constexpr uint8_t kAWBCmdLength[kAWBLastCode + 1] = {
    20, 20, 20,  28, 28, 28,                  // 0-5
    28, 28, 28,  36, 28, 0,  0,  0,  0,  0,   // 6-15
    0,  0,  0,   28, 28, 0,  60, 0,  36, 36,  // 16-25
    20, 20, 28,  28, 28, 28, 28, 36, 84, 68,  // 26-35
    84, 36, 36,  36, 68, 36, 60, 28, 36, 28,  // 36-45
    44, 28, 28,  52, 28, 28, 28, 28, 28, 28,  // 46-55
    28, 36, 100, 92, 28, 28, 28, 28, 28, 36,  // 56-65
    28, 28, 52,  28, 28, 28, 36, 28, 28, 28,  // 66-75
    92, 28,                                   // 76-77
};
static_assert(
    k3ACmdLengthOf<sCAWBManualWBGain> == 36 && k3ACmdLengthOf<sAWBBracketingParams> == 60 &&
    k3ACmdLengthOf<awb_args::CSCConfig> == 84 && k3ACmdLengthOf<awb_args::CSC2Config> == 68 &&
    k3ACmdLengthOf<awb_args::ColorHistConfig> == 84 && k3ACmdLengthOf<awb_args::CCM2D> == 68 &&
    k3ACmdLengthOf<awb_args::CCM> == 60 && k3ACmdLengthOf<awb_args::S16x9> == 44 &&
    k3ACmdLengthOf<awb_args::U16x13> == 52 && k3ACmdLengthOf<awb_args::CalibrationMatrix> == 100 &&
    k3ACmdLengthOf<awb_args::Curve> == 92 && k3ACmdLengthOf<awb_args::FlickerResult> == 52 &&
    k3ACmdLengthOf<awb_args::Entries<sCIspCmdVelmoChAWBProjectionPointEntry>> == 36);
