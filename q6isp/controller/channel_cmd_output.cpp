// The crop, colour-calibration, shading, noise-reduction and output rows. The lens-shading
// operations take no channel: each channel has its own shading filter.
#include "q6isp/controller/channel_cmd_output.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/hw_info_fields.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

constexpr const char* kLogSource = log_source::kBaseChannelCmd;

constexpr bool kNow = true;
/// The chip whose auxiliary scaler builds its pyramid in two steps below a ratio of 2.
constexpr uint32_t kChipWithTwoStepPyramid = 10;
/// The lens-shading filter keeps at most this many coefficients a polynomial table.
constexpr size_t kMaxAlsCoefficients = 4;
/// The ALS method of a disable.
constexpr uint32_t kAlsDisableMethod = 1;

// The processing-window service's selectors of the capture output's size and crop.
constexpr uint32_t kCaptureSizeSlot = 4;
constexpr uint32_t kCaptureCropSlot = 5;
constexpr uint32_t kCaptureSizeSelector = 1u << kCaptureSizeSlot;
constexpr uint32_t kCaptureCropSelector = 1u << kCaptureCropSlot;

unsigned long ChannelOf(const Call& call) { return call.info->channel; }
CICBase& CaptureOf(const Call& call) { return *call.info->captureFilter; }
CLSC* ShadingFilterOf(const sDSCChannelInfo& info) { return static_cast<CLSC*>(info.lscFilter); }

/// Output n's crop and the crop it lies within at 1x.
int CropReply(CDSControllerBase& self, Call& call, size_t output) {
  const auto& zoom = call.info->zoom;
  const wire::sBTRect& crop = zoom.besCrop[output];
  const wire::sBTRect& bounds = zoom.bes1xCrop[output];
  auto& reply = call.As<wire::sCIspCmdChCropGet>();
  reply.crop = crop;
  reply.bounds = bounds;
  Line(self, call, kDone, int{crop.x}, int{crop.y}, static_cast<int>(crop.width),
       static_cast<int>(crop.height), int{bounds.x}, int{bounds.y}, static_cast<int>(bounds.width),
       static_cast<int>(bounds.height));
  return kDone;
}

}  // namespace

// Crops and colour calibration.

int OutputCommands::CropGet(CDSControllerBase& self, Call& call) {
  return CropReply(self, call, 0);
}
int OutputCommands::CropScl1Get(CDSControllerBase& self, Call& call) {
  return CropReply(self, call, 1);
}

int OutputCommands::ColorCalDataSet(CDSControllerBase&, Call& call) {
  const auto ratios = call.Copy<wire::sCIspCmdChPair<uint16_t>>();
  constexpr uint32_t kOne28 = 1u << 28;
  // 2^28 / ratio kept in 16 bits, as the ratios have always been kept.
  auto& inverse = call.info->commands.colorCalRatioInverse;
  inverse[0] = static_cast<uint16_t>(base::DivideOrZero(kOne28, uint32_t{ratios.first}));
  inverse[1] = static_cast<uint16_t>(base::DivideOrZero(kOne28, uint32_t{ratios.second}));
  return kDone;
}

int OutputCommands::ColorCalDataGet(CDSControllerBase&, Call& call) {
  sCICHwInfo hardware{};
  const int result = CaptureOf(call).HwInfoGet(ChannelOf(call), &hardware, false);
  const bool valid = hw_info::ColorCalValid(hardware);
  auto& reply = call.As<wire::sCIspCmdChColorCalDataGet>();
  reply.calibration = valid ? hw_info::ColorCalWord(hardware) : 0;
  reply.first = valid ? hw_info::ColorCalRatio(hardware, 0) : 0;
  reply.second = valid ? hw_info::ColorCalRatio(hardware, 1) : 0;
  return result;
}

int OutputCommands::ColorCalIdealSet(CDSControllerBase&, Call& call) {
  const auto values = call.Copy<wire::sCIspCmdChArray<uint16_t, 4>>();
  auto& colorCal = call.info->colorCal;
  for (int n = 0; n < 4; ++n) colorCal.ideal[n] = values.values[n];
  colorCal.idealValid = true;
  return kDone;
}

int OutputCommands::ColorCalIdealGet(CDSControllerBase&, Call& call) {
  const auto& colorCal = call.info->colorCal;
  auto& reply = call.As<wire::sCIspCmdChColorCalValues>();
  for (int n = 0; n < 4; ++n) reply.values[n] = colorCal.ideal[n];
  reply.flag = colorCal.idealValid ? 1 : 0;
  return kDone;
}

int OutputCommands::ColorCalAbsGet(CDSControllerBase&, Call& call) {
  sCICHwInfo hardware{};
  const int result = CaptureOf(call).HwInfoGet(ChannelOf(call), &hardware, false);
  const auto& state = call.info->commands;
  auto& reply = call.As<wire::sCIspCmdChColorCalValues>();
  if (state.colorCalAbsOverrideEnable) {
    for (int n = 0; n < 4; ++n) reply.values[n] = state.colorCalAbsOverride[n];
    reply.flag = 1;
  } else if (hw_info::ColorCalValid(hardware)) {
    for (int n = 0; n < 4; ++n) reply.values[n] = hw_info::AbsColorCal(hardware, n);
    reply.flag = hw_info::AbsColorCalValid(hardware);
  } else {
    for (int n = 0; n < 4; ++n) reply.values[n] = 0;
    reply.flag = 0;
  }
  return result;
}

int OutputCommands::ColorCalAbsOverride(CDSControllerBase&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChColorCalValues>();
  auto& state = call.info->commands;
  for (int n = 0; n < 4; ++n) state.colorCalAbsOverride[n] = request.values[n];
  state.colorCalAbsOverrideEnable = request.flag != 0;
  return kDone;
}

// Colour, shading and noise reduction.

int OutputCommands::HistogramEnable(CDSControllerBase&, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return call.info->toneCurveFilter->HistogramOutputEnable(enable != 0);
}

int OutputCommands::FullResLscTableSet(CDSControllerBase&, Call& call) {
  const auto values = call.Copy<wire::sCIspCmdChArray<uint16_t, 4>>();
  auto& state = call.info->commands;
  // The values at 16 and 18 are the first pair, those at 12 and 14 the second.
  state.fullResLscParams[0] = values.values[2];
  state.fullResLscParams[1] = values.values[3];
  state.fullResLscParams[2] = values.values[0];
  state.fullResLscParams[3] = values.values[1];
  state.fullResLscPresent = true;
  return kDone;
}

int OutputCommands::AlsEnable(CDSControllerBase&, Call& call) {
  const uint32_t method = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return ShadingFilterOf(*call.info)->ALSEnableSet(true, static_cast<eCIspALSMethod>(method), kNow);
}

int OutputCommands::AlsDisable(CDSControllerBase&, Call& call) {
  return ShadingFilterOf(*call.info)
      ->ALSEnableSet(false, static_cast<eCIspALSMethod>(kAlsDisableMethod), kNow);
}

int OutputCommands::AlsModeSet(CDSControllerBase&, Call& call) {
  const uint8_t mode = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const uint32_t mapped = mode == 1 || mode == 2 ? mode : 0;
  return ShadingFilterOf(*call.info)->ALSCOperationModeSet(static_cast<eALSCOpMode>(mapped), kNow);
}

int OutputCommands::AlsCctManual(CDSControllerBase&, Call& call) {
  const auto values = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  return ShadingFilterOf(*call.info)->ALSManualCCTSet(values.first, values.second, kNow);
}

int OutputCommands::AlsPolynomialSet(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChAlsPolynomial;
  const Request request = call.Copy<Request>();
  // The coefficients the filter reads must lie within the record.
  const size_t room = (call.length() - sizeof(Request)) / sizeof(int64_t);
  if (request.count > room) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "[%s] CH = 0x%x ALS polynomial: %u coefficients, the record holds %zu\n",
               self.NameGet(), call.channelWord, unsigned{request.count}, room);
    return kFailed;
  }
  // The filter keeps at most kMaxAlsCoefficients of them.
  long long coefficients[kMaxAlsCoefficients] = {};
  for (size_t i = 0; i < std::min<size_t>(request.count, kMaxAlsCoefficients); ++i) {
    coefficients[i] = *base::Load<base::Le<int64_t>>(call.record, sizeof(Request) + 8 * i);
  }
  return ShadingFilterOf(*call.info)
      ->ALSPolynomialTableSet(request.table, request.count, request.value, coefficients, kNow);
}

int OutputCommands::AlsPolynomialGet(CDSControllerBase& self, Call& call) {
  using Reply = wire::sCIspCmdChAlsPolynomial;
  const uint8_t table = call.Copy<Reply>().table;
  unsigned char count = 0;
  unsigned int value = 0;
  long long coefficients[kMaxAlsCoefficients] = {};
  const int result =
      ShadingFilterOf(*call.info)->ALSPolynomialTableGet(table, &count, &value, coefficients);
  if (result != 0) return result;
  const size_t written = std::min<size_t>(count, kMaxAlsCoefficients);
  if (!base::Fits(sizeof(Reply), written * sizeof(int64_t), call.length())) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "[%s] CH = 0x%x ALS polynomial: %zu coefficients do not fit the record\n",
               self.NameGet(), call.channelWord, written);
    return kFailed;
  }
  auto& reply = call.As<Reply>();
  reply.count = count;
  reply.value = value;
  for (size_t i = 0; i < written; ++i) {
    (void)base::Store(call.record, base::Le<int64_t>{coefficients[i]}, sizeof(Reply) + 8 * i);
  }
  return result;
}

int OutputCommands::AlsTestPatternSet(CDSControllerBase&, Call& call) {
  const uint8_t pattern = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return ShadingFilterOf(*call.info)
      ->ALSTestPatternSet(static_cast<eALSTestPattern>(pattern == 1 ? 1 : 0), kNow);
}

int OutputCommands::AlsCctLimitSet(CDSControllerBase&, Call& call) {
  const auto limits = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  return ShadingFilterOf(*call.info)->ALSCCTLimitSet(limits.first, limits.second, kNow);
}

int OutputCommands::LscTableSourceSet(CDSControllerBase&, Call& call) {
  const uint8_t source = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return CaptureOf(call).LSCTableSourceSet(ChannelOf(call), source);
}

int OutputCommands::AlsSuspend(CDSControllerBase&, Call& call) {
  return ShadingFilterOf(*call.info)->ALSSuspend(kNow);
}

int OutputCommands::AlsResume(CDSControllerBase&, Call& call) {
  return ShadingFilterOf(*call.info)->ALSResume(kNow);
}

int OutputCommands::LscModulationEnableSet(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return ShadingFilterOf(*call.info)->LSCModulationEnableSet(value, kNow);
}

int OutputCommands::LscModulationSuspendSet(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return ShadingFilterOf(*call.info)->LSCModulationSuspendSet(value, kNow);
}

int OutputCommands::SqrtToneCurveEnable(CDSControllerBase& self, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return self.algoControl_->SqrtToneCurveEnable(ChannelOf(call), enable != 0);
}

int OutputCommands::MbnrEnable(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChMbnrEnable>();
  const unsigned long channel = ChannelOf(call);
  self.Print("ch=%ld,mbnrMode=%d,useCase=%d,enChrom=%d\n", static_cast<long>(channel),
             static_cast<int>(request.mode), static_cast<int>(request.useCase),
             int{request.chromaEnable});
  if (request.mode == 1) {
    const auto& state = call.info->commands;
    const int result =
        self.imageFlow_->RequestMBNRBuffers(channel, state.mbnrBufferWidth, state.mbnrBufferHeight);
    if (result != 0) return result;
  }
  return self.algoControl_->MBNREnable(
      channel, static_cast<eCIspMBNRMode>(uint32_t{request.mode}), request.chromaEnable != 0,
      static_cast<eCIspNoiseReductionUseCase>(uint32_t{request.useCase}));
}

int OutputCommands::MbnrConfig(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChMbnrConfig;
  const Request request = call.Copy<Request>();
  const auto useCase = static_cast<eCIspNoiseReductionUseCase>(uint32_t{request.useCase});
  int result = kDone;
  for (uint8_t band = 0; band < Request::kPairs; ++band) {
    if (request.enables[band] == 0) continue;
    result = self.algoControl_->MBNRConfig(ChannelOf(call), request.pairs[band][0],
                                           request.pairs[band][1], band, useCase);
  }
  return result;
}

int OutputCommands::MbnrConfigGet(CDSControllerBase& self, Call& call) {
  using Reply = wire::sCIspCmdChMbnrConfigGet;
  static_assert(sizeof(sIspMBNRConfigInfo) == Reply::kRecordSize);
  auto& reply = call.As<Reply>();
  int result = kDone;
  for (uint32_t useCase = 0; useCase < Reply::kUseCases; ++useCase) {
    sIspMBNRConfigInfo config{};
    result = self.algoControl_->MBNRConfigGet(
        ChannelOf(call), static_cast<eCIspNoiseReductionUseCase>(useCase), &config);
    std::memcpy(reply.configs[useCase], &config, sizeof(config));
  }
  return result;
}

int OutputCommands::RnfStrengthSet(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChRnfStrength>();
  return self.algoControl_->RNFStrengthSet(
      ChannelOf(call), request.strength,
      static_cast<eCIspNoiseReductionUseCase>(uint32_t{request.useCase}));
}

int OutputCommands::RnfStrengthGet(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChRnfStrength>();
  uint8_t strength = request.strength;
  const int result = self.algoControl_->RNFStrengthGet(
      ChannelOf(call), strength,
      static_cast<eCIspNoiseReductionUseCase>(uint32_t{request.useCase}));
  call.As<wire::sCIspCmdChRnfStrength>().strength = strength;
  return result;
}

namespace {

void TuningLog(const sCIspBracketingTuningInfo::Entry& e) {
  CLogger::Print(
      "tuning sh %d rnf %d lce %d hr %d t %d pdc %d fpc %d mbnr %d %d %d %d %d %d %d %d %d %d %d "
      "%d %d bl %d ltm %d %d\n",
      int{e.sh}, int{e.rnf}, int{e.lce}, int{e.hr}, static_cast<int>(e.t), int{e.pdc}, int{e.fpc},
      static_cast<int>(e.mbnr0), static_cast<int>(e.mbnr1), int{e.mbnr2}, int{e.mbnr3[0]},
      int{e.mbnr3[1]}, int{e.mbnr3[2]}, int{e.mbnr3[3]}, int{e.mbnr3[4]}, int{e.mbnr3[5]},
      int{e.mbnr3[6]}, int{e.mbnr3[7]}, int{e.mbnr3[8]}, int{e.mbnr3[9]}, int{e.bl},
      static_cast<int>(e.ltm0), int{e.ltm1});
}

}  // namespace

int OutputCommands::BracketingTuningSet(CDSControllerBase& self, Call& call) {
  const sCIspBracketingTuningInfo& host = call.As<wire::sCIspCmdChBracketingTuningSet>().info;
  sCIspBracketingTuningInfo tuning{};
  tuning.count = host.count;
  tuning.poolType = host.poolType;
  self.Print("PreBracketing buffer pool type %u bracketCount %u\n", uint32_t{tuning.poolType},
             unsigned{tuning.count});
  // The record holds 21 entries: a larger count names entries that do not exist.
  if (tuning.count > sCIspBracketingTuningInfo::kMaxEntries) return kFailed;
  std::memcpy(tuning.entries, host.entries, sizeof(tuning.entries));
  for (size_t i = 0; i < tuning.count; ++i) TuningLog(tuning.entries[i]);
  (void)self.chronel_->BracketingTuningSet(ChannelOf(call), &tuning);
  return self.algoControl_->BracketingTuningSet(ChannelOf(call), &tuning);
}

int OutputCommands::AlsFastmodeEnable(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return ShadingFilterOf(*call.info)->ALSFastmodeEnable(value != 0, kNow);
}

int OutputCommands::FlashLscEnable(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return ShadingFilterOf(*call.info)->FlashLSCEnable(value != 0, kNow);
}

// Outputs.

namespace {

/// Output n's configuration, with the strides of the format's planes.
int OutputConfigReply(CDSControllerBase& self, Call& call, size_t n) {
  const sDSCOutput& output = call.info->pools.outputs[n];
  // The get writes up to the buffer height; the buffer width only into a whole record.
  constexpr size_t kReplyEnd = offsetof(wire::sCIspCmdChOutputConfigGet, unwritten48);
  wire::sCIspCmdChOutputConfigGet reply{};
  std::memcpy(&reply, call.record.data(), kReplyEnd);
  reply.width = output.window.width;
  reply.height = output.window.height;
  reply.format = output.format;
  reply.range = output.range;
  reply.paddingRows = output.paddingRows;
  reply.bufferHeight = output.bufferHeight;
  const size_t planes = output.format == 0                          ? 2
                        : output.format == 1 || output.format == 28 ? 1
                        : output.format == 2                        ? 3
                                                                    : 0;
  for (size_t p = 0; p < planes; ++p) reply.strides[p] = output.stride[p];
  std::memcpy(call.record.data(), &reply, kReplyEnd);
  if (call.length() == sizeof(reply)) {
    (void)base::Store(call.record, base::Le<uint32_t>{output.bufferWidth},
                      offsetof(wire::sCIspCmdChOutputConfigGet, bufferWidth));
  }
  Line(self, call, kDone, static_cast<int>(output.format), static_cast<int>(output.window.width),
       static_cast<int>(output.window.height));
  return kDone;
}

/// The host's output configuration as a whole record: a short one (55 bytes or less) has the
/// width as its buffer width. The host's record is not written.
wire::sCIspCmdChOutputConfigSet OutputConfigOf(const Call& call) {
  wire::sCIspCmdChOutputConfigSet config{};
  std::memcpy(&config, call.record.data(), std::min(call.length(), uint32_t{sizeof(config)}));
  if (call.length() <= wire::sCIspCmdChOutputConfigSet::kShortLength) {
    config.bufferWidth = config.width;
  }
  return config;
}

/// Chip 10's auxiliary scaler builds its pyramid in two steps below a ratio of 2.
void AuxScalerRatioCheck(const CDSControllerBase& self, const sDSCChannelInfo& info,
                         const wire::sCIspCmdChOutputConfigSet& config) {
  if (ChipIDGet() != kChipWithTwoStepPyramid) return;
  const wire::sBTRect& source = info.zoom.besCrop[1];
  const float x = static_cast<float>(source.width) / static_cast<float>(config.width);
  const float y = static_cast<float>(source.height) / static_cast<float>(config.height);
  if (x < 2.0f || y < 2.0f) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "AuxScl x=%4.2f y=%4.2f, PYR gen will take 2 steps", static_cast<double>(x),
               static_cast<double>(y));
  }
}

/// The capture output's size, or its crop, in the processing-window service while idle.
void CaptureWindowSet(const Call& call, const sProcWindowRect* crops, const sProcWindowSize* sizes,
                      uint32_t selector) {
  CProcWindowService* service = CProcWindowService::instance;
  const sDSCChannelInfo& info = *call.info;
  if (info.streaming || service == nullptr) return;
  const bool sizeSet = selector == kCaptureSizeSelector;
  service->ProcWindowSet(static_cast<uint8_t>(ChannelOf(call)), 0, crops, sizes, false,
                         sizeSet ? 0 : selector, sizeSet ? selector : 0,
                         static_cast<eVisionPipe0Config>(1), static_cast<ePDEPipelineConfig>(1),
                         info.zoom.sbsEnable, info.zoom.sbsShift, true, true);
}

}  // namespace

int OutputCommands::ScalerOutputConfigSet(CDSControllerBase& self, Call& call, size_t n) {
  sDSCChannelInfo& info = *call.info;
  const bool configuredBefore = info.commands.outputConfigured[n];
  info.commands.outputConfigured[n] = true;
  const wire::sCIspCmdChOutputConfigSet config = OutputConfigOf(call);
  (void)self.DeterminePreviewScaler(&info, ChannelOf(call));
  (void)self.BufferOutputConfigure(&info, &config, static_cast<eBackEndOutput>(n));
  (void)self.OutputConfigSet(&info);
  if (configuredBefore && info.streaming) {
    (void)self.algoControl_->WaitOutputStreamChangeReady(ChannelOf(call));
  }
  if (n == 1) AuxScalerRatioCheck(self, info, config);
  Line(self, call, kDone, static_cast<int>(n), static_cast<int>(config.format),
       static_cast<int>(config.range), static_cast<int>(config.width),
       static_cast<int>(config.height), static_cast<int>(config.paddingRows),
       int{config.compressionEnable});
  return kDone;
}

int OutputCommands::OutputConfigGet(CDSControllerBase& self, Call& call) {
  return OutputConfigReply(self, call, 0);
}
int OutputCommands::OutputConfigScl1Get(CDSControllerBase& self, Call& call) {
  return OutputConfigReply(self, call, 1);
}

int OutputCommands::OutputConfigSet(CDSControllerBase& self, Call& call) {
  return ScalerOutputConfigSet(self, call, 0);
}
int OutputCommands::OutputConfigScl1Set(CDSControllerBase& self, Call& call) {
  return ScalerOutputConfigSet(self, call, 1);
}

int OutputCommands::CaptureOutputConfigSet(CDSControllerBase& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  const wire::sCIspCmdChOutputConfigSet config = OutputConfigOf(call);
  (void)self.BufferOutputConfigure(&info, &config, static_cast<eBackEndOutput>(2));
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
  sizes[kCaptureSizeSlot] = {.width = config.width, .height = config.height};
  CaptureWindowSet(call, nullptr, sizes, kCaptureSizeSelector);
  (void)self.OutputConfigSet(&info);
  Line(self, call, kDone, static_cast<int>(config.format), static_cast<int>(config.range),
       static_cast<int>(config.width), static_cast<int>(config.height),
       static_cast<int>(config.bufferWidth), static_cast<int>(config.bufferHeight));
  return kDone;
}

int OutputCommands::CaptureOutputCropSet(CDSControllerBase& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  auto& state = info.commands;
  const wire::sBTRect crop = call.Copy<wire::sCIspCmdChCaptureOutputCrop>().crop;
  state.captureCropSet = true;
  if (std::memcmp(&crop, &state.captureCrop, sizeof(crop)) != 0) {
    state.captureCrop = crop;
    (void)self.OutputCropSet(&info, static_cast<eBackEndOutput>(2));
  }
  sProcWindowRect crops[kProcWindowCropLast] = {};
  crops[kCaptureCropSlot] = {.x = crop.x, .y = crop.y, .width = crop.width, .height = crop.height};
  CaptureWindowSet(call, crops, nullptr, kCaptureCropSelector);
  if (state.fesSizeSet && state.fesAutoAdjust) self.ApplyFESAdjustment(ChannelOf(call));
  Line(self, call, kDone, int{crop.x}, int{crop.y}, static_cast<int>(crop.width),
       static_cast<int>(crop.height));
  return kDone;
}

int OutputCommands::CaptureOutputCropGet(CDSControllerBase&, Call& call) {
  call.As<wire::sCIspCmdChCaptureOutputCrop>().crop = call.info->commands.captureCrop;
  return kDone;
}

int OutputCommands::PreviewStreamSet(CDSControllerBase& self, Call& call) {
  const uint32_t selection = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  auto& state = call.info->commands;
  state.previewStream = selection >= 4 ? 1 : selection;
  self.Print("[%s] CH = 0x%x   Preview stream set = %d\n", self.NameGet(), call.channelWord,
             static_cast<int>(selection));
  return CaptureOf(call).PreviewStreamSet(ChannelOf(call),
                                          static_cast<ePreviewStreamSel>(state.previewStream));
}

int OutputCommands::AuxSclPyrConfigSet(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAuxSclPyrConfigSet>();
  auto& pyramid = call.info->commands.auxPyramid;
  pyramid[0] = request.first;
  pyramid[1] = request.second;
  pyramid[2] = request.third;
  return self.algoControl_->AuxSclPyrConfig(ChannelOf(call), request.first != 0,
                                            request.second != 0, request.third);
}
