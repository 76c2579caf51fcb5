// The records of the core capture filter's command processor: the pooled entry of a settings
// command, the payload as a command carries it, the property ids, and the settings that the
// commands, properties and start path keep in the filter. The filter class holds one of each
// settings record in its command block; the records carry no behaviour of their own.
//
// Payload offsets count from the start of a command's argument area (sCICCommandArea): the camera
// channel (u64) at 0, the apply-now flag at 8, the arguments from 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/arithmetic.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CMsgQueue.h"

class CImageCaptureCore;
struct sCImageSensorConfig;

namespace q6isp::core_cmd {

// ---- The pooled entry of a settings command ----
// The common processor's pool holds 12 framework message-queue entries of 200 bytes; a command
// entry is {hold word, code, payload size, payload copy, handler}. The hold word is the entry's
// type: kCommand (0) once filled, and a queue hands out its head only while it is a command.
using CommandEntry = sEntry;
inline constexpr size_t kPoolEntries = 12;
inline constexpr size_t kQueueDepth = 8;
inline constexpr size_t kPayloadRoom = vrn::kMessageBodySize;
static_assert(sizeof(CommandEntry) == 200 && offsetof(CommandEntry, type) == 0 &&
              offsetof(CommandEntry, command.kind) == 8 &&
              offsetof(CommandEntry, command.length) == 16 &&
              offsetof(CommandEntry, command.arguments) == 24 &&
              offsetof(CommandEntry, command.handler) == 184);
static_assert(static_cast<uint32_t>(eCListMsgCmdType::kCommand) == 0);
static_assert(kPayloadRoom == 160 && sizeof(sCICCommandArea) <= kPayloadRoom);

/// Payload offsets shared by every command.
inline constexpr size_t kChannelOffset = 0;
inline constexpr size_t kApplyNowOffset = 8;
inline constexpr size_t kArgumentsOffset = 16;
static_assert(offsetof(sCICCommandArea, applyNow) == kApplyNowOffset &&
              offsetof(sCICCommandArea, arguments) == kArgumentsOffset);

/// A command's payload: typed reads and writes at payload offsets, inside the area only.
class Payload {
 public:
  Payload(void* area, size_t size) : area_(static_cast<std::byte*>(area)), size_(size) {}

  template <typename T>
  [[nodiscard]] T Get(size_t offset) const {
    T value{};
    if (Fits(offset, sizeof(T))) std::memcpy(&value, area_ + offset, sizeof(T));
    return value;
  }
  template <typename T>
  void Put(size_t offset, T value) {
    if (Fits(offset, sizeof(T))) std::memcpy(area_ + offset, &value, sizeof(T));
  }
  /// A pointer argument into the poster's memory; null when none was given.
  template <typename T>
  [[nodiscard]] T* Pointer(size_t offset) const {
    return reinterpret_cast<T*>(Get<uintptr_t>(offset));
  }
  [[nodiscard]] std::byte* At(size_t offset) const { return area_ + offset; }
  [[nodiscard]] bool Fits(size_t offset, size_t bytes) const {
    return offset <= size_ && bytes <= size_ - offset;
  }
  [[nodiscard]] uint64_t Channel() const { return Get<uint64_t>(kChannelOffset); }
  [[nodiscard]] bool ApplyNow() const { return Get<uint8_t>(kApplyNowOffset) != 0; }
  [[nodiscard]] size_t Size() const { return size_; }

 private:
  std::byte* area_;
  size_t size_;
};

// ---- The command rows ----
// Each command set is constexpr rows over one dispatcher: the direct rows of CmdProcessor (codes 2
// to 213) and the handlers of the common processor, which queues its commands.

/// One direct command as CmdProcessor got it.
struct DirectCall {
  int code;
  Payload payload;
  int result = 0;  ///< What the processor answers; the framework does not read it.

  // The same fields named by the message bytes that the posting operations write (the payload
  // starts at message byte 52).
  template <typename T>
  [[nodiscard]] T Arg(size_t messageByte) const {
    return payload.Get<T>(messageByte - kCICCommandAreaOffset);
  }
  template <typename T>
  void Reply(size_t messageByte, T value) {
    payload.Put<T>(messageByte - kCICCommandAreaOffset, value);
  }
  template <typename T>
  [[nodiscard]] T* Pointer(size_t messageByte) const {
    return payload.Pointer<T>(messageByte - kCICCommandAreaOffset);
  }
  [[nodiscard]] std::byte* At(size_t messageByte) const {
    return payload.At(messageByte - kCICCommandAreaOffset);
  }
};
struct DirectRow {
  int code;
  void (*run)(CImageCaptureCore& filter, DirectCall& call);
};
/// A queued command's handler: (filter, code, payload size, payload copy).
using CommonHandler = sEntry::Handler;
struct CommonRow {
  int code;
  CommonHandler handler;
};
/// The payload offset of argument `index` of a posted command, from the camera's command table: the
/// posting operation and the processor read the same bytes.
consteval size_t ArgumentOffset(eCICCmd code, size_t index) {
  return CICCommandRowGet(code)->arguments[index].byte - kCICCommandAreaOffset;
}

/// The filter's own command that carries debug function 0's change to its task; outside the
/// capture command codes.
inline constexpr int kDebugFlagsCommand = 0x1DB0;

/// The codes the common processor knows end here.
inline constexpr int kLastCommonCode = 196;
inline constexpr int kTriggerCode = 0;

// ---- Property ids (capture commands 89 and 90) ----
enum class eCoreProperty : uint32_t {
  kProjectorGuard = 0x10D,
  kMipiRecovery = 0x500,
  kMipiErrorSignal = 0x501,
  kHostMetadataSection = 0x502,
  kRawReprocessOption = 0x503,
  kHdrRatio = 0x504,
  kBlackLevelFlag = 0x507,
  kFrameSkipping = 0x509,
  kLpdpExternalFilter = 0x50A,
  kFilterFlag50C = 0x50C,
  kLpdpFlag = 0x50D,
  kHostMetadataSectionInit = 0x50E,
  kStatisticsInterval = 0x530,
  kWrapperFirst = 0x533,  ///< 0x533-0x536, 0x538, 0x544, 0x545: the wrapper's.
  kSensorTuningWord = 0x537,
  kSensorTuningFlag = 0x539,
  kGainCap = 0x53A,
  kExposureCap = 0x53B,  ///< µs.
  kStopCapture = 0x53C,
  kBioCapReplay = 0x53E,
  kFrameEndFlag = 0x53F,
  kSyncMode = 0x540,
  kDeviceReset = 0x541,
  kReplayPacing = 0x542,
  kHostMetadataFlag = 0x543,
  kHostMetadataWord = 0x551,
  kFocusTuningA = 0x552,
  kFocusTuningB = 0x553,
  kFocusTuningFlag = 0x558,
  kFocusTuningC = 0x559,
  kSifrSkipRatio = 0x570,
  kSifDmaWord = 0x571,
  kFilterFlag572 = 0x572,
  kReplayMetadataWord = 0x573,
  kSifrBufferWord = 0x574,
  kRequestWord = 0x580,
  kSensorBus = 0x599,
  kSifErrorWord = 0x5A0,
  kProjectorOptions = 0x5A1,
  kStreamDebug = 0x5A2,
  kPresenceWindow = 0x5A3,
  kProjectorSelection = 0x5A4,
  kFakeSensor = 0x5B0,
  kVisionRawResize = 0x5C0,
  kFilterFlag5C1 = 0x5C1,
  kFilterFlag5C2 = 0x5C2,
  kTofFlags = 0x5D0,
  kTofVSet = 0x5D1,
  kTofSpadBias = 0x5D2,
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
  kStrobeFirst = 0x3000,  ///< Every id from here is the strobe's.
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
/// The core table's range; ids in it without a row answer 0.
inline constexpr uint32_t kCorePropertyFirst = 0x500;
inline constexpr uint32_t kCorePropertyLast = 0x735;

/// The host-metadata section table that property 0x502 re-lays out: 62 sections after a 268-byte
/// header, each enabled section's size rounded up to 4.
inline constexpr size_t kHostMetadataSections = 62;
inline constexpr uint32_t kHostMetadataHeaderBytes = 0x10C;

// ---- Settings the commands and properties keep ----

/// Manual and initial exposure settings (codes 18, 20-24, 88, 92, 93); all-ones is "none" for the
/// initial ones.
struct sManualSettings {
  uint32_t exposureUs = 0;           ///< Codes 18, 92, 93.
  uint32_t analogAndSensorGain = 0;  ///< Code 92: payload u32 at 20 (analogue, sensor digital).
  uint16_t analogGain = 0;           ///< Code 21.
  uint16_t ispGain = 0;
  uint32_t frameRate = 0;                  ///< 8.8.
  uint32_t initialExposure = 0xFFFF'FFFF;  ///< Code 20.
  uint32_t initialFrameRate = 0;           ///< Code 88, 8.8.
  uint32_t requestedFrameRate = 0;         ///< 8.8.
  uint32_t configurationFrameRate = 0;     ///< 8.8; also ConfigurationSet's.
};
static_assert(sizeof(sManualSettings) == 32 && offsetof(sManualSettings, initialExposure) == 16);

/// One row of the noise-model table (codes 59-61): a 16-byte noise model and two ISO
/// characterisation values.
struct sNoiseModelRow {
  std::byte model[16];
  uint32_t iso[2];
};
static_assert(sizeof(sNoiseModelRow) == 24);
/// Rows of the noise-model table, one a sensor configuration mode.
inline constexpr size_t kNoiseModelRows = 13;

/// Code 202's frame-property lists.
struct sFramePropertyLists {
  static constexpr size_t kEntries = 12;
  uint8_t properties[kEntries];
  uint16_t values[kEntries];
  uint8_t count;
};
static_assert(sizeof(sFramePropertyLists) == 38 && offsetof(sFramePropertyLists, values) == 12);

/// The output size record of CaptureConfig (code 6).
struct sOutputSizeRecord {
  uint32_t size;  ///< Width (low 16 bits) and height: the payload's u32 at 16.
  wire::sBTRect crop;
  uint32_t extra;  ///< The payload's two u16 at 36.
  uint8_t configured;
};
static_assert(sizeof(sOutputSizeRecord) == 28 && offsetof(sOutputSizeRecord, extra) == 20);

/// The plain settings of the configuration commands (codes 30, 45, 62, 133, 152, 153, 163, 196)
/// and the stored values of the direct table.
struct sPlainSettings {
  uint32_t warmStartup = 0;            ///< Code 30.
  uint32_t lscTableSource = 0;         ///< Code 62.
  uint32_t imageOrientation = 0;       ///< Code 133.
  uint32_t previewStream = 0;          ///< Code 152, ePreviewStreamSel.
  uint32_t quadraFullResMode = 0;      ///< Code 153.
  uint8_t statsUseSlinForBLC = 0;      ///< Code 163.
  uint8_t sbsEnable = 0;               ///< Code 186.
  uint8_t visionRawResize = 0;         ///< Code 190; property 0x5C0.
  uint8_t videoHdr = 0;                ///< Code 210.
  uint8_t previewScaler = 0;           ///< Code 197.
  uint8_t replaySifDma = 0;            ///< Code 194.
  uint8_t cameraCalibrationValid = 0;  ///< Code 198.
  uint8_t reserved = 0;
  uint32_t registerBankOpMode = 0;   ///< Code 91.
  float fovDelta[4] = {};            ///< Code 196: h / 1024, 1024 / h, v / 1024, 1024 / v.
  wire::sBTRect zoom1xFesCrop{};     ///< Code 94.
  wire::sBTRect cameraControlRoi{};  ///< Code 200.
  wire::sBTRect scalerRect{};        ///< Code 97.
  uint16_t scalerSize[2] = {};
  uint16_t blackLevel = 0;               ///< Code 182.
  uint16_t blackLevel16 = 0;             ///< Scaled to 16 bits.
  std::byte cameraCalibration[40] = {};  ///< Code 198.
};
static_assert(sizeof(sPlainSettings) == 144 && offsetof(sPlainSettings, fovDelta) == 32 &&
              offsetof(sPlainSettings, zoom1xFesCrop) == 48 &&
              offsetof(sPlainSettings, cameraCalibration) == 104);

/// Code 42: the bits a pixel crosses the interface with (the container's when unpacked), and the
/// capture settings word with the format, pack type and the two flags.
[[nodiscard]] uint32_t SifTransferBits(uint32_t format, uint32_t pack);
[[nodiscard]] uint64_t SifSettingsWord(uint64_t word, uint32_t format, uint32_t pack,
                                       uint32_t flag1, uint8_t flag2);

/// Code 198: the first configuration without binning whose width is within 10 pixels of the
/// calibration's aspect times its height; -1 when none is.
[[nodiscard]] int32_t CalibrationConfigurationMatch(
    std::span<const sCImageSensorConfig* const> configurations, uint16_t width, uint16_t height);

/// Code 196: the field-of-view deltas of a pair of u16 ratios (1024 = 1.0). A zero ratio keeps
/// its infinite inverse.
inline void FovDeltaSet(float (&delta)[4], uint16_t h, uint16_t v) {
  delta[0] = static_cast<float>(h) / 1024.0f;
  delta[1] = 1024.0f / static_cast<float>(h);
  delta[2] = static_cast<float>(v) / 1024.0f;
  delta[3] = 1024.0f / static_cast<float>(v);
}

/// The plain property values (read back unchanged) and the words the property table keeps.
struct sPropertyWords {
  uint32_t mipiRecovery = 1;        ///< 0x500.
  uint32_t rawReprocessOption = 0;  ///< 0x503.
  uint32_t gainCap = 0;             ///< 0x53A, 8.8; 0 = none.
  uint32_t exposureCapUs = 0;       ///< 0x53B; 0 = none.
  uint32_t unused0x542 = 0;         ///< 0x542 is the replay control's frame rate.
  uint32_t hostMetadataWord = 0;    ///< 0x551.
  uint32_t sifDmaWord = 0;          ///< 0x571.
  uint32_t replayMetadataWord = 0;  ///< 0x573.
  uint32_t sifrBufferWord = 0;      ///< 0x574.
  uint32_t sifErrorWord = 0;        ///< 0x5A0.
  uint32_t requestWord = 0;         ///< 0x580.
  uint32_t sensorBus = 0;           ///< 0x599.
  uint32_t projectorOptions = 0;    ///< 0x5A1.
  uint32_t streamDebug = 0;         ///< 0x5A2.
  uint32_t presenceWindow = 0;      ///< 0x5A3: value + 0x3FC.
  uint32_t tofFlags = 0;            ///< 0x5D0.
  uint32_t statisticsInterval = 1;  ///< 0x530; never 0.
  uint8_t blackLevelFlag = 0;       ///< 0x507.
  uint8_t frameEndFlag = 0;         ///< 0x53F.
  uint8_t hostMetadataFlag = 0;     ///< 0x543.
  uint8_t filterFlag572 = 0;
  uint8_t projectorSelection = 0;  ///< 0x5A4.
  uint8_t filterFlag5C1 = 0;
  uint8_t filterFlag5C2 = 0;
  uint8_t filterFlag50C = 0;
  uint8_t stopCapture = 0;  ///< 0x53C.
  uint8_t reserved[3] = {};
};
static_assert(sizeof(sPropertyWords) == 80 && offsetof(sPropertyWords, blackLevelFlag) == 68);
inline constexpr uint32_t kPresenceWindowBias = 0x3FC;
inline constexpr uint32_t kSensorBusDummy = 0xFFFF;
inline constexpr uint32_t kProjectorOptionsDeleteStrobe = 1u << 2;
inline constexpr uint32_t kStreamDebugTorch = 1u << 19;

// ---- The start path's settings ----

/// The packed capture mode word: byte 0 the colour-filter order, byte 1 the streaming mode, byte 2
/// the raw pixel format, byte 3 the raw colour order, bits 32-35 the packing, 36-39 compression,
/// bit 40 a stream flag, bit 48 the compressed-raw flag. CmdSifConfig writes bits 16-23, 32-39,
/// 48 and clears 49-55.
namespace capture_mode {
inline constexpr base::Field kColourOrder{.shift = 0, .width = 8};
inline constexpr base::Field kStreamingMode{.shift = 8, .width = 8};
inline constexpr base::Field kPixelFormat{.shift = 16, .width = 8};
inline constexpr base::Field kRawColourOrder{.shift = 24, .width = 8};
inline constexpr base::Field kPacking{.shift = 32, .width = 4};
inline constexpr base::Field kCompression{.shift = 36, .width = 4};
inline constexpr base::Field kStreamFlag{.shift = 40, .width = 8};
inline constexpr base::Field kCompressedRaw{.shift = 48, .width = 1};
inline constexpr base::Field kSifCleared{.shift = 49, .width = 7};
}  // namespace capture_mode

/// Streaming modes (eStreamingMode).
enum class eCoreStreamingMode : uint8_t {
  kNoArming = 0,
  kDma = 1,
  kOnTheFly = 2,
  kDmaAndOnTheFly = 4,
  kNoExposureA = 5,
  kNoExposureB = 6,
  kSifDma = 7,
};

/// The raw pixel format byte's DMA output format code; -1 is not supported.
inline constexpr int8_t kDmaFormatOfPixelFormat[16] = {0,  1,  2,  3,  9,  -1, -1, 18,
                                                       -1, -1, -1, 16, -1, -1, 10, 4};
[[nodiscard]] constexpr int32_t DmaFormatOf(uint32_t pixelFormat) {
  return pixelFormat < 16 ? kDmaFormatOfPixelFormat[pixelFormat] : -1;
}

/// The stream-pause duration counter a pause of `ticks` adds to: up to 600,000, 1,500,000,
/// 2,400,000 ticks, and longer.
[[nodiscard]] constexpr size_t PauseBucket(uint64_t ticks) {
  if (ticks <= 600'000) return 0;
  if (ticks <= 1'500'000) return 1;
  if (ticks <= 2'400'000) return 2;
  return 3;
}

/// The frame-done watchdog's period in milliseconds: `multiple` frames at `rate` (8.8 frames a
/// second), multiple × 256,000 / rate in 64 bits, truncated once. 0 when the multiple is all-ones
/// (the watchdog is off) or the rate 0.
[[nodiscard]] constexpr uint32_t FrameDoneWatchdogMs(uint32_t multiple, uint32_t rate) {
  if (multiple == 0xFFFF'FFFF) return 0;
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{multiple} * 256'000, uint64_t{rate}));
}
static_assert(FrameDoneWatchdogMs(4, 15'362) == 66);

/// The settings of the capture start and stop that the commands write and the start path reads,
/// beside the filter's configuration index, frame rate, output size, streaming mode, capture mode
/// and configuration words (capture_mode) and HDR selector.
struct sStartSettings {
  int32_t lastStartedConfig;
  int32_t selectorA;  ///< Two selector words, -1 after a reset.
  int32_t selectorB;
  uint32_t configuredFrameRate;  ///< 8.8.
  uint32_t groupFrameRate;       ///< 8.8; stored by the group wrapper at capture start.
  int32_t testPattern;           ///< -1: none.
  uint32_t nvmOffset;
  uint8_t nvmLoadRequest;
  uint8_t nvmLoadDone;
  uint8_t sifrInUse;
  uint8_t binningShift;
  uint16_t sensorWidth;  ///< The sensor's output of the configuration.
  uint16_t sensorHeight;
  uint16_t requestedWidth;
  uint16_t requestedHeight;
  uint32_t pixelFormat;  ///< Of the configuration (eFEPixelFormat).
  uint16_t secondCrop[2];
  int32_t digitalOffset[2];
  uint32_t captureTaskState;  ///< "ictask": 2 once started.
  uint32_t blackLevel16;      ///< The configuration's, normalised to 16 bits.
  uint16_t frameGain[2];      ///< The per-frame gain words; the first is reset to 256.
  uint8_t streamFlags[16];
  uint32_t hostMetadataConfig;  ///< The configuration the host metadata reports.
  uint32_t rawColourOrder;      ///< eFEFirstPixelType of the sensor's first pixel.
  uint8_t sensorWarmStart;      ///< The sensor keeps its configuration over a warm start.
  uint8_t reserved[7];
};
static_assert(sizeof(sStartSettings) == 100 && offsetof(sStartSettings, nvmOffset) == 24 &&
              offsetof(sStartSettings, streamFlags) == 68 &&
              offsetof(sStartSettings, hostMetadataConfig) == 84);

/// The crops and processing windows of the camera. The commands store pending values with their
/// item flags (items 0-5: sensor crop, digital crop, window 0, windows 1-3, windows 5-6, window
/// 4); the frame path applies them.
struct sWindowBlock {
  static constexpr size_t kItems = 6;
  uint8_t itemPending[kItems];
  uint8_t pendingSettings;  ///< Window settings wait for the stream start.
  uint8_t sifZoomPending;   ///< A whole zoom record waits for the SIF path.
  // What is applied.
  wire::sBTRect sensorCrop;
  wire::sBTRect digitalCrop;
  wire::sBTRect ispInputCrop;
  wire::sRectSize ispInputSize;
  uint32_t zoomFactor[2];  ///< Thousandths; 1,000 = no zoom.
  int32_t zoomOffset[2];
  uint16_t scaleWords[2];
  uint16_t pendingScaleWords[2];
  // The processing-window set the commands write.
  wire::sBTRect cropA;    ///< Item 0: the sensor crop.
  wire::sBTRect cropB;    ///< Item 1: the digital crop.
  wire::sBTRect window0;  ///< Item 2, and FSCLSizeSet's.
  wire::sRectSize window0Size;
  wire::sBTRect window123[3];
  wire::sRectSize window123Size[3];
  wire::sBTRect output1[3];
  wire::sBTRect output2[3];
  wire::sBTRect window4;
  wire::sRectSize window4Size;
  wire::sBTRect window56[2];
  uint32_t zoomMode;
  uint8_t zoomTail[4];
  uint32_t zoomValue;
  uint8_t zoomByte;
  uint8_t reserved[3];
  sZoomParam pendingSifZoom;
};
static_assert(offsetof(sWindowBlock, sensorCrop) == 8 && offsetof(sWindowBlock, cropA) == 88 &&
              offsetof(sWindowBlock, window123) == 144 &&
              offsetof(sWindowBlock, pendingSifZoom) == 384 && sizeof(sWindowBlock) == 688);

}  // namespace q6isp::core_cmd
