// The channel controller's record of one camera channel (`sDSCChannelInfo`), one per channel,
// zero-filled at initialisation and then given the defaults that `ChannelCommonInit` restores.
//
// It is composed of one plain sub-record per concern; each field has one name, in one of them.
// Only the controller's command path writes it (one host command at a time), so nothing here is
// locked. The generation layers keep their own per-channel records beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/block_switches.h"
#include "q6isp/controller/channel_command_state.h"
#include "q6isp/controller/zoom_geometry.h"
#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"
#include "q6isp/wire/zoom_commands.h"

class CAFBase;
class CAFilterBase;
class CAMFBase;
class CBufferPoolDynamic;
class CBufferPoolStatic;
class CICBase;
class CPipe;
class CToneCurve;
struct sSensorNoiseModel;

namespace q6isp {

/// The channel's buffer-pool slots; the global pool index is 31 × channel + slot.
inline constexpr size_t kPoolSlots = 29;
inline constexpr size_t kPoolsPerChannel = 31;
/// Back-end outputs 0 and 1, the capture output 2, and output 3 (stored, with no pool).
inline constexpr size_t kOutputCount = 4;

/// One back-end output as the host configured it (0x0B01, 0x0B09 and the YCC output).
struct sDSCOutput {
  /// Cleared on every configure.
  uint32_t leading[2];
  /// Size and place of the output image: width and height are the output size.
  wire::sBTRect window;
  uint32_t format;
  uint32_t range;
  /// Bytes a line of each plane, as the host gave them.
  uint32_t stride[3];
  uint32_t bufferWidth;
  uint32_t bufferHeight;
  uint32_t paddingRows;
  bool compression;
  bool enable;
};
static_assert(sizeof(sDSCOutput) == 60 && offsetof(sDSCOutput, window) == 8);

/// Pools and outputs.
struct sDSCChannelPools {
  CBufferPoolDynamic* slot[kPoolSlots];
  /// "ControllerMetaBP": two buffers of controller metadata.
  CBufferPoolStatic* metaPool;
  bool recyclingActive;
  /// 0 recycle every buffer, 1 only empty ones.
  uint8_t recycleMode;
  bool packedRaw;
  /// Recycling took the graph's sink away when it started (mode 0); its stop binds it again,
  /// whatever mode the host set meanwhile.
  bool sinkUnbound;
  uint32_t rawFormat;
  uint32_t rawPackType;
  /// The raw image of the configuration.
  uint32_t rawWidth;
  uint32_t rawHeight;
  /// What the sensor delivers, and what the pipeline processes (width shifted by the tuning).
  uint16_t sensorRawWidth;
  uint16_t sensorRawHeight;
  uint16_t processingRawWidth;
  uint16_t processingRawHeight;
  /// The raw source that the host chose, and the sensor-raw output switch.
  uint32_t rawSourceKind;
  bool sensorRawEnable;
  /// The host gave "SensorRaw" its geometry: its line then stays across configurations.
  bool sensorRawStrideSet;
  /// 1: the local raw pool is the shared one.
  uint32_t localRawPool;
  uint8_t localCaptureCount;
  uint32_t thumbnailCount;
  bool splitPDEnable;
  uint32_t splitPDSize;
  uint32_t splitPDAlignment;
  sDSCOutput outputs[kOutputCount];
  bool outputConfigPending;
};
static_assert(sizeof(sDSCChannelPools) == 544 && offsetof(sDSCChannelPools, outputs) == 300);

/// The selected sensor configuration and what the module told at set-up.
struct sDSCChannelConfig {
  /// The selected configuration: 0xFFFF (or all bits) when none is selected.
  uint32_t sensorConfig;
  /// The configuration last put into effect (printed as configNum), and the one before it.
  uint32_t currentConfig;
  uint32_t previousConfig;
  /// The context-switch configuration; 0xFFFF for none.
  uint32_t contextSwitchConfig;
  /// 2: frames are replayed from the host.
  uint32_t inputMode;
  uint32_t streamingMode;
  /// What the capture filter answered for the current configuration.
  sCICConfigurationGet cachedConfig;
  uint32_t sensorId;
  uint32_t bayerFirstPixel;
  uint32_t sensorType;
  /// The module's stabiliser: 0 none.
  uint32_t oisKind;
  /// The lens-position sensor's flags (hardware-information flag bits 1 and 2), and the module
  /// byte.
  bool apsFlagA;
  bool apsFlagB;
  uint8_t moduleByte;
  /// 16384 = 1.0.
  uint16_t inverseGain[2];
  uint16_t nativeFocusMin;
  uint16_t nativeFocusMax;
  /// 8.8 frames per second.
  uint32_t frameRate;
  /// The flow's streaming mode, and the one the host asked for.
  uint32_t pipeMode;
  uint32_t pipeModeRequest;
  /// The largest input the channel's flow takes.
  uint32_t maxInputWidth;
  uint32_t maxInputHeight;
  /// SIFR: the front end halves the image; its capture mode.
  bool sifrEnable;
  uint32_t sifrMode;
  uint32_t blackLevel;
  uint32_t whiteLevel;
  uint32_t pixelFormat;
  uint32_t rawReprocessMode;
  bool flowEnable;
  uint32_t flowType;
  /// 255 until the flow type is known, then 2 or 4.
  uint16_t flowParameter;
  /// Nothing writes it: stays 0.
  uint8_t dualFlowRequest;
  /// Q10: zoom factors up to it stay on the front end.
  uint16_t zoomThreshold;
  uint16_t zoomSecond;
  /// Frame-history depth: the local buffers kept.
  uint32_t localBufferDepth;
  /// The pending set-file size. Nothing writes it: stays 0.
  uint32_t setFileSize;
  /// The set files of every channel: id and version.
  uint32_t setFileId[6];
  uint32_t setFileVersion[6];
  /// The tuning's down-scaling shift of the configuration.
  uint8_t tuningShift;
  /// Full-resolution capture of a quad sensor, and its mode.
  bool quadCapture;
  uint32_t quadCaptureMode;
  /// The auxiliary pyramid output is on.
  bool auxPyramid;
  /// The focus default block and its switch.
  uint16_t focusDefaults[4];
  bool focusDefaultsSet;
};
static_assert(sizeof(sDSCChannelConfig) == 432);

/// Exposure, white balance, focus and tone switches.
struct sDSC3ASwitches {
  bool aeEnabled;
  /// Set by a successful exposure update-suspend, cleared by the resume.
  bool aeSuspended;
  bool awbEnabled;
  bool highFrameRateFocus;
  bool toneCurveEnabled;
  /// The LTM path leaves the tone curve alone.
  bool toneCurveHeld;
  uint8_t ltmToneCurveSelect;
  /// As the tuning gives it (4096 for none), and the context switch's limit.
  uint32_t aeMaxGain;
  uint32_t contextSwitchGainLimit;
  /// The exposure filter's virtual frame sizes, lines.
  uint32_t minVirtualFrameSize;
  uint32_t maxVirtualFrameSize;
  /// The context switch, and its largest capture size.
  uint32_t contextSwitch;
  uint64_t contextSwitchCaptureSize[2];
  /// The flash word of the main-flash parameters (4096 by default).
  uint32_t flashWord;
};
static_assert(sizeof(sDSC3ASwitches) == 56);

/// Colour calibration of the module.
struct sDSCColorCal {
  bool absCalValid;
  bool dualReCalValid;
  bool idealValid;
  /// Low-CCT R/G and B/G, high-CCT R/G and B/G; 16384 = 1.0.
  uint16_t ideal[4];
  uint16_t bias[4];
  /// The host's values that replace the module's while the switch is set.
  bool absOverrideEnable;
  uint16_t absOverride[4];
};
static_assert(sizeof(sDSCColorCal) == 30 && offsetof(sDSCColorCal, absOverride) == 22);

/// Face detection.
struct sDSCFaceDetection {
  /// 0 disabled, 1 enabled, 2 running.
  uint32_t state;
  uint32_t maxFaceCount;
  uint32_t faceCount;
  /// Bit 0 the neural detector, bit 1 the one fed by the vision raw-resize output.
  uint32_t enableMask;
  /// What the detector is fed.
  uint32_t inputWidth;
  uint32_t inputHeight;
  /// x, y, width, height in thousandths of the reference rectangle.
  uint32_t window[4];
  /// x, y, width, height in pixels of the scaler input.
  uint32_t crop[4];
  /// 1: the crop is mapped into the front-end domain.
  uint32_t inputMode;
  /// The output-0 crop the window is relative to.
  const wire::sBTRect* reference;
  /// The detector's input rectangle as the processor reports it.
  uint16_t processorRect[4];
  // From the selected sensor configuration.
  uint8_t scaleCode[2];
  bool doubling;
  bool fesSizeSet;
  uint32_t fesOutput[2];
  uint16_t sourceSize[2];
  uint32_t frontEndRect[4];
  uint32_t domainSize[2];
};
static_assert(sizeof(sDSCFaceDetection) == 120 && offsetof(sDSCFaceDetection, reference) == 64);

/// Statistics and focus windows. The host's window tables live in the generation's per-channel
/// tables; the record points at them (null until the generation sets them).
struct sDSCWindows {
  static constexpr size_t kAfWindows = 16;
  static constexpr size_t kAeWindows = 8;
  static constexpr size_t kAwbWindows = 8;
  /// The view that the statistics windows are relative to; null until the statistics exist.
  const wire::sBTRect* statViewRect;
  uint8_t statDecimationH;
  uint8_t statDecimationV;
  wire::sCIspRectNormalized* aeWindows;
  wire::sCIspRectNormalized* awbWindows;
  wire::sCIspRectNormalized* afWindows;
  uint8_t* afWindowEnable;
  sSensorNoiseModel* noiseModels;
  bool fdStatWindowEnable;
  bool fpnsWindowEnable;
  wire::sCIspRectNormalized fpnsWindow;
  bool localHistEnable;
  bool localHistForce;
  /// This channel's statistics pipe serves its partner as secondary pipe.
  bool secondaryStatBound;
  bool secondaryStatActive;
  bool useSecondaryStatAF;
  /// The lens-shading statistics region is in use.
  bool lensShadingCrop;
  /// The host's last focus-now parameters, as received.
  std::byte lastFocusNow[44];
  /// The window block (48 bytes of coordinates) and its copy across a context switch.
  std::array<uint16_t, 24> block;
  std::array<uint16_t, 24> savedBlock;
  uint32_t weights[2];
  uint16_t blockSize[2];
};
static_assert(sizeof(sDSCWindows) == 224 && offsetof(sDSCWindows, aeWindows) == 16);

/// Brackets and multi-frame captures.
struct sDSCBrackets {
  static constexpr size_t kFocusFrames = 12;
  /// -1 while none is set.
  int32_t bracketMode;
  uint32_t bracketTag;
  uint32_t bracketCaptureType;
  uint32_t syncRole;
  struct FocusList {
    uint16_t count;
    uint16_t position[kFocusFrames];
    uint16_t second[kFocusFrames];
  } bracketFocusList;
};
static_assert(sizeof(sDSCBrackets) == 68 && offsetof(sDSCBrackets, bracketFocusList) == 16);

/// General processing (offline requests of the host).
struct sDSCGeneralProcess {
  static constexpr size_t kBuffers = 8;
  void* generalProcessBuffers[kBuffers];
};
static_assert(sizeof(sDSCGeneralProcess) == 64);

}  // namespace q6isp

struct sDSCChannelInfo {
  /// The record's number.
  uint64_t channel;

  // The channel's filters, set by the generation controller.
  CICBase* captureFilter;
  CAFBase* afFilter;
  CAMFBase* aeFilter;
  /// Null when the channel has no white balance.
  CAMFBase* awbFilter;
  CAFilterBase* lscFilter;
  CAFilterBase* ltmFilter;
  CToneCurve* toneCurveFilter;

  // The channel's pipes.
  CPipe* notificationPipe;
  CPipe* reprocessPipe;
  CPipe* offlineFDPipe;
  CPipe* generalProcessPipe;
  CPipe* userAgentPipe;
  CPipe* offlineFDDcnPipe;

  /// The channel is set up; its back end is initialised; it stands by (or is asked to).
  bool setUp;
  bool backEndInited;
  bool standby;
  bool standbyRequest;
  /// The camera is started: the channel streams.
  bool streaming;
  /// The focus actuator of the module.
  bool focusSupported;
  /// Multi-camera switch of the channel, and its word (-1 when the switch is cleared).
  bool multiCamEnable;
  uint32_t multiCamWord;
  /// The second camera of a synchronised pair skips frames: its switch, its ratio and the least
  /// ratio of its group.
  bool slaveFrameSkipping;
  uint32_t frameSkippingRatio;
  uint32_t minFrameSkippingRatio;
  /// The preview scaler chosen (0, 1, 2), and the preview-scaler switch.
  uint8_t previewScaler;
  bool previewScalerEnable;
  /// Set on the boards 44, 45 and 180-183.
  bool boardFlag;
  /// Controller properties kept in the record: 1 (the requested rate), 4, and 4352-4353.
  uint32_t requestedRate;
  uint32_t property4;
  uint8_t property4352[2];
  /// A zoom of CISP_CMD_MULTICAM_ZOOM was taken for the channel, and its entry.
  uint16_t multiCamZoomSet;
  q6isp::wire::sCIspMultiCamZoomEntry multiCamZoomEntry;

  q6isp::sDSCChannelPools pools;
  q6isp::sDSCChannelConfig config;
  q6isp::sDSC3ASwitches switches;
  q6isp::sDSCColorCal colorCal;
  q6isp::sDSCFaceDetection fd;
  q6isp::sDSCZoomGeometry zoom;
  q6isp::sDSCWindows windows;
  q6isp::sDSCBrackets brackets;
  q6isp::sDSCGeneralProcess generalProcess;

  /// The processing-block commands' switches.
  q6isp::sDSCBlockSwitches blocks;

  // The command families' own state.
  q6isp::sDSCChannelCommandState commands;
};
static_assert(sizeof(sDSCChannelInfo) == 2528 && offsetof(sDSCChannelInfo, pools) == 160 &&
              offsetof(sDSCChannelInfo, config) == 704 && offsetof(sDSCChannelInfo, zoom) == 1344 &&
              offsetof(sDSCChannelInfo, windows) == 1688);
