// The capture filter's numbered properties (capture commands 89 and 90) and the settings that the
// property table and the stored-value capture commands keep. A read answers the value, a write 0;
// a property of an absent device, or one outside the table, answers 0 and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/filters/IC/capture_special_functions.h"

namespace q6isp {

/// Property ids.
enum class eICProperty : uint32_t {
  kProjectorGuard = 0x10D,
  kSifModeWord = 0x500,  ///< Also the frame-error mask.
  kMipiErrorInject = 0x501,
  kMetaDataSection = 0x502,
  kRawReprocessOption = 0x503,
  kHdrRatio = 0x504,
  kFlag507 = 0x507,
  kFrameSkipping = 0x509,
  kLpdpExternalFilter = 0x50A,
  kTraceTrigger = 0x50C,
  kLpdpReadCoefficients = 0x50D,
  kMetaDataSectionInit = 0x50E,
  kOisCalFudgeFactor = 0x516,
  kDebugWord = 0x521,
  kNoGelThreshold = 0x526,
  kNoGelFrames = 0x527,
  kFlag528 = 0x528,
  kStatsDecimation = 0x530,
  kContexts = 0x532,
  kMultiSync = 0x533,  ///< The wrappers' hardware sync; not the filter's own.
  kUnsupported534 = 0x534,
  kUnsupported535 = 0x535,
  kUnsupported536 = 0x536,
  kMultiSyncWord = 0x537,
  kUnsupported538 = 0x538,
  kMultiSyncFlag = 0x539,
  kGainCap = 0x53A,
  kExposureCap = 0x53B,  ///< Microseconds.
  kWarmStartKeep = 0x53C,
  kBioCapReplay = 0x53E,
  kReplayFlag = 0x53F,
  kSyncMode = 0x540,
  kDeviceReset = 0x541,
  kReplayOption = 0x542,
  kFlag543 = 0x543,
  kUnsupported544 = 0x544,
  kUnsupported545 = 0x545,
  kOisLoopRate = 0x551,
  kApsVelocityA = 0x552,
  kApsVelocityB = 0x553,
  kApsRingingControl = 0x558,
  kApsPositionDelta = 0x559,
  kSifrSkipRatio = 0x570,
  kRawQuadraMode = 0x571,
  kSifrRequest = 0x572,
  kCaptureOptions = 0x573,
  kRawBinningOverride = 0x574,
  kSplitPD = 0x580,
  kBusSelect = 0x599,
  kReportErrors = 0x5A0,
  kProjectorOptions = 0x5A1,
  kDebugPrint = 0x5A2,
  kProjectorWindow = 0x5A3,
  kProjectorControlIndex = 0x5A4,
  kFakeSensor = 0x5B0,
  kVisionRawResize = 0x5C0,
  kFlag5C1 = 0x5C1,
  kLogicalFocusPosition = 0x5C2,
  kTofOption = 0x5D0,
  kTofVSet = 0x5D1,
  kTofSpadVoltage = 0x5D2,
  kTofInternalFSync = 0x5D3,
  kTofInternalFSyncRate = 0x5D4,
  kTofLaserIntensityScale = 0x5D5,
  kTofPllMultiplier = 0x5D6,
  kTofSensorSpecial = 0x5D7,
  kTofFrameConfigLaser = 0x5D8,
  kSidebandDisable = 0x70F,
  kFocusArcControl = 0x71A,
  kFocusDacLimiting = 0x71B,
  kFocusIsrcEnable = 0x71C,
  kFocusEnable = 0x71D,
  kProjectorScriptEnable = 0x731,
  kFocusMacroLimiting = 0x735,
  kStrobeDebugEntry = 0x3000,
  kStrobeNtcEnable = 0x3101,
  kStrobeNtcOverride = 0x3102,
  kStrobeIvfmOverride = 0x3103,
  kStrobeMainFlashCurrent = 0x3104,
  kStrobePreFlashCurrent = 0x3105,
  kStrobeTorchCurrent = 0x3106,
  kStrobeFlashlightCurrent = 0x3107,
  kStrobeTxPinForceDisable = 0x3108,
};

/// Bits of the words the properties keep.
namespace ic_property_bits {
inline constexpr uint32_t kProjectorOptionsDeleteDriver = 1u << 2;  ///< 0x5A1.
inline constexpr uint32_t kDebugPrintTorch = 1u << 19;              ///< 0x5A2.
inline constexpr uint32_t kProjectorWindowBias = 1020;              ///< 0x5A3 stores value + 1020.
inline constexpr uint32_t kBusSelectDummy = 0xFFFF;                 ///< 0x599.
}  // namespace ic_property_bits

/// What a projector driver's special function 1 expects as its argument (property 0x10D): a guard
/// against an accidental call, not a secret. Synthetic; the projector drivers check this value.
inline constexpr uint64_t kProjectorGuardWord = 0x5052'4A31;  // "PRJ1"
/// What the debug tool passes with the filter's special functions 0x20180118 and 0x20171013.
/// Synthetic; the debug tool uses this value.
inline constexpr uint64_t kSpecialFnConfirmation = debug_fn::kWindowMarker;

/// Settings that properties store and other parts of the filter read. Defaults are those of the
/// filter's common initialisation. The OIS loop rate (0x551), the replay option word (0x542) and
/// the trace trigger (0x50C) are the filter's own fields; the projector options (0x5A1), the debug
/// print word (0x5A2), the window threshold (0x5A3) and the control-table index (0x509, 0x5A4) are
/// the projector control's.
struct sICPropertySettings {
  uint32_t sifModeWord = 0;            ///< 0x500; 0 in a wrapped filter.
  uint32_t rawReprocessOption = 255;   ///< 0x503.
  uint32_t debugWord = 0;              ///< 0x521.
  uint32_t statsDecimation = 1;        ///< 0x530; never 0.
  uint32_t gainCap = 0;                ///< 0x53A.
  uint32_t exposureCapUs = 0;          ///< 0x53B.
  uint32_t rawQuadraMode = 0;          ///< 0x571.
  uint32_t captureOptions = 0;         ///< 0x573.
  uint32_t rawBinningOverride = 0;     ///< 0x574.
  uint32_t tofOption = 0;              ///< 0x5D0.
  uint32_t tofInternalFSyncRate = 30;  ///< 0x5D4.
  uint8_t flag507 = 0;
  uint8_t flag528 = 0;
  uint8_t replayFlag = 0;  ///< 0x53F.
  uint8_t flag543 = 0;
  uint8_t reportErrors = 0;  ///< 0x5A0.
  uint8_t flag5C1 = 0;
  uint8_t logicalFocusPosition = 0;  ///< 0x5C2.
};
static_assert(sizeof(sICPropertySettings) == 52 && offsetof(sICPropertySettings, flag507) == 44 &&
              offsetof(sICPropertySettings, logicalFocusPosition) == 50);

/// Values that the stored-value capture commands keep besides the capture settings (the warm
/// start, the test pattern, the quadra mode and the second-readout request live there).
struct sICCommandSettings {
  int32_t imageOrientation = 0;  ///< Code 133.
  uint32_t previewStream = 0;    ///< Code 152.
  float fovFactor[4] = {};       ///< Code 196: a / 1024, 1024 / a, b / 1024, 1024 / b.
  uint16_t lastFocusTarget = 0;
  uint8_t lscTableSource = 0;            ///< Code 62.
  uint8_t quadraFullResConfig = 0;       ///< Code 164.
  uint8_t statsUseSlinForBLC = 0;        ///< Code 163.
  uint8_t afStatConfig = 0;              ///< Code 167.
  uint8_t capturePrepareAckPending = 0;  ///< Code 166, until the flash sequence completes.
  uint8_t pad;
};
static_assert(sizeof(sICCommandSettings) == 32 && offsetof(sICCommandSettings, fovFactor) == 8 &&
              offsetof(sICCommandSettings, capturePrepareAckPending) == 30);

/// Code 196's field-of-view factors of a pair of u16 ratios (1024 = 1.0); a zero ratio gives 0.0
/// for its inverse.
void FovFactorsSet(sICCommandSettings& settings, uint16_t a, uint16_t b);

/// One line of a host script as numbers (mode 0: 32-bit integers, mode 10: floats, else only
/// counted). Answers the index of the last field read, 0 for a comment, a blank or a one-number
/// line, at most `maxCount`.
[[nodiscard]] int ParseScriptLine(char* line, void* out, int maxCount, int mode);

/// A host script of `length` bytes at the host address `address` (capture command 123): the
/// readable span, or none for a zero length or address, or a range the processor cannot read.
[[nodiscard]] std::optional<std::span<std::byte>> HostScriptSpan(uint32_t address, uint32_t length);

}  // namespace q6isp
