// The focus filter's per-frame process for one channel: the frame's inputs are taken in, the
// channel's view of phase detection, flash and bracketing updated, the statistics handed to the
// engine, a continuous search started where one is due; then the engine advances one step in the
// mode that is active, and the frame's focus result leaves on both outputs with the host's focus
// section filled.
//
// A frame is in sync when the capture line's echo of the last result shows no move outstanding, no
// settling lens, and the filter's own request count: only then does the engine advance (except
// while updates are suspended, when it advances every frame and no lens request leaves).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/af_focus_hint.h"
#include "q6isp/filters/Algorithm/AF/af_focus_regions.h"
#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/filters/Algorithm/AF/af_hint_host_metadata.h"
#include "q6isp/filters/Algorithm/AF/af_hint_tuning.h"
#include "q6isp/filters/Algorithm/AF/af_search_positions.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_af.h"
#include "q6isp/wire/pdaf_properties.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/environment.h"

namespace {

using q6isp::sAFMetaData;
using q6isp::sMetaData;
namespace wire = q6isp::wire;

/// The entries of the host record's section directory that the process uses.
enum HostSection : unsigned {
  kAFSection = wire::kSectionAF,
  kStatisticsSection = wire::kSectionStatistics,
  kPDAFDebugSection = wire::kSectionPDAFDebug,
  kFocusMapSection = wire::kSectionFocusMap,
  kCBAFDebugSection = wire::kSectionCBAFDebug,
  kBlurAFDebugSection = wire::kSectionBlurAFDebug,
};

/// Byte 0x48 of the PDAF debug section starts the copy of the result's debug record.
constexpr size_t kPDAFDebugCopyOffset = 0x48;
/// The panning detector's threshold: the mean image drift a frame, pixels.
constexpr float kPanningThresholdPx = 0.5f;
/// `afWinTop` when no window lies higher.
constexpr uint32_t kWindowTopNone = 1000;
constexpr uint32_t kPdafNoData = 1, kPdafTracking = 2, kPdafPending = 3, kPdafLocked = 4;
/// The bracket-capture mode of bracketing with early release: its hold also waits on the frame
/// word.
constexpr uint32_t kBracketEarlyRelease = 2;

/// The frame's inputs as the process finds them; absent ones are null.
struct Frame {
  const sMetaData* meta = nullptr;
  const sAFMetaData* echoed = nullptr;  ///< The capture line's copy of the last applied result.
  const q6isp::_FE_3A_Stats_Q8* stats = nullptr;
  const q6isp::_FE_3A_Stats_Q8* secondaryStats = nullptr;
  wire::sCIspMetaDataShared* host = nullptr;
  size_t hostSize = 0;
  wire::sCIspMetaDataSharedAF* afSection = nullptr;
  wire::sCIspMetaDataSharedCBAFDebug* cbafDebug = nullptr;
  wire::sCIspMetaDataSharedBlurAFDebug* blurDebug = nullptr;
  std::byte* pdafDebug = nullptr;
  std::byte* focusMap = nullptr;
  size_t pdafDebugSize = 0, focusMapSize = 0;
  // The frame's multi-camera and inhibit fields. The capture line that sets them comes with the
  // classic capture line; until then they read as a single camera without inhibits.
  uint8_t masterFlag = 0, memberFlag = 0;
  uint8_t afInhibit = 0, hintInhibit = 0, cafInhibit = 0;
  int32_t initialLensPosition = -1;
  // The bracket capture of the frame (a frame without a record has none).
  uint32_t bracketMode = 0;
  int16_t bracketFrameWord = 0;
  uint8_t bracketDone = 0;
  uint32_t speedSelector = 0;
  uint16_t lensCode = 0;  ///< The lens code the lens service converts; none in the record yet.
  uint16_t masterLensPosition = 0;  ///< The master's lens position; none in the record yet.
  // The gains, exposure, sensor mode, level index, statistics divisor and matrix terms that the
  // classic capture line adds to the record; until then a frame has none of them.
  uint16_t gainFactor[3] = {}, gainFloor = 0;  ///< 8.8.
  uint32_t exposureFactor = 0;                 ///< 8.8.
  uint16_t sensorMode = 0, levelIndex = 0;
  float statsDivisor = 0.0f;
  float windowScale[2] = {};  ///< The processing window's: master on channel 0, other.
  float matrixOffset = 0.0f, matrixLower = 0.0f, matrixUpper = 0.0f;
  uint32_t defaultMatrixPosition = 0;
  uint8_t tensorFrameFlag = 0;
  uint16_t lux = 0;
  sAfStatsConfig* afStatsConfig = nullptr;  ///< Of the frame's sensor tuning.
  CSensorTuningParam* tuning = nullptr;
  /// The master's estimate for a slave camera: distances, focus, near and far positions and their
  /// bounds (24.8). The capture line's dual-camera wrapper fills it with the classic capture line.
  int32_t masterDistance[2] = {}, masterFocus = 0, masterNear = 0, masterFar = 0;
  int32_t masterLow = 0, masterHigh = 0;
  uint16_t frameRate = 0;  ///< 8.8.
  bool inSync = false;
  /// The channel's index when it is 1 to 5 and the frame carries the flag; 0 otherwise.
  size_t masterChannel = 0, memberChannel = 0;
  /// The rescan timer fired this frame.
  bool timerRescan = false;
};

std::byte* SectionOf(wire::sCIspMetaDataShared* host, size_t hostSize, unsigned section,
                     size_t bytes) {
  if (host == nullptr || section >= wire::kHostMetaDataSectionCount) return nullptr;
  const uint32_t offset = host->sectionOffset[section];
  if (offset == 0 || offset > hostSize || hostSize - offset < bytes) return nullptr;
  return reinterpret_cast<std::byte*>(host) + offset;
}

CBuffer* First(const af::InputList& list) { return list.count > 0 ? list.buffers[0] : nullptr; }

}  // namespace

/// The steps of the per-frame process, with the filter's private state in reach.
struct CAFVelmoFrame final : af::HintHost {
  CAFVelmoFrame(CAFVelmo& filter, size_t channel, sCAFCameraFocusState& state,
                CAFAFEQ8& channelEngine, sAFMetaData& result)
      : f(filter), ch(channel), r(state), engine(channelEngine), out(result) {}

  CAFVelmo& f;
  size_t ch;
  sCAFCameraFocusState& r;
  CAFAFEQ8& engine;
  sAFMetaData& out;
  Frame in{};

  bool NewStats() const { return f.newCBAFStats != 0; }
  bool Search(size_t i) const { return f.newCBAFSearch[i] != 0; }
  uint32_t PdafStatus() const { return r.lastPdafResult.status; }
  size_t Partner() const { return ch == 0 ? 1 : 0; }
  size_t StartedChannels() const { return static_cast<size_t>(std::max(f.totActiveCh, 0)); }
  bool ContrastSearchRuns() const {
    return engine.IsOneShotFocusInProcess() || engine.IsPeakTrackingFocusInProcess();
  }

  void Run() {
    TakeInputs();
    TakePhaseDetection();
    engine.UpdatePDAF(r.lastPdafResult);
    FindSections();
    AbortOnPhaseDetection();
    HighFrameRateReset();
    if (CLensService::instance != nullptr) r.apsRunMode = CLensService::instance->GetApsRunMode(ch);
    ContinuousFocusHold();
    FirstFrame();
    RoleChange();
    Panning();
    Switches();
    BlurMetricOfFrame();
    FlashFocusStart();
    KTraceMarker(KTRACE_EVENT_B_AF);
    r.pdafEnabled = r.pdafEnableRequested != 0 && PdafStatus() != 0 ? 1 : 0;
    Bracketing();
    BracketRelease();
    out.cafEnabled = r.cafEnabled;
    out.pdafEnabled = r.pdafEnabled;
    out.bracketLock = r.bracketLock;
    StatisticsToEngine();
    Hints();
    ContinuousTrigger();
    Latch();
    PhaseDetectionJump();
    const bool modeDone = SlaveCamera() || ManualPosition();
    if (!modeDone) {
      if (ContrastMode()) {
        ContrastStep();
      } else {
        PhaseDetectionStep();
      }
    }
    Regions();
    WindowsToResult();
    RegionType();
    NormalisedRegions();
    out.panning = r.panning;
    FlashCompletion();
    BusyChannels();
    Send();
    engine.GetScanHistoryMetaData(in.afSection);
    engine.GetNewStatsScanHistoryMetaData(in.afSection, in.cbafDebug, in.blurDebug, in.echoed,
                                          NewStats(), Search(0), Search(2), Search(4),
                                          f.blurMEnable != 0);
    FocusNowCompletion();
    HostSection();
  }

  // Frame start and the blur metric's result.
  void TakeInputs() {
    r.afStartedThisFrame = 0;
    out.afDone = 0;
    out.afDoneReport = 0;
    out.inFlash = 0;
    const af::InputList& frame = r.inputBuffers[0];
    if (frame.count > 1 && frame.buffers[1] != nullptr) {
      frame.buffers[1]->Invalidate();
      in.meta = base::View<sMetaData>(frame.buffers[1]->DataGet());
    }
    if (in.meta != nullptr) {
      in.echoed = &in.meta->focus.result;
      in.frameRate = in.meta->head.frameRate;
      r.frameRate = in.frameRate;
      in.masterFlag = in.meta->pdafFrame.master;
      in.lux = in.meta->focusFrame.lux;
      in.bracketMode = in.meta->focusBracket.captureMode;
      in.bracketFrameWord = in.meta->focusBracket.frameWord;
      in.bracketDone = in.meta->focusBracket.captureDone;
      if (CTuningParamService::instance != nullptr) {
        in.tuning = CTuningParamService::instance->TuningParamsByID(in.meta->sensor.tuningParamId);
        if (in.tuning != nullptr) in.afStatsConfig = in.tuning->GetAfStatsConfig();
      }
      const sAFMetaData& e = *in.echoed;
      in.inSync = (e.lensRequest & e.focusRequestWord) == 0 && e.lensSettle == 0 &&
                  e.requestCount == r.afRequestCount;
    }
    if (frame.count > 2 && frame.buffers[2] != nullptr) {
      const std::span<std::byte> data = frame.buffers[2]->DataGet();
      in.host = base::View<wire::sCIspMetaDataShared>(data);
      in.hostSize = data.size();
    }
    if (CBuffer* blur = First(r.inputBuffers[3])) {
      const std::span<std::byte> data = blur->DataGet();
      if (data.size() >= sizeof(r.blurMOutput)) {
        std::memcpy(&r.blurMOutput, data.data(), sizeof(r.blurMOutput));
      }
    }
  }

  // The phase-detection result of the frame, compared with the one in use.
  void TakePhaseDetection() {
    CBuffer* buffer = First(r.inputBuffers[2]);
    if (buffer == nullptr) return;
    const std::span<std::byte> data = buffer->DataGet();
    if (data.size() < kCPDAFResultPayloadBytes) return;
    std::memcpy(&r.pdafResult, data.data(), kCPDAFResultPayloadBytes);
    const CPDAFResult& now = r.pdafResult;
    if (r.lastPdafResult.focusStable == 0 && now.focusStable != 0) r.pdafNewResult = 1;
    if (now.status == 1) {
      r.pdafHintMute = now.muteFocusHint;
    } else if (now.status == 0 || (now.status >= 2 && now.status <= 4)) {
      r.pdafHintMute = 0;
    }
    r.prevPdafStatus = r.lastPdafResult.status;
    r.prevPdafHintMute = r.lastPdafResult.muteFocusHint;
    r.prevPdafWeak = r.lastPdafResult.weakConfidence;
    r.prevPdafRoiType = r.lastPdafResult.focusRoi.type;
    std::memcpy(&r.lastPdafResult, &r.pdafResult, kCPDAFResultPayloadBytes);
  }

  // The host sections present, and the result's phase-detection fields.
  void FindSections() {
    out.focusMapSectionPresent = out.cbafDebugPresent = out.blurDebugPresent = 0;
    if (in.host != nullptr) {
      in.afSection = reinterpret_cast<wire::sCIspMetaDataSharedAF*>(
          SectionOf(in.host, in.hostSize, kAFSection, sizeof(wire::sCIspMetaDataSharedAF)));
      in.stats = reinterpret_cast<const q6isp::_FE_3A_Stats_Q8*>(
          SectionOf(in.host, in.hostSize, kStatisticsSection, 1));
      in.pdafDebugSize = kPDAFDebugCopyOffset + CPDAFResult::kDebugMetadataBytes;
      in.pdafDebug = SectionOf(in.host, in.hostSize, kPDAFDebugSection, in.pdafDebugSize);
      in.focusMapSize = sizeof(r.lastPdafResult.focusMap);
      in.focusMap = SectionOf(in.host, in.hostSize, kFocusMapSection, in.focusMapSize);
      in.cbafDebug = reinterpret_cast<wire::sCIspMetaDataSharedCBAFDebug*>(SectionOf(
          in.host, in.hostSize, kCBAFDebugSection, sizeof(wire::sCIspMetaDataSharedCBAFDebug)));
      in.blurDebug = reinterpret_cast<wire::sCIspMetaDataSharedBlurAFDebug*>(SectionOf(
          in.host, in.hostSize, kBlurAFDebugSection, sizeof(wire::sCIspMetaDataSharedBlurAFDebug)));
      out.focusMapSectionPresent = in.focusMap != nullptr ? 1 : 0;
      out.cbafDebugPresent = in.cbafDebug != nullptr ? 1 : 0;
      out.blurDebugPresent = in.blurDebug != nullptr ? 1 : 0;
    }
    const CPDAFResult& pdaf = r.lastPdafResult;
    out.pdafFocusRect[0] = pdaf.focusRect.x;
    out.pdafFocusRect[1] = pdaf.focusRect.y;
    out.pdafFocusRect[2] = pdaf.focusRect.width;
    out.pdafFocusRect[3] = pdaf.focusRect.height;
    out.pdafControlWord = pdaf.controlWord;
    out.pdafVerticalMode = pdaf.afeVerticalMode;
  }

  // A one-shot search gives way to a phase-detection track.
  void AbortOnPhaseDetection() {
    if (r.cafEnabled != 0 && r.bracketLock == 0 && in.afInhibit == 0 && in.hintInhibit == 0 &&
        r.lastPdafResult.weakConfidence == 0 && r.pdafEnabled != 0 &&
        PdafStatus() == kPdafTracking && engine.IsOneShotFocusInProcess()) {
      static_cast<void>(engine.AbortFocus());
    }
  }

  // At a high video frame rate the result's hint muting and scan are dropped.
  void HighFrameRateReset() {
    const uint32_t intent = r.focusNowRequest.focusNowMode;
    if ((intent == 1 || intent == 2) && in.frameRate / 256.0 >= 240.0) {
      r.lastPdafResult.muteFocusHint = 0;
      r.lastPdafResult.searchPosCount = 0;
      std::fill(std::begin(r.lastPdafResult.searchPositions),
                std::end(r.lastPdafResult.searchPositions), uint8_t{0});
    }
  }

  // The continuous-focus hold.
  void ContinuousFocusHold() {
    if (in.masterFlag != 0 && f.cafHold != 0 && in.cafInhibit == 0)
      f.cafHoldRequest = f.cafHold = 0;
    if (f.cafHoldRequest != 0) {
      f.cafHoldRequest = 0;
      f.cafHold = 1;
    }
  }

  // The channel's first frame.
  void FirstFrame() {
    if (r.firstFrame == 0) return;
    r.lastMasterFlag = in.masterFlag;
    r.lastMultiCamFlag = in.memberFlag;
    if (f.focusNowHintEnable == 0) r.firstFrame = 0;
    if (in.initialLensPosition >= 0) {
      engine.SetInitialPosition(static_cast<uint16_t>(in.initialLensPosition & 0xFFFF));
    }
  }

  // A change of the multi-camera role.
  void RoleChange() {
    in.masterChannel = ch >= 1 && ch <= 5 && in.masterFlag == 1 ? ch : 0;
    in.memberChannel = ch >= 1 && ch <= 5 && in.memberFlag == 1 ? ch : 0;
    if (f.multiCamFocus != 0 &&
        (in.masterFlag != r.lastMasterFlag || in.memberFlag != r.lastMultiCamFlag)) {
      if (f.focusNowHintEnable == 0) {
        f.slaveSearchRequest = f.slaveSearchActive = 0;
        r.slaveWindowId = -1;
        engine.SetSlaveWindowID(-1);
        static_cast<void>(engine.AbortFocus());
        r.afIdle = 0;
      } else {
        r.hint.watch.roleChangeFlag = 1;
      }
    }
    r.lastMasterFlag = in.masterFlag;
    r.lastMultiCamFlag = in.memberFlag;
  }

  // Panning from the attitude change since the last frame, seen at the lens position.
  void Panning() {
    r.panning = 0;
    CMotionService* motion = f.motionService;
    if (motion == nullptr || CLensService::instance == nullptr || in.meta == nullptr) return;
    float gravity[3] = {};
    _sQuaternion attitude{};
    float lensPosition = 0.0f;
    if (motion->GetGravityByTs(0, gravity, false) != 0 ||
        motion->GetQuaternionByTs(0, attitude, false) != 0 ||
        CLensService::instance->GetLenPosition(lensPosition, in.meta->focusFrame.channel,
                                               in.lensCode, gravity[2]) != 0) {
      return;
    }
    r.panning = GVSDetectPanningSimple(&r.panningRing, &r.prevAttitude, &attitude, lensPosition,
                                       kPanningThresholdPx)
                    ? 1
                    : 0;
    r.panningRing.index = (r.panningRing.index + 1) % _sPanningRingBuffer::kEntries;
    r.prevAttitude = attitude;
  }

  // Statistics, and the switches that travel with the result.
  void Switches() {
    if (in.stats == nullptr) {
      if (CBuffer* stats = First(r.inputBuffers[0])) {
        stats->Invalidate();
        in.stats = base::View<q6isp::_FE_3A_Stats_Q8>(stats->DataGet());
      }
    }
    if (CBuffer* second = First(r.inputBuffers[1])) {
      second->Invalidate();
      in.secondaryStats = base::View<q6isp::_FE_3A_Stats_Q8>(second->DataGet());
    }
    out.newStatsFlags[8] = f.quadraneEnable;
    out.newStatsFlags[0] = NewStats() ? 1 : 0;
    if (NewStats()) AfStatsScale();
    // With switch 1 clear both its bytes are cleared.
    out.newStatsFlags[1] = Search(1) ? f.newCBAFSearch[0] : 0;
    out.newStatsFlags[2] = Search(1) ? 1 : 0;
    out.newStatsFlags[3] = f.newCBAFSearch[2];
    out.newStatsFlags[4] = f.newCBAFSearch[3];
    out.newStatsFlags[5] = f.newCBAFSearch[4];
  }

  /// The luma coefficients, last first, over the frame's divisor; the last at most 25.
  void AfStatsScale() {
    if (in.afStatsConfig == nullptr) return;
    for (size_t i = 0; i < 3; ++i) {
      const double coefficient = in.afStatsConfig->bayer2YCoeff[2 - i];
      out.afStatsScale[i] = base::SaturateCast<int16_t>(
          std::trunc(base::DivideOrZero(coefficient, double{in.statsDivisor})));
    }
    out.afStatsScale[2] = std::min<int16_t>(out.afStatsScale[2], 25);
  }

  /// A long exposure on a dark frame without phase detection.
  bool LongExposure() const {
    uint32_t cap = 256;
    if (in.tuning != nullptr) static_cast<void>(in.tuning->MaxGainCap(in.sensorMode, &cap));
    const uint64_t product = uint64_t{in.gainFactor[0]} * in.gainFactor[1] * in.gainFactor[2];
    const uint64_t limited =
        std::min<uint64_t>(std::max<uint64_t>(cap, in.gainFloor), product / 65536);
    const auto g = static_cast<uint16_t>(limited);
    const double exposure = (g / 256.0) * (in.exposureFactor / 256.0);
    return PdafStatus() == kPdafNoData && f.longExposureCheck != 0 && in.lux == 0 &&
           exposure > 512.0;
  }

  // The blur metric and the long-exposure condition of the frame.
  void BlurMetricOfFrame() {
    f.blurMActive = 0;
    if (f.blurMEnable != 0) {
      const bool wanted = r.cafEnabled == 0 || r.prevPdafWeak != 0 ||
                          r.lastPdafResult.weakConfidence != 0 || r.prevPdafStatus == 1 ||
                          PdafStatus() == 0 || PdafStatus() == 1;
      f.blurMActive = wanted && r.afHistoryCount != 0 ? 1 : 0;
    }
    out.newStatsFlags[6] = f.blurMActive;
    f.longExposure = LongExposure() ? 1 : 0;
    out.newStatsFlags[7] = f.longExposure;
  }

  void StartFlashOn(sCAFCameraFocusState& s, bool preFlash) {
    if (s.engine->IsOneShotFocusInProcess()) static_cast<void>(s.engine->AbortFocus());
    s.bInFlash = 1;
    if (!preFlash || s.afHistoryCount == 0) return;
    s.afTrigger = 0;
    s.cafEnabled = 0;
    s.engine->EnableContinuousFocus(false);
    s.focusHintRequest = 0;
    s.rescanTimerRunning = 0;
    s.afIdle = 0;
    s.engine->SingleAF(true, NewStats(), Search(0), Search(2));
    s.hintFlashFlag = 1;
  }

  // A flash focus starts.
  void FlashFocusStart() {
    if (in.echoed == nullptr) return;
    const bool preFlash = in.echoed->preFlashFocusRequest != 0;
    if (!preFlash && in.echoed->flashFocusRequest == 0) return;
    for (size_t other = 0; other < f.cafChannelTot; ++other) {
      f.channelState[other].afDoneNotify = f.channelState[other].afIdle = 0;
    }
    StartFlashOn(r, preFlash);
    if (f.multiCamFocus != 0 && (f.slaveOneShotFollow != 0 || f.slaveMatrixFollow != 0)) {
      if (f.multiCamBehavior == kCAFMultiCamIndependent) {
        f.masterFlashPending = 1;
      } else if (Partner() < f.cafChannelTot) {
        StartFlashOn(f.channelState[Partner()], preFlash);
      }
    }
  }

  // The bracket hold once the channels' focus has settled.
  void Bracketing() {
    if (f.bracketPending == 0 || in.echoed == nullptr) return;
    const uint32_t t = MicrosecondsSince(f.bracketStart);
    const sAFMetaData& e = *in.echoed;
    const bool settled =
        (e.lensRequest & e.focusRequestWord) == 0 && e.requestCount == r.afRequestCount &&
        (in.bracketMode != kBracketEarlyRelease ||
         (t > f.bracketTimeout && in.bracketFrameWord == 0) || t > f.bracketMaxTime);
    if (!settled) return;
    r.bracketLock = 1;
    if (StartedChannels() >= 2) {
      if (f.bracketParam == 0) {
        if (in.memberFlag == 0) return;
        for (size_t other = 0; other < f.cafChannelTot; ++other) {
          if (f.channelState[other].started != 0) f.channelState[other].bracketLock = 1;
        }
      } else {
        for (size_t other = 0; other < f.cafChannelTot; ++other) {
          const sCAFCameraFocusState& s = f.channelState[other];
          if (s.started != 0 && s.bracketLock == 0) return;
        }
      }
    }
    f.bracketPending = 0;
    f.bracketHold = 1;
    f.bracketHoldStart = IspTimeCodeGet();
    f.bracketHoldTimeout = CAFVelmo::kBracketHoldTimeoutUs;
    f.CmdAcknowledge(f.bracketToken);
    f.bracketToken = {};
  }

  // The bracket hold is released.
  void BracketRelease() {
    if (f.bracketHold == 0) return;
    if (in.bracketDone != 0 || MicrosecondsSince(f.bracketHoldStart) > f.bracketHoldTimeout) {
      f.bracketHold = 0;
      for (size_t other = 0; other < f.cafChannelTot; ++other) {
        if (f.channelState[other].started != 0) f.channelState[other].bracketLock = 0;
      }
    }
  }

  // The statistics to the engine.
  void StatisticsToEngine() {
    engine.SetStats(in.stats, in.secondaryStats);
    if (f.blurMEnable != 0) engine.SetBlurMStats(&r.blurMOutput);
    engine.ComputeWeightedAFScore(in.afSection, in.meta, NewStats(), in.cbafDebug, Search(4),
                                  f.blurMEnable != 0 && f.blurMActive != 0);
    out.lensRequest = 0;
  }

  // Focus hints and rescans.
  void Hints() {
    af::SearchPlan& plan = r.hint.plan;
    bool skipRest = false;
    if (f.focusNowHintEnable != 0) {
      if (r.firstFrame != 0) {
        r.firstFrame = 0;
        plan.trimToPdafScanPending = 0;
        SearchPositions();
        r.preFlashPositionsSet = 0;
        r.partnerRequest = r.partnerPending = 0;
      }
      if (in.cafInhibit == 1 && r.hintFlashFlag != 0 && r.preFlashPositionsSet == 0) {
        plan.trimToPdafScanPending = 0;
        SearchPositions();
        r.preFlashPositionsSet = 1;
        r.focusHintRequest = 0;
        r.partnerRequest = r.partnerPending = 0;
        ResetFocusHintParams();
      }
      if (r.bracketLock != 0 || in.afInhibit != 0 || in.hintInhibit != 0) {
        r.partnerRequest = r.partnerPending = 0;
        if (in.afInhibit != 0 || in.hintInhibit != 0) {
          r.hintSkipTime = IspTimeCodeGet();
          r.hintSkipElapsed = MicrosecondsSince(r.hint.watch.afScanEnd);
        }
        ResetFocusHintParams();
        skipRest = r.bracketLock != 0 || in.afInhibit != 0;
      }
      if (!skipRest && in.cafInhibit != 0) skipRest = true;
      if (!skipRest) {
        r.preFlashPositionsSet = 0;
        r.hintFlashFlag = 0;
        ComputeHint();
      }
    }
    if (in.masterFlag != 0 && f.multiCamFocus != 0 && ch == in.masterChannel) {
      f.masterLensPosition = in.masterLensPosition;
    }
    if (f.focusNowHintEnable == 0 || skipRest || in.memberFlag == 0) return;
    HintRequest();
    RescanTimer();
    PartnerFlags();
  }

  // The hint of the version the search switches select, after its tuning.
  void ComputeHint() {
    const af::HintFrame frame = HintFrameOf();
    const af::HintTuningInputs tuning = TuningInputs();
    af::HintSettings settings{};
    settings.channel = ch;
    if (f.motionService != nullptr) {
      settings.gravityValid = f.motionService->GetGravityByTs(0, settings.gravity, false) == 0;
    }
    settings.filterMasterLensPosition = f.masterLensPosition;
    settings.multiCamFocus = f.multiCamFocus;
    settings.focusHintOption749 = f.focusHintOption749;
    settings.flag = NewStats();
    if (!Search(3)) {
      af::UpdateFocusHintTuningV1(tuning, r.hint.bands, r.hint.watch, r.hintRetryLimit);
      af::GetFocusHint(*this, settings, frame, r);
    } else if (f.blurMEnable == 0) {
      af::UpdateFocusHintTuningV1(tuning, r.hint.bands, r.hint.watch, r.hintRetryLimit);
      af::GetFocusHintV2(*this, settings, frame, r);
    } else {
      af::UpdateFocusHintTuningV3(tuning, r.hint.bands, r.hint.watch, r.hintRetryLimit);
      af::GetFocusHintV3(*this, settings, frame, r);
    }
  }

  /// The frame as the hint reads it: windows from the statistics, scores and levels from the
  /// echoed focus result, blur measurements of object 0 from the blur-metric copy. The tracked
  /// region and the focus-busy word come with the classic capture line's metadata, as the
  /// frame's master lens position, level index and gains do; until then they read as none.
  af::HintFrame HintFrameOf() const {
    af::HintFrame frame{};
    frame.mainIndex = 0xFFFF;
    frame.secondaryIndex = -1;
    frame.regionId = -1;
    if (in.stats != nullptr) {
      for (size_t i = 0; i < af::kWindows; ++i) frame.windowSize[i] = in.stats->afWindowSize[i];
      // The block's words by the focus filter's reading: the secondary window's index, size and
      // origin at 0xFA, 0xFC and 0x110, the main window's index in the low half of 0x100.
      const q6isp::_FE_3A_Stats_Q8& stats = *in.stats;
      frame.mainIndex = static_cast<uint16_t>(uint32_t{stats.floatingAFWindowIndex});
      frame.secondaryIndex = static_cast<int16_t>(uint16_t{stats.faceAFWindowIndex});
      frame.secondarySize = stats.faceSize;
      frame.secondaryX = stats.faceRegionX;
      frame.secondaryY = stats.faceRegionY;
    }
    frame.masterLensPosition = in.masterLensPosition;
    frame.levelIndex = in.levelIndex;
    for (size_t i = 0; i < 3; ++i) frame.gainFactor[i] = in.gainFactor[i];
    if (in.echoed != nullptr) {
      for (size_t i = 0; i < af::kWindows; ++i) {
        frame.score[i] = in.echoed->windowScore[i];
        frame.filter4Score[i] = in.echoed->filterWindowScore[0][i];
        frame.level[i] = in.echoed->channelMean[4][i];
      }
    }
    using Blur = wire::sBlurMOutput;
    for (size_t i = 0; i < af::kWindows; ++i) {
      const auto& tile = r.blurMOutput.tileScores[i];
      frame.metricA[i] =
          static_cast<double>(float{tile[Blur::kBlurExtent][0]} - float{tile[Blur::kBlurConf][0]});
      frame.metricB[i] = float{tile[Blur::kSharpnessL1][0]};
      frame.metricC[i] = float{tile[Blur::kSharpnessL2][0]};
    }
    frame.frameRate = in.frameRate;
    return frame;
  }

  af::HintTuningInputs TuningInputs() const {
    af::HintTuningInputs tuning{};
    tuning.intent = r.focusNowRequest.focusNowMode;
    tuning.fps = static_cast<float>(in.frameRate) / 256.0f;
    tuning.usePDAF = r.focusNowRequest.focusNowFlag;
    tuning.pdafMutes = r.lastPdafResult.muteFocusHint;
    tuning.channel = ch;
    tuning.option = f.focusHintOption749;
    tuning.share = f.multiCamFocus;
    tuning.board = CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
    tuning.lastMasterFlag = r.lastMasterFlag;
    tuning.roleChangeFlag = r.hint.watch.roleChangeFlag;
    tuning.gainCap = 256;
    return tuning;
  }

  // The hint's needs of the filter.
  bool EngineBusy(bool withPhaseDetection) override {
    return ContrastSearchRuns() || (withPhaseDetection && engine.IsPDAFInProcess());
  }
  float MaxScanAngle() override {
    float angle = 0.0f;
    engine.GetAfMaxScanAngle(&angle);
    return angle;
  }
  void ScanTimes(uint64_t& start, uint64_t& end, uint32_t& durationUs) override {
    engine.GetAFScanTimes(&start, &end, &durationUs);
  }
  uint64_t Now() override { return IspTimeCodeGet(); }
  uint32_t MicrosecondsSince(uint64_t start) override {
    return ClockToMicroSecondConvert(static_cast<uint32_t>(IspTimeCodeGet() - start));
  }
  void SetUpSearch(bool) override { ApplySearchSetup(); }

  /// The default scan range and the next scan's positions, handed to the engine.
  void SearchPositions() {
    af::getDefaultFocusScanRange(r.hint.plan, r.hint.watch.orientationClass, NewStats());
    ApplySearchSetup();
  }

  /// The positions of the scan range as it stands, and the engine's scan settings.
  void ApplySearchSetup() {
    af::SearchSetupInputs setupIn{};
    setupIn.newStats = NewStats();
    setupIn.search0 = f.newCBAFSearch[0];
    setupIn.search1 = f.newCBAFSearch[1];
    setupIn.restrictionMode = f.focusRangeRestrictionMode;
    setupIn.apsRunMode = r.apsRunMode;
    setupIn.focusNowMode = r.focusNowRequest.focusNowMode;
    setupIn.focusNowFlag = r.focusNowRequest.focusNowFlag;
    setupIn.secWindowPresent = r.hint.watch.secWindowPresent;
    if (Partner() < f.cafChannelTot) {
      setupIn.partnerSecWindowPresent = f.channelState[Partner()].hint.watch.secWindowPresent;
    }
    setupIn.multiCamFocus = f.multiCamFocus;
    setupIn.gravityZ = r.hint.watch.gravity[2];
    setupIn.totalGain = r.hint.watch.totalGain;
    StatisticsConfigurationTo(setupIn);
    setupIn.matrixOffset = in.matrixOffset;
    setupIn.matrixLower = in.matrixLower;
    setupIn.matrixUpper = in.matrixUpper;
    setupIn.levelIndex = in.levelIndex;
    setupIn.frameDefaultMatrixPosition = in.defaultMatrixPosition;
    setupIn.frameFlag = in.tensorFrameFlag;
    setupIn.pdafScan = r.lastPdafResult.searchPositions;
    setupIn.pdafScanCount = static_cast<int16_t>(r.lastPdafResult.searchPosCount);
    af::EngineSearchSetup setup{};
    af::setupSearchPositions(r.hint.plan, r.hint.bands, setupIn,
                             engine.CanSetOneShotSearchPositions(), setup);
    const af::SearchPlan& plan = r.hint.plan;
    if (setup.tensor) {
      engine.TensorModeConfigSet(
          setup.tensorThreshold, setup.tensorShareFlag != 0, af::kTensorScale,
          static_cast<eAFTensorBestPosSelectMode>(1), setup.tensorLevel, setup.tensorVideoFlag != 0,
          setup.tensorTuningCount, plan.searchPosInit, plan.searchPosInitCount,
          setup.tensorWindowLimit, setup.tensorPdafFlag != 0, setup.tensorApsFlag != 0,
          setup.tensorFrameFlag);
    }
    engine.PeakPredictionEnable(setup.peakPrediction);
    engine.SetEarlyOutParam(setup.earlyOut[0], setup.earlyOut[1], setup.earlyOut[2],
                            setup.earlyOut[3]);
    engine.MatrixModeConfigSet(setup.matrix[0], setup.matrix[1], setup.matrix[2], setup.matrix[3],
                               setup.matrix[4]);
    if (setup.setPositions) {
      engine.SetSearchPosition(plan.searchPositions, static_cast<uint16_t>(plan.searchPosCount));
    }
    if (setup.jitterWeights) {
      engine.SetOneShotJitterWinWeights(r.hint.bands.jitterWinWeightsA,
                                        r.hint.bands.jitterWinWeightsB,
                                        static_cast<uint16_t>(r.hint.bands.hintWindowCount));
    }
  }

  /// The scan-step row of the statistics block's configuration index and the tensor values of the
  /// sensor's AF statistics configuration; the frame's lens-position scale.
  void StatisticsConfigurationTo(af::SearchSetupInputs& setupIn) const {
    if (in.meta != nullptr) setupIn.lensScale = in.meta->focusScan.focusScale;
    if (in.afStatsConfig == nullptr) return;
    const sAfStatsConfig& config = *in.afStatsConfig;
    const size_t index = in.stats != nullptr ? in.stats->afBandPass0Band : 0;
    const sAfStatsConfig::FocusStepRow& row =
        config.FocusStepRowGet(std::min<size_t>(index, sAfStatsConfig::kBands - 1));
    setupIn.row = {.stepNumerator = row.stepNumerator,
                   .knee = row.kneePosition,
                   .slope = row.slope,
                   .stepMultiplier = row.stepMultiplier};
    setupIn.configTensorThreshold = config.horizontal.tensorThreshold;
    setupIn.configTensorTuningCount = config.horizontal.tensorTuningCount;
    setupIn.configDefaultMatrixPosition = config.horizontal.defaultMatrixPosition;
  }

  void ResetFocusHintParams() { af::ResetFocusHintParams(r); }

  /// A new scan from a search position set-up: the trim flag, positions and the hint's reset.
  void ScanSetUp(bool trimToPdafScan) {
    r.hint.plan.trimToPdafScanPending = trimToPdafScan ? 1 : 0;
    SearchPositions();
    r.focusHintRequest = 1;
    ResetFocusHintParams();
  }

  // The search request from a raised or retrying hint.
  void HintRequest() {
    const CPDAFResult& pdaf = r.lastPdafResult;
    const bool raised = r.hint.watch.hintRaised != 0 || r.hintRetry != 0;
    const bool pdafScan =
        pdaf.searchPosCount != 0 && r.panning == 0 && r.focusNowRequest.focusNowPending == 0;
    if (!raised || r.focusNowActive != 0) {
      r.focusHintRequest = 0;
      if (pdaf.muteFocusHint != 0 && pdafScan) ScanSetUp(true);
      return;
    }
    if (pdaf.muteFocusHint == 0) {
      ScanSetUp(false);
      return;
    }
    r.hintRetry = 1;
    r.hintDefocusSum = static_cast<int16_t>(r.hintDefocusSum + pdaf.searchPosCount);
    r.hintRetryCount++;
    if (r.hintRetryCount >= r.hintRetryLimit) {
      if (r.hintDefocusSum == 0) {
        ScanSetUp(false);
      } else if (r.panning == 0 && r.focusNowRequest.focusNowPending == 0) {
        ScanSetUp(true);
      }
    } else if (pdafScan) {
      ScanSetUp(true);
    } else {
      r.focusHintRequest = 0;
    }
  }

  // The rescan timer and the phase-detection rescans.
  void RescanTimer() {
    const CPDAFResult& pdaf = r.lastPdafResult;
    const uint32_t s = PdafStatus();
    const bool open = r.focusNowActive != 0;
    const bool pending = r.focusNowRequest.focusNowPending != 0;
    const bool startWanted =
        (s == kPdafNoData && r.prevPdafStatus == kPdafTracking && r.prevPdafWeak == 0) ||
        (pdaf.muteFocusHint == 0 && r.prevPdafHintMute != 0) || open;
    if (startWanted && !pending && r.cafEnabled != 0 && r.rescanTimerRunning == 0) {
      r.rescanTimerRunning = 1;
      r.rescanTimerStart = IspTimeCodeGet();
    }
    if (r.rescanTimerRunning != 0) {
      const uint32_t e = MicrosecondsSince(r.rescanTimerStart);
      const uint32_t m = r.focusNowRequest.focusNowMode;
      const bool video = m == 1 || m == 2;
      const bool fires = (e > 500'000 && e <= 1'500'000 && ch == 1 && open && video) ||
                         (e > 1'000'000 && e <= 1'500'000 && m == 0 && !open) ||
                         (e > 1'500'000 && (open || m == 0 || (video && e > 2'500'000)));
      if (fires && !pending && r.cafEnabled != 0) {
        r.focusHintRequest = 1;
        r.rescanTimerRunning = 0;
        if (m == 0) r.panning = 0;
        r.focusNowActive = 0;
        ScanSetUp(false);
        in.timerRescan = true;
      }
    }
    if (r.focusHintRequest != 0 || s > kPdafNoData || (pdaf.muteFocusHint != 0 && !open)) {
      r.rescanTimerRunning = 0;
      r.focusNowActive = 0;
    }
    if (pdaf.forcedTrigger != 0 && pdaf.muteFocusHint == 0 && r.cafEnabled != 0) {
      r.rescanTimerRunning = 0;
      ScanSetUp(false);
      in.timerRescan = false;
    } else if (pending && r.focusNowActive != 0 &&
               (r.focusNowRequest.focusNowFlag == 0 || s == 0)) {
      r.focusNowActive = 0;
      r.rescanTimerRunning = 0;
      ScanSetUp(false);
      in.timerRescan = false;
    }
  }

  // The partner's search requests.
  void PartnerFlags() {
    if (f.multiCamFocus == 0) {
      r.partnerRequest = r.partnerPending = 0;
      return;
    }
    if (Partner() >= f.cafChannelTot) return;
    sCAFCameraFocusState& partner = f.channelState[Partner()];
    if (partner.partnerRequest != 0) {
      partner.partnerRequest = 0;
      partner.partnerPending = 1;
    }
    if (f.multiCamBehavior == kCAFMultiCamFollow) {
      partner.partnerRequest = r.focusHintRequest;
    } else {
      partner.partnerRequest = partner.partnerPending = 0;
    }
  }

  // A continuous search starts on a hint, a rescan or the PDAF result's trigger.
  void ContinuousTrigger() {
    if (r.cafEnabled == 0 || r.bracketLock != 0 || in.afInhibit != 0) return;
    if (r.pdafEnabled != 0 && PdafStatus() != kPdafNoData) return;
    r.stable = r.panning == 0 ? 1 : 0;
    const CPDAFResult& pdaf = r.lastPdafResult;
    if (r.cfMode != 0) {
      r.cfModeEffective = r.cfMode;
    } else {
      const uint32_t method = pdaf.focusNow.focusMethod;
      r.cfModeEffective = method == 2 || method == 3 ? 2 : 1;
    }
    bool start = false;
    if ((r.cfModeEffective == 1 || r.cfModeEffective == 2) &&
        (f.multiCamFocus == 0 || in.masterFlag != 0 ||
         (f.multiCamBehavior != 0 && f.independentFocus == 0) ||
         (f.slaveMatrixFollow == 0 && f.slaveOneShotFollow == 0))) {
      start =
          r.stable != 0 && (in.timerRescan || r.focusHintRequest != 0 || pdaf.forcedTrigger != 0);
    }
    if (f.focusNowHintEnable != 0 && f.multiCamFocus != 0 &&
        f.multiCamBehavior == kCAFMultiCamFollow && r.partnerPending != 0) {
      const bool can = engine.CanSetOneShotSearchPositions();
      if (in.memberFlag != 0) {
        start = can;
        if (can) PartnerScanSetUp();
        r.partnerPending = 0;
      } else {
        r.partnerPending = 0;
        if (!can) return;
        PartnerScanSetUp();
        start = true;
      }
    }
    if (!start || in.cafInhibit != 0 || f.cafHold != 0) return;
    r.focusNowActive = 0;
    if (f.focusNowHintEnable != 0) {
      r.searchStartTime = IspTimeCodeGet();
      r.searchStartElapsed = MicrosecondsSince(r.hint.watch.hintTime);
      r.pdafDefocusValidCopy = pdaf.muteFocusHint;
    }
    if (ContrastSearchRuns()) return;
    r.searchDirection = SearchDirection(pdaf);
    RegionFromPhaseDetection();
    if (r.cfModeEffective == 1) {
      r.afTrigger = 0;
      r.cfSingleAfStarted = 1;
      engine.SingleAF(false, NewStats(), Search(0), Search(2));
    } else {
      engine.PeakTrackingAFStart(r.pdafEnabled != 0 ? kAFPeakTrackingPDAF : kAFPeakTrackingContrast,
                                 NewStats());
    }
    r.afStartedThisFrame = 1;
  }

  /// The phase-detection result's first focus rectangle becomes the channel's region; a master
  /// of a group of started channels lends it, mapped into their field of view, to every other
  /// started channel without phase detection in use.
  void RegionFromPhaseDetection() {
    const auto& rect = r.lastPdafResult.focusRoi.rect[0];
    r.pdafRoi[0] = static_cast<uint32_t>(rect.x);
    r.pdafRoi[1] = static_cast<uint32_t>(rect.y);
    r.pdafRoi[2] = static_cast<uint32_t>(rect.w);
    r.pdafRoi[3] = static_cast<uint32_t>(rect.h);
    if (f.multiCamFocus == 0 || in.masterFlag == 0 || StartedChannels() < 2 ||
        CProcWindowService::instance == nullptr) {
      return;
    }
    const q6isp::wire::sCIspRectNormalized own{.x = static_cast<uint16_t>(r.pdafRoi[0]),
                                               .y = static_cast<uint16_t>(r.pdafRoi[1]),
                                               .width = static_cast<uint16_t>(r.pdafRoi[2]),
                                               .height = static_cast<uint16_t>(r.pdafRoi[3])};
    q6isp::wire::sCIspRectNormalized mapped{};
    const float scale = in.masterChannel == 0 ? in.windowScale[0] : in.windowScale[1];
    CProcWindowService::instance->MapRawNormalizedRect(scale, own, mapped);
    for (size_t other = 0; other < f.cafChannelTot; ++other) {
      sCAFCameraFocusState& s = f.channelState[other];
      if (other == ch || s.started == 0 || s.pdafEnabled != 0) continue;
      s.pdafRoi[0] = mapped.x;
      s.pdafRoi[1] = mapped.y;
      s.pdafRoi[2] = mapped.width;
      s.pdafRoi[3] = mapped.height;
    }
  }

  /// The partner asked for a search: this channel's scan is set up for it.
  void PartnerScanSetUp() {
    r.hint.plan.trimToPdafScanPending = 0;
    SearchPositions();
    r.preFlashPositionsSet = 0;
    r.focusHintRequest = 1;
    ResetFocusHintParams();
  }

  static uint32_t SearchDirection(const CPDAFResult& pdaf) {
    if (pdaf.status != kPdafNoData) return 0;
    if (pdaf.searchPosCount != 0) {
      const int step = int{pdaf.searchPositions[1]} - int{pdaf.searchPositions[0]};
      return step > 0 ? 1 : step < 0 ? 2 : 0;
    }
    if (pdaf.focusPos < pdaf.focusPosGoal) return 1;
    return pdaf.focusPos > pdaf.focusPosGoal ? 2 : 0;
  }

  // The frame's copies of speed, direction and trigger for the engine.
  void Latch() {
    r.focusHintRequest = 0;
    r.afSpeedModeLatched = in.speedSelector >= 26 ? 10 : r.afSpeedMode;
    r.searchDirectionLatched = r.searchDirection;
    r.afTriggerLatched = r.afTrigger;
  }

  // A jump of the phase-detection target aborts peak tracking.
  void PhaseDetectionJump() {
    if (r.cafEnabled == 0 || r.bracketLock != 0 || in.afInhibit != 0 || r.pdafEnabled == 0 ||
        !engine.IsPeakTrackingFocusInProcess() || PdafStatus() == kPdafNoData) {
      return;
    }
    const int jump = std::abs(int{r.lastPdafResult.focusPos} - int{r.lastPdafResult.focusPosGoal});
    if (jump > r.pdafAbortThreshold) {
      static_cast<void>(engine.AbortFocus());
      r.afDoneNotify = r.afIdle = 0;
      r.pdafJumpAbort = 1;
    }
  }

  void StatsUsed(uint16_t used) {
    out.statsUsed = used;
    if (in.afSection != nullptr) in.afSection->statsUsed = used;
  }
  /// An engine step on a frame in sync is counted in `afRequestCount` (the capture line echoes the
  /// count once the move settled). The engine's metadata sets `lensRequest` when the step asked
  /// for a move; while updates are suspended no move is asked.
  void CountRequest() {
    if (f.updateSuspended == 0) {
      r.afRequestCount++;
    } else {
      out.lensRequest = 0;
    }
  }

  static bool MatrixRunMode(uint32_t mode) { return mode == 1 || mode == 6 || mode == 7; }

  // A slave camera follows its master. Answers whether it took the frame.
  bool SlaveCamera() {
    if (f.multiCamFocus == 0 || in.masterFlag != 0 ||
        !(f.multiCamBehavior == kCAFMultiCamIndependent || f.independentFocus != 0) ||
        (f.slaveMatrixFollow == 0 && f.slaveOneShotFollow == 0) || PdafStatus() != kPdafNoData) {
      return false;
    }
    const bool matrix = f.slaveMatrixFollow != 0 && MatrixRunMode(r.apsRunMode);
    if (matrix) {
      r.slaveObjectDistance = in.masterDistance[0];
      r.slaveSecondDistance = in.masterDistance[1];
      const auto bound = [&](int32_t x) {
        return std::clamp(x, in.masterLow, std::max(in.masterLow, in.masterHigh));
      };
      r.slaveFocusPosition = bound(in.masterFocus);
      r.slaveNearPosition = bound(in.masterNear);
      r.slaveFarPosition = bound(in.masterFar);
    }
    r.singleAfRoiType = static_cast<int32_t>(engine.GetSingleAFRoiType());
    const bool delayCounted = f.slaveSearchRequest != 0 && f.slaveSearchDelay != 0;
    if (f.slaveSearchRequest != 0) f.slaveSearchDelay++;
    if (f.slaveSearchRequest == 0 || !delayCounted) {
      SlaveFrame(matrix);
    } else {
      StartSlaveSearch(matrix);
    }
    return true;
  }

  void SlaveFrame(bool matrix) {
    const bool suspended = f.updateSuspended != 0;
    if ((f.slaveSearchActive == 0 || !engine.IsOneShotFocusInProcess() || !in.inSync) &&
        !suspended) {
      ReportOneShot();
      return;
    }
    StatsUsed(1);
    engine.ProcessSingleAF(NewStats(), f.quadraneEnable != 0, Search(0), Search(2), Search(4),
                           f.blurMEnable != 0, f.longExposure != 0, in.meta,
                           r.searchDirectionLatched);
    engine.GetMetaData(&out, in.afSection, Search(0), Search(2));
    const bool running = engine.IsOneShotFocusInProcess();
    if (!suspended) {
      r.afRequestCount++;
    } else {
      out.lensRequest = 0;
      if (!running) f.masterFlashPending = 0;
    }
    if (running) {
      r.afIdle = 0;
      return;
    }
    r.afIdle = 1;
    if ((r.cfModeEffective == 1 && r.cfSingleAfStarted != 0) ||
        (r.continuousFocusRequested != 0 && r.bInFlash != 0)) {
      r.cafEnabled = 1;
      engine.EnableContinuousFocus(true);
      r.afTrigger = 1;
    }
    r.cfSingleAfStarted = 0;
    f.masterFlashPending = 0;
    f.slaveSearchActive = 0;
    r.slaveWindowId = -1;
    engine.ResetSlaveWindowID();
    if (matrix) {
      engine.SetSearchPosition(r.savedSearchPositions, r.savedSearchPositionCount);
      out.matrixDefaultUnused = engine.MatrixModeUsedOverrideDefaultPosition() ? 0 : 1;
    }
  }

  void StartSlaveSearch(bool matrix) {
    engine.SetSlaveWindowID(r.slaveWindowId);
    if (matrix) {
      const af::MasterDerivedList list =
          af::MasterDerivedPositions(r.slaveFocusPosition, r.slaveNearPosition, r.slaveFarPosition,
                                     in.masterLow, in.masterHigh);
      r.slaveDefaultPosition = static_cast<int16_t>(list.defaultPosition);
      engine.MatrixModeOverrideDefaultPosition(static_cast<int16_t>(list.defaultPosition));
      engine.GetSearchPosition(r.savedSearchPositions, &r.savedSearchPositionCount);
      engine.SetSearchPosition(list.positions, list.count);
    }
    f.slaveSearchRequest = 0;
    f.slaveSearchActive = 1;
    r.afTrigger = 0;
    r.focusNowSlaveStarted = 1;
    r.cfSingleAfStarted = 1;
    engine.SingleAF(false, NewStats(), Search(0), Search(2));
    ReportOneShot();
  }

  void ReportOneShot() {
    StatsUsed(engine.IsOneShotFocusInProcess() ? 0 : 1);
    engine.GetMetaData(&out, in.afSection, Search(0), Search(2));
    out.lensRequest = 0;
  }

  // A manual move. Answers whether it took the frame.
  bool ManualPosition() {
    if (r.manualPositionActive == 0) return false;
    if (engine.IsManualPositionInProcess() && in.inSync) {
      StatsUsed(1);
      engine.ProcessManualPosition(NewStats());
      engine.GetManualPositionMetaData(&out, in.afSection);
      CountRequest();
    } else {
      StatsUsed(engine.IsManualPositionInProcess() ? 0 : 1);
      engine.GetManualPositionMetaData(&out, in.afSection);
      out.lensRequest = 0;
      if (!engine.IsManualPositionInProcess()) {
        r.manualPositionActive = 0;
        r.afIdle = 1;
      }
    }
    return true;
  }

  // Whether a contrast step runs rather than the phase-detection step.
  bool ContrastMode() const {
    const bool pdafMode = r.cafEnabled != 0 && r.bracketLock == 0 && in.afInhibit == 0 &&
                          r.pdafEnabled != 0 && !ContrastSearchRuns();
    return !pdafMode;
  }

  // One-shot and peak-tracking steps.
  void ContrastStep() {
    const bool suspended = f.updateSuspended != 0;
    const bool oneShot = engine.IsOneShotFocusInProcess();
    if (!oneShot) {
      const bool tracking = engine.IsPeakTrackingFocusInProcess();
      if (!(suspended || (tracking && in.inSync))) {
        StatsUsed(tracking ? 0 : 1);
        engine.GetPeakTrackingMetaData(&out, in.afSection);
        out.lensRequest = 0;
        return;
      }
      StatsUsed(1);
      const uint16_t lens = in.echoed != nullptr ? uint16_t{in.echoed->position} : 0;
      engine.ProcessPeakTrackingAF(
          r.lastPdafResult.muteFocusHint != 0, in.lux, NewStats(), Search(1), Search(4),
          f.blurMEnable != 0, in.meta, lens, r.searchDirectionLatched, r.afSpeedModeLatched,
          r.cafEnabled != 0 && r.pdafEnabled != 0, r.cafEnabled != 0 && r.panning != 0);
      engine.GetPeakTrackingMetaData(&out, in.afSection);
    } else {
      if (!(in.inSync || suspended)) {
        StatsUsed(0);
        engine.GetMetaData(&out, in.afSection, Search(0), Search(2));
        out.lensRequest = 0;
        return;
      }
      StatsUsed(1);
      engine.ProcessSingleAF(NewStats(), f.quadraneEnable != 0, Search(0), Search(2), Search(4),
                             f.blurMEnable != 0, f.longExposure != 0, in.meta,
                             r.searchDirectionLatched);
      engine.GetMetaData(&out, in.afSection, Search(0), Search(2));
      const sCAFCameraFocusState* partner =
          Partner() < f.cafChannelTot ? &f.channelState[Partner()] : nullptr;
      if (f.multiCamBehavior == kCAFMultiCamIndependent && f.slaveMatrixFollow != 0 &&
          partner != nullptr && MatrixRunMode(partner->apsRunMode) && in.echoed != nullptr) {
        r.slaveLensPosition = in.echoed->position;
      }
    }
    AfterContrastStep(oneShot);
  }

  void AfterContrastStep(bool oneShot) {
    CountRequest();
    const bool ended =
        oneShot ? !engine.IsOneShotFocusInProcess() : !engine.IsPeakTrackingFocusInProcess();
    if (f.updateSuspended != 0 && ended) r.bInFlash = 0;
    if (!ended) {
      r.afIdle = 0;
      return;
    }
    r.afIdle = 1;
    if (oneShot) {
      if ((r.cfModeEffective == 1 && r.cfSingleAfStarted != 0) ||
          (r.continuousFocusRequested != 0 && r.bInFlash != 0)) {
        r.cafEnabled = 1;
        engine.EnableContinuousFocus(true);
        r.afTrigger = 0;
      }
      r.cfSingleAfStarted = 0;
    }
    if (f.multiCamFocus != 0 && in.masterFlag != 0 &&
        (f.slaveOneShotFollow != 0 || f.slaveMatrixFollow != 0)) {
      if (StartedChannels() >= 2) {
        for (size_t other = 0; other < f.cafChannelTot; ++other) {
          sCAFCameraFocusState& s = f.channelState[other];
          if (other != ch && s.started != 0 && s.pdafEnabled == 0) s.slaveWindowId = -1;
        }
      }
      if (f.multiCamBehavior == kCAFMultiCamIndependent && Partner() < f.cafChannelTot) {
        f.slaveSearchDelay = 0;
        f.slaveSearchRequest = 1;
        static_cast<void>(f.channelState[Partner()].engine->ResetPdafState(0));
      }
    }
  }

  // Phase-detection driven focus.
  void PhaseDetectionStep() {
    const CPDAFResult& pdaf = r.lastPdafResult;
    RegionFromPhaseDetection();
    StatsUsed(1);
    if (!in.inSync) {
      engine.GetPDAFMetaData(&out, in.afSection);
      out.lensRequest = 0;
      return;
    }
    engine.ProcessPDAF(&r.lastPdafResult, r.pdafProcessParam, r.afSpeedModeLatched);
    engine.GetPDAFMetaData(&out, in.afSection);
    if (r.pdafNewResult == 0 && !(f.masterFlashPending != 0 && out.afDone != 0)) {
      r.afIdle = 0;
    } else {
      r.afIdle = 1;
      if (f.multiCamFocus != 0 && in.masterFlag != 0) MasterDecision(pdaf);
    }
    r.pdafNewResult = 0;
    CountRequest();
  }

  void MasterDecision(const CPDAFResult& pdaf) {
    if (StartedChannels() >= 2) {
      for (size_t other = 0; other < f.cafChannelTot; ++other) {
        sCAFCameraFocusState& s = f.channelState[other];
        if (other != ch && s.started != 0 && s.pdafEnabled == 0) s.slaveWindowId = pdaf.focusRoi.id;
      }
    }
    if (f.multiCamBehavior == kCAFMultiCamIndependent && Partner() < f.cafChannelTot) {
      sCAFCameraFocusState& partner = f.channelState[Partner()];
      if (partner.lastPdafResult.status == kPdafNoData) {
        if (r.slaveLastPosition == -1 ||
            std::abs(int{r.slaveLastPosition} - int{pdaf.focusPosGoal}) > 4) {
          f.slaveSearchDelay = 0;
          f.slaveSearchRequest = 1;
          r.slaveLastPosition = static_cast<int16_t>(pdaf.focusPosGoal);
        } else {
          partner.focusNowSlaveStarted = 1;
        }
        static_cast<void>(partner.engine->ResetPdafState(0));
        f.slaveSearchDelay = 0;
      }
      f.masterFlashPending = 0;
    }
  }

  // The focus region and the windows in image coordinates.
  void Regions() {
    if (in.stats == nullptr) return;
    ComputeFocusRoi(*in.stats, in.meta, r);
    UpdatePyrAFWin(*in.stats, in.meta, in.afSection, r, f.blurMActive != 0);
  }

  // The normalised regions: the phase-detection region while it tracks, else the channel's own;
  // drawn on the overlay when asked.
  void NormalisedRegions() {
    const uint32_t s = PdafStatus();
    const uint32_t frameNumber = FrameNumber();
    std::array<wire::sCIspRectNormalized, 3> rects{};
    if (s == kPdafTracking || s == kPdafPending || s == kPdafLocked) {
      for (size_t i = 0; i < rects.size(); ++i) {
        const PDAF::Rect& rect = r.lastPdafResult.focusRoi.rect[i];
        rects[i] = {static_cast<uint16_t>(rect.x), static_cast<uint16_t>(rect.y),
                    static_cast<uint16_t>(rect.w), static_cast<uint16_t>(rect.h)};
      }
    } else {
      rects = af::NormalisedFocusRegions(r, frameNumber);
    }
    const wire::sCIspRectNormalized& first = rects[0];
    out.focusRoiNorm[0] = first.x;
    out.focusRoiNorm[1] = first.y;
    out.focusRoiNorm[2] = first.width;
    out.focusRoiNorm[3] = first.height;
    if (in.afSection == nullptr) return;
    for (size_t i = 0; i < rects.size(); ++i) {
      const uint16_t values[] = {rects[i].x, rects[i].y, rects[i].width, rects[i].height};
      for (size_t k = 0; k < 4; ++k) in.afSection->region[i][k] = values[k];
    }
    if (f.focusRoiOverlayEnable != 0) {
      static_cast<void>(RecordFocusRoi(static_cast<uint32_t>(ch), frameNumber, rects.data()));
    }
  }

  // The AF windows and the phase-detection region to the result.
  void WindowsToResult() {
    uint32_t top = kWindowTopNone;
    for (size_t w = 0; w < af::kWindows; ++w) {
      const int16_t(&norm)[4] = r.afWinNorm[w];
      if (norm[2] != 0 || norm[3] != 0)
        top = std::min<uint32_t>(top, static_cast<uint16_t>(norm[1]));
      out.afWinOut[0][w] = r.afWinOutX[w];
      out.afWinOut[1][w] = r.afWinOutY[w];
      out.afWinOut[2][w] = r.afWinOutW[w];
      out.afWinOut[3][w] = r.afWinOutH[w];
    }
    out.afWinTop = top;
    out.afWinFlags[0] = r.afWinGridFlag;
    out.afWinFlags[1] = r.afWinSecondaryFlag;
    out.afWinFlags[2] = r.afWinPyramidFlag;
    for (size_t i = 0; i < 4; ++i) out.pdafRoi[i] = r.pdafRoi[i];
  }

  // The region type.
  void RegionType() {
    int32_t type = out.roiType;
    if (r.singleAfRoiType != -1) {
      type = r.singleAfRoiType;
    } else {
      const uint8_t code = r.lastPdafResult.focusRoi.type;
      if (code == 0)
        type = -1;
      else if (code == 15)
        type = 0;
      else if (code == 31)
        type = 1;
      else if (code == 32)
        type = 2;
      else if (code >= 33 && code <= 35)
        type = 3;
    }
    out.roiType = type;
    if (in.afSection != nullptr) in.afSection->regionType = type;
  }

  uint32_t FrameNumber() const {
    return in.meta != nullptr ? uint32_t{in.meta->head.frameNumber} : 0;
  }

  // A completed flash focus is reported.
  void FlashCompletion() {
    if (r.bInFlash != 0 && out.afDone != 0) {
      r.afDoneNotify = 1;
      r.preFlashPositionsSet = 0;
      r.hintFlashFlag = 0;
    }
    const bool single = f.multiCamFocus == 0 || StartedChannels() < 2;
    if (single || (f.preFlashLinked == 0 && ch == in.memberChannel)) {
      out.afDoneReport = 0;
      if (r.afDoneNotify != 0) {
        out.afDoneReport = 1;
        r.afDoneNotify = 0;
        r.bInFlash = 0;
      }
    } else if (f.preFlashLinked != 0 && f.cafChannelTot >= 2 &&
               f.channelState[0].afDoneNotify != 0 && f.channelState[1].afDoneNotify != 0) {
      out.afDoneReport = 1;
      f.preFlashLinked = 0;
      for (size_t other = 0; other < f.cafChannelTot; ++other) {
        f.channelState[other].afDoneNotify = 0;
        f.channelState[other].bInFlash = 0;
      }
    } else {
      out.afDoneReport = 0;
    }
    out.inFlash = r.bInFlash;
    out.focusNowMode = r.focusNowRequest.focusNowMode;
  }

  // The busy channel.
  void BusyChannels() {
    const size_t channels = std::min<size_t>(f.cafChannelTot, 6);
    size_t busy = channels;
    for (size_t other = 0; other < channels && busy == channels; ++other) {
      const sCAFCameraFocusState& s = f.channelState[other];
      if (s.started == 0) continue;
      if (s.engine->IsOneShotFocusInProcess() || s.engine->IsPeakTrackingFocusInProcess() ||
          f.slaveSearchRequest != 0) {
        busy = other;
      }
    }
    out.anyChannelBusy = busy < channels ? 1 : 0;
    out.channelBusy = busy == ch && f.anyChannelBusyReport != 0 ? 1 : 0;
  }

  // The result on both outputs.
  void Send() {
    out.requestCount = r.afRequestCount;
    CBuffer* const buffers[] = {f.outputBuffer};
    for (size_t port = 0; port < CAFBase::kOutputPorts; ++port) {
      CPipe* pipe = f.OutputGet(ch, port, 0);
      if (pipe == nullptr) continue;
      // The pipe takes the consumer's reference; a post that cannot be queued is dropped.
      f.outputMsg = vrnMsg::Buffers(f.NextMessageSequence(), buffers);
      static_cast<void>(pipe->Post(f.outputMsg, os::kNoWait));
    }
    r.pdafJumpAbort = 0;
  }

  // The focus-now request completes.
  void FocusNowCompletion() {
    if (r.focusNowSeq == r.focusNowDoneSeq) return;
    const uint64_t limitUs = uint64_t{r.focusNowRequest.focusNowTimeoutMs} * 1000 + 500'000;
    const uint32_t elapsed = MicrosecondsSince(r.focusNowTime);
    if (r.afStartedThisFrame != 0) {
      r.afStartedThisFrame = 0;
      r.focusNowSearchSeen = 1;
    }
    const CPDAFResult& pdaf = r.lastPdafResult;
    const uint32_t s = PdafStatus();
    const bool idle = !ContrastSearchRuns();
    const bool complete =
        r.focusNowRequest.focusNowPending == 0 ||
        (r.pdafEnabled != 0 && pdaf.focusNow.lockWhenDone == r.focusNowRequest.focusNowPending &&
         static_cast<int32_t>(uint32_t{pdaf.focusNow.commandTag}) == r.focusNowSeq &&
         s == kPdafLocked) ||
        (r.focusNowSearchSeen != 0 && s == kPdafNoData && idle) ||
        (r.focusNowSlaveStarted != 0 && s == kPdafNoData && idle) || (r.pdafEnabled == 0 && idle) ||
        elapsed > limitUs;
    if (!complete) return;
    r.focusNowDoneSeq = r.focusNowSeq;
    r.focusNowSearchSeen = r.focusNowSlaveStarted = 0;
  }

  /// Bits 16 to 47 of each window's first four filter sums.
  void WindowFilterSums(wire::sCIspMetaDataSharedAF& af) const {
    const q6isp::sAFWindowStats* windows = engine.WindowStatsGet();
    if (windows == nullptr) return;
    for (size_t w = 0; w < wire::sCIspMetaDataSharedAF::kWindows; ++w) {
      for (size_t i = 0; i < 4; ++i) {
        af.windowFilterSum[w][i] = static_cast<uint32_t>(windows[w].filterSum[i] >> 16);
      }
    }
  }

  // The filter's words of the host's focus section, and the phase-detection copies.
  void HostSection() {
    if (in.afSection == nullptr) return;
    af::UpdateFocusHintHostMetaData(in.afSection, in.cbafDebug, in.blurDebug, r, f.blurMEnable != 0,
                                    f.blurMActive);
    wire::sCIspMetaDataSharedAF& af = *in.afSection;
    const CPDAFResult& pdaf = r.lastPdafResult;
    af.focusNowSequence = static_cast<uint32_t>(r.focusNowDoneSeq);
    WindowFilterSums(af);
    af.pdafInUse = r.pdafEnabled;
    af.continuousFocusOn = r.cafEnabled;
    if (pdaf.status < 5) af.pdafStatus = pdaf.status;
    af.pdafTargetOffset = base::RoundHalfAwayFromZero<int16_t>(
        (static_cast<double>(pdaf.targetPos) - pdaf.focusPos) * 4.0);
    af.secondPercent = pdaf.secondPercent;
    if (in.pdafDebug != nullptr &&
        (pdaf.debugMetadata[0] != std::byte{0} || pdaf.debugMetadata[1] != std::byte{0})) {
      std::memcpy(in.pdafDebug + kPDAFDebugCopyOffset, pdaf.debugMetadata,
                  CPDAFResult::kDebugMetadataBytes);
    }
    if (in.focusMap != nullptr) {
      std::memcpy(in.focusMap, &pdaf.focusMap, sizeof(pdaf.focusMap));
      if (in.focusMap[0] == std::byte{0}) std::memset(in.focusMap + 4, 0, 44);
    }
  }
};

void CAFVelmo::CAFProcess(size_t channel) {
  if (outputPayload == nullptr) return;
  sCAFCameraFocusState& r = channelState[channel];
  auto& out = *reinterpret_cast<q6isp::sAFMetaData*>(outputPayload);
  CAFVelmoFrame frame(*this, channel, r, *r.engine, out);
  frame.Run();
}
