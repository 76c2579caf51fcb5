// The two-channel layer's second record of a channel, beside the base's sDSCChannelInfo, and the
// five tables that the generation controller gives every channel record at construction.
//
// The controller keeps one sDSCChannelInfoQ4 per channel, zero-filled when it is made; a channel's
// set-up gives the fields their start values (the statistics stage and filters from the graph,
// the enables, the crop and sizes, the count). The family code adds its own fields behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/service/NoiseModel/noise_model_curve.h"
#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"

class CDepthHistProc;
class CDPCVelmo;
class CFEStat;
class CVisionResize;

/// The per-channel tables of the window commands and the noise models, one allocation a channel.
struct sDSCChannelTablesQ8 {
  static constexpr size_t kAEWindows = 8;
  static constexpr size_t kAWBWindows = 8;
  static constexpr size_t kAFWindows = 16;
  static constexpr size_t kNoiseModels = 13;

  q6isp::wire::sCIspRectNormalized aeWindows[kAEWindows];
  q6isp::wire::sCIspRectNormalized awbWindows[kAWBWindows];
  q6isp::wire::sCIspRectNormalized afWindows[kAFWindows];
  /// The host's window weights; a non-zero weight enables the focus window.
  uint8_t afWindowEnable[kAFWindows];
  /// By sensor configuration mode.
  sSensorNoiseModel noiseModels[kNoiseModels];
};
static_assert(sizeof(q6isp::wire::sCIspRectNormalized) == 8);
static_assert(offsetof(sDSCChannelTablesQ8, awbWindows) == 64 &&
              offsetof(sDSCChannelTablesQ8, afWindows) == 128 &&
              offsetof(sDSCChannelTablesQ8, afWindowEnable) == 256 &&
              offsetof(sDSCChannelTablesQ8, noiseModels) == 272 &&
              sizeof(sDSCChannelTablesQ8) == 480);

/// The channel's temporal-filter working buffers while temporal filtering runs.
/// What a context switch of the capture line tells the controller: two words kept for the
/// dual-stream machine's action.
struct sContextSwitchParams {
  uint32_t first;
  uint32_t second;
};

/// The channel's part in the lifecycle: standby, the requests that the configuration reads, and
/// what the start and stop keep between them.
struct sDSCChannelLifecycle {
  uint8_t standby;         ///< The graph channel runs while the capture filter delivers nothing.
  uint8_t standbyRequest;  ///< The last stop asked for standby.
  uint8_t maxClock;        ///< The channel asks for the highest pipeline clock.
  uint8_t secondOutput;    ///< The channel's second output is in use.
  uint8_t property802;     ///< Set by property 0x802; cleared at stop.
  uint8_t ltmEnable[2];    ///< Both set: the local tone mapping runs with the stream.
  uint8_t pyramidEnable;   ///< The auxiliary scaler's pyramid.
  uint8_t pyramidScale0;
  uint8_t pyramidLevels;
  uint8_t stillCaptureFlag[2];
  uint8_t previewFlag;
  uint8_t clrBeTileRequest;
  uint8_t previewScaler;  ///< 1 or 2: the first or second preview scaler; 0 none.
  uint8_t sbsOverride;    ///< 255: none.
  uint8_t rescale;        ///< Dual rescaling in algorithm control.
  uint8_t dualRescale;    ///< The second dual-rescale flag, as last sent.
  uint8_t statsSource;    ///< The secondary statistics feed this channel's statistics.
  uint8_t sensorCropRequest;
  uint8_t decimationEnable[2];
  uint8_t hrStatEnable;
  uint8_t hold;                 ///< Data files of type 18 are not kept.
  uint8_t calibrationConsumer;  ///< Channel 0 hands the depth calibration to its capture filter.
  uint32_t pipeModeRequest;     ///< All bits: none.
  uint32_t decimationRequest;   ///< All bits: none.
  uint32_t pipeCount;
  uint32_t flowKind;
  uint32_t captureMode;
  uint32_t captureConfig;
  uint32_t pyramidStill;
  uint32_t pyramidPreview;
  uint32_t tileParameter;
  uint32_t tuningMark;  ///< 0xBEEF: the tuning's pipe mode is not taken.
  uint32_t sensorCropUseCase;
  uint16_t cropValues[5];
  uint16_t maxInputWidth;
  uint16_t maxInputHeight;
  uint16_t hrStatLines;
  uint16_t hrStatPixels;
  uint16_t ltmWidth;
  uint16_t ltmHeight;
  uint32_t ltmMode;
  uint32_t skipRatio;
  uint32_t syncCount;  ///< S: the channels in sync with this one.
  uint32_t syncDepth;
  uint32_t syncLag;
  uint32_t sessionCount;
  uint32_t setFileVersion[2];
  uint32_t cameraProcessingMode;  ///< 2: bypass; configuration applies only the mode.
  /// Pending zoom factors in 1/1024 (1024: none), their target and flags, applied with the next
  /// configuration.
  uint16_t zoomRequest[3];
  uint8_t zoomTarget;
  uint8_t zoomRequestFlags[2];
  uint16_t fovDelta[2];  ///< The multi-camera field-of-view deltas, given to the capture filter.
  sContextSwitchParams contextSwitch;
  CDepthHistProc* depthHist;
};

/// What the pipeline's configuration reads of the selected sensor mode and keeps between calls.
struct sDSCChannelPipeline {
  uint16_t binningH;  ///< Binning shifts of the sensor mode.
  uint16_t binningV;
  q6isp::wire::sBTRect readoutWindow;  ///< In binned units.
  uint16_t readoutOrigin[2];
  uint16_t lensShadingSize[2];
  uint8_t lensShadingCropOn;  ///< The lens-shading stage works on the cropped image.
  uint8_t skipRawTunables;
  uint8_t statWindowsSet;
  uint8_t outputCropDirty;
  uint32_t defectTableSource;  ///< 1: by defectTableConfig; 2: by the selected configuration.
  uint32_t defectTableConfig;
  uint32_t sensorModeFlags;
  q6isp::wire::sBTRect reprocessOutputCrop;
};

struct sDSCChannelInfoQ4 {
  // Set up with the channel.
  /// The channel's front-end statistics stage: algorithm control's adapter of the channel.
  CFEStat* statStage;
  CDPCVelmo* dpcFilter;
  /// Copied from the graph by the generation's channel set-up.
  CVisionResize* visionResize;
  uint8_t rawNoiseFilterEnable;    ///< 1 at set-up.
  uint8_t defectCorrectionEnable;  ///< 1 at set-up.
  uint8_t setupFlag;               ///< 0 at set-up.
  uint32_t statModeWord;           ///< All bits at set-up.
  uint16_t setupWord;              ///< 0 at set-up.
  uint8_t setupWordFlag;           ///< 0 at set-up.
  /// The vision resize's input crop, centred when first needed.
  q6isp::wire::sBTRect visionResizeCrop;
  /// 216 x 256 when first needed.
  uint16_t visionResizeWidth;
  uint16_t visionResizeHeight;
  uint32_t setupCount;  ///< 4 at set-up.
  /// A data file of type 18: host address and size.
  uint32_t dataFileAddress;
  uint32_t dataFileSize;

  // The statistics geometry of the default configuration, in thousandths of the view.
  uint16_t statBlockH;
  uint16_t statBlockV;
  uint16_t statMarginLeft;
  uint16_t statMarginTop;
  uint16_t statSpanH;
  uint16_t statSpanV;

  // The statistics settings that every configuration re-applies.
  uint8_t aeWindow6Enable;
  uint8_t secondaryLocalHistOff;
  uint8_t setFileCscValid;
  uint8_t setFileColorHistValid;
  uint8_t setFileGammaValid;
  /// In the statistics stage's numbering.
  uint32_t statPixelSource;
  q6isp::sFEStatCSCConfig setFileCsc;
  q6isp::sFEStatColorHistConfig setFileColorHist;
  q6isp::sFEStatCSC2Config csc2Config;
  /// 257 entries starting 12 bytes in, as the set-file holds it; null until the host sets one.
  const uint16_t* setFileGamma;

  // The temporal filter: started while it holds its reference frame (`tfBuffer`).
  uint8_t motionHistoryOn;
  uint8_t tfEnabled;
  uint8_t tfState;  ///< 2 once the reference buffer is configured.
  uint16_t tfConfigA;
  uint16_t tfConfigB;
  uint32_t tfStride;  ///< Of the reference frame, bytes.
  uint64_t tfBuffer;  ///< The reference frame's device address; 0 without one.
  uint64_t tfSecondBuffer;
  uint32_t tfSecondBufferSize;

  /// Temporal filtering is started: its reference frame is held.
  bool TemporalFilterStarted() const { return tfBuffer != 0; }

  // The noise filters.
  uint16_t rnfRadiusScale;
  uint8_t rnfRadialGainsSet;
  uint8_t snfEnabled;

  // The vision raw resize.
  q6isp::wire::sBTRect visionRawCrop;
  uint16_t visionRawWidth;
  uint16_t visionRawHeight;
  uint32_t visionRawFormat;

  sDSCChannelLifecycle lifecycle;
  sDSCChannelPipeline pipeline;

  /// The projector row of the last manual exposure with the projector. The capture filter keeps
  /// only its address with the queued command and copies the row when the command runs, at a
  /// later frame edge, so the row lives with the channel.
  q6isp::ProjectorMode manualProjector;
};
static_assert(offsetof(sDSCChannelInfoQ4, rawNoiseFilterEnable) == 24 &&
              offsetof(sDSCChannelInfoQ4, statModeWord) == 28 &&
              offsetof(sDSCChannelInfoQ4, visionResizeCrop) == 35 &&
              offsetof(sDSCChannelInfoQ4, setupCount) == 56 &&
              offsetof(sDSCChannelInfoQ4, dataFileSize) == 64 &&
              offsetof(sDSCChannelInfoQ4, statBlockH) == 68 &&
              offsetof(sDSCChannelInfoQ4, statPixelSource) == 88 &&
              offsetof(sDSCChannelInfoQ4, setFileCsc) == 92 &&
              offsetof(sDSCChannelInfoQ4, setFileGamma) == 256 &&
              offsetof(sDSCChannelInfoQ4, tfBuffer) == 280 &&
              offsetof(sDSCChannelInfoQ4, visionRawCrop) == 304 &&
              offsetof(sDSCChannelInfoQ4, lifecycle) == 328);
