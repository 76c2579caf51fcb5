// Algorithm control's command set: the code of every operation, the request that carries it to the
// filter's task, the records of the answers, and the table of rows that says what the task does
// with each code. Codes below 256 are the numbered commands the callers know; the operations
// without a number of their own take codes from 256 on, and the statistics adapter's commands
// arrive as kFEStatBase plus the statistics filter's code.
//
// A row is a setter (the value is stored for the channel, under a key when its getter names one),
// a getter (answered from its setter's store, 0 before any), or an action (the filter decides).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wire.h"

namespace algo_command {

enum Code : int {
  kPropertyWrite = 1,
  kPropertyRead = 2,
  kComponentEnable = 3,
  kRNFStrengthSet = 21,
  kRNFStrengthGet = 22,
  kMBNREnable = 40,
  kMBNRConfig = 41,
  kMBNRConfigGet = 42,
  kMsMBNRM$ConfigGet = 43,
  kSHKnobSet = 49,
  kSHKnobGet = 50,
  kLTMProcModeSet = 73,
  kCTFParamSet = 76,
  kSqrtToneCurveEnable = 77,
  kLCEKnobSet = 78,
  kLCEKnobGet = 79,
  kClrProcOutputFormatSet = 80,
  kClrProcCropSet = 81,
  kClrProcOutputEnable = 82,
  kBESOutputValidRectGet = 83,
  kAuxSclPyrConfig = 95,
  kTileGDCEnable = 97,
  kTileGDCStrengthSet = 98,
  kMaxGDCStrengthGet = 99,
  kAuxSclCascadeEnable = 100,
  kYUVReplayEnable = 101,
  kReProcessingGo = 177,
  kVisionResEnable = 185,
  kVisionResCropSet = 186,
  kVisionResSizeSet = 187,
  kSuspendAWB = 189,
  kMSControlEnable = 190,
  kSlaveCameraProcessingConfig = 191,
  kCameraProcessingConfig = 192,
  kFocusPixelEnable = 197,
  kRawPDPEnable = 198,
  kSetMetaDataRequired = 203,
  kWaitOutputStreamChangeReady = 204,
  kManualControlEnable = 205,
  kManualControlConfigWB = 206,
  kManualControlConfigCCM = 207,
  kManualControlConfigGTC = 208,
  kManualControlConfigLTM = 209,
  kManualControlConfigLTMGTC = 210,
  kBracketingTuningSet = 211,
  kPDCRawEnable = 213,
  kFPCDataEnable = 214,
  kVIOEnable = 217,

  // Operations without a number of their own.
  kLTMRGBToneCurveEnable = 256,
  kAEMasterSlaveRatioSet,
  kDualRsclEnable,
  kHREnable,
  kKeyPointConfigGet,
  kKeyPointConfigSet,
  kKeyPointEnableGet,
  kKeyPointEnableSet,
  kLTMMetaDataConfig,
  kOutputStreamOnOff,  ///< The channel-command layer's OutputStreamEnable (output, on).
  kPDEEnable,
  kPYRVIOOutputConfig,
  kSBSEnable,
  // Bayer.
  kFSCLCropSet,
  kFSCLOutputSizeSet,
  kBLCConfig,
  kDPCEnable,
  kRNFEnable,
  kRNFBinningModeSet,
  kRNFOptCenterSet,
  kRNFRadiusScaleSet,
  kRNFRadialGainsInit,
  kRNFKnobSet,
  kRNFKnobGet,
  kRNFKnobGainAdaptationEnable,
  kRNFKnobGainAdaptationTableSet,
  kRNFKnobGainAdaptationTableGet,
  kPDAFSensorSet,
  kDefectivePixelTableConfig,
  kLSParamsCroppedImageSet,
  kLsParamsFullImageSet,
  kFlashLsParamsFullImageSet,
  kLensShadingModeSet,
  kALSEnableSet,
  kALSCOperationModeSet,
  kALSPolynomialTableSet,
  kALSTestPatternSet,
  kALS2ProfileSet,
  kALSFastmodeEnable,
  kFlashLSCEnable,
  // Noise and colour.
  kGammaMemAccess,
  kCSCCoefficientsSet,
  kCSCConfigSet,
  kThumbnailConfigSet,
  kLTMGridConfig,
  kLTMCompGainConfig,
  kTFConfig,
  kTFEnable,
  kTFTNRAverageEnable,
  kTFTNRAverageFrameCountSet,
  kBufConfig,
  kNFKnobSet,
  kNFKnobGet,
  kCNFKnobSet,
  kCNFKnobGet,
  kCNFEnable,
  kLuxAdaptationSuspend,
  kLuxAdaptationResume,
  kLuxAdaptationTableSet,
  kLuxAdaptationTableGet,
  kLuxAdaptationInputModeSet,
  kLuxAdaptationInputModeGet,
  kLuxAdaptationOpModeSet,
  kSubBlockLock,
  kHITHBufferSizeGet,
  // Back-end scaler.
  kZoom1xCropSet,
  kScalerCropSet,
  kOutputFormatSet,
  kOutputSizeSet,
  kChromaSampleOffsetSet,
  kScalerSharpnessKnobSet,
  kScalerSharpnessKnobGet,
  kOutputStreamEnable,  ///< The back-end scaler's (output, on, sequence).
  // Channel life and references.
  kDownstreamInit,
  kFDEnable,
  kFDSuspend,
  kReset,
  kStatEnable,
  kDistortionDriverSet,
  kSetSWideDistCalFromSensor,
  kTFConfigValues,  ///< TFConfig by its values rather than a record's address.
  kCodeEnd,

  /// The statistics adapter's commands: this plus the statistics filter's code.
  kFEStatBase = 0x400,
};

/// What the task does with a code.
enum class Kind : uint8_t {
  kSet,     ///< Store the value under the key.
  kGet,     ///< Answer the value its setter stored.
  kAction,  ///< The filter's own handler.
};

/// One command. `keys` is how many keys a setter stores apart (a use case, an output, an index).
/// A setter's `source` is the setter whose slot it writes (itself, or the suspend of a resume); a
/// getter's is the setter whose slot it answers from, with the status `absent` when that slot was
/// never written.
struct Row {
  Code code;
  Kind kind;
  uint8_t keys;
  uint16_t size;  ///< Of the value.
  Code source;
  int8_t absent;
  const char* name;
};

/// The row of a code, or null.
const Row* RowOf(int code);
/// Every row, in code order.
std::span<const Row> Rows();

/// The request that carries a command: the channel, the key, the handler's status for a getter,
/// and the value.
struct sAlgoRequest {
  static constexpr size_t kValueRoom = 136;

  uint32_t channel;
  uint32_t key;
  int32_t status;
  uint32_t size;  ///< Of `value`.
  alignas(8) std::byte value[kValueRoom];
};
static_assert(sizeof(sAlgoRequest) == 152 && offsetof(sAlgoRequest, value) == 16);

/// The stored values of every channel: one slot per setter, channel and key.
class SettingStore {
 public:
  explicit SettingStore(size_t channels);
  ~SettingStore();
  SettingStore(const SettingStore&) = delete;
  SettingStore& operator=(const SettingStore&) = delete;

  /// False when the channel, the key or the size is out of the row's range.
  bool Put(const Row& row, size_t channel, uint32_t key, std::span<const std::byte> value);
  /// Null when nothing was stored.
  const std::byte* Find(const Row& row, size_t channel, uint32_t key) const;
  /// Forgets the channel's values.
  void Clear(size_t channel);

 private:
  size_t SlotOf(const Row& row, size_t channel, uint32_t key) const;

  size_t channels_;
  std::byte* bytes_ = nullptr;
  bool* present_ = nullptr;
};

}  // namespace algo_command

using algo_command::sAlgoRequest;

// Records of the answers.

/// A use case's noise-reduction configuration, as MBNRConfigGet answers it: the mode and chroma
/// flag of MBNREnable, then the two parameters of each of the five bands of MBNRConfig.
struct sIspMBNRConfigInfo {
  uint8_t mode;
  uint8_t chroma;
  uint8_t bands[5][2];
  std::byte pad12[4];
};
static_assert(sizeof(sIspMBNRConfigInfo) == 16);

/// MsMBNRM$ConfigGet's answer.
struct sMsMbnrM$ConfigInfo {
  uint8_t flag;
  uint8_t levelEnable[4];
  uint8_t levels;
  base::Le<uint16_t> lines[6];
  std::byte pad18[2];
  base::Le<uint32_t> bytes[6];
  base::Le<uint16_t> heights[5];  ///< heights[0] is the frame's line count.
  base::Le<uint16_t> widths[5];
  base::Le<uint16_t> extraHeight;  ///< Of the level below the last.
  std::byte pad66[2];
};
static_assert(sizeof(sMsMbnrM$ConfigInfo) == 68 && offsetof(sMsMbnrM$ConfigInfo, lines) == 6 &&
              offsetof(sMsMbnrM$ConfigInfo, bytes) == 20 &&
              offsetof(sMsMbnrM$ConfigInfo, heights) == 44 &&
              offsetof(sMsMbnrM$ConfigInfo, extraHeight) == 64);

/// The key-point detector's configuration: four words as the host gives them.
struct sAlgoKeyPointConfig {
  uint16_t words[4];
};
static_assert(sizeof(sAlgoKeyPointConfig) == 8);

/// The visual-inertial output's input geometry.
struct sAlgoPyrVioOutputConfig {
  uint32_t format;
  uint32_t width;
  uint32_t stride;
  uint32_t height;
};
static_assert(sizeof(sAlgoPyrVioOutputConfig) == 16);

/// The spatial noise filter's knob by gain.
struct sAlgoGainAdaptationTable {
  static constexpr unsigned kEntries = 8;
  uint16_t count;
  uint16_t gains[kEntries];
  uint8_t knobs[kEntries];
};
static_assert(sizeof(sAlgoGainAdaptationTable) == 26);

/// One lux-adaptation table of the back end, with its bias.
struct sAlgoLuxAdaptationTable {
  uint8_t first;
  uint8_t pad1;
  uint8_t points[16];
  uint8_t values[8];
  uint16_t bias[2];
};
static_assert(sizeof(sAlgoLuxAdaptationTable) == 30);
