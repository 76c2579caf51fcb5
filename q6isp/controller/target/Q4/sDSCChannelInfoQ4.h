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
#include "q6isp/service/NoiseModel/noise_model_curve.h"
#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"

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
struct sTFBuffers;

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

  // The temporal filter.
  sTFBuffers* tfBuffers;  ///< Not null while temporal filtering runs.
  uint8_t motionHistoryOn;
  uint8_t tfEnabled;
  uint8_t tfState;  ///< 2 once the reference buffer is configured.
  uint16_t tfConfigA;
  uint16_t tfConfigB;
  uint32_t tfStride;  ///< Of the reference frame, bytes.
  uint64_t tfBuffer;  ///< The reference frame's device address; 0 without one.
  uint64_t tfSecondBuffer;
  uint32_t tfSecondBufferSize;

  // The noise filters.
  uint16_t rnfRadiusScale;
  uint8_t rnfRadialGainsSet;
  uint8_t snfEnabled;

  // The vision raw resize.
  q6isp::wire::sBTRect visionRawCrop;
  uint16_t visionRawWidth;
  uint16_t visionRawHeight;
  uint32_t visionRawFormat;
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
              offsetof(sDSCChannelInfoQ4, tfBuffers) == 264 &&
              offsetof(sDSCChannelInfoQ4, tfBuffer) == 288 &&
              offsetof(sDSCChannelInfoQ4, visionRawCrop) == 312 &&
              sizeof(sDSCChannelInfoQ4) == 336);
