// The exposure filter's commands: its own setters (codes 80 to 99), the dispatch of every code,
// and the handlers, one row each. Most forward to the channel's engine; the lock, the EIT
// boundaries, the photometer's flicker data and the sequences' parameters are worked out here.
#include <algorithm>
#include <cstring>

#include "q6isp/common/fd_records.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAEVelmo";

using namespace ae_args;
using A = AEFilterAccess;

constexpr uint32_t kBiasUnity = 256;
constexpr uint32_t kNoFlicker = 0xFFFFFFFF;
constexpr uint32_t k50Hz = 50u << 16;
constexpr uint32_t k60Hz = 60u << 16;

template <typename Args>
Args& ArgsOf(void* payload) {
  return static_cast<s3ACmd<Args>*>(payload)->args;
}
size_t ChannelOf(void* payload) {
  return static_cast<size_t>(static_cast<const s3ACmdHead*>(payload)->channel);
}
CAEVelmo& Filter(CAMFBase& base) { return static_cast<CAEVelmo&>(base); }
sCAERec& Rec(CAMFBase& base, void* payload) { return *A::Rec(Filter(base), ChannelOf(payload)); }
sAEChannelContext& Context(CAMFBase& base, void* payload) {
  return *A::Context(Filter(base), ChannelOf(payload));
}
CAEAFE& Engine(CAMFBase& base, void* payload) { return *Rec(base, payload).engine; }
int State(const sCAERec& r) { return r.fsm != nullptr ? CFSM::Get(r.fsm) : -1; }
void PostEvent(sCAERec& r, int event) {
  if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, event));
}

// The base commands.

void CmdReset(CAMFBase& f, int, void* p) {
  sAEChannelContext& c = Context(f, p);
  sCAERec& r = Rec(f, p);
  CFlickerDetection* flicker = c.flicker;
  CAEAFE* engine = r.engine;
  fsm::Machine* machine = r.fsm;
  const float focalBase = r.focalScaleBase;
  if (r.output != nullptr) r.output->Release();
  const size_t channel = c.channel;
  std::memset(static_cast<void*>(&c), 0, sizeof(c));
  std::memset(static_cast<void*>(&r), 0, sizeof(r));
  c.filter = &Filter(f);
  c.channel = channel;
  c.flicker = flicker;
  r.filter = &Filter(f);
  r.channel = channel;
  r.engine = engine;
  r.fsm = machine;
  r.focalScaleBase = focalBase;
  r.focalScale = focalBase;
  A::InitChannel(Filter(f), channel);
  if (engine != nullptr) engine->Initialize();
}
void CmdUpdateSuspend(CAMFBase& f, int, void* p) {
  ae_commands::UpdateSuspendHelper(Filter(f), ChannelOf(p));
}
void CmdUpdateResume(CAMFBase& f, int, void* p) {
  sAEChannelContext& c = Context(f, p);
  sCAERec& r = Rec(f, p);
  if (r.suspended != 0) {
    const int state = State(r);
    if (state == ae_fsm::kStopped || state == ae_fsm::kStreaming) {
      r.engine->RestoreAEParams(&r.saved);
      r.flashRestorePending = 0;
    }
  }
  c.resumeReported = 1;
  r.suspended = 0;
}
void CmdPropertyWrite(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sAMFPropertyArgs>(p);
  CAEVelmo& filter = Filter(f);
  const size_t channel = ChannelOf(p);
  switch (args.property) {
    case 273:
      Context(f, p).intermediateGainOutput = args.value != 0 ? 1 : 0;
      return;
    case 271: {
      const float scale = static_cast<float>(args.value) / 256.0f;
      if (channel == 0) {
        A::Rec(filter, 0)->focalScaleBase = 1.0f;
        if (args.value != 256) {
          if (sCAERec* second = A::Rec(filter, 1)) second->focalScaleBase = scale;
        }
      } else {
        Rec(f, p).focalScaleBase = scale;
      }
      return;
    }
    case 270:
      Rec(f, p).property270 = args.value != 0 ? 1 : 0;
      return;
    default:
      Engine(f, p).PropertyWrite(args.property, args.value);
  }
}
void CmdPropertyRead(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<sAMFPropertyArgs>(p);
  if (args.property == 270) {
    args.value = Rec(f, p).property270;
  } else {
    Engine(f, p).PropertyRead(args.property, &args.value);
  }
}
void CmdProcessFreqSet(CAMFBase& f, int, void* p) {
  A::ProcessFrequencyRef(Filter(f)) = ArgsOf<sAMFProcessFreqArgs>(p).frequency;
}

// The exposure base's commands.

void CmdConvergenceSpeedSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Speeds>(p);
  Engine(f, p).SetConvergenceSpeed(args.up, args.down);
}
void CmdConvergenceSpeedGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<Speeds>(p);
  Engine(f, p).GetConvergenceSpeed(&args.up, &args.down);
}
template <void (CAEAFE::*kSet)(const uint32_t*)>
void CmdSetByPointer(CAMFBase& f, int, void* p) {
  const uint32_t value = ArgsOf<U32>(p).value;
  (Engine(f, p).*kSet)(&value);
}
template <uint32_t (CAEAFE::*kGet)() const>
void CmdGet(CAMFBase& f, int, void* p) {
  ArgsOf<U32>(p).value = (Engine(f, p).*kGet)();
}
void CmdExposureBiasSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<ExposureBias>(p);
  sCAERec& r = Rec(f, p);
  sAEChannelContext& c = Context(f, p);
  r.engine->SetExposureBias(args.bias, args.step, r.suspended != 0);
  c.biasStep = args.step;
  if (A::AutoResumeMask(Filter(f)) == 0) c.biasChangedWhileLocked = 1;
}
void CmdExposureBiasGet(CAMFBase& f, int, void* p) {
  ArgsOf<U16>(p).value = Engine(f, p).GetExposureBias();
}
void CmdPreFrameSet(CAMFBase& f, int, void* p) {
  uint32_t value = ArgsOf<U32>(p).value;
  Engine(f, p).SetPreFrame(&value);
}
void CmdPreFrameGet(CAMFBase& f, int, void* p) { Engine(f, p).GetPreFrame(&ArgsOf<U32>(p).value); }
void CmdInitialEITSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetInitialEIT(ArgsOf<U32>(p).value);
}
void CmdTargetBrightnessSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetTargetBrightness(ArgsOf<U32>(p).value);
}
void CmdTargetBrightnessGet(CAMFBase& f, int, void* p) {
  ArgsOf<U32>(p).value = Engine(f, p).GetTargetBrightness();
}
void CmdNothing(CAMFBase&, int, void*) {}
void CmdVirtualFrameSizeSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U32x4>(p);
  sCAERec& r = Rec(f, p);
  r.engine->SetVirtualFrameSize(args.values[0], args.values[1], args.values[2], args.values[3]);
  std::copy_n(args.values, 4, r.virtualFrameSize);
  if (r.suspended != 0) r.saved.frameSizeChanged = 1;
}
void CmdAGCsSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U32x2>(p);
  Engine(f, p).SetAGCs(args.first, args.second);
}
void CmdVirtualFrameOffsetsSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U32x2>(p);
  Engine(f, p).SetVirtualFrameOffsets(args.first, args.second);
}
void CmdMinimumEITSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetMinimumEIT(ArgsOf<U32>(p).value);
}
void CmdFlickerDetectionDataSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U32x2>(p);
  Engine(f, p).SetFlickerDetectionData(args.first, args.second);
}
void CmdMainFlashParamsSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<q6isp::sAEMainFlashParams>(p);
  std::memcpy(Context(f, p).mainFlash, &args.words[0], 4);
  Engine(f, p).SetMainFlashParamsSet(&args);
}
void CmdConfigure(CAMFBase& f, int, void* p) { Engine(f, p).Configure(); }
void CmdEITBoundariesSet(CAMFBase& f, int, void* p);
void CmdEITBoundariesUpdate(CAMFBase& f, int, void* p) {
  const uint32_t configuration = ArgsOf<U32>(p).value;
  CAEAFE& engine = Engine(f, p);
  if (const q6isp::sEITParams* params = engine.GetEITBoundaries(configuration)) {
    Context(f, p).flicker->Config(params->clockRate, params->virtFrmWidth);
  }
  engine.UpdateEITBoundaries(configuration);
}
void CmdControlParamGet(CAMFBase& f, int, void* p) {
  q6isp::sAEControlParam* params = ArgsOf<ControlParam>(p).params;
  if (params == nullptr) return;
  Engine(f, p).GetControlParam(params);
  params->flickerFreqInUse = Context(f, p).frequencyInUse;
}
void CmdLuxCalcParamsSet(CAMFBase& f, int, void* p) {
  q6isp::sLuxCalcParams params{};
  std::memcpy(&params, &ArgsOf<::sLuxCalcParams>(p), sizeof(params));
  Engine(f, p).SetLuxCalcParams(&params);
}
void CmdBracketingParamsSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Bracketing>(p);
  sCAERec& r = Rec(f, p);
  if (State(r) != ae_fsm::kStreaming || args.count == 0) return;
  q6isp::sAEBracketingParams& params = r.bracketing;
  params.mode = args.mode;
  params.resultValue = static_cast<uint8_t>(args.value);
  params.timeBased = static_cast<uint8_t>(args.value >> 8);
  params.count = args.count;
  params.lowerLimit = args.lowerLimit;
  params.upperLimit = args.upperLimit;
  params.rgbIRTable = args.rgbIRTable;
  if (args.lists != nullptr) params.lists = *args.lists;
  if (args.focusTracks != nullptr) std::copy_n(args.focusTracks, 24, params.focusTracks[0]);
  if (args.rgbIRTable != 0 && args.rgbIRValues != nullptr) {
    std::copy_n(args.rgbIRValues, 24, params.rgbIRValues);
  }
  r.unifiedBracketing.mode = 0;
  r.multiChBracketing.mode = 0;
  PostEvent(r, ae_fsm::kBracketingStart);
}
void CmdManualFlashExposureSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<q6isp::sAEFlashManualExposure>(p);
  sCAERec& r = Rec(f, p);
  r.manualFlashSet = args.strobeManualOverride != 0 ? 1 : 0;
  r.engine->SetManualFlashExposure(&args);
}
void CmdMainFlashParamsGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<q6isp::sAEMainFlashParams>(p);
  Engine(f, p).GetMainFlashParams(&args);
  std::memcpy(&args.words[0], Context(f, p).mainFlash, 4);
}
void CmdContextSwitchConfig(CAMFBase& f, int, void* p) {
  Engine(f, p).ConfigureContextSwitch(ArgsOf<U32>(p).value);
}
void CmdConvergeAndSaveAEParams(CAMFBase& f, int, void* p) {
  const bool flag = ArgsOf<U8>(p).value != 0;
  sAEChannelContext& c = Context(f, p);
  sCAERec& r = Rec(f, p);
  CAEAFE& engine = *r.engine;
  engine.StoreAEParamsAmbient();
  if (r.stopped != 0 || (r.suspended == 0 && !flag && engine.GetExposureBias() == kBiasUnity)) {
    engine.StoreAEParamsWithFlashOff();
    return;
  }
  engine.SetExposureBiasInternal(kBiasUnity, c.biasStep, false);
  c.minCounter = 0;
  c.maxCounter = flag ? 0 : 4;
  engine.SetPreflashActive(true);
  PostEvent(r, ae_fsm::kForceToStableStart);
  c.forceToStablePending = 1;
  A::Defer(Filter(f));
}
void CmdIntegrationTimeSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetIntegrationTime(ArgsOf<U32>(p).value, true);
}
void CmdGainSet(CAMFBase& f, int, void* p) { Engine(f, p).SetGain(ArgsOf<U16>(p).value); }
void CmdManualModeSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetManualMode(ArgsOf<U32>(p).value);
}
void CmdGainCapMinSet(CAMFBase& f, int, void* p) {
  const uint32_t value = ArgsOf<U32>(p).value;
  Engine(f, p).SetGainCapMin(static_cast<uint32_t>(ChannelOf(p)), &value);
}
void CmdOperationModeSet(CAMFBase& f, int, void* p) {
  const uint32_t mode = ArgsOf<U32>(p).value;
  sCAERec& r = Rec(f, p);
  r.operationMode = mode;
  r.engine->SetOperationMode(mode);
  r.engine->Reset();
}
void CmdPanoAELimitSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<S16x2>(p);
  Engine(f, p).SetPanoAELimit(args.first, args.second);
}
void CmdEVMinusMinMaxSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U16x2>(p);
  Engine(f, p).EVMinusMinMaxSet(args.first, args.second);
}
void CmdEVMinusMinMaxGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<U16x2>(p);
  Engine(f, p).EVMinusMinMaxGet(&args.first, &args.second);
}
void CmdExpGainTableSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<ExpGainTable>(p);
  sCAERec& r = Rec(f, p);
  r.expGainTableSource = args.fifth;
  r.engine->ExposureGainTableSet(static_cast<uint32_t>(ChannelOf(p)), args.type, args.count,
                                 args.entries, args.fifth);
}
void CmdExpGainTableGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<ExpGainTable>(p);
  uint32_t count = 0;
  uint32_t source = 0;
  Engine(f, p).ExposureGainTableGet(args.type, &count, args.entries, &source);
  args.count = static_cast<uint16_t>(count);
  args.fifth = static_cast<uint8_t>(source);
}
void CmdStableGet(CAMFBase& f, int, void* p) {
  bool stable = false;
  bool dark = false;
  bool bright = false;
  Engine(f, p).GetStability(&stable, &dark, &bright);
  auto& args = ArgsOf<U8x3>(p);
  args.values[0] = stable ? 1 : 0;
  args.values[1] = dark ? 1 : 0;
  args.values[2] = bright ? 1 : 0;
}
void CmdSlowSyncFlashSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetSlowSyncFlash(ArgsOf<U8>(p).value != 0);
}
void CmdSlowSyncFlashGet(CAMFBase& f, int, void* p) {
  bool enable = false;
  Engine(f, p).GetSlowSyncFlash(&enable);
  ArgsOf<U8>(p).value = enable ? 1 : 0;
}
void CmdStageDetectEnableSet(CAMFBase& f, int, void* p) {
  Engine(f, p).StageDetectEnableSet(ArgsOf<U8>(p).value != 0);
}
void CmdStageDetectEnableGet(CAMFBase& f, int, void* p) {
  bool enable = false;
  Engine(f, p).StageDetectEnableGet(&enable);
  ArgsOf<U8>(p).value = enable ? 1 : 0;
}
void CmdFdaeWeightMultiplierSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetFdaeWeightMultiplier(ArgsOf<S32>(p).value);
}
void CmdUnifiedBracketingParamsSet(CAMFBase& f, int, void* p) {
  const auto* params =
      static_cast<const q6isp::sAEUnifiedBracketingParams*>(ArgsOf<Pointer>(p).record);
  sCAERec& r = Rec(f, p);
  if (State(r) != ae_fsm::kStreaming || params == nullptr || params->count == 0) return;
  r.unifiedBracketing = *params;
  r.multiChBracketing.mode = 0;
  PostEvent(r, ae_fsm::kBracketingStart);
}
void CmdMultiChUnifiedBracketingParamsSet(CAMFBase& f, int, void* p) {
  const auto* params =
      static_cast<const q6isp::sAEMultiChUnifiedBracketingParams*>(ArgsOf<Pointer>(p).record);
  sCAERec& r = Rec(f, p);
  if (State(r) != ae_fsm::kStreaming || params == nullptr || params->count == 0 ||
      params->channelCount == 0) {
    return;
  }
  r.multiChBracketing = *params;
  r.unifiedBracketing.mode = 0;
  PostEvent(r, ae_fsm::kBracketingStart);
}
void CmdConfigurationInfoSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<ConfigurationInfo>(p);
  sCAERec& r = Rec(f, p);
  r.engine->SetSensorBlanking(args.blanking, 0);
  r.configurationByte = args.value;
}
void CmdMultiCamSessionSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Sessions>(p);
  for (size_t channel = 0; channel < CAEVelmo::kMaxChannels; ++channel) {
    sCAERec* r = A::Rec(Filter(f), channel);
    if (r == nullptr) continue;
    r->sessionId = args.session[channel];
    if (args.session[channel] > 254) r->eitSet = 0;
  }
}
void CmdSuspendAutoResume(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<SuspendAutoResume>(p);
  CAEVelmo& filter = Filter(f);
  const size_t suspend = static_cast<size_t>(args.suspendChannel);
  const size_t resume = static_cast<size_t>(args.resumeChannel);
  if (suspend == resume || suspend >= CAEVelmo::kMaxChannels || resume >= 8 ||
      A::Rec(filter, suspend) == nullptr) {
    return;
  }
  A::AutoResumeChannel(filter) = static_cast<uint8_t>(suspend);
  A::AutoResumeMask(filter) |= static_cast<uint8_t>(1u << resume);
  ae_commands::UpdateSuspendHelper(filter, suspend);
}
void CmdSuspendMaskGet(CAMFBase& f, int, void* p) {
  ArgsOf<U8>(p).value = A::AutoResumeMask(Filter(f));
}
void CmdManualExposureGainSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<ManualExposureGain>(p);
  sCAERec& r = Rec(f, p);
  if (State(r) != ae_fsm::kStreaming) return;
  r.manual = {.integrationTime = args.a,
              .analogGain = args.b,
              .digitalGain = args.c,
              .frameRate = args.d,
              .exposureTimeUs = args.e,
              .frameLength = args.f};
  r.manualPending = 1;
}

// The exposure filter's own commands.

void CmdDynamicSceneMeteringConfigSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetSceneDynamicMeteringParams(&ArgsOf<q6isp::sCAESceneDynamicMeteringParams>(p));
}
void CmdDynamicSceneMeteringStart(CAMFBase& f, int, void* p) {
  Engine(f, p).StartSceneDynamicMetering();
}
void CmdDynamicSceneMeteringStop(CAMFBase& f, int, void* p) {
  Engine(f, p).StopSceneDynamicMetering();
}
void CmdTileWeightsSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<TileWeights>(p);
  if (args.weights == nullptr) return;
  Engine(f, p).SetTileWeights(args.columns, args.rows, args.weights);
}
void CmdMeteringModeSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetMeteringMode(ArgsOf<U32>(p).value);
}
void CmdWindowWeightSet(CAMFBase&, int, void*) { CLogger::Log("CmdWindowWeightSet receuved \n"); }
void CmdFlickerFreqSet(CAMFBase& f, int, void* p);
void CmdMaxFrameRateGainLimitGet(CAMFBase& f, int, void* p) {
  ArgsOf<U32>(p).value = Engine(f, p).GetMaxFrameRateGainLimit();
}
void CmdTilesMatrixMetaDataEnable(CAMFBase& f, int, void* p) {
  Engine(f, p).EnableTilesMatrixMetaData(ArgsOf<U32>(p).value);
}
void CmdBinningGainLuxThresholdSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U32x2>(p);
  Engine(f, p).SetBinningGainLuxThreshold(args.first, args.second);
}
void CmdPseudoYWeightSet(CAMFBase& f, int, void* p) {
  const uint16_t* v = ArgsOf<U16x3>(p).values;
  Engine(f, p).SetPseudoYWeight(v[0], v[1], v[2]);
}
void CmdFDMeteringConfigSet(CAMFBase& f, int, void* p) {
  q6isp::sCAEFDExposureParameters params{};
  std::memcpy(&params, ArgsOf<FDMetering>(p).params, sizeof(params));
  Engine(f, p).SetFDMeteringParams(&params);
}
void CmdFDMeteringConfigGet(CAMFBase& f, int, void* p) {
  auto* params = ArgsOf<FDMeteringGet>(p).params;
  if (params != nullptr) {
    Engine(f, p).GetFDMeteringParams(params);
  }
}
void CmdGainConvergenceNormalizationSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetGainConvergenceNormalization(ArgsOf<U8>(p).value);
}
void CmdGainConvergenceNormalizationGet(CAMFBase& f, int, void* p) {
  ArgsOf<U8>(p).value = Engine(f, p).GetGainConvergenceNormalization();
}
void CmdMaxDGSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetMaxDigitalGain(ArgsOf<U32>(p).value);
}
void CmdFlickerDetectionTuningParamsConfigure(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<q6isp::sAntiFlickerTuningParamters>(p);
  Context(f, p).flicker->TuningParamsConfigure(args.consecutiveFrameThreshold,
                                               args.toleratedBandCount, args.checkFlag != 0);
}
void CmdContextSwitchTransitionPointSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetContextSwitchTransitionPoint(ArgsOf<U32>(p).value);
}
void CmdAeBodyDetectionSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetBodyDetection(ArgsOf<U8>(p).value != 0);
}

using Handler = CAMFBase::CmdHandler;

constexpr auto kHandlers = [] {
  std::array<Handler, kAELastCode + 1> t{};
  t[kAMFReset] = &CmdReset;
  t[kAMFUpdateSuspend] = &CmdUpdateSuspend;
  t[kAMFUpdateResume] = &CmdUpdateResume;
  t[kAMFPropertyWrite] = &CmdPropertyWrite;
  t[kAMFPropertyRead] = &CmdPropertyRead;
  t[kAMFProcessFreqSet] = &CmdProcessFreqSet;
  t[kAEConvergenceSpeedSet] = &CmdConvergenceSpeedSet;
  t[kAEConvergenceSpeedGet] = &CmdConvergenceSpeedGet;
  t[kAEStabilityToUnstableSet] = &CmdSetByPointer<&CAEAFE::SetStabilityToUnstable>;
  t[kAEStabilityToUnstableGet] = &CmdGet<&CAEAFE::GetStabilityToUnstable>;
  t[kAEStabilityToStableSet] = &CmdSetByPointer<&CAEAFE::SetStabilityToStable>;
  t[kAEStabilityToStableGet] = &CmdGet<&CAEAFE::GetStabilityToStable>;
  t[kAEOutlierClipCountSet] = &CmdSetByPointer<&CAEAFE::SetOutlierClipCount>;
  t[kAEOutlierClipCountGet] = &CmdGet<&CAEAFE::GetOutlierClipCount>;
  t[kAEExposureBiasSet] = &CmdExposureBiasSet;
  t[kAEExposureBiasGet] = &CmdExposureBiasGet;
  t[kAEPreFrameSet] = &CmdPreFrameSet;
  t[kAEPreFrameGet] = &CmdPreFrameGet;
  t[kAEMaxIntegrationTimeSet] = &CmdSetByPointer<&CAEAFE::SetMaxIntegrationTime>;
  t[kAEMaxIntegrationTimeGet] = &CmdGet<&CAEAFE::GetMaxIntegrationTime>;
  t[kAEGainCapSet] = &CmdSetByPointer<&CAEAFE::SetGainCap>;
  t[kAEGainCapGet] = &CmdGet<&CAEAFE::GetGainCap>;
  t[kAEAGCGet] = &CmdGet<&CAEAFE::GetAGC>;
  t[kAEInitialEITSet] = &CmdInitialEITSet;
  t[kAETargetBrightnessSet] = &CmdTargetBrightnessSet;
  t[kAEConvSpeedSet] = &CmdNothing;
  t[kAEVirtualFrameSizeSet] = &CmdVirtualFrameSizeSet;
  t[kAEAGCsSet] = &CmdAGCsSet;
  t[kAEVirtualFrameOffsetsSet] = &CmdVirtualFrameOffsetsSet;
  t[kAEMinimumEITSet] = &CmdMinimumEITSet;
  t[kAEFlickerDetectionDataSet] = &CmdFlickerDetectionDataSet;
  t[kAEMainFlashParamsSet] = &CmdMainFlashParamsSet;
  t[kAEConfigure] = &CmdConfigure;
  t[kAEEITBoundariesSet] = &CmdEITBoundariesSet;
  t[kAEEITBoundariesUpdate] = &CmdEITBoundariesUpdate;
  t[kAEControlParamGet] = &CmdControlParamGet;
  t[kAELuxCalcParamsSet] = &CmdLuxCalcParamsSet;
  t[kAEBracketingParamsSet] = &CmdBracketingParamsSet;
  t[kAETargetBrightnessGet] = &CmdTargetBrightnessGet;
  t[kAEManualFlashExposureSet] = &CmdManualFlashExposureSet;
  t[kAEMainFlashParamsGet] = &CmdMainFlashParamsGet;
  t[kAEContextSwitchConfig] = &CmdContextSwitchConfig;
  t[kAEConvergeAndSaveAEParams] = &CmdConvergeAndSaveAEParams;
  t[kAEIntegrationTimeSet] = &CmdIntegrationTimeSet;
  t[kAEGainSet] = &CmdGainSet;
  t[kAEManualModeSet] = &CmdManualModeSet;
  t[kAEGainCapMinSet] = &CmdGainCapMinSet;
  t[kAEGainCapMinGet] = &CmdGet<&CAEAFE::GetGainCapMin>;
  t[kAEGainCapInIntegrationSet] = &CmdSetByPointer<&CAEAFE::SetMaxGainCapInIntegration>;
  t[kAEGainCapInIntegrationGet] = &CmdGet<&CAEAFE::GetMaxGainCapInIntegration>;
  t[kAEGainCapMinOffExpTimeSet] = &CmdSetByPointer<&CAEAFE::SetMinEITwGainCapInMicroSec>;
  t[kAEGainCapMinOffExpTimeGet] = &CmdGet<&CAEAFE::GetMinEITwGainCapInMicroSec>;
  t[kAEOperationModeSet] = &CmdOperationModeSet;
  t[kAEOperationModeGet] = &CmdGet<&CAEAFE::GetOperationMode>;
  t[kAEPanoAELimitSet] = &CmdPanoAELimitSet;
  t[kAEEVMinusMinMaxSet] = &CmdEVMinusMinMaxSet;
  t[kAEEVMinusMinMaxGet] = &CmdEVMinusMinMaxGet;
  t[kAEExpGainTableSet] = &CmdExpGainTableSet;
  t[kAEExpGainTableGet] = &CmdExpGainTableGet;
  t[kAEStableGet] = &CmdStableGet;
  t[kAESlowSyncFlashSet] = &CmdSlowSyncFlashSet;
  t[kAESlowSyncFlashGet] = &CmdSlowSyncFlashGet;
  t[kAEStageDetectEnableSet] = &CmdStageDetectEnableSet;
  t[kAEStageDetectEnableGet] = &CmdStageDetectEnableGet;
  t[kAEFdaeWeightMultiplierSet] = &CmdFdaeWeightMultiplierSet;
  t[kAEUnifiedBracketingParamsSet] = &CmdUnifiedBracketingParamsSet;
  t[kAEConfigurationInfoSet] = &CmdConfigurationInfoSet;
  t[kAEMultiCamSessionSet] = &CmdMultiCamSessionSet;
  t[kAEMultiChUnifiedBracketingParamsSet] = &CmdMultiChUnifiedBracketingParamsSet;
  t[kAEUpdateSuspendAutoResume] = &CmdSuspendAutoResume;
  t[kAEsuspendMaskGet] = &CmdSuspendMaskGet;
  t[kAEManualExposureGainSet] = &CmdManualExposureGainSet;
  t[kAEDynamicSceneMeteringConfigSet] = &CmdDynamicSceneMeteringConfigSet;
  t[kAEDynamicSceneMeteringStart] = &CmdDynamicSceneMeteringStart;
  t[kAEDynamicSceneMeteringStop] = &CmdDynamicSceneMeteringStop;
  t[kAETileWeightsSet] = &CmdTileWeightsSet;
  t[kAEMeteringModeSet] = &CmdMeteringModeSet;
  t[kAEWindowWeightSet] = &CmdWindowWeightSet;
  t[kAEFlickerFreqSet] = &CmdFlickerFreqSet;
  t[kAEMaxFrameRateGainLimitSet] = &CmdSetByPointer<&CAEAFE::SetMaxFrameRateGainLimit>;
  t[kAEMaxFrameRateGainLimitGet] = &CmdMaxFrameRateGainLimitGet;
  t[kAETilesMatrixMetaDataEnable] = &CmdTilesMatrixMetaDataEnable;
  t[kAEBinningGainLuxThresholdSet] = &CmdBinningGainLuxThresholdSet;
  t[kAEPseudoYWeightSet] = &CmdPseudoYWeightSet;
  t[kAEFDMeteringConfigSet] = &CmdFDMeteringConfigSet;
  t[kAEFDMeteringConfigGet] = &CmdFDMeteringConfigGet;
  t[kAEGainConvergenceNormalizationSet] = &CmdGainConvergenceNormalizationSet;
  t[kAEGainConvergenceNormalizationGet] = &CmdGainConvergenceNormalizationGet;
  t[kAEMaxDGSet] = &CmdMaxDGSet;
  t[kAEFlickerDetectionTuningParamsConfigure] = &CmdFlickerDetectionTuningParamsConfigure;
  t[kAEContextSwitchTransitionPointSet] = &CmdContextSwitchTransitionPointSet;
  t[kAeBodyDetectionSet] = &CmdAeBodyDetectionSet;
  return t;
}();

// EIT boundaries (code 36).

void CmdEITBoundariesSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<EITBoundaries>(p);
  CAEVelmo& filter = Filter(f);
  const size_t channel = ChannelOf(p);
  sCAERec& r = Rec(f, p);
  std::memcpy(&r.eitParams, args.eitParams, sizeof(r.eitParams));
  const q6isp::sEITParams& params = r.eitParams;
  r.master = channel == 0 ? 1 : 0;
  // Line and frame times in µs.
  const float clock = static_cast<float>(params.clockRate);
  r.lineTime = clock != 0.0f ? static_cast<float>(params.virtFrmWidth) * 1000000.0f / clock : 0.0f;
  r.frameTime = r.lineTime * static_cast<float>(params.virtFrmHeight);
  r.fourLineTime = r.lineTime * 4.0f;
  if (params.splitPDSupported != 0 && clock != 0.0f) {
    r.secondLineTime = static_cast<float>(params.splitPDLineLength) * 1000000.0f / clock;
    r.secondFourLineTime = r.secondLineTime * 4.0f;
  } else {
    r.secondLineTime = 0.0f;
    r.secondFourLineTime = 0.0f;
  }
  r.engine->SetEITBoundaries(args.configuration, &params);
  r.eitSet = 1;

  // The fixed read-out offset over the channels of the session.
  sCAERec* members[CAEVelmo::kMaxChannels];
  size_t count = 0;
  uint32_t lowestRate = params.maxFrameRate;
  for (size_t ch = 0; ch < CAEVelmo::kMaxChannels; ++ch) {
    sCAERec* other = A::Rec(filter, ch);
    if (other == nullptr) continue;
    if (ch != channel && (other->stopped != 0 || other->eitSet == 0 ||
                          other->sessionId != r.sessionId || r.sessionId == 255)) {
      continue;
    }
    members[count++] = other;
    lowestRate = std::min(lowestRate, other->eitParams.maxFrameRate);
  }
  constexpr uint32_t k30fps = 30 * 256;
  const double window = params.readOutEnable == 0 ? 0.0 : (lowestRate > k30fps ? 0.0078 : 0.016086);
  for (size_t i = 0; i < count; ++i) {
    sCAERec& member = *members[i];
    const q6isp::sEITParams& own = member.eitParams;
    uint32_t lines = own.virtFrmWidth == 0
                         ? 0
                         : static_cast<uint32_t>(window * own.clockRate / own.virtFrmWidth);
    const uint32_t alignment = own.readOutAlignment;
    if (alignment != 0) lines = (lines + alignment - 1) / alignment * alignment;
    member.fixedReadoutOffset = lines;
    if (member.engine != nullptr) member.engine->SetFixedSifrRDOffset(lines);
  }
}

// The photometer's flicker data (code 86).

bool Near(uint32_t value, double low, double high) {
  const double hz = static_cast<double>(value) / 65536.0;
  return hz > low && hz < high;
}

void CmdFlickerFreqSet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<FlickerFreq>(p);
  sAEChannelContext& c = Context(f, p);
  sCAERec& r = Rec(f, p);
  const uint16_t count = std::min<uint16_t>(args.count, 2);
  r.engine->StoreFlickerMetaData(args.status, count, args.frequencies, args.first, args.second);
  uint32_t status = args.status;
  const uint32_t frequency = count != 0 ? args.frequencies[0] : 0;
  const uint32_t lux = r.engine->GetLuxMean();
  const uint32_t darkLux = c.channel == 2 ? 60 : 30;
  if (r.result != nullptr && lux < darkLux && frequency < (70u << 16) &&
      !Near(frequency, 49.5, 50.5) && !Near(frequency, 59.5, 60.5)) {
    status = 0;
  }
  // Lux hysteresis: a large change holds the decision for four frames.
  const uint32_t low = std::min(lux, r.previousLux);
  const uint32_t high = std::max(lux, r.previousLux);
  const double limit = low < 20 ? 4.0 - low / 8.0 : 1.5;
  if (static_cast<double>(high) / (low + 1) > limit) {
    r.flickerHold = 4;
  } else if (r.flickerHold != 0) {
    --r.flickerHold;
  }
  r.previousLux = lux;
  if (args.apply == 0) {
    c.hostFrequency = frequency;
    c.frequencyInUse = frequency;
    return;
  }
  uint32_t platform = 0;
  if (CEnvironment::instance != nullptr) platform = CEnvironment::instance->PlatformId();
  if (status == 3) {
    if (platform != 160 && platform != 161 && platform != 162) c.forcedFrequency = kNoFlicker;
    return;
  }
  if (status != 1 || r.flickerHold != 0) return;
  if (Near(frequency, 108.0, 109.0) || Near(frequency, 99.5, 100.5)) return;
  if (Near(frequency, 49.5, 50.5)) {
    c.forcedFrequency = k50Hz;
  } else if (Near(frequency, 59.5, 60.5)) {
    c.forcedFrequency = k60Hz;
  } else {
    c.forcedFrequency = frequency;
  }
}

}  // namespace

// The lock.

void ae_commands::UpdateSuspendHelper(CAEVelmo& filter, size_t channel) {
  sAEChannelContext& c = *A::Context(filter, channel);
  sCAERec& r = *A::Rec(filter, channel);
  if (c.lastAFMode == 2) {
    VRN_LOG_AT(A::DbgLevel(filter), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: Lock AE in the middle of fast AF!", A::Name(filter));
    return;
  }
  if (r.suspended == 0) ae_frame::StoreAEParams(r);
  if (c.lastAEValid != 0 && r.stopped == 0 &&
      (c.frameIndexAhead != 0 || c.biasChangedWhileLocked != 0) && c.lastLockExempt == 0) {
    c.suspendRequested = 1;
    A::Defer(filter);
    return;
  }
  r.suspended = 1;
  r.lockEIT = r.engine->GetCurrentEIT();
}

CAMFBase::CmdHandler CAEVelmo::HandlerFor(int code) const {
  return code >= 0 && code <= kAELastCode ? kHandlers[static_cast<size_t>(code)] : nullptr;
}

int CAEVelmo::CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) {
  if (arguments == nullptr || length < sizeof(s3ACmdHead)) return kFailed;
  auto& head = *static_cast<s3ACmdHead*>(arguments);
  const size_t channel = ClampChannel(head, ChannelCountGet());
  if (rec[channel] == nullptr || rec[channel]->engine == nullptr) {
    VRN_ERROR("%s: command (%zu) send to wrong channel %zu\n", NameGet(), static_cast<size_t>(code),
              channel);
    return Answer(arguments, length, kFailed);
  }
  const Handler handler = HandlerFor(code);
  if (handler == nullptr) {
    VRN_ERROR("%s: Unknown command (%zu)", NameGet(), static_cast<size_t>(code));
    return Answer(arguments, length, kFailed);
  }
  return Answer(arguments, length, RunOrQueue(code, length, replyLength, arguments, handler));
}

int CAEVelmo::MaxDGSet(size_t channel, uint32_t gain) {
  return PostValue(kAEMaxDGSet, channel, gain, true);
}

int CAEVelmo::AeBodyDetectionSet(size_t channel, uint8_t enable) {
  U8 args{enable};
  return PostArgs(kAeBodyDetectionSet, channel, true, args);
}

int CAEVelmo::FlickerDetectionTuningParamsConfigure(size_t channel,
                                                    const sAntiFlickerTuningParamters* params) {
  sAntiFlickerTuningParamters args = params != nullptr ? *params : sAntiFlickerTuningParamters{};
  return PostArgs(kAEFlickerDetectionTuningParamsConfigure, channel, true, args);
}

// The exposure filter's own setters.

int CAEVelmo::DynamicSceneMeteringConfigSet(size_t channel,
                                            const sCAESceneDynamicMeteringParams* params,
                                            bool now) {
  sCAESceneDynamicMeteringParams args =
      params != nullptr ? *params : sCAESceneDynamicMeteringParams{};
  return PostArgs(kAEDynamicSceneMeteringConfigSet, channel, now, args);
}
int CAEVelmo::DynamicSceneMeteringStart(size_t channel, bool now) {
  return PostNone(kAEDynamicSceneMeteringStart, channel, now);
}
int CAEVelmo::DynamicSceneMeteringStop(size_t channel, bool now) {
  return PostNone(kAEDynamicSceneMeteringStop, channel, now);
}
int CAEVelmo::TileWeightsSet(size_t channel, uint32_t columns, uint32_t rows,
                             const uint8_t* weights, bool now) {
  TileWeights args{.columns = columns, .rows = rows, .weights = weights};
  return PostArgs(kAETileWeightsSet, channel, now, args);
}
int CAEVelmo::MeteringModeSet(size_t channel, MeteringMode mode, bool now) {
  return PostValue(kAEMeteringModeSet, channel, static_cast<uint32_t>(mode), now);
}
int CAEVelmo::WindowWeightSet(size_t channel, const uint8_t* weights, bool now) {
  Pointer args{weights};
  return PostArgs(kAEWindowWeightSet, channel, now, args);
}
int CAEVelmo::FlickerFreqSet(size_t channel, eAEPhotometerDataStatus status, uint16_t count,
                             const uint32_t* frequencies, const uint16_t* first,
                             const uint16_t* second, bool now, bool apply) {
  FlickerFreq args{.status = static_cast<uint32_t>(status),
                   .count = std::min<uint16_t>(count, 2),
                   .frequencies = {},
                   .first = {},
                   .second = {},
                   .apply = static_cast<uint8_t>(apply)};
  for (size_t i = 0; i < args.count; ++i) {
    if (frequencies != nullptr) args.frequencies[i] = frequencies[i];
    if (first != nullptr) args.first[i] = first[i];
    if (second != nullptr) args.second[i] = second[i];
  }
  return PostArgs(kAEFlickerFreqSet, channel, now, args);
}
int CAEVelmo::MaxFrameRateGainLimitSet(size_t channel, uint32_t limit, bool now) {
  return PostValue(kAEMaxFrameRateGainLimitSet, channel, limit, now);
}
int CAEVelmo::MaxFrameRateGainLimitGet(size_t channel, uint32_t* limit) {
  return GetValue(kAEMaxFrameRateGainLimitGet, channel, limit);
}
int CAEVelmo::TilesMatrixMetaDataEnable(size_t channel, uint32_t enable) {
  return PostValue(kAETilesMatrixMetaDataEnable, channel, enable, true);
}
int CAEVelmo::BinningGainLuxThresholdSet(size_t channel, uint32_t low, uint32_t high) {
  U32x2 args{.first = low, .second = high};
  return PostArgs(kAEBinningGainLuxThresholdSet, channel, true, args);
}
int CAEVelmo::PseudoYWeightSet(size_t channel, uint16_t red, uint16_t green, uint16_t blue) {
  U16x3 args{{red, green, blue}};
  return PostArgs(kAEPseudoYWeightSet, channel, true, args);
}
int CAEVelmo::FDMeteringConfigSet(size_t channel, const sCAEFDExposureParameters* params,
                                  bool now) {
  FDMetering args{};
  if (params != nullptr) std::memcpy(args.params, params, sizeof(args.params));
  return PostArgs(kAEFDMeteringConfigSet, channel, now, args);
}
int CAEVelmo::FDMeteringConfigGet(size_t channel, sCAEFDExposureParameters* params) {
  FDMeteringGet args{params};
  return PostArgs(kAEFDMeteringConfigGet, channel, true, args);
}
int CAEVelmo::GainConvergenceNormalizationSet(size_t channel, uint8_t enable) {
  U8 args{enable};
  return PostArgs(kAEGainConvergenceNormalizationSet, channel, true, args);
}
int CAEVelmo::GainConvergenceNormalizationGet(size_t channel, uint8_t* enable) {
  U8 args{0};
  const int status = PostArgs(kAEGainConvergenceNormalizationGet, channel, true, args);
  if (status == 0 && enable != nullptr) *enable = args.value;
  return status;
}
int CAEVelmo::ContextSwitchTransitionPointSet(size_t channel, uint32_t point) {
  return PostValue(kAEContextSwitchTransitionPointSet, channel, point, true);
}
