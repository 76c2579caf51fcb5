// The exposure family's rows that decide more than a value: frame-rate limits against the selected
// sensor mode, manual exposure and integration time against the mode's frame-rate range and the
// exposure filter's state, the exposure/gain table with its flicker check, the bracketing modes
// and the flash trigger, which gathers focus, synchronisation and exposure state into one request.
//
// Frame rates are 8.8 frames per second; 256,000,000 ÷ a frame rate is a frame time in µs. A
// minimum frame rate of 0 sets no limit.
#include "base/arithmetic.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/channel_cmd_math.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/rows_exposure.h"
#include "q6isp/controller/sync_set.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::controller;
using namespace q6isp::controller::exposure;
namespace wire = q6isp::wire;

namespace {

constexpr auto kAnyContext = static_cast<eContextSwitchConfiguration>(-1);
/// The last entry of a flicker-free table lasts longer than 1/90 s.
constexpr uint64_t kFlickerFreeNs = 11'111'111;
// Properties.
constexpr uint32_t kCaptureGainCap = 0x53A;
// Written with the same value that the exposure filter gets in IntegrationTimeMaxSet, so that both
// limits agree.
constexpr uint32_t kCaptureIntegrationTimeMax = 0x53B;
constexpr uint32_t kCaptureMasterSlaveRatio = 0x534;
constexpr uint32_t kCaptureFlashCameraMask = 0x5A6;
constexpr uint32_t kExposureMaxAdjustment = 0x103;
// Suspend and resume are two properties, each written with 1; writing 0 to the first is not how
// the handlers resume.
constexpr uint32_t kToneCurveRatioSuspend = 0xA01;
constexpr uint32_t kToneCurveRatioResume = 0xA02;
constexpr uint32_t kToneMappingAEMode = 0x203;
/// How long an exposure-mode set waits for the tone-mapping filter, which answers its AE-mode
/// property only with its next buffer: a second (1 ms ticks), many frames at every preview rate.
constexpr os::Timeout kToneMappingAEModeWait = 1'000;
constexpr uint32_t kFocusPreFlashHint = 0x741;
constexpr uint32_t kFocusFlashHint = 0x737;
constexpr uint32_t kFocusFlashPending = 0x736;
constexpr uint32_t kChronelFlashMask = 0xD07;
/// The strength that a speed change gives the tone-mapping filter.
constexpr unsigned int kSpeedFilterStrength = 0x80;

using Word = wire::sCIspControllerCmdHdrCh;

// Both the 16-bit and the 32-bit all-ones value count as "no mode selected", and the frame-rate
// handlers then touch no filter.
bool NoSensorMode(const sDSCChannelInfo& info) {
  return info.config.sensorConfig == 0xFFFF || info.config.sensorConfig == 0xFFFFFFFF;
}

// Asks for the mode in config.sensorConfig, and the callers pass a zeroed record. On failure they
// must not use the mode's limits, since zeros would read as real values.
int SelectedModeGet(const CommandCall& call, sCICConfigurationGet& mode) {
  return CaptureOf(call).ConfigurationGet(call.info->channel, call.info->config.sensorConfig, &mode,
                                          kAnyContext);
}

// Only logs, at debug level 10 and above. Whether an invalid mode is refused is up to the caller:
// BracketingModeSet fails, StrobeParamSet goes on.
void LogInvalidOisMode(const CDSControllerBase& self, uint32_t mode) {
  if (self.DbgLevelGet() < 10) return;
  CLogger::Error(vrn::prefix::kError, log_source::kBaseChannelCmd, __LINE__,
                 "Invalid OIS bracketing mode  0x%08x\n", mode);
}

}  // namespace

int ExposureCommands::AEStart(CDSControllerBase& self, CommandCall& call) {
  // Start and stop share one controller method, which takes the whole channel word and not just
  // the channel number.
  return self.AEEnable(call.channelWord, true);
}

int ExposureCommands::AEStop(CDSControllerBase& self, CommandCall& call) {
  return self.AEEnable(call.channelWord, false);
}

int ExposureCommands::AGCParamSet(CDSControllerBase& self, CommandCall& call) {
  const uint16_t gain = call.Copy<U16>().value;
  CAEBase* ae = ExposureFilterOf(call);
  // Tested before the capture filter is called, so a channel without an exposure filter fails with
  // its sensor gain unchanged.
  if (ae == nullptr) return kFailed;
  int result = CaptureOf(call).ManualAnalogGainSet(call.info->channel, gain, true);
  // The exposure filter learns the gain after the capture filter has accepted it; a refused gain
  // therefore does not reach its state.
  if (result == 0) result = ae->GainSet(call.info->channel, gain, true);
  Line(self, call, result, Printable(gain));
  return result;
}

int ExposureCommands::SDGCParamSet(CDSControllerBase& self, CommandCall& call) {
  const uint16_t gain = call.Copy<U16>().value;
  // The two digital gains go to the capture filter alone; unlike the analog gain, they are not
  // passed on to the exposure filter.
  const int result = CaptureOf(call).ManualSensorDigitalGainSet(call.info->channel, gain, true);
  Line(self, call, result, Printable(gain));
  return result;
}

int ExposureCommands::DGCParamSet(CDSControllerBase& self, CommandCall& call) {
  const uint16_t gain = call.Copy<U16>().value;
  const int result = CaptureOf(call).ManualDigitalGainSet(call.info->channel, gain, true);
  Line(self, call, result, Printable(gain));
  return result;
}

int ExposureCommands::BiasExposureSet(CDSControllerBase& self, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAEBiasExposureSet>();
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  const uint16_t bias = request.bias;
  // The step goes to the filter together with the bias, but the trace line shows the bias only.
  const int result = ae->ExposureBiasSet(call.info->channel, bias, request.step, true);
  Line(self, call, result, Printable(bias));
  return result;
}

int ExposureCommands::GainCapSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t cap = call.Copy<U32>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  int result = ae->GainCapSet(call.info->channel, cap, true);
  // The cap moves in three steps: exposure filter, channel record, capture filter. If the first
  // refuses, the other two keep the old cap. If the capture filter refuses, the first two already
  // hold the new one and the host gets the failure.
  if (result == 0) {
    call.info->commands.gainCap = cap;
    // Capture properties in this family are addressed by the channel word, while the exposure
    // filter's calls take the plain channel number.
    result = CaptureOf(call).PropertyWrite(call.channelWord, kCaptureGainCap, cap);
  }
  Line(self, call, result, cap);
  return result;
}

int ExposureCommands::IntegrationTimeMaxSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t time = call.Copy<U32>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // A single | makes both calls run even if one fails, and the result is nonzero if either was.
  // The language does not fix which of the two runs first, so neither may rely on the other.
  const int result =
      ae->MaxIntegrationTimeSet(call.info->channel, time, true) |
      CaptureOf(call).PropertyWrite(call.channelWord, kCaptureIntegrationTimeMax, time);
  Line(self, call, result, time);
  return result;
}

int ExposureCommands::ParamGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  sAEControlParam params{};
  const int result = ae->ControlParamGet(call.info->channel, &params);
  if (result != 0) return result;
  auto& reply = call.As<wire::sCIspCmdChAEParamGet>();
  // The order of this list is the order of the words in the reply; moving an entry changes what
  // the host reads.
  const uint32_t words[] = {
      params.brightnessConvSpeed, params.stableRangeGoOut, params.outlierClipCnt,
      params.maxEITOfOneFrameMs,  params.maxAGC,           params.flickerFreq};
  for (size_t n = 0; n < std::size(words); ++n) reply.words[n] = words[n];
  return result;
}

int ExposureCommands::SpeedGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // Both speeds are answered into the same byte: the second one stays.
  uint8_t speed = call.Copy<U8>().value;
  const int result = ae->ConvergenceSpeedGet(call.info->channel, &speed, &speed);
  call.As<U8>().value = speed;
  return result;
}

namespace {
void ToneMappingStrengthRestore(const CommandCall& call) {
  ToneMappingStrengthSet(call, kSpeedFilterStrength);
}
}  // namespace

int ExposureCommands::SpeedSet(CDSControllerBase& self, CommandCall& call) {
  const uint8_t speed = call.Copy<U8>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // One speed serves both directions here; TwoWaySpeedSet gives each its own.
  const int result = ae->ConvergenceSpeedSet(call.info->channel, speed, speed, true);
  Line(self, call, result, Printable(speed));
  // Runs after a refused speed as well, so each speed command that gets as far as the filter
  // leaves the tone-mapping strength at 0x80.
  ToneMappingStrengthRestore(call);
  return result;
}

int ExposureCommands::TwoWaySpeedSet(CDSControllerBase& self, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAE2WaySpeed>();
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // The argument order is light-to-shadow, then shadow-to-light, the same as in TwoWaySpeedGet;
  // swapping them in one place would make the host read back its speeds exchanged.
  const int result = ae->ConvergenceSpeedSet(call.info->channel, request.lightToShadow,
                                             request.shadowToLight, true);
  Line(self, call, result, Printable(request.lightToShadow), Printable(request.shadowToLight));
  ToneMappingStrengthRestore(call);
  return result;
}

int ExposureCommands::TwoWaySpeedGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint8_t lightToShadow = 0, shadowToLight = 0;
  const int result = ae->ConvergenceSpeedGet(call.info->channel, &lightToShadow, &shadowToLight);
  // On failure the record keeps the host's bytes; the locals' zeros are not sent as speeds.
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChAE2WaySpeed>();
    reply.lightToShadow = lightToShadow;
    reply.shadowToLight = shadowToLight;
  }
  return result;
}

int ExposureCommands::LuxCalcParamsSet(CDSControllerBase&, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAELuxCalcParamsSet>();
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  const uint32_t words[2] = {request.params[0], request.params[1]};
  sLuxCalcParams params{};
  // The two words are copied over the filter's structure byte for byte, so the build stops if that
  // structure is no longer 8 bytes long.
  static_assert(sizeof(params) == sizeof(words));
  std::memcpy(&params, words, sizeof(words));
  return ae->LuxCalcParamsSet(call.info->channel, &params, true);
}

int ExposureCommands::PreflashParamSet(CDSControllerBase&, CommandCall& call) {
  const uint32_t first = call.Copy<U32>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  sAEMainFlashParams params{};
  // Reads the parameters, changes one and writes them back, because the host sends just the first
  // word. A failed read ends the command here; going on would overwrite the other words with
  // zeros.
  const int result = ae->MainFlashParamsGet(call.info->channel, &params);
  if (result != 0) return result;
  params.words[0] = first;
  return ae->MainFlashParamsSet(call.info->channel, &params, true);
}

int ExposureCommands::ManualModeSet(CDSControllerBase&, CommandCall& call) {
  const uint8_t mode = call.Copy<U8>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // Only 1 selects the enumerator with value 1; every other byte, such as 2, becomes 0.
  return ae->ManualModeSet(call.info->channel, static_cast<eAEManualMode>(mode == 1), true);
}

int ExposureCommands::ModeGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  eAEMode mode{};
  const int result = ae->OperationModeGet(call.info->channel, &mode);
  // Written on success only, so a failed read does not pass off mode 0 as an answer.
  if (result == 0) call.As<U32>().value = static_cast<uint32_t>(mode);
  return result;
}

int ExposureCommands::PanoLimitSet(CDSControllerBase& self, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAEPanoLimitSet>();
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // Both limits are signed 16-bit values, and Printable keeps the sign, so a limit of -256 is
  // traced as -256.
  const int16_t up = request.up, down = request.down;
  const int result = ae->PanoAELimitSet(call.info->channel, up, down, true);
  Line(self, call, result, Printable(up), Printable(down));
  return result;
}

int ExposureCommands::PanoMaxExposureAdjustmentSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t value = call.Copy<U32>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  const int result = ae->PropertyWrite(call.info->channel, kExposureMaxAdjustment, value, -1);
  Line(self, call, result, static_cast<int>(value));
  return result;
}

int ExposureCommands::PanoMaxExposureAdjustmentGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint32_t value = 0;
  const int result = ae->PropertyRead(call.info->channel, kExposureMaxAdjustment, &value);
  if (result == 0) call.As<U32>().value = value;
  return result;
}

int ExposureCommands::ExposureRatioUpdateSuspend(CDSControllerBase&, CommandCall& call) {
  // Suspend and resume go to the tone-curve filter and not to the exposure filter; a channel
  // without a tone curve answers -1.
  return ToneCurvePropertyWrite(call, kToneCurveRatioSuspend, 1);
}

int ExposureCommands::ExposureRatioUpdateResume(CDSControllerBase&, CommandCall& call) {
  return ToneCurvePropertyWrite(call, kToneCurveRatioResume, 1);
}

int ExposureCommands::EVMinusMinMaxSet(CDSControllerBase& self, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAEEVMinusMinMax>();
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  const uint16_t minimum = request.minimum, maximum = request.maximum;
  const int result = ae->EVMinusMinMaxSet(call.info->channel, minimum, maximum, true);
  Line(self, call, result, Printable(minimum), Printable(maximum));
  return result;
}

int ExposureCommands::EVMinusMinMaxGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint16_t minimum = 0, maximum = 0;
  const int result = ae->EVMinusMinMaxGet(call.info->channel, &minimum, &maximum);
  // Both bounds are answered together or not at all: after a failure the record keeps what the
  // host sent.
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChAEEVMinusMinMax>();
    reply.minimum = minimum;
    reply.maximum = maximum;
  }
  return result;
}

int ExposureCommands::MasterSlaveRatioSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t ratio = call.Copy<U32>().value;
  const int result =
      CaptureOf(call).PropertyWrite(call.channelWord, kCaptureMasterSlaveRatio, ratio);
  Line(self, call, result, ratio);
  return result;
}

int ExposureCommands::StableGet(CDSControllerBase& self, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint8_t stable = 0, under = 0, over = 0;
  const int result = ae->StableGet(call.info->channel, &stable, &under, &over);
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChAEStableGet>();
    reply.stable = stable;
    reply.underExposed = under;
    reply.overExposed = over;
  }
  // Traced in both cases; after a failure the line shows whatever the filter left in the three
  // flags, which start at 0.
  Line(self, call, result, Printable(stable), Printable(under), Printable(over));
  return result;
}

int ExposureCommands::SlowSyncFlashGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  bool enable = false;
  const int result = ae->SlowSyncFlashGet(call.info->channel, &enable);
  if (result == 0) call.As<U8>().value = enable ? 1 : 0;
  return result;
}

int ExposureCommands::SlowSyncFlashSet(CDSControllerBase& self, CommandCall& call) {
  const uint8_t value = call.Copy<U8>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // Any nonzero byte enables it, while the trace line shows the byte as the host sent it.
  const int result = ae->SlowSyncFlashSet(call.info->channel, value != 0, true);
  Line(self, call, result, Printable(value));
  return result;
}

int ExposureCommands::StageDetectEnableSet(CDSControllerBase&, CommandCall& call) {
  const uint8_t value = call.Copy<U8>().value;
  CAEBase* ae = ExposureFilterOf(call);
  // The byte is handed on unchanged, not reduced to 0 or 1, and StageDetectEnableGet returns the
  // filter's byte in the same way.
  return ae != nullptr ? ae->StageDetectEnableSet(call.info->channel, value) : kFailed;
}

int ExposureCommands::StageDetectEnableGet(CDSControllerBase&, CommandCall& call) {
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint8_t value = 0;
  const int result = ae->StageDetectEnableGet(call.info->channel, &value);
  if (result == 0) call.As<U8>().value = value;
  return result;
}

int ExposureCommands::FdaeWeightMultiplierSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t value = call.Copy<U32>().value;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  const int result =
      ae->FdaeWeightMultiplierSet(call.info->channel, static_cast<int32_t>(value), true);
  Line(self, call, result, value);
  return result;
}

// Frame rates and the sensor mode's limits.

namespace {
int FrameRateGet(CDSControllerBase& self, CommandCall& call, bool maximum) {
  // With no mode selected there is no rate to report. The command counts as done, the detail says
  // that it was not applied, and the record's value is left alone, so the host must look at the
  // detail before it uses the value.
  if (NoSensorMode(*call.info)) {
    *call.detail = kDetailNotApplied;
    return kDone;
  }
  call.As<U32>().value = self.AEMinMaxFrameRateGet(call.info, maximum);
  return kDone;
}
}  // namespace

int ExposureCommands::FrameRateMaxGet(CDSControllerBase& self, CommandCall& call) {
  return FrameRateGet(self, call, true);
}

int ExposureCommands::FrameRateMinGet(CDSControllerBase& self, CommandCall& call) {
  return FrameRateGet(self, call, false);
}

int ExposureCommands::FrameRateMaxSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t rate = call.Copy<U32>().value;
  sDSCChannelInfo& info = *call.info;
  int result = kDone;
  if (NoSensorMode(info)) {
    *call.detail = kDetailNotApplied;
  } else {
    // Both the exposure limit and the capture filter's initial frame rate are tried, whichever
    // fails; the rate is recorded only if both accept it.
    result = self.AEMinMaxFrameRateSet(&info, rate, true) |
             CaptureOf(call).InitFrameRateSet(info.channel, rate);
    if (result == 0) {
      // The record keeps 16 bits of the 8.8 rate: 30 fps is 30 × 256 = 7,680, and the largest
      // value, 65,535, is just under 256 fps. The two calls below get the channel record and so
      // must come after this store.
      info.commands.aeMaxFrameRate = static_cast<uint16_t>(rate);
      (void)self.SlaveCameraFrameSkippingControl(&info);
      (void)self.PipelineFrequencyRequest(&info);
    }
  }
  Line(self, call, result, rate);
  return result;
}

int ExposureCommands::FrameRateMinSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t rate = call.Copy<U32>().value;
  sDSCChannelInfo& info = *call.info;
  int result = kDone;
  if (NoSensorMode(info)) {
    *call.detail = kDetailNotApplied;
  } else {
    result = self.AEMinMaxFrameRateSet(&info, rate, false);
    // A new minimum is only recorded; unlike a new maximum, it triggers no frame-skipping or
    // pipeline-frequency update here.
    if (result == 0) info.commands.aeMinFrameRate = static_cast<uint16_t>(rate);
  }
  Line(self, call, result, rate);
  return result;
}

int ExposureCommands::SensorIntegrationTimeMinGet(CDSControllerBase&, CommandCall& call) {
  sCICConfigurationGet mode{};
  const int result = SelectedModeGet(call, mode);
  if (result != 0) return result;
  // The product needs 64 bits: a lineLength of 5,000 already gives 5,000,000,000, more than 32
  // bits hold. A lineLength of 4,000 with a frameTime of 400,000,000 answers 10.
  call.As<U32>().value = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{mode.lineLength} * 1'000'000, uint64_t{mode.frameTime}));
  return result;
}

int ExposureCommands::SensorIntegrationTimeMaxGet(CDSControllerBase&, CommandCall& call) {
  sCICConfigurationGet mode{};
  const int result = SelectedModeGet(call, mode);
  if (result != 0) return result;
  // The longest integration is one frame at the mode's lowest rate. At 15 fps, which is 3,840 in
  // 8.8, that is 256,000,000 / 3,840, about 66,666 µs.
  call.As<U32>().value = math::LongestFrame(mode.minFrameRate);
  return result;
}

// Manual exposure.

int ExposureCommands::IntegrationTimeSet(CDSControllerBase& self, CommandCall& call) {
  const uint32_t requested = call.Copy<U32>().value;
  sDSCChannelInfo& info = *call.info;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint32_t time = requested;
  // The limit applies to a streaming channel only; before that the time goes on as the host gave
  // it, and no mode is read.
  if (info.streaming) {
    sCICConfigurationGet mode{};
    const int result = SelectedModeGet(call, mode);
    if (result != 0) {
      Line(self, call, result, requested);
      return result;
    }
    // A time longer than the longest frame is shortened, not refused. In a mode with a minimum of
    // 15 fps, a request for 100,000 µs becomes about 66,666 µs.
    time = math::LimitedTo(time, math::LongestFrame(mode.minFrameRate));
  }
  int result;
  // While automatic exposure runs, the exposure filter alone gets the time. When it is off or
  // suspended, the capture filter is set directly, and the exposure filter is told afterwards,
  // provided the capture filter accepted the time.
  if (info.switches.aeEnabled && !info.switches.aeSuspended) {
    result = ae->IntegrationTimeSet(info.channel, time, true);
  } else {
    result = CaptureOf(call).ManualExposureTimeSet(info.channel, time, true);
    if (result == 0) result = ae->IntegrationTimeSet(info.channel, time, true);
  }
  // The line carries the time that the host asked for, not the shortened one.
  Line(self, call, result, requested);
  return result;
}

namespace {
int ManualExposureApply(const CommandCall& call, sDSCChannelInfo& info, CAEBase& ae,
                        const wire::sCIspCmdChAEIntegrationGainSet& request, uint32_t exposure) {
  const uint16_t analog = request.analogGain, isp = request.ispGain, digital = request.digitalGain;
  const uint32_t total = math::TotalGain(analog, isp, digital);
  // Manual values are refused while automatic exposure is enabled and not suspended; the host has
  // to stop or suspend it first.
  if (info.switches.aeEnabled && !info.switches.aeSuspended) return kFailed;
  // Past the test above, enabled means enabled but suspended. On a streaming channel in that state
  // the exposure filter takes the whole setting, and the capture filter is not called from here.
  if (info.switches.aeEnabled && info.streaming) {
    return ae.ManualExposureGainSet(info.channel, exposure, analog, isp, digital, request.frameRate,
                                    request.tag, true);
  }
  int result = CaptureOf(call).ManualExposureGainSet(info.channel, exposure, analog, isp, digital,
                                                     request.frameRate, request.tag, true);
  if (result == 0) {
    // The exposure filter is brought in line with what the capture filter accepted. It gets one
    // total gain, cut to 16 bits, in place of the three separate gains, and both calls run even if
    // one fails.
    result = ae.IntegrationTimeSet(info.channel, exposure, true) |
             ae.GainSet(info.channel, static_cast<uint16_t>(total), true);
  }
  return result;
}
}  // namespace

int ExposureCommands::IntegrationGainSet(CDSControllerBase& self, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAEIntegrationGainSet>();
  sDSCChannelInfo& info = *call.info;
  const uint16_t analog = request.analogGain, isp = request.ispGain, digital = request.digitalGain;
  const uint32_t total = math::TotalGain(analog, isp, digital);
  // Printed before any check, so the line shows the host's values even if the command is then
  // refused. A frame rate of 7,680 is shown as 30.0 fps.
  self.Print(
      "[%s] CH = %u cfg %d, Manual AE  [EXP %d, GAIN 0x%x (AG: 0x%x, ISP: 0x%x DG: 0x%x), "
      "FRAMERATE %f fps, tag %u]\n",
      self.NameGet(), call.channelWord, static_cast<int>(info.config.sensorConfig),
      static_cast<int>(request.exposureTime), total, analog, isp, digital,
      static_cast<double>(request.frameRate) / 256.0, static_cast<uint32_t>(request.tag));
  CAEBase* ae = ExposureFilterOf(call);
  int result = ae != nullptr ? kDone : kFailed;
  uint32_t exposure = request.exposureTime;
  if (result == 0 && info.streaming) {
    sCICConfigurationGet mode{};
    result = SelectedModeGet(call, mode);
    // A frame rate of 0 names no rate and skips the test. Otherwise the rate is tested against the
    // mode's range together with the exposure as requested, before the line below shortens it.
    if (result == 0 && request.frameRate != 0 &&
        !math::ManualRateAdmitted(mode.minFrameRate, mode.maxFrameRate, request.frameRate,
                                  exposure)) {
      result = kFailed;
    }
    exposure = math::LimitedTo(exposure, math::LongestFrame(mode.minFrameRate));
  }
  if (result == 0) result = ManualExposureApply(call, info, *ae, request, exposure);
  // The line printed above already stands for a success, so the usual trace is left out; a failure
  // gets a trace of its own with the result.
  if (result == 0) {
    call.Untraced();
  } else {
    Line(self, call, result);
  }
  return result;
}

// The exposure/gain table.

int ExposureCommands::IntegrationTableSet(CDSControllerBase& self, CommandCall& call) {
  const auto& request = call.As<wire::sCIspCmdChAEIntegrationTable>();
  sDSCChannelInfo& info = *call.info;
  const uint32_t type = request.type;
  const uint16_t count = request.count;
  const uint8_t flag = request.flag;
  CAEBase* ae = ExposureFilterOf(call);
  // An unknown type is refused before it is cast to the table type. The message here replaces the
  // usual trace line, which is why the call is marked untraced.
  if (type >= wire::sCIspCmdChAEIntegrationTable::kTypeCount) {
    call.Untraced();
    self.Print("[%s] CH = 0x%x AE ExpGainTable Set invalid type %u, count %u, %d, %s\n",
               self.NameGet(), call.channelWord, type, unsigned{count}, int{flag}, kFailedText);
    return kFailed;
  }
  // A table holds at most 16 entries: a longer one is refused whole.
  if (ae == nullptr || count > wire::sCIspCmdChAEIntegrationTable::kMostEntries) {
    Line(self, call, kFailed, type, Printable(count), Printable(flag));
    return kFailed;
  }
  // Sized for the largest table that passes the check above, and zeroed. With a flag other than 1
  // the filter gets these zeros together with the host's count and flag.
  sCAEExpGainEntry entries[wire::sCIspCmdChAEIntegrationTable::kMostEntries]{};
  if (flag == 1) {
    for (size_t n = 0; n < count; ++n) {
      entries[n].eitNs = request.entries[n].exposureNs;
      entries[n].gain = request.entries[n].gain;
      self.Print("[%s] CH = 0x%x AE ExpGainTable Set exp %llu,  gain 0x%x\n", self.NameGet(),
                 call.channelWord, static_cast<unsigned long long>(entries[n].eitNs),
                 entries[n].gain);
    }
  }
  if (type == wire::sCIspCmdChAEIntegrationTable::kKeptType) {
    // The kept type is saved as the raw record, before the filter is asked, so the saved copy
    // changes even when the filter refuses the table. The size of the saved array sets how many
    // bytes are read from the record.
    std::memcpy(info.commands.aeTableType4, call.record.data(), sizeof(info.commands.aeTableType4));
  }
  const int result = ae->ExpGainTableSet(info.channel, static_cast<eCAETableType>(type), count,
                                         entries, flag, true);
  // Called for every table that gets this far. Only the kept type with flag 3 selects the
  // modulation table; any other type or flag switches the shading back.
  ShadingModulationSelect(call, type == wire::sCIspCmdChAEIntegrationTable::kKeptType && flag == 3);
  // A warning only: the table has already been handed over and the result does not change. A last
  // entry of 8,333,333 ns (1/120 s) prints the message, one of 16,666,667 ns (1/60 s) does not. It
  // reads the host's entries, because the local ones are filled for flag 1 alone.
  if (count != 0 && uint64_t{request.entries[count - 1].exposureNs} <= kFlickerFreeNs) {
    self.Print(
        "[%s] CH = 0x%x AE ExpGainTable Set range too small to be flicker free!!! last entry exp "
        "%llu ns smaller than 1/90s\n",
        self.NameGet(), call.channelWord,
        static_cast<unsigned long long>(request.entries[count - 1].exposureNs));
  }
  Line(self, call, result, type, Printable(count), Printable(flag));
  return result;
}

int ExposureCommands::IntegrationTableGet(CDSControllerBase& self, CommandCall& call) {
  auto& record = call.As<wire::sCIspCmdChAEIntegrationTable>();
  const uint32_t type = record.type;
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  uint16_t count = 0;
  uint8_t flag = 0;
  sCAEExpGainEntry entries[wire::sCIspCmdChAEIntegrationTable::kMostEntries]{};
  const int result = ae->ExpGainTableGet(call.info->channel, static_cast<eCAETableType>(type),
                                         &count, entries, &flag);
  if (result == 0) {
    // The record has room for 16 entries, so a larger count from the filter is cut for the reply
    // and the loop; the trace line still shows the filter's own number.
    const uint16_t copied = std::min(count, wire::sCIspCmdChAEIntegrationTable::kMostEntries);
    record.count = copied;
    record.flag = flag;
    for (size_t n = 0; n < copied; ++n) {
      record.entries[n].exposureNs = entries[n].eitNs;
      record.entries[n].gain = entries[n].gain;
    }
  }
  Line(self, call, result, type, Printable(count), Printable(flag));
  return result;
}

// Bracketing and the exposure mode.

int ExposureCommands::BracketingModeSet(CDSControllerBase& self, CommandCall& call) {
  const auto request = call.Copy<wire::sCIspCmdChAEBracketingModeSet>();
  sDSCChannelInfo& info = *call.info;
  // Going through int16_t keeps the sign, so 0xFFFF is stored as -1 and not as 65,535.
  const int32_t mode = int16_t{request.bracketingMode};
  info.brackets.bracketMode = mode;
  if (self.multiCamSync && CSystemConfigurator::instance != nullptr) {
    const uint32_t master = CSystemConfigurator::instance->MasterChannelGet(info.channel);
    // The master gets the same bracket mode when it is another channel. A channel that is its own
    // master was served by the store above, and a master without a record is skipped.
    sDSCChannelInfo* masterInfo = master != info.channel ? self.ChannelInfoGet(master) : nullptr;
    if (masterInfo != nullptr) masterInfo->brackets.bracketMode = mode;
  }
  const uint32_t ois = request.oisBracketingMode;
  int result = kDone;
  // The bracket mode is already stored at this point. An invalid OIS mode fails the command but
  // leaves the bracket mode changed and the previous OIS mode in force, and the trace line shows
  // both as stored.
  if (math::BracketingOisModeValid(ois)) {
    info.commands.oisBracketingMode = ois;
  } else {
    LogInvalidOisMode(self, ois);
    result = kFailed;
  }
  Line(self, call, result, static_cast<int>(info.brackets.bracketMode),
       static_cast<int>(info.commands.oisBracketingMode));
  return result;
}

int ExposureCommands::ModeSet(CDSControllerBase& self, CommandCall& call) {
  const uint16_t mode = call.Copy<U16>().value;
  sDSCChannelInfo& info = *call.info;
  // A channel that is not streaming answers done, with the detail set to skipped and no trace
  // line; the mode is not remembered for later, so the host must send it again once the stream
  // runs.
  if (!info.streaming) {
    *call.detail = kDetailSkipped;
    call.Untraced();
    return kDone;
  }
  CAEBase* ae = ExposureFilterOf(call);
  if (ae == nullptr) return kFailed;
  // The filter holds the answer until its next buffer, so that the new mode reaches the exposure
  // filter after the tone mapping has taken it. A channel can stream with no frame reaching the
  // filter (a pipeline mode without its statistics, a sensor that went dark), and a host command
  // held for such a frame would never be answered: past the wait, the mode goes on without it.
  if (info.ltmFilter != nullptr)
    (void)info.ltmFilter->PropertyWrite(kToneMappingAEMode, mode == 1, kToneMappingAEModeWait);
  const int result = ae->OperationModeSet(info.channel, static_cast<eAEMode>(mode), true);
  Line(self, call, result, static_cast<int>(mode));
  return result;
}

// The flash trigger.

namespace {
// The channel whose capture filter fires the flash and the channel whose exposure filter works out
// the exposure; they can differ when cameras are synchronised.
struct FlashChannels {
  uint32_t capture;
  uint32_t exposure;
};

FlashChannels FlashChannelsOf(const CDSControllerBase& self, uint32_t channel) {
  // Without synchronisation the channel does both jobs itself.
  if (!self.multiCamSync || CSystemConfigurator::instance == nullptr) return {channel, channel};
  CSystemConfigurator& configurator = *CSystemConfigurator::instance;
  const uint32_t master = configurator.MasterChannelGet(channel);
  // The flash goes through the master channel, but the exposure follows the channel that supplies
  // the statistics when that mode is on. With master 0 and statistics master 1, a trigger on
  // either channel gives capture 0 and exposure 1.
  const uint32_t exposure =
      configurator.StatsMasterModeGet() != 0 ? configurator.StatsMasterGet() : master;
  return {master, exposure};
}

/// The cameras that flash together: those the word names, else the synchronised pair's default.
uint32_t FlashCameraSet(const CDSControllerBase& self, const CommandCall& call) {
  const bool master = Word::kMaster.in(call.channelWord);
  // A channel that is not flagged as master, outside a multi-bit synchronised setup, flashes
  // alone. The empty set also means that FlashFocusFlag counts no cameras.
  if (!master && !(self.multiCamSync && self.multiBitEnable)) return 0;
  const uint32_t named = Word::kChannelMask.as<uint32_t>(call.channelWord);
  return named != 0 ? named : SynchronisedSetDefault(self, call.channel);
}

/// The focus flag of the flash request: the focus filter's pre-flash answer, or the host's hint.
uint8_t FlashFocusFlag(CDSControllerBase& self, const CommandCall& call, uint32_t cameras,
                       uint16_t hint) {
  CAFBase* af = call.info->afFilter;
  // With no focus filter to ask, the host's hint alone decides.
  if (af == nullptr) return hint != 0;
  const size_t channel = call.info->channel;
  uint32_t preFlashHint = 0;
  (void)af->PropertyRead(channel, kFocusPreFlashHint, &preFlashHint);
  size_t focusing = 0;
  for (size_t n = 0; n < self.ChannelCountGet(); ++n) {
    const ::sDSCChannelInfo* other = self.ChannelInfoGet(n);
    // Counts the cameras of the set that support focus and have a sensor mode. With cameras 0b011
    // and both qualifying the count is 2.
    if ((cameras >> n & 1) != 0 && other->focusSupported &&
        other->config.sensorConfig != 0xFFFFFFFF) {
      ++focusing;
    }
  }
  // The request is raised for exactly two such cameras; one or three leave it false.
  sAFFocusNowHintPreFlashFWParams preFlash{.result = 0, .request = focusing == 2};
  const int answered = af->FocusNowHintPreFlashFWGet(channel, &preFlash);
  // With the pre-flash hint set, the filter's answer is the flag, and a filter that cannot answer
  // counts as 1. Without it, that answer is ignored, and the flag is 1 if either the host's hint
  // or the filter's flash hint is nonzero.
  if (preFlashHint != 0) return answered == 0 ? preFlash.result : 1;
  uint32_t flashHint = 0;
  (void)af->PropertyRead(channel, kFocusFlashHint, &flashHint);
  return (hint | flashHint) != 0;
}
}  // namespace

int ExposureCommands::StrobeParamSet(CDSControllerBase& self, CommandCall& call) {
  sDSCChannelInfo& info = *call.info;
  if (!info.streaming) {
    *call.detail = kDetailSkipped;
    call.Untraced();
    return kDone;
  }
  const auto request = call.Copy<wire::sCIspCmdChAEStrobeParamSet>();
  // The long form of the record is recognised by its exact length; any other length leaves the
  // extra value at 0, and the field is not read.
  const uint32_t value44 = call.length() == sizeof(wire::sCIspCmdChAEStrobeParamSetLong)
                               ? uint32_t{call.Copy<wire::sCIspCmdChAEStrobeParamSetLong>().value44}
                               : 0;
  const FlashChannels channels = FlashChannelsOf(self, call.channel);
  const uint32_t ois = request.oisBracketingMode;
  // An invalid mode is logged but does not stop the trigger, and the value goes into the flash
  // request unchanged.
  if (!math::FlashOisModeValid(ois)) LogInvalidOisMode(self, ois);
  const uint32_t cameras = FlashCameraSet(self, call);
  // Asked before the flash-pending property is written below, so the hints reflect the focus
  // filter's state before this trigger.
  const uint8_t focus = FlashFocusFlag(self, call, cameras, request.focusHint);
  const bool master = Word::kMaster.in(call.channelWord);

  q6isp::sCICFlashParam flash{};
  flash.master = master;
  flash.focus = focus;
  flash.oisBracketingMode = ois;
  flash.value8 = uint16_t{request.value14};
  flash.value10 = uint16_t{request.value28};
  flash.value12 = uint32_t{request.cameraMask};
  flash.value16 = uint32_t{request.value16};
  flash.value20 = uint32_t{request.value40};
  flash.value24 = value44;
  // One word carries two gains: 0x01000200 splits into an analog gain of 0x0200 in the low half
  // and a digital gain of 0x0100 in the high half.
  const uint32_t exposureWord = request.value24;
  const sAEFlashManualExposure manual{
      .strobeManualOverride = request.value16,
      .flashRecordWord = request.value40,
      .manualITime = request.value20,
      .manualAnalogGain = static_cast<uint16_t>(exposureWord),
      .manualDigitalGain = static_cast<uint16_t>(exposureWord >> 16)};

  if (info.afFilter != nullptr)
    (void)info.afFilter->PropertyWrite(info.channel, kFocusFlashPending, 1, -1);
  CAEBase* ae = ExposureFilterOf(call);
  // Addressed to the exposure channel found above, though through this channel's own filter; the
  // capture side below uses the other number of the pair.
  int result =
      ae != nullptr ? ae->ManualFlashExposureSet(channels.exposure, &manual, true) : kFailed;
  // Converging and saving is left out if the capture was already prepared. The mark is good for
  // one trigger: it is cleared right after, whatever happened, so the next flash converges again
  // unless it is prepared anew.
  if (ae != nullptr && !info.commands.capturePrepared) {
    result = ae->ConvergeAndSaveAEParams(channels.exposure, false, true);
  }
  info.commands.capturePrepared = false;
  const uint32_t named = Word::kChannelMask.as<uint32_t>(call.channelWord);
  (void)CaptureOf(call).PropertyWrite(call.channelWord, kCaptureFlashCameraMask,
                                      master ? named : 1u << call.channel);
  if (master && self.chronel_ != nullptr) {
    result = self.chronel_->PropertyWrite(call.channelWord, kChronelFlashMask, named);
  }
  // The flash may belong to another channel than the caller's, so its record is looked up here;
  // CaptureOf would give the calling channel's filter.
  sDSCChannelInfo* capture = self.ChannelInfoGet(channels.capture);
  // DoFlash runs even if an earlier step failed, and OR-ing keeps that failure in the result. A
  // flash channel without a record or a capture filter adds kFailed.
  result |= capture != nullptr && capture->captureFilter != nullptr
                ? capture->captureFilter->DoFlash(channels.capture, &flash)
                : kFailed;
  Line(self, call, result, static_cast<int>(channels.capture), static_cast<int>(channels.exposure),
       Printable(focus), ois, uint32_t{request.cameraMask});
  return result;
}
