// The start-up values of a channel's exposure, white-balance, focus and tone loops, the tone and
// focus switches the channel commands use, and the preview scaler's choice.
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/host_metadata_af.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = q6isp::controller::log_source::kBase;
// These start-up values go to the exposure filter unscaled, in the filter's own units. The sensor
// number below them is compared with the channel's sensorId, so the transition point reaches that
// one sensor only.
constexpr uint32_t kStabilityToUnstable = 8;
constexpr uint16_t kEvMinusLow = 2083;
constexpr uint16_t kEvMinusHigh = 7692;
constexpr uint8_t kConvergenceSpeed = 128;
constexpr uint32_t kTransitionSensor = 329;
constexpr uint32_t kTransitionPoint = 50;
// 1.0 in the scale of the calibration bias, where 16384 stands for 1.0.
constexpr uint16_t kUnity = 16384;
/// The focus default block: {50, 50, 900, 900}.
constexpr uint16_t kFocusDefaults[4] = {50, 50, 900, 900};
// DefaultSetupAF hands the tuning's table to the engine through a pointer cast. This check catches
// a change of size in either type, but not a reordering of fields, so change both layouts
// together.
static_assert(sizeof(sPeakTrackingSpeedTable) == sizeof(sFocusPeakTrackingSpeedTable));

// Null when the tuning service does not exist, and callers also test the result before use. The
// tuning is optional: without it the loops still get their fixed defaults.
CSensorTuningParam* TuningOf(unsigned long channel) {
  CTuningParamService* service = CTuningParamService::instance;
  return service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(channel))
                            : nullptr;
}

}  // namespace

// A channel without record or exposure filter answers 0 and is left alone. Otherwise each setter's
// answer replaces the one before, so the caller sees that of the last setter that ran: the
// transition point for sensor 329, else the flicker, lux or convergence call, depending on what
// the tuning holds.
int CDSControllerBase::DefaultSetupAE(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  auto* ae = info != nullptr ? static_cast<CAEVelmo*>(info->aeFilter) : nullptr;
  if (ae == nullptr) return 0;
  int result = ae->StabilityToUnstableSet(channel, kStabilityToUnstable, true);
  result = ae->EVMinusMinMaxSet(channel, kEvMinusLow, kEvMinusHigh, true);
  result = ae->ConvergenceSpeedSet(channel, kConvergenceSpeed, kConvergenceSpeed, true);
  if (CSensorTuningParam* tuning = TuningOf(channel)) {
    if (const sLuxCalcParams* lux = tuning->LuxCalcParams()) {
      result = ae->LuxCalcParamsSet(channel, lux, true);
    }
    // The tuning's flicker record is the detector's tuning as the exposure filter takes it.
    if (const sFlickerParameters* flicker = tuning->FlickerParameters()) {
      result = ae->FlickerDetectionTuningParamsConfigure(
          channel, reinterpret_cast<const sAntiFlickerTuningParamters*>(flicker));
    }
  }
  if (info->config.sensorId == kTransitionSensor) {
    result = ae->ContextSwitchTransitionPointSet(channel, kTransitionPoint);
  }
  return result;
}

// Needs both the white-balance filter and the capture filter, which supplies the module's
// calibration; if either is absent nothing is set and the answer is 0.
int CDSControllerBase::DefaultSetupAWB(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  auto* awb = info != nullptr ? static_cast<CAWBVelmo*>(info->awbFilter) : nullptr;
  if (awb == nullptr || info->captureFilter == nullptr) return 0;
  // Zeroed first because the query's answer is ignored: if it fills in nothing, moduleByte[1]
  // stays 0 and the unity bias is used.
  q6isp::sCICHwInfo hw{};
  (void)info->captureFilter->HwInfoGet(channel, &hw, false);
  uint16_t bias[4] = {kUnity, kUnity, kUnity, kUnity};
  if (hw.moduleByte[1] != 0) {
    for (size_t n = 0; n < 4; ++n) bias[n] = hw.moduleC[n];
  }
  (void)awb->SensorCalBiasSet(channel, bias);
  // The same bias goes to every channel that the filter reports through ChannelInMF, so those
  // channels share this module's calibration.
  for (size_t k = 0; k < channelCount_; ++k) {
    if (awb->ChannelInMF(k)) (void)awb->SensorCalBiasChannelSet(k, bias);
  }
  (void)awb->PreflashRunCntSet(channel, 1, 1, true);
  // The method's answer is that of this call alone; the results of the bias and pre-flash calls
  // are dropped.
  const sBTRGB16 gains{6816, 4096, 6464};
  return awb->GainsUnderFlashSet(channel, &gains, true);
}

int CDSControllerBase::DefaultSetupAF(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return 0;
  // The focus engine comes from the image flow, not from the channel record as the other two
  // filters do, so it can be null while the record exists.
  CAFVelmo* af = imageFlow_ != nullptr ? imageFlow_->AFGet(channel) : nullptr;
  CSensorTuningParam* tuning = TuningOf(channel);
  if (af != nullptr && tuning != nullptr) {
    // The tuning's table is the engine's own layout, and a constant: the engine keeps the pointer.
    if (const sPeakTrackingSpeedTable* speeds = tuning->PeakTrackingSpeedTable()) {
      (void)af->FocusPeakTrackingSpeedTableSet(
          channel, reinterpret_cast<const sFocusPeakTrackingSpeedTable*>(speeds));
    }
  }
  // Written even without engine or tuning, since the block lives in the channel record; the flag
  // then marks it as set.
  for (size_t n = 0; n < 4; ++n) info->config.focusDefaults[n] = kFocusDefaults[n];
  info->config.focusDefaultsSet = true;
  return 0;
}

namespace {

// Shared lookup of the focus commands below. They treat a null engine as nothing to do and answer
// 0, which the caller cannot tell from success.
CAFVelmo* FocusOf(CImageFlow* graph, unsigned long channel) {
  return graph != nullptr ? graph->AFGet(channel) : nullptr;
}

}  // namespace

int CDSControllerBase::AFPeakTrackingEnable(unsigned long channel, bool enable) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr ? af->PeakTrackingEnable(channel, enable, true) : 0;
}

int CDSControllerBase::AFPeakTrackingStart(unsigned long channel, uint32_t direction,
                                           uint32_t speed) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr ? af->PeakTrackingStart(channel, direction, speed, true) : 0;
}

// The engine takes 16 bits, so only the low half of the mode arrives: 0x10001 would be set as 1.
int CDSControllerBase::AFFocusModeSet(unsigned long channel, uint32_t mode) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr ? af->FocusModeSet(channel, static_cast<uint16_t>(mode), true) : 0;
}

// The pointer must be valid, as it is written on every path: 0 without an engine, else the 16-bit
// value widened.
int CDSControllerBase::AFFocusModeGet(unsigned long channel, uint32_t* mode) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  uint16_t value = 0;
  const int result = af != nullptr ? af->FocusModeGet(channel, &value, true) : 0;
  *mode = value;
  return result;
}

int CDSControllerBase::AFMatrixModeConfigSet(unsigned long channel, const void* config) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr
             ? af->MatrixModeConfigSet(
                   channel,
                   static_cast<const q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigSet*>(config),
                   true)
             : 0;
}

// Without an engine the caller's record is left untouched although the answer is 0, unlike
// AFFocusModeGet, which stores a 0.
int CDSControllerBase::AFMatrixModeConfigGet(unsigned long channel, void* config) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr
             ? af->MatrixModeConfigGet(
                   channel, static_cast<q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigGet*>(config),
                   true)
             : 0;
}

int CDSControllerBase::AFMatrixModeDebugGet(unsigned long channel, void* record) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr
             ? af->MatrixModeDebugGet(
                   channel, static_cast<q6isp::wire::sCIspCmdVelmoChAFMatrixModeDebugGet*>(record),
                   true)
             : 0;
}

int CDSControllerBase::AFOverrideFocusPos(unsigned long channel, uint32_t position) {
  CAFVelmo* af = FocusOf(imageFlow_, channel);
  return af != nullptr ? af->FocusPosOverride(channel, static_cast<uint16_t>(position), true) : 0;
}

int CDSControllerBase::PipelineFrequencyRequest(sDSCChannelInfo*) {
  VRN_ERROR("%s: %s not implemented!", NameGet(), "PipelineFrequencyRequest");
  return 0;
}

// The preview-scaler switch wins: with it on the choice is 2, whatever the outputs do. With it
// off, the choice is 1 while output 0 is disabled and 0 while it is enabled.
int CDSControllerBase::DeterminePreviewScaler(sDSCChannelInfo* info, unsigned long channel) {
  uint8_t scaler = 0;
  if (info->previewScalerEnable) {
    scaler = 2;
  } else if (!info->zoom.outputEnable[0]) {
    scaler = 1;
  }
  // Stored before the capture filter is tested, so the record holds the new choice even when the
  // method answers -1.
  info->previewScaler = scaler;
  if (info->captureFilter == nullptr) return -1;
  // The capture filter learns only on or off: choices 1 and 2 both arrive as true, and the
  // difference stays in the channel record.
  return info->captureFilter->PreviewScalerSet(channel, scaler != 0);
}
