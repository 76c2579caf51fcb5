// The focus filter's 45 command handlers, in code order, over one dispatcher. Every handler runs
// on the filter task with the rebased channel and the command's payload; getters answer in it.
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/filters/Algorithm/AF/af_properties.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/Algorithm/AF/af_command_handlers";
}  // namespace

/// The handlers, with the filter's private state in reach.
struct CAFVelmoCommands {
  using Handler = void (*)(CAFVelmo& f, size_t ch, void* payload);
  struct Row {
    const char* name;
    Handler handler;
  };

  template <typename T>
  static T& Args(void* payload) {
    return *static_cast<T*>(payload);
  }
  static sCAFCameraFocusState& State(CAFVelmo& f, size_t ch) { return f.channelState[ch]; }
  static CAFAFEQ8& Engine(CAFVelmo& f, size_t ch) { return *f.channelState[ch].engine; }
  /// Channel 1 for channel 0, channel 0 for every other.
  static size_t Partner(size_t ch) { return ch == 0 ? 1 : 0; }

  static void CmdReset(CAFVelmo& f, size_t ch, void*) { f.ChannelResetState(ch); }
  static void CmdUpdateSuspend(CAFVelmo& f, size_t, void*) { f.updateSuspended = 1; }
  static void CmdUpdateResume(CAFVelmo& f, size_t, void*) { f.updateSuspended = 0; }
  static void CmdPropertyWrite(CAFVelmo& f, size_t ch, void* payload);
  static void CmdPropertyRead(CAFVelmo& f, size_t ch, void* payload);

  static void CmdWindowWeightSet(CAFVelmo& f, size_t ch, void* payload) {
    Engine(f, ch).SetWindowWeight(Args<af_args::WindowWeights>(payload).weights);
  }
  static void CmdWindowWeightGet(CAFVelmo& f, size_t ch, void* payload) {
    Engine(f, ch).GetWindowWeight(Args<af_args::WindowWeights>(payload).weights);
  }
  static void CmdSearchPositionSet(CAFVelmo& f, size_t ch, void* payload) {
    const sAFSearchPos& list = Args<sAFSearchPos>(payload);
    if (!Engine(f, ch).CanSetOneShotSearchPositions()) {
      CLogger::Print("CAFVelmo::CmdSearchPositionSet: Setting pos array while scanning! ch=%zu\n",
                     ch);
      return;
    }
    if (list.positions == nullptr) return;
    Engine(f, ch).SetSearchPosition(list.positions, list.count);
  }
  static void CmdSearchPositionGet(CAFVelmo& f, size_t ch, void* payload) {
    sAFSearchPos* list = Args<af_args::SearchPositionGet>(payload).positions;
    if (list == nullptr || list->positions == nullptr) return;
    Engine(f, ch).GetSearchPosition(list->positions, &list->count);
  }
  static void CmdEarlyOutParamSet(CAFVelmo& f, size_t ch, void* payload) {
    const uint8_t* p = Args<sAFEarlyOutParams>(payload).param;
    Engine(f, ch).SetEarlyOutParam(p[0], p[1], p[2], p[3]);
  }
  static void CmdEarlyOutParamGet(CAFVelmo& f, size_t ch, void* payload) {
    uint8_t* p = Args<sAFEarlyOutParams>(payload).param;
    Engine(f, ch).GetEarlyOutParam(&p[0], &p[1], &p[2], &p[3]);
  }
  static void CmdOneShot(CAFVelmo& f, size_t ch, void*);
  static void CmdPeakPredictionEnable(CAFVelmo& f, size_t ch, void* payload) {
    Engine(f, ch).PeakPredictionEnable(Args<af_args::U8>(payload).value != 0);
  }
  static void CmdManualPositionSet(CAFVelmo& f, size_t ch, void* payload) {
    const af_args::ManualPosition& args = Args<af_args::ManualPosition>(payload);
    sCAFCameraFocusState& r = State(f, ch);
    r.manualPositionActive = 1;
    r.cafEnabled = 0;
    r.engine->EnableContinuousFocus(false);
    // The request id is the position word; the lens goes to it limited to the position scale. The
    // mode does not reach the engine.
    const uint16_t position = static_cast<uint16_t>(args.position > 255 ? 255 : args.position);
    r.engine->ManualPositionSet(args.position, position, f.newCBAFStats != 0);
  }
  static void CmdFocusNowHintFWParamsSet(CAFVelmo& f, size_t, void* payload) {
    f.focusNowHintEnable = Args<sAFFocusNowHintFWParams>(payload).enable;
  }
  static void CmdFocusNowHintFWParamsGet(CAFVelmo& f, size_t, void* payload) {
    Args<sAFFocusNowHintFWParams>(payload).enable = f.focusNowHintEnable;
  }
  static void CmdNewCBAFStatsParamsSet(CAFVelmo& f, size_t, void* payload);
  static void CmdNewCBAFStatsParamsGet(CAFVelmo& f, size_t, void* payload) {
    Args<sAFNewCBAFStatsParams>(payload).enable = f.newCBAFStats;
  }
  static void CmdNewCBAFSearchParamsSet(CAFVelmo& f, size_t, void* payload) {
    std::memcpy(f.newCBAFSearch, Args<sAFNewCBAFSearchParams>(payload).switches,
                sizeof(f.newCBAFSearch));
  }
  static void CmdNewCBAFSearchParamsGet(CAFVelmo& f, size_t, void* payload) {
    std::memcpy(Args<sAFNewCBAFSearchParams>(payload).switches, f.newCBAFSearch,
                sizeof(f.newCBAFSearch));
  }
  static void CmdQuadraneParamsSet(CAFVelmo& f, size_t, void* payload) {
    f.quadraneEnable = Args<sAFQuadraneParams>(payload).enable;
  }
  static void CmdQuadraneParamsGet(CAFVelmo& f, size_t, void* payload) {
    Args<sAFQuadraneParams>(payload).enable = f.quadraneEnable;
  }
  static void CmdFocusRangeRestrictionModeSet(CAFVelmo& f, size_t, void* payload) {
    f.focusRangeRestrictionMode = Args<sAFFocusRangeRestrictionModeParams>(payload).mode;
  }
  static void CmdFocusRangeRestrictionModeGet(CAFVelmo& f, size_t, void* payload) {
    Args<sAFFocusRangeRestrictionModeParams>(payload).mode =
        static_cast<uint8_t>(f.focusRangeRestrictionMode);
  }
  static void CmdFocusNowHintPreFlashFWGet(CAFVelmo& f, size_t ch, void* payload);
  static void CmdAllocateAFHistoryBuffers(CAFVelmo& f, size_t ch, void* payload) {
    const uint32_t count = Args<af_args::U32>(payload).value;
    State(f, ch).afHistoryCount = count;
    Engine(f, ch).AllocateAFHistoryBuffers(count);
  }
  static void CmdFocusPosOverrideSet(CAFVelmo& f, size_t ch, void* payload) {
    Engine(f, ch).FocusPosOverride(Args<af_args::U16>(payload).value);
  }
  static void CmdPeakTrackingEnable(CAFVelmo&, size_t, void*) {}
  static void CmdPeakTrackingStart(CAFVelmo& f, size_t ch, void* payload) {
    const af_args::PeakTrackingStart& args = Args<af_args::PeakTrackingStart>(payload);
    sCAFCameraFocusState& r = State(f, ch);
    r.peakTrackingStartRequested = 1;
    r.searchDirection = args.direction;
    r.afSpeedMode = args.speedMode;
    r.afTrigger = 1;
    r.cafEnabled = 0;
    r.engine->EnableContinuousFocus(false);
    r.engine->PeakTrackingAFStart(kAFPeakTrackingContrast, f.newCBAFStats != 0);
  }
  static void CmdFocusModeSet(CAFVelmo& f, size_t ch, void* payload) {
    Engine(f, ch).FocusModeSet(Args<af_args::U16>(payload).value);
  }
  static void CmdFocusModeGet(CAFVelmo& f, size_t ch, void* payload) {
    Engine(f, ch).FocusModeGet(&Args<af_args::U16>(payload).value);
  }
  static void CmdMatrixModeConfigSet(CAFVelmo& f, size_t ch, void* payload) {
    const uint16_t* v = Args<af_args::MatrixModeConfig>(payload).values;
    Engine(f, ch).MatrixModeConfigSet(v[0], v[1], v[2], v[3], v[4]);
  }
  static void CmdMatrixModeConfigGet(CAFVelmo& f, size_t ch, void* payload) {
    uint16_t* v = Args<af_args::MatrixModeConfig>(payload).values;
    Engine(f, ch).MatrixModeConfigGet(&v[0], &v[1], &v[2], &v[3], &v[4]);
  }
  static void CmdMatrixModeDebugGet(CAFVelmo& f, size_t ch, void* payload) {
    af_args::MatrixModeDebug& args = Args<af_args::MatrixModeDebug>(payload);
    for (void* buffer : args.buffers) {
      if (buffer == nullptr) return;
    }
    uint16_t best = 0, windows = 0, positions = 0;
    Engine(f, ch).MatrixModeDebugGet(
        static_cast<uint32_t*>(args.buffers[0]), static_cast<uint8_t*>(args.buffers[1]),
        static_cast<uint8_t*>(args.buffers[2]), static_cast<uint16_t*>(args.buffers[3]),
        static_cast<uint64_t*>(args.buffers[4]), &best, &windows, &positions);
    args.resultWord = best;
    args.resultHalf = windows;
    args.resultSpare = positions;
  }
  static void CmdScanHistoryGet(CAFVelmo& f, size_t ch, void* payload) {
    const af_args::ScanHistory& args = Args<af_args::ScanHistory>(payload);
    if (args.count == nullptr || args.positions == nullptr || args.history == nullptr) return;
    Engine(f, ch).ScanHistoryGet(args.count, args.positions, args.history);
  }
  static void CmdContinuousFocusEnable(CAFVelmo& f, size_t ch, void* payload) {
    const af_args::ContinuousFocus& args = Args<af_args::ContinuousFocus>(payload);
    sCAFCameraFocusState& r = State(f, ch);
    const uint8_t enable = args.enable != 0 ? 1 : 0;
    r.continuousFocusRequested = r.cafEnabled = enable;
    r.engine->EnableContinuousFocus(enable != 0);
    r.cfMode = args.mode;
    r.afSpeedMode = 3;
    r.afTrigger = 1;
  }
  static void CmdPDAFEnable(CAFVelmo& f, size_t ch, void* payload) {
    State(f, ch).pdafEnableRequested = Args<af_args::U8>(payload).value;
    State(f, ch).afTrigger = 1;
  }
  static void CmdFocusHint(CAFVelmo& f, size_t ch, void*) {
    sCAFCameraFocusState& r = State(f, ch);
    r.focusHintRequest = r.pdafHintMute == 0 ? 1 : 0;
    if (f.multiCamBehavior == kCAFMultiCamFollow && Partner(ch) < f.cafChannelTot) {
      sCAFCameraFocusState& partner = State(f, Partner(ch));
      partner.focusHintRequest = partner.pdafHintMute == 0 ? 1 : 0;
    }
  }
  static void CmdFocusAndSuspendForBracket(CAFVelmo& f, size_t, void* payload) {
    f.bracketPending = 1;
    f.bracketHold = 0;
    f.bracketParam = Args<af_args::U8>(payload).value;
    f.bracketStart = IspTimeCodeGet();
    // The caller stays blocked until the hold is reached or the channel stops. A second request
    // while one waits releases the first.
    if (f.bracketToken) f.CmdAcknowledge(f.bracketToken);
    f.bracketToken = f.CmdDeferringRequest();
  }
  static void CmdFocusAndSuspendForBracketParams(CAFVelmo& f, size_t, void* payload) {
    f.bracketTimeout = Args<af_args::U32>(payload).value;
  }
  static void CmdFocusNow(CAFVelmo& f, size_t ch, void* payload);
  static void CmdFocusSlavePosGet(CAFVelmo& f, size_t ch, void* payload) {
    Args<af_args::I32>(payload).value = State(f, ch).slaveFocusPosition;
  }
  static void CmdFocusSlaveDistGet(CAFVelmo& f, size_t ch, void* payload) {
    Args<af_args::I32>(payload).value = State(f, ch).slaveObjectDistance;
  }
  static void CmdFocusMultiCamBehaviorSet(CAFVelmo& f, size_t, void* payload) {
    f.multiCamBehavior = Args<af_args::U32>(payload).value;
    f.independentFocus = f.multiCamBehavior == kCAFMultiCamIndependent ? 1 : 0;
  }
  static void CmdFocusPeakTrackingSpeedTableSet(CAFVelmo& f, size_t ch, void* payload) {
    const auto* table =
        static_cast<const sFocusPeakTrackingSpeedTable*>(Args<af_args::Address>(payload).record);
    if (table != nullptr) Engine(f, ch).SetPeakTrackingSpeedTable(table);
  }

  static constexpr Row kRows[kAFCmdCount] = {
      {"CmdReset", &CmdReset},
      {"CmdUpdateSuspend", &CmdUpdateSuspend},
      {"CmdUpdateResume", &CmdUpdateResume},
      {"CmdPropertyWrite", &CmdPropertyWrite},
      {"CmdPropertyRead", &CmdPropertyRead},
      {"CmdWindowWeightSet", &CmdWindowWeightSet},
      {"CmdWindowWeightGet", &CmdWindowWeightGet},
      {"CmdSearchPositionSet", &CmdSearchPositionSet},
      {"CmdSearchPositionGet", &CmdSearchPositionGet},
      {"CmdEarlyOutParamSet", &CmdEarlyOutParamSet},
      {"CmdEarlyOutParamGet", &CmdEarlyOutParamGet},
      {"CmdOneShot", &CmdOneShot},
      {"CmdPeakPredictionEnable", &CmdPeakPredictionEnable},
      {"CmdManualPositionSet", &CmdManualPositionSet},
      {"CmdFocusNowHintFWParamsSet", &CmdFocusNowHintFWParamsSet},
      {"CmdFocusNowHintFWParamsGet", &CmdFocusNowHintFWParamsGet},
      {"CmdNewCBAFStatsParamsSet", &CmdNewCBAFStatsParamsSet},
      {"CmdNewCBAFStatsParamsGet", &CmdNewCBAFStatsParamsGet},
      {"CmdNewCBAFSearchParamsSet", &CmdNewCBAFSearchParamsSet},
      {"CmdNewCBAFSearchParamsGet", &CmdNewCBAFSearchParamsGet},
      {"CmdQuadraneParamsSet", &CmdQuadraneParamsSet},
      {"CmdQuadraneParamsGet", &CmdQuadraneParamsGet},
      {"CmdFocusRangeRestrictionModeSet", &CmdFocusRangeRestrictionModeSet},
      {"CmdFocusRangeRestrictionModeGet", &CmdFocusRangeRestrictionModeGet},
      {"CmdFocusNowHintPreFlashFWGet", &CmdFocusNowHintPreFlashFWGet},
      {"CmdAllocateAFHistoryBuffers", &CmdAllocateAFHistoryBuffers},
      {"CmdFocusPosOverrideSet", &CmdFocusPosOverrideSet},
      {"CmdPeakTrackingEnable", &CmdPeakTrackingEnable},
      {"CmdPeakTrackingStart", &CmdPeakTrackingStart},
      {"CmdFocusModeSet", &CmdFocusModeSet},
      {"CmdFocusModeGet", &CmdFocusModeGet},
      {"CmdMatrixModeConfigSet", &CmdMatrixModeConfigSet},
      {"CmdMatrixModeConfigGet", &CmdMatrixModeConfigGet},
      {"CmdMatrixModeDebugGet", &CmdMatrixModeDebugGet},
      {"CmdScanHistoryGet", &CmdScanHistoryGet},
      {"CmdContinuousFocusEnable", &CmdContinuousFocusEnable},
      {"CmdPDAFEnable", &CmdPDAFEnable},
      {"CmdFocusHint", &CmdFocusHint},
      {"CmdFocusAndSuspendForBracket", &CmdFocusAndSuspendForBracket},
      {"CmdFocusAndSuspendForBracketParams", &CmdFocusAndSuspendForBracketParams},
      {"CmdFocusNow", &CmdFocusNow},
      {"CmdFocusSlavePosGet", &CmdFocusSlavePosGet},
      {"CmdFocusSlaveDistGet", &CmdFocusSlaveDistGet},
      {"CmdFocusMultiCamBehaviorSet", &CmdFocusMultiCamBehaviorSet},
      {"CmdFocusPeakTrackingSpeedTableSet", &CmdFocusPeakTrackingSpeedTableSet},
  };
};

void CAFVelmoCommands::CmdOneShot(CAFVelmo& f, size_t ch, void*) {
  sCAFCameraFocusState& r = State(f, ch);
  const bool newStats = f.newCBAFStats != 0;
  const auto single = [&] {
    r.afTrigger = 0;
    r.engine->SingleAF(false, newStats, f.newCBAFSearch[0] != 0, f.newCBAFSearch[2] != 0);
  };
  if (r.pdafEnableRequested != 0) {
    if (r.oneShotViaHint == 0) {
      single();
    } else {
      r.focusHintRequest = 1;  // The next frame starts the search through the focus hint.
    }
    if (!(r.keepCafOnOneShot != 0 && r.cafEnabled != 0)) r.cafEnabled = 0;
  } else {
    single();
    r.cafEnabled = 0;
  }
  r.engine->EnableContinuousFocus(r.cafEnabled != 0);
}

void CAFVelmoCommands::CmdNewCBAFStatsParamsSet(CAFVelmo& f, size_t, void* payload) {
  const uint8_t v = Args<sAFNewCBAFStatsParams>(payload).enable;
  f.newCBAFStats = v;
  for (size_t i = 0; i < 4; ++i) f.newCBAFSearch[i] = v;
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  f.newCBAFSearch[4] = CAFVelmo::BoardHasTileScores(board) ? v : 0;
  f.blurMEnable = CAFVelmo::BoardHasBlurMetric(board) ? v : 0;
}

void CAFVelmoCommands::CmdFocusNowHintPreFlashFWGet(CAFVelmo& f, size_t ch, void* payload) {
  sAFFocusNowHintPreFlashFWParams& args = Args<sAFFocusNowHintPreFlashFWParams>(payload);
  f.preFlashLinked = args.request;
  sCAFCameraFocusState& r = State(f, ch);
  const size_t partner = Partner(ch);
  const CPDAFResult& pdaf = r.lastPdafResult;
  const bool partnerStarted = partner < f.cafChannelTot && State(f, partner).cfSingleAfStarted != 0;
  const uint8_t answer = CAFVelmo::PreFlashFocusAnswer(
      pdaf.status, pdaf.validTilesPercent, f.preFlashLinked != 0, partnerStarted,
      r.cfSingleAfStarted != 0, r.focusNowRequest.focusNowPending != 0, r.afHistoryCount);
  r.preFlashFocusFlag = answer;
  if (partner < f.cafChannelTot) State(f, partner).preFlashFocusFlag = answer;
  args.result = answer;
}

void CAFVelmoCommands::CmdFocusNow(CAFVelmo& f, size_t ch, void* payload) {
  const auto* request = static_cast<const std::byte*>(Args<af_args::Address>(payload).record);
  if (request == nullptr) return;
  const auto arm = [&](sCAFCameraFocusState& r, uint32_t active, int32_t doneSeq, uint64_t now) {
    r.focusNowActive = active;
    std::memcpy(&r.focusNowRequest, request, sizeof(r.focusNowRequest));
    r.focusNowDoneSeq = doneSeq;
    r.focusNowSeq = static_cast<int32_t>(r.focusNowRequest.commandTag);
    r.focusNowSearchSeen = 0;
    r.focusNowTime = now;
    r.focusNowSlaveStarted = 0;
    if (f.focusNowHintEnable != 0) {
      r.focusHintRequest = 1;
      r.hint.watch.hintRaised = 0;
      r.hintRetry = 0;
    }
  };
  sCAFCameraFocusState& r = State(f, ch);
  const int32_t previous = r.focusNowSeq;
  const uint64_t now = IspTimeCodeGet();
  arm(r, 1, previous, now);
  if (Partner(ch) < f.cafChannelTot) {
    arm(State(f, Partner(ch)), f.multiCamBehavior == kCAFMultiCamFollow ? 1 : 0, previous, now);
  }
}

// Properties: one row an id, with what a write stores and what a read answers.
namespace {

using F = CAFVelmo;
using R = sCAFCameraFocusState;

struct PropertyRow {
  uint32_t id;
  void (*write)(F& f, R& r, uint32_t value);
  bool (*read)(const F& f, const R& r, uint32_t& value);  ///< False: no answer.
};

}  // namespace

struct CAFVelmoProperties {
  static uint8_t Flag(uint32_t value) { return value != 0 ? 1 : 0; }

  static void ContinuousFocus(F& f, R& r, uint32_t value) {
    static_cast<void>(f);
    bool on = r.cafEnabled != 0;
    if (value <= 3) {
      const uint8_t flag = value == 0 ? 0 : 1;
      r.continuousFocusRequested = r.cafEnabled = flag;
      r.cfMode = static_cast<uint8_t>(value <= 1 ? 0 : value - 1);
      on = flag != 0;
    }
    r.afSpeedMode = 3;
    r.afTrigger = 1;
    r.engine->EnableContinuousFocus(on);
  }
  static bool SingleAfStarted(const F& f, uint32_t& value) {
    value = 0;
    for (size_t ch = 0; ch < f.cafChannelTot; ++ch) {
      const R& s = f.channelState[ch];
      if (s.started != 0 && s.cfSingleAfStarted != 0) value = 1;
    }
    return true;
  }

  static constexpr PropertyRow kRows[] = {
      {kAFPropSlaveMatrixFollow, [](F& f, R&, uint32_t v) { f.slaveMatrixFollow = Flag(v); },
       nullptr},
      {kAFPropSlaveOneShotFollow, [](F& f, R&, uint32_t v) { f.slaveOneShotFollow = Flag(v); },
       nullptr},
      {kAFPropContinuousFocus, &ContinuousFocus,
       [](const F&, const R& r, uint32_t& v) { return v = r.cafEnabled, true; }},
      {kAFPropSpeedMode, [](F&, R& r, uint32_t v) { r.afSpeedMode = v; },
       [](const F&, const R& r, uint32_t& v) { return v = r.afSpeedMode, true; }},
      {kAFPropPDAFEnable, [](F&, R& r, uint32_t v) { r.pdafEnableRequested = Flag(v); },
       [](const F&, const R& r, uint32_t& v) { return v = r.pdafEnabled, true; }},
      {kAFPropPDAFProcessParam,
       [](F&, R& r, uint32_t v) { r.pdafProcessParam = static_cast<int16_t>(v); },
       [](const F&, const R& r, uint32_t& v) {
         return v = static_cast<uint32_t>(int32_t{r.pdafProcessParam}), true;
       }},
      {kAFPropPDAFAbortThreshold,
       [](F&, R& r, uint32_t v) { r.pdafAbortThreshold = static_cast<int16_t>(v); },
       [](const F&, const R& r, uint32_t& v) {
         return v = static_cast<uint32_t>(int32_t{r.pdafAbortThreshold}), true;
       }},
      {kAFPropBracketStart,
       [](F& f, R&, uint32_t) {
         f.bracketStart = IspTimeCodeGet();
         f.bracketPending = 1;
         f.bracketHold = 0;
       },
       [](const F& f, const R&, uint32_t& v) { return v = f.bracketPending, true; }},
      {kAFPropBracketRelease, [](F& f, R&, uint32_t) { f.bracketPending = f.bracketHold = 0; },
       [](const F& f, const R&, uint32_t& v) { return v = f.bracketHold, true; }},
      {kAFPropInfo, [](F& f, R&, uint32_t) { static_cast<void>(f.Info()); },
       [](const F& f, const R&, uint32_t&) { return static_cast<void>(f.Info()), false; }},
      {kAFPropOneShotViaHint, [](F&, R& r, uint32_t v) { r.oneShotViaHint = Flag(v); },
       [](const F&, const R& r, uint32_t& v) { return v = r.oneShotViaHint, true; }},
      {kAFPropKeepCafOnOneShot, [](F&, R& r, uint32_t v) { r.keepCafOnOneShot = Flag(v); },
       [](const F&, const R& r, uint32_t& v) { return v = r.keepCafOnOneShot, true; }},
      {kAFProp727, [](F&, R& r, uint32_t v) { r.property727 = static_cast<uint8_t>(v); },
       [](const F&, const R& r, uint32_t& v) { return v = r.property727, true; }},
      {kAFPropSlaveFocusPosition, nullptr,
       [](const F&, const R& r, uint32_t& v) {
         v = static_cast<uint32_t>(r.slaveFocusPosition);
         CLogger::Print("slaveFocusPosition %f mm (0x%08x)\n\n", r.slaveFocusPosition / 256.0, v);
         return true;
       }},
      {kAFPropSlaveObjectDistance, nullptr,
       [](const F&, const R& r, uint32_t& v) {
         v = static_cast<uint32_t>(r.slaveObjectDistance);
         CLogger::Print("slaveObjectDistance %f cm (0x%08x)\n\n", r.slaveObjectDistance / 256.0, v);
         return true;
       }},
      {kAFPropMultiCamFocus, [](F& f, R&, uint32_t v) { f.multiCamFocus = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.multiCamFocus, true; }},
      {kAFPropMultiCamBehavior,
       [](F& f, R&, uint32_t v) {
         f.multiCamBehavior = v;
         f.independentFocus = v == 0 ? 1 : 0;
       },
       [](const F& f, const R&, uint32_t& v) { return v = f.multiCamBehavior, true; }},
      {kAFPropAnyChannelBusyReport, [](F& f, R&, uint32_t v) { f.anyChannelBusyReport = v; },
       [](const F& f, const R&, uint32_t& v) { return v = f.anyChannelBusyReport, true; }},
      {kAFPropFocusRoiOverlay, [](F& f, R&, uint32_t v) { f.focusRoiOverlayEnable = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.focusRoiOverlayEnable, true; }},
      {kAFPropCafHold, [](F& f, R&, uint32_t v) { f.cafHoldRequest = Flag(v); }, nullptr},
      {kAFPropSingleAfStarted, nullptr,
       [](const F& f, const R&, uint32_t& v) { return SingleAfStarted(f, v); }},
      {kAFPropIndependentFocus, [](F& f, R&, uint32_t v) { f.independentFocus = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.independentFocus, true; }},
      {kAFPropNewCBAFStats, [](F& f, R&, uint32_t v) { f.newCBAFStats = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.newCBAFStats, true; }},
      {kAFPropPreFlashFocus, [](F&, R& r, uint32_t v) { r.preFlashFocusFlag = Flag(v); },
       [](const F&, const R& r, uint32_t& v) { return v = r.preFlashFocusFlag, true; }},
      {kAFPropFocusNowHintEnable, [](F& f, R&, uint32_t v) { f.focusNowHintEnable = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.focusNowHintEnable, true; }},
      {kAFPropFocusRangeRestriction, [](F& f, R&, uint32_t v) { f.focusRangeRestrictionMode = v; },
       [](const F& f, const R&, uint32_t& v) { return v = f.focusRangeRestrictionMode, true; }},
      {0x743, [](F& f, R&, uint32_t v) { f.newCBAFSearch[0] = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.newCBAFSearch[0], true; }},
      {0x744, [](F& f, R&, uint32_t v) { f.newCBAFSearch[1] = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.newCBAFSearch[1], true; }},
      {0x745, [](F& f, R&, uint32_t v) { f.newCBAFSearch[2] = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.newCBAFSearch[2], true; }},
      {0x746, [](F& f, R&, uint32_t v) { f.newCBAFSearch[3] = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.newCBAFSearch[3], true; }},
      {kAFPropNewCBAFSearch4, [](F& f, R&, uint32_t v) { f.newCBAFSearch[4] = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.newCBAFSearch[4], true; }},
      {kAFPropBlurMEnable, [](F& f, R&, uint32_t v) { f.blurMEnable = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.blurMEnable, true; }},
      {kAFPropFocusHintOption, [](F& f, R&, uint32_t v) { f.focusHintOption749 = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.focusHintOption749, true; }},
      {kAFPropLongExposureCheck, [](F& f, R&, uint32_t v) { f.longExposureCheck = Flag(v); },
       [](const F& f, const R&, uint32_t& v) { return v = f.longExposureCheck, true; }},
      {kAFPropQuadraneEnable,
       [](F& f, R&, uint32_t v) {
         f.quadraneEnable = Flag(v);
         CLogger::Print("CAFVelmo::CmdPropertyWrite quadraneEnable=[%d]\n", f.quadraneEnable);
       },
       [](const F& f, const R&, uint32_t& v) { return v = f.quadraneEnable, true; }},
  };

  static const PropertyRow* Find(uint32_t id) {
    for (const PropertyRow& row : kRows) {
      if (row.id == id) return &row;
    }
    return nullptr;
  }
};

void CAFVelmoCommands::CmdPropertyWrite(CAFVelmo& f, size_t ch, void* payload) {
  const af_args::Property& args = Args<af_args::Property>(payload);
  const PropertyRow* row = CAFVelmoProperties::Find(args.id);
  if (row != nullptr && row->write != nullptr) row->write(f, State(f, ch), args.value);
}

void CAFVelmoCommands::CmdPropertyRead(CAFVelmo& f, size_t ch, void* payload) {
  af_args::Property& args = Args<af_args::Property>(payload);
  if (args.id < kAFPropReadFirst || args.id > kAFPropReadLast) return;
  const PropertyRow* row = CAFVelmoProperties::Find(args.id);
  if (row == nullptr || row->read == nullptr) return;
  uint32_t value = args.value;
  if (row->read(f, State(f, ch), value)) args.value = value;
}

bool CAFVelmo::BoardHasTileScores(uint32_t board) {
  return board == 44 || board == 45 || (board >= 80 && board <= 83) ||
         (board >= 167 && board <= 170) || (board >= 180 && board <= 183) ||
         (board >= 194 && board <= 196);
}

bool CAFVelmo::BoardHasBlurMetric(uint32_t board) {
  return board == 172 || board == 173 || board == 175;
}

int CAFVelmo::CmdProcessor(int kind, size_t length, size_t waitLength, void* body) {
  if (kind < 0) return CAFBase::CmdProcessor(kind, length, waitLength, body);
  if (static_cast<size_t>(kind) >= kAFCmdCount) return -1;
  if (length < sizeof(sAFCmdHead)) return -1;
  const auto code = static_cast<uint32_t>(kind);
  if (static_cast<const sAFCmdHead*>(body)->immediate != 0) {
    CmdRun(code, length, body);
    return 0;
  }
  // The framework releases the sender when this returns; the command waits for the trigger.
  return ParkCmd(code, length, waitLength, body);
}

void CAFVelmo::CmdRun(uint32_t code, size_t, void* body) {
  if (code >= kAFCmdCount) return;
  auto& head = *static_cast<sAFCmdHead*>(body);
  const uint64_t channel = head.channel - channelBaseNumber;
  if (head.channel < channelBaseNumber || channel >= cafChannelTot) {
    VRN_ERROR("%s: %s for channel %llu, which the filter does not serve\n", NameGet(),
              CAFVelmoCommands::kRows[code].name, static_cast<unsigned long long>(head.channel));
    return;
  }
  CAFVelmoCommands::kRows[code].handler(*this, static_cast<size_t>(channel),
                                        static_cast<std::byte*>(body) + sizeof(sAFCmdHead));
}
