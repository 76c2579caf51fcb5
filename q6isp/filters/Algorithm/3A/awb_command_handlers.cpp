// The white-balance filter's commands: its own setters (codes 30 to 77), the dispatch of every
// code, and the handlers, one row each. Handlers run on the filter's task; almost all forward to
// the channel's engine, and those whose values slave matching needs keep a copy in the channel.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/Algorithm/3A/awb_channel.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAWBVelmo";

using namespace awb_args;
using A = AWBFilterAccess;
using q6isp::CAWBAFEQ8;

template <typename Args>
Args& ArgsOf(void* payload) {
  return static_cast<s3ACmd<Args>*>(payload)->args;
}
size_t ChannelOf(void* payload) {
  return static_cast<size_t>(static_cast<const s3ACmdHead*>(payload)->channel);
}
CAWBVelmo& Filter(CAMFBase& base) { return static_cast<CAWBVelmo&>(base); }
sAWBChannelState& State(CAMFBase& base, void* payload) {
  return *A::State(Filter(base), ChannelOf(payload));
}
CAWBAFEQ8& Engine(CAMFBase& base, void* payload) { return *State(base, payload).engine; }

/// Every channel of the use case.
template <typename Fn>
void ForAll(CAMFBase& base, Fn fn) {
  for (size_t channel = 0; channel < CAWBVelmo::kMaxChannels; ++channel) {
    if (sAWBChannelState* state = A::State(Filter(base), channel)) fn(*state);
  }
}

template <typename Entry>
std::span<const Entry> SpanOf(const Entries<Entry>& args) {
  return args.entries == nullptr ? std::span<const Entry>() : std::span(args.entries, args.count);
}

// Base commands.

void CmdReset(CAMFBase& f, int, void* p) { Engine(f, p).MinimalReset(); }
void CmdUpdateSuspend(CAMFBase& f, int, void* p) {
  Engine(f, p).Suspend(true);
  A::Slot(Filter(f), ChannelOf(p))->updateSuspended = 1;
}
void CmdUpdateResume(CAMFBase& f, int, void* p) {
  Engine(f, p).Suspend(false);
  A::Slot(Filter(f), ChannelOf(p))->updateSuspended = 0;
}
void CmdPropertyWrite(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sAMFPropertyArgs>(p);
  Engine(f, p).PropertyWrite(args.property, args.value);
}
void CmdPropertyRead(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<sAMFPropertyArgs>(p);
  Engine(f, p).PropertyRead(args.property, &args.value);
}
void CmdManualCCTSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sCAWBManualCCT>(p);
  Engine(f, p).SetManualCCT(args.cct, args.tag);
}
void CmdCurrentCCTGet(CAMFBase& f, int, void* p) {
  ArgsOf<U32>(p).value = Engine(f, p).CurrentCCTGet();
}
void CmdManualCCTRangeGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<U32x2>(p);
  Engine(f, p).GetManualCCTRange(&args.first, &args.second);
}
void CmdManualWBGainSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sCAWBManualWBGain>(p);
  Engine(f, p).SetManualWBGain(args.gains[0], args.gains[1], args.gains[2], args.tag);
}
void CmdManualColorCalGainSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sCAWBManualColorCalGain>(p);
  Engine(f, p).SetManualColorCalGain(args.red, args.blue);
}
void CmdPreflashRunCntSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U8x2>(p);
  sAWBChannelState& state = State(f, p);
  state.preflash1RunCount = args.first;
  state.preflash2RunCount = args.second;
}
void CmdGainsUnderFlashSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U16x3>(p);
  State(f, p).gainsUnderFlash = {args.values[0], args.values[1], args.values[2]};
}
void CmdGainBiasSet(CAMFBase&, int, void*) {}
void CmdHRParamSet(CAMFBase&, int, void*) {}
void CmdCSC2ConfigUpdate(CAMFBase&, int, void*) {}
void CmdBracketingParamsSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sAWBBracketingParams>(p);
  sAWBChannelState& state = State(f, p);
  if (state.machine == nullptr || CFSM::Get(state.machine) == awb_fsm::kBracketing ||
      args.words[0] == 0) {
    return;
  }
  state.bracketing = args;
  static_cast<void>(CFSM::PostCallback(state.machine, awb_fsm::kBracketingStart));
}
void CmdManual2ndGainSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<sCAWBManual2ndGain>(p);
  Engine(f, p).SetManual2ndGain(args.enable != 0, args.gains);
}
void CmdCurrent2ndGainGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<U32x3>(p);
  Engine(f, p).Get2ndGain(&args.values[0], &args.values[1], &args.values[2]);
}
void CmdHRUpdateSuspend(CAMFBase& f, int, void* p) { State(f, p).hrUpdateSuspended = 1; }
void CmdHRUpdateResume(CAMFBase& f, int, void* p) { State(f, p).hrUpdateSuspended = 0; }
void CmdMultiCamSessionSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Sessions>(p);
  ForAll(f, [&](sAWBChannelState& state) { state.sessionId = args.session[state.channel]; });
}

// The filter's own commands.

void CmdSensorCalBiasSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U16x4>(p);
  const uint16_t* v = args.values;
  Engine(f, p).SensorCalBiasSet(v[0], v[1], v[2], v[3]);
  std::copy_n(v, 4, State(f, p).sensorConfig.sensorCalBias);
}
void CmdSchemeSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetScheme(static_cast<q6isp::eAWBScheme>(ArgsOf<U32>(p).value));
}
void CmdSchemeGet(CAMFBase& f, int, void* p) { ArgsOf<U32>(p).value = Engine(f, p).GetScheme(); }
void CmdHistogramWeightSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<HistogramWeights>(p);
  const auto entries = args.entries == nullptr
                           ? std::span<const sCIspCmdVelmoChAWBHistogramWeightEntry>()
                           : std::span(args.entries, args.count);
  static_cast<void>(Engine(f, p).SetHistogramWeight(args.count, entries));
}
void CmdCSCConfigUpdate(CAMFBase& f, int, void* p) {
  const q6isp::sFEStatCSCConfig& config = ArgsOf<CSCConfig>(p).config;
  Engine(f, p).UpdateCSCConfig(config);
  q6isp::sSlaveCameraColorConfig& colour = State(f, p).sensorConfig.colorConfig;
  for (size_t i = 0; i < 9; ++i) {
    colour.cscMatrix1[i] = config.ccm[i];
    colour.cscMatrix2[i] = config.csc[i];
  }
  colour.cscOffset[0] = static_cast<uint16_t>(int16_t{config.offset[1]});
  colour.cscOffset[1] = static_cast<uint16_t>(int16_t{config.offset[2]});
}
void CmdColorHistConfigUpdate(CAMFBase& f, int, void* p) {
  const q6isp::sFEStatColorHistConfig& config = ArgsOf<ColorHistConfig>(p).config;
  Engine(f, p).UpdateColorHistConfig(config);
  q6isp::sSlaveCameraColorConfig& colour = State(f, p).sensorConfig.colorConfig;
  colour.colorHistScale[0] = config.scaleA;
  colour.colorHistScale[1] = config.scaleB;
}
void CmdProjectionPointSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Entries<sCIspCmdVelmoChAWBProjectionPointEntry>>(p);
  if (!Engine(f, p).SetProjectionPoint(args.count, SpanOf(args))) return;
  std::copy_n(args.entries, args.count, State(f, p).sensorConfig.colorConfig.projPos);
}
void CmdDaylightProjectionPointSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Entries<sCIspCmdVelmoChAWBProjectionPointEntry>>(p);
  static_cast<void>(Engine(f, p).SetDaylightProjectionPoint(args.count, SpanOf(args)));
}
void CmdHistogramXToCCTLutSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Entries<sCIspCmdVelmoChAWBHistogramXToCCTLutEntry>>(p);
  if (!Engine(f, p).SetHistogramXToCCTLut(args.count, SpanOf(args))) return;
  std::copy_n(args.entries, args.count, State(f, p).sensorConfig.colorConfig.x2CCTLut);
}
void CmdCCM2DCoefficientSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<CCM2D>(p);
  if (std::any_of(std::begin(args.sets), std::end(args.sets),
                  [](const int16_t* set) { return set == nullptr; })) {
    return;
  }
  Engine(f, p).SetCCM2DCoefficient(args.sets);
  q6isp::sSlaveCameraColorConfig& colour = State(f, p).sensorConfig.colorConfig;
  for (size_t k = 0; k < 6; ++k) std::copy_n(args.sets[k], 9, colour.ccm2DCoefficient[k]);
}
void CmdPreCCMGainGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<U32x3>(p);
  Engine(f, p).GetPreCCMGain(&args.values[0], &args.values[1], &args.values[2]);
}
void CmdCCMGet(CAMFBase& f, int, void* p) { Engine(f, p).GetCCM(ArgsOf<CCM>(p).values); }
void CmdTemporalCoherenceFilterSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetTemporalCoherenceFilter(ArgsOf<U8>(p).value != 0);
}
void CmdPostTintParamSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Entries<sCIspCmdVelmoChAWBPostTintParamEntry>>(p);
  static_cast<void>(Engine(f, p).SetPostTintParam(args.count, SpanOf(args)));
}
void CmdMixLightingXLocSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetMixLightingXLoc(ArgsOf<U16x3>(p).values);
}
void CmdMixLightingCCMSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetMixLightingCCM(ArgsOf<S16x9>(p).values);
}
void CmdTileStatsYThresholdSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetTileStatsYThreshold(ArgsOf<U16x2>(p).values);
}
void CmdRatioSpace2ndGainThresholdSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetRatioSpace2ndGainThreshold(ArgsOf<U16x2>(p).values);
}
void CmdHistogramTrimFilterVSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetHistogramTrimFilterV(ArgsOf<U16x13>(p).values);
}
void CmdHistogramTrimFilterHSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetHistogramTrimFilterH(ArgsOf<U16x3>(p).values);
}
void CmdHistogramTrimScaleProfileSet(CAMFBase& f, int, void* p) {
  const auto* profile = static_cast<const uint16_t*>(ArgsOf<Pointer>(p).record);
  if (profile != nullptr) Engine(f, p).SetHistogramTrimScaleProfile(profile);
}
void CmdSensorClockFreqSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetSensorClockFreq(ArgsOf<U32>(p).value);
}
void CmdCCMLuxClipSet(CAMFBase& f, int, void* p) {
  const uint16_t clip = ArgsOf<U16>(p).value;
  Engine(f, p).SetCCMLuxClip(clip);
  State(f, p).sensorConfig.colorConfig.ccmLuxClip = clip;
}
void CmdCCMDesatThresholdSet(CAMFBase& f, int, void* p) {
  const uint16_t* v = ArgsOf<U16x3>(p).values;
  Engine(f, p).SetCCMDesatThreshold(v[0], v[1], v[2]);
}
void CmdPFMixThresholdSet(CAMFBase& f, int, void* p) {
  const uint16_t* v = ArgsOf<U16x2>(p).values;
  Engine(f, p).SetPFMixThreshold(v[0], v[1]);
}
void CmdFDAWBEnableSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetFDAWBEnable(ArgsOf<U8>(p).value != 0);
}
void CmdSkinToWhiteLutSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Entries<sCIspCmdVelmoChAWBSkinToWhiteLUTEntry>>(p);
  static_cast<void>(Engine(f, p).SetSkinToWhiteLut(args.count, SpanOf(args)));
}
void CmdCalibrationMatrixGet(CAMFBase& f, int, void* p) {
  auto& args = ArgsOf<CalibrationMatrix>(p);
  Engine(f, p).GetCalibrationMatrix(&args.first, &args.second, args.matrixA, args.matrixB);
}
void CmdLowLightWPBlendingSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Curve>(p);
  static_cast<void>(Engine(f, p).SetLowLightWPBlending(args.count, args.x, args.y));
}
void CmdUnlockWPEnableSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetUnlockWPEnable(ArgsOf<U8>(p).value != 0);
}
void CmdFlashProjectionConfigSet(CAMFBase& f, int, void* p) {
  const auto* entry = static_cast<const sCIspCmdVelmoChAWBFlashProjectionConfigSetEntry*>(
      ArgsOf<Pointer>(p).record);
  if (entry != nullptr) Engine(f, p).SetFlashProjectionConfig(*entry);
}
void CmdRgbColorspaceSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetRgbColorspace(static_cast<q6isp::eAWBColorspace>(ArgsOf<U32>(p).value));
}
void CmdRgbColorspaceGet(CAMFBase& f, int, void* p) {
  q6isp::eAWBColorspace colorspace{};
  Engine(f, p).GetRgbColorspace(&colorspace);
  ArgsOf<U32>(p).value = colorspace;
}
void CmdSlaveCameraColorMatchingModelSet(CAMFBase& f, int, void* p) {
  const void* entry = ArgsOf<Pointer>(p).record;
  if (entry != nullptr) Engine(f, p).SetSlaveCameraColorMatchingModel(entry);
}
void CmdSlaveCameraListColorMatchingModelSet(CAMFBase& f, int, void* p) {
  const auto& args =
      ArgsOf<Entries<sCIspCmdVelmoChAWBSlaveCameraListColorMatchingModelSetEntry>>(p);
  if (args.entries != nullptr) {
    Engine(f, p).SetSlaveCameraListColorMatchingModel(args.count, args.entries);
  }
}
void CmdSlaveCameraColorConfigSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetSlaveCameraColorConfig(ArgsOf<Pointer>(p).record);
}
void CmdSensorCalBiasChannelSet(CAMFBase& f, int, void* p) {
  const uint16_t* v = ArgsOf<U16x4>(p).values;
  const auto channel = static_cast<uint32_t>(ChannelOf(p));
  ForAll(f, [&](sAWBChannelState& state) {
    static_cast<void>(state.engine->SensorCalBiasChannelSet(channel, v[0], v[1], v[2], v[3]));
  });
}
void CmdFlickerDetectionResultSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<FlickerResult>(p);
  Engine(f, p).SetFlickerDetectionResult(
      static_cast<q6isp::eAWBFlickerDetectionStatus>(args.status), args.pair, args.value,
      args.words[0], args.words[1], args.words[2]);
}
void CmdSetFileVersionUpdate(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<U32x2>(p);
  State(f, p).sensorConfig.fileVersion[0] = args.first;
  State(f, p).sensorConfig.fileVersion[1] = args.second;
  const auto index = static_cast<uint32_t>(ChannelOf(p) & 0xFF);
  ForAll(f, [&](sAWBChannelState& state) {
    static_cast<void>(state.engine->SetFileVersionUpdate(index, args.first, args.second));
  });
}
void CmdSpatialCCMEnableSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetSpatialCCMEnable(ArgsOf<U8>(p).value != 0);
}
void CmdFlickerAWBEnableSet(CAMFBase& f, int, void* p) {
  Engine(f, p).SetFlickerAWBEnable(ArgsOf<U8>(p).value != 0);
}
void CmdSnowSceneProjectionPointSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Entries<sCIspCmdVelmoChAWBProjectionPointEntry>>(p);
  static_cast<void>(Engine(f, p).SetSnowSceneProjectionPoint(args.count, SpanOf(args)));
}
void CmdMultiSensorColorCalAbsSet(CAMFBase& f, int, void* p) {
  const uint16_t* v = ArgsOf<U16x4>(p).values;
  const auto channel = static_cast<uint32_t>(ChannelOf(p));
  static_cast<void>(Engine(f, p).MultiSensorColorCalAbsSet(channel, v[0], v[1], v[2], v[3]));
  std::copy_n(v, 4, State(f, p).sensorConfig.multiSensorColorCalAbs);
}
void CmdStableGet(CAMFBase& f, int, void* p) {
  bool stable = false;
  Engine(f, p).GetStability(&stable);
  ArgsOf<U8>(p).value = stable ? 1 : 0;
}
void CmdSensorCalIdealChannelSet(CAMFBase& f, int, void* p) {
  const uint16_t* v = ArgsOf<U16x4>(p).values;
  std::copy_n(v, 4, State(f, p).sensorConfig.idealChannelCal);
  const auto channel = static_cast<uint32_t>(ChannelOf(p));
  ForAll(f, [&](sAWBChannelState& state) {
    static_cast<void>(state.engine->SensorCalIdealChannelSet(channel, v[0], v[1], v[2], v[3]));
  });
}
void CmdCCMStrengthTuningTableSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<Curve>(p);
  static_cast<void>(Engine(f, p).SetCCMStrengthTuningTable(args.count, args.x, args.y));
}
void CmdCCMDesatForSkinEnableSet(CAMFBase& f, int, void* p) {
  const auto& args = ArgsOf<DesatForSkin>(p);
  Engine(f, p).SetCCMDesatForSkinEnable(args.enable != 0, args.value);
}

using Handler = CAMFBase::CmdHandler;

/// Handlers by code; null where the code has none.
constexpr auto kHandlers = [] {
  std::array<void (*)(CAMFBase&, int, void*), kAWBLastCode + 1> table{};
  table[kAMFReset] = &CmdReset;
  table[kAMFUpdateSuspend] = &CmdUpdateSuspend;
  table[kAMFUpdateResume] = &CmdUpdateResume;
  table[kAMFPropertyWrite] = &CmdPropertyWrite;
  table[kAMFPropertyRead] = &CmdPropertyRead;
  table[kAWBManualCCTSet] = &CmdManualCCTSet;
  table[kAWBCurrentCCTGet] = &CmdCurrentCCTGet;
  table[kAWBManualCCTRangeGet] = &CmdManualCCTRangeGet;
  table[kAWBManualWBGainSet] = &CmdManualWBGainSet;
  table[kAWBManualColorCalGainSet] = &CmdManualColorCalGainSet;
  table[kAWBPreflashRunCntSet] = &CmdPreflashRunCntSet;
  table[kAWBGainsUnderFlashSet] = &CmdGainsUnderFlashSet;
  table[kAWBGainBiasSet] = &CmdGainBiasSet;
  table[kAWBBracketingParamsSet] = &CmdBracketingParamsSet;
  table[kAWBManual2ndGainSet] = &CmdManual2ndGainSet;
  table[kAWBCurrent2ndGainGet] = &CmdCurrent2ndGainGet;
  table[kAWBHRUpdateSuspend] = &CmdHRUpdateSuspend;
  table[kAWBHRUpdateResume] = &CmdHRUpdateResume;
  table[kAWBHRParamSet] = &CmdHRParamSet;
  table[kAWBMultiCamSessionSet] = &CmdMultiCamSessionSet;
  table[kAWBSensorCalBiasSet] = &CmdSensorCalBiasSet;
  table[kAWBSchemeSet] = &CmdSchemeSet;
  table[kAWBSchemeGet] = &CmdSchemeGet;
  table[kAWBHistogramWeightSet] = &CmdHistogramWeightSet;
  table[kAWBCSCConfigUpdate] = &CmdCSCConfigUpdate;
  table[kAWBCSC2ConfigUpdate] = &CmdCSC2ConfigUpdate;
  table[kAWBColorHistConfigUpdate] = &CmdColorHistConfigUpdate;
  table[kAWBProjectionPointSet] = &CmdProjectionPointSet;
  table[kAWBDaylightProjectionPointSet] = &CmdDaylightProjectionPointSet;
  table[kAWBHistogramXToCCTLutSet] = &CmdHistogramXToCCTLutSet;
  table[kAWBCCM2DCoefficientSet] = &CmdCCM2DCoefficientSet;
  table[kAWBPreCCMGainGet] = &CmdPreCCMGainGet;
  table[kAWBCCMGet] = &CmdCCMGet;
  table[kAWBTemporalCoherenceFilterSet] = &CmdTemporalCoherenceFilterSet;
  table[kAWBPostTintParamSet] = &CmdPostTintParamSet;
  table[kAWBMixLightingXLocSet] = &CmdMixLightingXLocSet;
  table[kAWBMixLightingCCMSet] = &CmdMixLightingCCMSet;
  table[kAWBTileStatsYThresholdSet] = &CmdTileStatsYThresholdSet;
  table[kAWBRatioSpace2ndGainThresholdSet] = &CmdRatioSpace2ndGainThresholdSet;
  table[kAWBHistogramTrimFilterVSet] = &CmdHistogramTrimFilterVSet;
  table[kAWBHistogramTrimFilterHSet] = &CmdHistogramTrimFilterHSet;
  table[kAWBHistogramTrimScaleProfileSet] = &CmdHistogramTrimScaleProfileSet;
  table[kAWBSensorClockFreqSet] = &CmdSensorClockFreqSet;
  table[kAWBCCMLuxClipSet] = &CmdCCMLuxClipSet;
  table[kAWBCCMDesatThresholdSet] = &CmdCCMDesatThresholdSet;
  table[kAWBPFMixThresholdSet] = &CmdPFMixThresholdSet;
  table[kAWBFDAWBEnableSet] = &CmdFDAWBEnableSet;
  table[kAWBSkinToWhiteLutSet] = &CmdSkinToWhiteLutSet;
  table[kAWBCalibrationMatrixGet] = &CmdCalibrationMatrixGet;
  table[kAWBLowLightWPBlendingSet] = &CmdLowLightWPBlendingSet;
  table[kAWBUnlockWPEnableSet] = &CmdUnlockWPEnableSet;
  table[kAWBFlashProjectionConfigSet] = &CmdFlashProjectionConfigSet;
  table[kAWBRgbColorspaceSet] = &CmdRgbColorspaceSet;
  table[kAWBRgbColorspaceGet] = &CmdRgbColorspaceGet;
  table[kAWBSlaveCameraColorMatchingModelSet] = &CmdSlaveCameraColorMatchingModelSet;
  table[kAWBSlaveCameraListColorMatchingModelSet] = &CmdSlaveCameraListColorMatchingModelSet;
  table[kAWBSlaveCameraColorConfigSet] = &CmdSlaveCameraColorConfigSet;
  table[kAWBSensorCalBiasChannelSet] = &CmdSensorCalBiasChannelSet;
  table[kAWBFlickerDetectionResultSet] = &CmdFlickerDetectionResultSet;
  table[kAWBSetFileVersionUpdate] = &CmdSetFileVersionUpdate;
  table[kAWBSpatialCCMEnableSet] = &CmdSpatialCCMEnableSet;
  table[kAWBFlickerAWBEnableSet] = &CmdFlickerAWBEnableSet;
  table[kAWBSnowSceneProjectionPointSet] = &CmdSnowSceneProjectionPointSet;
  table[kAWBMultiSensorColorCalAbsSet] = &CmdMultiSensorColorCalAbsSet;
  table[kAWBStableGet] = &CmdStableGet;
  table[kAWBSensorCalIdealChannelSet] = &CmdSensorCalIdealChannelSet;
  table[kAWBCCMStrengthTuningTableSet] = &CmdCCMStrengthTuningTableSet;
  table[kAWBCCMDesatForSkinEnableSet] = &CmdCCMDesatForSkinEnableSet;
  return table;
}();

}  // namespace

CAMFBase::CmdHandler CAWBVelmo::HandlerFor(int code) const {
  return code >= 0 && code <= kAWBLastCode ? kHandlers[static_cast<size_t>(code)] : nullptr;
}

int CAWBVelmo::CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) {
  if (arguments == nullptr || length < sizeof(s3ACmdHead)) return kFailed;
  auto& head = *static_cast<s3ACmdHead*>(arguments);
  const uint64_t sent = head.channel;
  const size_t channel = ClampChannel(head, ChannelCountGet());
  if (slot[channel] == nullptr) {
    VRN_ERROR("%s: command (%zu) send to wrong channel %zu, original %zu\n", NameGet(),
              static_cast<size_t>(code), channel, static_cast<size_t>(sent));
    return Answer(arguments, length, kFailed);
  }
  const Handler handler = HandlerFor(code);
  if (handler == nullptr) return Answer(arguments, length, kFailed);
  return Answer(arguments, length, RunOrQueue(code, length, replyLength, arguments, handler));
}

// The filter's own setters: every one runs at once and waits for its handler.

int CAWBVelmo::SensorCalBiasSet(size_t channel, const uint16_t bias[4]) {
  U16x4 args{};
  if (bias != nullptr) std::copy_n(bias, 4, args.values);
  return PostArgs(kAWBSensorCalBiasSet, channel, true, args);
}

int CAWBVelmo::SchemeSet(size_t channel, eAWBScheme scheme) {
  U32 args{static_cast<uint32_t>(scheme)};
  return PostArgs(kAWBSchemeSet, channel, true, args);
}

int CAWBVelmo::SchemeGet(size_t channel, eAWBScheme* scheme) {
  U32 args{0};
  const int status = PostArgs(kAWBSchemeGet, channel, true, args);
  if (status == 0 && scheme != nullptr) *scheme = static_cast<eAWBScheme>(args.value);
  return status;
}

int CAWBVelmo::HistogramWeightSet(size_t channel,
                                  std::span<const sCIspCmdVelmoChAWBHistogramWeightEntry> entries) {
  HistogramWeights args{.count = static_cast<uint8_t>(std::min<size_t>(entries.size(), 0xFF)),
                        .entries = entries.data()};
  return PostArgs(kAWBHistogramWeightSet, channel, true, args);
}

int CAWBVelmo::CSCConfigUpdate(size_t channel, const q6isp::sFEStatCSCConfig* config) {
  if (config == nullptr) return kFailed;
  CSCConfig args{*config};
  return PostArgs(kAWBCSCConfigUpdate, channel, true, args);
}

int CAWBVelmo::CSC2ConfigUpdate(size_t channel, const q6isp::sFEStatCSC2Config* config) {
  if (config == nullptr) return kFailed;
  CSC2Config args{*config};
  return PostArgs(kAWBCSC2ConfigUpdate, channel, true, args);
}

int CAWBVelmo::ColorHistConfigUpdate(size_t channel, const q6isp::sFEStatColorHistConfig* config) {
  if (config == nullptr) return kFailed;
  ColorHistConfig args{*config};
  return PostArgs(kAWBColorHistConfigUpdate, channel, true, args);
}

namespace {
template <typename Entry>
Entries<Entry> EntriesOf(std::span<const Entry> entries) {
  return {.count = static_cast<uint32_t>(entries.size()), .entries = entries.data()};
}
}  // namespace

int CAWBVelmo::ProjectionPointSet(size_t channel,
                                  std::span<const sCIspCmdVelmoChAWBProjectionPointEntry> points) {
  auto args = EntriesOf(points);
  return PostArgs(kAWBProjectionPointSet, channel, true, args);
}

int CAWBVelmo::DaylightProjectionPointSet(
    size_t channel, std::span<const sCIspCmdVelmoChAWBProjectionPointEntry> points) {
  auto args = EntriesOf(points);
  return PostArgs(kAWBDaylightProjectionPointSet, channel, true, args);
}

int CAWBVelmo::HistogramXToCCTLutSet(
    size_t channel, std::span<const sCIspCmdVelmoChAWBHistogramXToCCTLutEntry> entries) {
  auto args = EntriesOf(entries);
  return PostArgs(kAWBHistogramXToCCTLutSet, channel, true, args);
}

int CAWBVelmo::CCM2DCoefficientSet(size_t channel, const int16_t* const sets[6]) {
  CCM2D args{};
  if (sets != nullptr) std::copy_n(sets, 6, args.sets);
  return PostArgs(kAWBCCM2DCoefficientSet, channel, true, args);
}

int CAWBVelmo::PreCCMGainGet(size_t channel, uint32_t* red, uint32_t* green, uint32_t* blue) {
  U32x3 args{};
  const int status = PostArgs(kAWBPreCCMGainGet, channel, true, args);
  if (status == 0) {
    if (red != nullptr) *red = args.values[0];
    if (green != nullptr) *green = args.values[1];
    if (blue != nullptr) *blue = args.values[2];
  }
  return status;
}

int CAWBVelmo::CCMGet(size_t channel, int32_t ccm[9]) {
  CCM args{};
  const int status = PostArgs(kAWBCCMGet, channel, true, args);
  if (status == 0 && ccm != nullptr) std::copy_n(args.values, 9, ccm);
  return status;
}

int CAWBVelmo::TemporalCoherenceFilterSet(size_t channel, bool enable) {
  U8 args{static_cast<uint8_t>(enable)};
  return PostArgs(kAWBTemporalCoherenceFilterSet, channel, true, args);
}

int CAWBVelmo::PostTintParamSet(size_t channel,
                                std::span<const sCIspCmdVelmoChAWBPostTintParamEntry> entries) {
  auto args = EntriesOf(entries);
  return PostArgs(kAWBPostTintParamSet, channel, true, args);
}

namespace {
template <typename Args, typename T, size_t N>
Args Copied(const T* values) {
  Args args{};
  if (values != nullptr) std::copy_n(values, N, args.values);
  return args;
}
}  // namespace

int CAWBVelmo::MixLightingXLocSet(size_t channel, const uint16_t values[3]) {
  auto args = Copied<U16x3, uint16_t, 3>(values);
  return PostArgs(kAWBMixLightingXLocSet, channel, true, args);
}

int CAWBVelmo::MixLightingCCMSet(size_t channel, const int16_t ccm[9]) {
  auto args = Copied<S16x9, int16_t, 9>(ccm);
  return PostArgs(kAWBMixLightingCCMSet, channel, true, args);
}

int CAWBVelmo::TileStatsYThresholdSet(size_t channel, const uint16_t values[2]) {
  auto args = Copied<U16x2, uint16_t, 2>(values);
  return PostArgs(kAWBTileStatsYThresholdSet, channel, true, args);
}

int CAWBVelmo::RatioSpace2ndGainThresholdSet(size_t channel, const uint16_t values[2]) {
  auto args = Copied<U16x2, uint16_t, 2>(values);
  return PostArgs(kAWBRatioSpace2ndGainThresholdSet, channel, true, args);
}

int CAWBVelmo::HistogramTrimFilterVSet(size_t channel, const uint16_t values[13]) {
  auto args = Copied<U16x13, uint16_t, 13>(values);
  return PostArgs(kAWBHistogramTrimFilterVSet, channel, true, args);
}

int CAWBVelmo::HistogramTrimFilterHSet(size_t channel, const uint16_t values[3]) {
  auto args = Copied<U16x3, uint16_t, 3>(values);
  return PostArgs(kAWBHistogramTrimFilterHSet, channel, true, args);
}

int CAWBVelmo::HistogramTrimScaleProfileSet(size_t channel, const uint16_t* profile) {
  Pointer args{profile};
  return PostArgs(kAWBHistogramTrimScaleProfileSet, channel, true, args);
}

int CAWBVelmo::SensorClockFreqSet(size_t channel, uint32_t frequency) {
  U32 args{frequency};
  return PostArgs(kAWBSensorClockFreqSet, channel, true, args);
}

int CAWBVelmo::CCMLuxClipSet(size_t channel, uint16_t clip) {
  U16 args{clip};
  return PostArgs(kAWBCCMLuxClipSet, channel, true, args);
}

int CAWBVelmo::CCMDesatThresholdSet(size_t channel, uint16_t a, uint16_t b, uint16_t c) {
  U16x3 args{{a, b, c}};
  return PostArgs(kAWBCCMDesatThresholdSet, channel, true, args);
}

int CAWBVelmo::PFMixThresholdSet(size_t channel, uint16_t a, uint16_t b) {
  U16x2 args{{a, b}};
  return PostArgs(kAWBPFMixThresholdSet, channel, true, args);
}

int CAWBVelmo::FDAWBEnableSet(size_t channel, bool enable) {
  U8 args{static_cast<uint8_t>(enable)};
  return PostArgs(kAWBFDAWBEnableSet, channel, true, args);
}

int CAWBVelmo::SkinToWhiteLutSet(size_t channel,
                                 std::span<const sCIspCmdVelmoChAWBSkinToWhiteLUTEntry> entries) {
  auto args = EntriesOf(entries);
  return PostArgs(kAWBSkinToWhiteLutSet, channel, true, args);
}

int CAWBVelmo::CalibrationMatrixGet(size_t channel, uint32_t* first, uint32_t* second,
                                    int32_t matrixA[9], int32_t matrixB[9]) {
  CalibrationMatrix args{};
  const int status = PostArgs(kAWBCalibrationMatrixGet, channel, true, args);
  if (status == 0) {
    if (first != nullptr) *first = args.first;
    if (second != nullptr) *second = args.second;
    if (matrixA != nullptr) std::copy_n(args.matrixA, 9, matrixA);
    if (matrixB != nullptr) std::copy_n(args.matrixB, 9, matrixB);
  }
  return status;
}

namespace {
/// A curve travels copied: at most eight points of each array, with the count as given, which
/// the engine checks against its table.
Curve CurveOf(uint32_t count, const uint32_t* x, const uint32_t* y) {
  Curve args{.count = count, .x = {}, .y = {}};
  const size_t copied = std::min<size_t>(count, std::size(args.x));
  if (x != nullptr) std::copy_n(x, copied, args.x);
  if (y != nullptr) std::copy_n(y, copied, args.y);
  return args;
}
}  // namespace

int CAWBVelmo::LowLightWPBlendingSet(size_t channel, uint32_t count, const uint32_t* x,
                                     const uint32_t* y) {
  Curve args = CurveOf(count, x, y);
  return PostArgs(kAWBLowLightWPBlendingSet, channel, true, args);
}

int CAWBVelmo::UnlockWPEnableSet(size_t channel, bool enable) {
  U8 args{static_cast<uint8_t>(enable)};
  return PostArgs(kAWBUnlockWPEnableSet, channel, true, args);
}

int CAWBVelmo::FlashProjectionConfigSet(
    size_t channel, const sCIspCmdVelmoChAWBFlashProjectionConfigSetEntry* entry) {
  Pointer args{entry};
  return PostArgs(kAWBFlashProjectionConfigSet, channel, true, args);
}

int CAWBVelmo::RgbColorspaceSet(size_t channel, eAWBColorspace colorspace) {
  U32 args{static_cast<uint32_t>(colorspace)};
  return PostArgs(kAWBRgbColorspaceSet, channel, true, args);
}

int CAWBVelmo::RgbColorspaceGet(size_t channel, eAWBColorspace* colorspace) {
  U32 args{0};
  const int status = PostArgs(kAWBRgbColorspaceGet, channel, true, args);
  if (status == 0 && colorspace != nullptr) *colorspace = static_cast<eAWBColorspace>(args.value);
  return status;
}

int CAWBVelmo::SlaveCameraColorMatchingModelSet(
    size_t channel, const sCIspCmdVelmoChAWBSlaveCameraColorMatchingModelSetEntry* entry) {
  Pointer args{entry};
  return PostArgs(kAWBSlaveCameraColorMatchingModelSet, channel, true, args);
}

int CAWBVelmo::SlaveCameraListColorMatchingModelSet(
    size_t channel,
    std::span<const sCIspCmdVelmoChAWBSlaveCameraListColorMatchingModelSetEntry> entries) {
  auto args = EntriesOf(entries);
  return PostArgs(kAWBSlaveCameraListColorMatchingModelSet, channel, true, args);
}

int CAWBVelmo::SlaveCameraColorConfigSet(
    size_t channel, const sCIspCmdVelmoChAWBSlaveCameraColorConfigSetEntry* entry) {
  Pointer args{entry};
  return PostArgs(kAWBSlaveCameraColorConfigSet, channel, true, args);
}

int CAWBVelmo::SensorCalBiasChannelSet(size_t channel, const uint16_t bias[4]) {
  auto args = Copied<U16x4, uint16_t, 4>(bias);
  return PostArgs(kAWBSensorCalBiasChannelSet, channel, true, args);
}

int CAWBVelmo::FlickerDetectionResultSet(size_t channel, eAWBFlickerDetectionStatus status,
                                         const int32_t pair[2], int32_t value, uint32_t a,
                                         uint32_t b, uint32_t c) {
  FlickerResult args{.status = static_cast<uint32_t>(status),
                     .pair = {pair != nullptr ? pair[0] : 0, pair != nullptr ? pair[1] : 0},
                     .value = value,
                     .words = {a, b, c}};
  return PostArgs(kAWBFlickerDetectionResultSet, channel, true, args);
}

int CAWBVelmo::SetFileVersionUpdate(size_t channel, uint32_t first, uint32_t second) {
  U32x2 args{.first = first, .second = second};
  return PostArgs(kAWBSetFileVersionUpdate, channel, true, args);
}

int CAWBVelmo::SpatialCCMEnableSet(size_t channel, bool enable) {
  U8 args{static_cast<uint8_t>(enable)};
  return PostArgs(kAWBSpatialCCMEnableSet, channel, true, args);
}

int CAWBVelmo::FlickerAWBEnableSet(size_t channel, bool enable) {
  U8 args{static_cast<uint8_t>(enable)};
  return PostArgs(kAWBFlickerAWBEnableSet, channel, true, args);
}

int CAWBVelmo::SnowSceneProjectionPointSet(
    size_t channel, std::span<const sCIspCmdVelmoChAWBProjectionPointEntry> points) {
  auto args = EntriesOf(points);
  return PostArgs(kAWBSnowSceneProjectionPointSet, channel, true, args);
}

int CAWBVelmo::MultiSensorColorCalAbsSet(size_t channel, const uint16_t gains[4]) {
  auto args = Copied<U16x4, uint16_t, 4>(gains);
  return PostArgs(kAWBMultiSensorColorCalAbsSet, channel, true, args);
}

int CAWBVelmo::StableGet(size_t channel, uint8_t* stable) {
  U8 args{0};
  const int status = PostArgs(kAWBStableGet, channel, true, args);
  if (status == 0 && stable != nullptr) *stable = args.value;
  return status;
}

int CAWBVelmo::SensorCalIdealChannelSet(size_t channel, const uint16_t gains[4]) {
  auto args = Copied<U16x4, uint16_t, 4>(gains);
  return PostArgs(kAWBSensorCalIdealChannelSet, channel, true, args);
}

int CAWBVelmo::CCMStrengthTuningTableSet(size_t channel, uint32_t count, const uint32_t* x,
                                         const uint32_t* y) {
  Curve args = CurveOf(count, x, y);
  return PostArgs(kAWBCCMStrengthTuningTableSet, channel, true, args);
}

int CAWBVelmo::CCMDesatForSkinEnableSet(size_t channel, bool enable, uint16_t value) {
  DesatForSkin args{.enable = static_cast<uint8_t>(enable), .value = value};
  return PostArgs(kAWBCCMDesatForSkinEnableSet, channel, true, args);
}

int CAWBVelmo::SuspendUponAEStableSet(size_t channel, uint8_t enable) {
  sAWBChannelState* s = channel < kMaxChannels ? state[channel] : nullptr;
  if (s == nullptr) return kFailed;
  s->suspendUponAEStable = enable != 0 ? 1 : 0;
  return 0;
}

int CAWBVelmo::SuspendUponAEStableGet(size_t channel, uint8_t* enable) {
  const sAWBChannelState* s = channel < kMaxChannels ? state[channel] : nullptr;
  if (s == nullptr) return kFailed;
  if (enable != nullptr) *enable = s->suspendUponAEStable;
  return 0;
}
