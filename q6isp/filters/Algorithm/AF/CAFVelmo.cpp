// The focus filter's life cycle: construction with one engine and one focus state a channel,
// binding and channel start and stop with rebased channels, the channel's reset and start states,
// and the intake of each input's buffers until a frame is complete.
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"

#include <algorithm>
#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr size_t kSyncPorts = 2;  ///< Inputs 0 and 1 complete a frame.
}  // namespace

// Each channel's record starts zeroed, and the loop then sets the fields whose idle value is not
// 0. Continuous focus and the slave window id are passed to the engine as well, so that record and
// engine start in step.
CAFVelmo::CAFVelmo(const char* name, CObject* parent, int priority, size_t firstChannel,
                   size_t channelCount)
    : CAFBase(name, parent, priority, channelCount),
      channelBaseNumber(firstChannel),
      cafChannelTot(channelCount),
      channelState(new sCAFCameraFocusState[channelCount]()) {
  for (size_t ch = 0; ch < channelCount; ++ch) {
    sCAFCameraFocusState& r = channelState[ch];
    r.engine = new CAFAFEQ8(NameAppend("Dev", static_cast<int>(ch)).text, this);
    r.continuousFocusRequested = r.cafEnabled = 0;
    r.engine->EnableContinuousFocus(false);
    r.oneShotViaHint = r.keepCafOnOneShot = 0;
    r.slaveObjectDistance = r.slaveSecondDistance = 0;
    r.slaveFocusPosition = r.slaveNearPosition = r.slaveFarPosition = 0;
    r.channelIndex = ch;
    r.lastMasterFlag = r.lastMultiCamFlag = 1;
    r.slaveWindowId = -1;
    r.engine->SetSlaveWindowID(-1);
    r.firstFrame = 1;
    r.focusRoi = r.matrixWindowRoi = r.auxFocusRoi = r.prevFocusRoi = {};
    r.rescanTimerStart = IspTimeCodeGet();
    r.apsRunMode = 0;
    r.singleAfRoiType = -1;
  }
  Spawn(kStackBytes);
  motionService = CMotionService::instance;
  KTraceMarker(KTRACE_EVENT_AF_CREATED);
}

CAFVelmo::~CAFVelmo() {
  // The task ends first, because its handlers use the engines and the records. The engines go
  // before the array that holds their pointers.
  EndTask();
  for (size_t ch = 0; ch < cafChannelTot; ++ch) delete channelState[ch].engine;
  delete[] channelState;
}

int CAFVelmo::DbgLevelSet(int level) {
  const int previous = CAFBase::DbgLevelSet(level);
  for (size_t ch = 0; ch < cafChannelTot; ++ch) channelState[ch].engine->DbgLevelSet(level);
  return previous;
}

int CAFVelmo::Info() const {
  int printed = InfoPrint("channelBaseNumber = %zu\n", static_cast<size_t>(channelBaseNumber));
  printed += InfoPrint("cafChannelTot = %zu\n", static_cast<size_t>(cafChannelTot));
  printed += InfoPrint("totActiveCh = %zu\n", static_cast<size_t>(totActiveCh));
  for (size_t ch = 0; ch < cafChannelTot; ++ch) {
    const sCAFCameraFocusState& r = channelState[ch];
    printed += InfoPrint("\n");
    printed += InfoPrint("cafChannel = %d\n", static_cast<int>(ch));
    printed += InfoPrint("  started = %d\n", r.started);
    printed +=
        InfoPrint("  driver  = %p [%s]\n", static_cast<const void*>(r.engine), r.engine->NameGet());
    printed += InfoPrint("  CAF enabled = %d\n", r.cafEnabled);
    printed += InfoPrint("  PDAF enabled = %d\n", r.pdafEnabled);
    printed += InfoPrint("  bInFlash = %d\n", r.bInFlash);
    printed += InfoPrint("\n");
    printed += r.engine->Info();
  }
  return printed;
}

// Channels come in absolute and the base class counts from 0, so the first channel's number is
// subtracted. With a base of 2, channel 3 becomes 1.
int CAFVelmo::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CAFBase::BindInput(channel - channelBaseNumber, port, pin, pipe);
}

int CAFVelmo::BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CAFBase::BindOutput(channel - channelBaseNumber, port, pin, pipe);
}

int CAFVelmo::BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) {
  return CAFBase::BindBufferPool(channel - channelBaseNumber, port, pin, pool);
}

int CAFVelmo::ChannelStop(size_t channel, os::Timeout timeout) {
  return CAFBase::ChannelStop(channel - channelBaseNumber, timeout);
}

int CAFVelmo::ChannelStart(size_t channel) {
  // A channel below the base wraps to a huge unsigned value, so the one comparison rejects both
  // ends. With a base of 2, channel 1 returns -1.
  const size_t ch = channel - channelBaseNumber;
  if (ch >= cafChannelTot) return -1;
  sCAFCameraFocusState& r = channelState[ch];
  r.focusNowDoneSeq = r.focusNowSeq = af::kNoFocusNow;
  r.focusNowActive = 0;
  r.frameRate = 0;
  r.searchDirection = 0;
  r.afSpeedMode = 3;
  r.searchDirectionLatched = 0;
  r.afSpeedModeLatched = 1;
  r.pdafProcessParam = 1;
  r.pdafAbortThreshold = 0;
  r.focusHintRequest = r.pdafHintMute = 0;
  r.cfMode = r.cfModeEffective = r.cfSingleAfStarted = 0;
  r.bracketLock = r.manualPositionActive = 0;
  r.reserved[0] = r.reserved[1] = 0;
  r.peakTrackingStartRequested = 0;
  r.afStartedThisFrame = r.focusNowSearchSeen = r.focusNowSlaveStarted = 0;
  r.property727 = r.afDoneNotify = r.afIdle = 0;
  r.afTrigger = 0;
  r.pdafEnableRequested = 1;
  r.pdafEnabled = 0;
  r.firstFrame = 1;
  r.slaveLastPosition = -1;
  r.slaveLensPosition = 0xFFFF;
  r.singleAfRoiType = -1;
  // These two belong to the filter and not to the channel, so starting one channel clears them for
  // the others too.
  cafHoldRequest = 0;
  masterLensPosition = 0;
  r.engine->Reset();
  return CAFBase::ChannelStart(ch);
}

void CAFVelmo::AttitudeReset(sCAFCameraFocusState& r) {
  // The latest attitude; unity without a motion service or a sample.
  _sQuaternion attitude{1.0, 0.0, 0.0, 0.0};
  if (motionService == nullptr || motionService->GetQuaternionByTs(0, attitude, false) != 0) {
    // Set again after a failure, so the result does not depend on what the query left in the
    // variable.
    attitude = {1.0, 0.0, 0.0, 0.0};
  }
  r.prevAttitude = attitude;
}

// Returns a channel to its idle state. It covers more than ChannelStart: the focus request,
// multi-camera, bracket and hint settings go back to their defaults as well.
void CAFVelmo::ChannelResetState(size_t ch) {
  sCAFCameraFocusState& r = channelState[ch];
  af::FocusNowRequest& request = r.focusNowRequest;
  request.focusNowFlag = request.focusNowPending = 0;
  request.focusNowTimeoutMs = request.focusNowMode = 0;
  request.reserved28 = request.commandTag = 0;
  request.objectMode = 2;
  request.focusMethod = 1;
  request.lensMotionSpeedHint = 9;
  r.focusNowDoneSeq = r.focusNowSeq = af::kNoFocusNow;
  r.focusNowActive = 0;
  r.afStartedThisFrame = r.focusNowSearchSeen = r.focusNowSlaveStarted = 0;

  r.continuousFocusRequested = r.cafEnabled = 0;
  r.engine->EnableContinuousFocus(false);
  r.oneShotViaHint = r.keepCafOnOneShot = 0;

  r.searchDirection = 0;
  r.afSpeedMode = 3;
  r.afTrigger = 0;
  r.searchDirectionLatched = 0;
  r.afSpeedModeLatched = 1;
  r.reserved[0] = r.reserved[1] = 0;
  r.peakTrackingStartRequested = 0;

  r.pdafEnableRequested = 1;
  r.pdafEnabled = 0;
  r.pdafResult.status = r.lastPdafResult.status = 0;
  r.pdafJumpAbort = 0;
  r.pdafProcessParam = 1;
  r.pdafAbortThreshold = 0;
  r.prevPdafStatus = 0;
  r.prevPdafHintMute = r.prevPdafWeak = 0;
  r.prevPdafRoiType = 15;
  r.rescanTimerRunning = 0;
  std::fill(std::begin(r.pdafRoi), std::end(r.pdafRoi), 0u);
  r.focusHintRequest = r.pdafHintMute = 0;
  r.cfMode = r.cfModeEffective = r.cfSingleAfStarted = 0;

  r.panningRing = {};
  r.panning = 0;
  r.stable = 1;
  AttitudeReset(r);

  r.slaveObjectDistance = r.slaveSecondDistance = 0;
  r.slaveFocusPosition = r.slaveNearPosition = r.slaveFarPosition = 0;
  r.slaveLastPosition = -1;
  r.slaveLensPosition = 0xFFFF;
  r.slaveWindowId = -1;
  r.engine->SetSlaveWindowID(-1);

  r.channelIndex = ch;
  r.property727 = r.bracketLock = r.manualPositionActive = 0;
  r.afDoneNotify = r.afIdle = r.started = r.pdafNewResult = 0;
  r.afRequestCount = 0;
  r.bInFlash = 0;
  r.lastMasterFlag = r.lastMultiCamFlag = 1;
  r.firstFrame = 1;
  r.focusRoi = r.matrixWindowRoi = r.auxFocusRoi = r.prevFocusRoi = {};
  r.rescanTimerStart = IspTimeCodeGet();
  r.apsRunMode = 0;
  r.singleAfRoiType = -1;

  ChannelInitFocusHintParams(ch);

  // From here on the fields belong to the whole filter, so resetting one channel also resets the
  // holds, range restriction and bracket settings that the others use.
  cafHoldRequest = cafHold = 0;
  masterLensPosition = 0;
  focusRangeRestrictionMode = 0;
  focusNowHintEnable = newCBAFStats = 0;
  std::fill(std::begin(newCBAFSearch), std::end(newCBAFSearch), uint8_t{0});
  blurMEnable = blurMActive = longExposure = quadraneEnable = 0;
  slaveSearchRequest = slaveSearchActive = masterFlashPending = independentFocus = 0;
  slaveSearchDelay = 0;
  focusRoiOverlayEnable = 0;
  slaveMatrixFollow = slaveOneShotFollow = 1;
  multiCamBehavior = kCAFMultiCamFollow;
  anyChannelBusyReport = 1;
  bracketPending = bracketHold = bracketParam = 0;
  bracketHoldStart = bracketStart = 0;
  bracketHoldTimeout = kBracketHoldTimeoutUs;
  bracketTimeout = 500'000;
  // In microseconds; BracketWithinMaxTime converts it to clock ticks when it compares.
  bracketMaxTime = kBracketMaxTimeUs;

  r.engine->Reset();
}

// Puts the hint block into its start state, on a channel reset and again on a channel start. The
// bands and the watch are cleared whole and selected fields put back; the plan is changed field by
// field, so a plan field not named here keeps its value.
void CAFVelmo::ChannelInitFocusHintParams(size_t ch) {
  sCAFCameraFocusState& r = channelState[ch];
  af::FocusBands& bands = r.hint.bands;
  af::SearchPlan& plan = r.hint.plan;
  af::HintWatch& watch = r.hint.watch;

  // Gravity: a second try into the previous vector only when the first fails.
  bool gravity = false;
  if (motionService != nullptr) {
    gravity = motionService->GetGravityByTs(0, watch.gravity, false) == 0 ||
              motionService->GetGravityByTs(0, watch.prevGravity, false) == 0;
  }
  if (!gravity) {
    // One successful query skips this, so a fresh first vector leaves the previous one as it was.
    // When both fail, the two are zeroed together, whatever the queries left in them.
    std::fill(std::begin(watch.gravity), std::end(watch.gravity), 0.0f);
    std::fill(std::begin(watch.prevGravity), std::end(watch.prevGravity), 0.0f);
  }

  // Cleared: the histories, means, bands, counts, votes and times of the block. What the start
  // state leaves alone is carried over.
  const af::FocusBands keptBands = bands;
  // Copied after the gravity queries, so that the copy holds the new vectors, and before the
  // clearing, which would lose them.
  const af::HintWatch keptWatch = watch;
  bands = {};
  bands.hintWindowCount = keptBands.hintWindowCount;
  bands.hintFullGrid = keptBands.hintFullGrid;
  // A byte copy works for arrays, which cannot be assigned, as well as for single values. Both
  // sides must have the same type, as the size is taken from the target.
  const auto keep = [](auto& field, const auto& kept) {
    std::memcpy(&field, &kept, sizeof(field));
  };
  keep(bands.hintMetricBMean, keptBands.hintMetricBMean);
  keep(bands.hintMetricBStd, keptBands.hintMetricBStd);
  keep(bands.hintMetricCMean, keptBands.hintMetricCMean);
  keep(bands.hintMetricCStd, keptBands.hintMetricCStd);
  keep(bands.hintMetricBLow, keptBands.hintMetricBLow);
  keep(bands.hintMetricBHigh, keptBands.hintMetricBHigh);
  keep(bands.hintMetricCLow, keptBands.hintMetricCLow);
  keep(bands.hintMetricCHigh, keptBands.hintMetricCHigh);
  watch = {};
  keep(watch.gravity, keptWatch.gravity);
  keep(watch.prevGravity, keptWatch.prevGravity);
  watch.metricASteadyRun = keptWatch.metricASteadyRun;
  watch.metricBSteadyRun = keptWatch.metricBSteadyRun;
  watch.metricCSteadyRun = keptWatch.metricCSteadyRun;
  watch.voteMetricAOut = keptWatch.voteMetricAOut;
  watch.voteMetricBOut = keptWatch.voteMetricBOut;
  watch.voteMetricCOut = keptWatch.voteMetricCOut;
  watch.voteMetricASteady = keptWatch.voteMetricASteady;
  watch.voteMetricBSteady = keptWatch.voteMetricBSteady;
  watch.voteMetricCSteady = keptWatch.voteMetricCSteady;
  watch.secSizeSimilar = keptWatch.secSizeSimilar;
  watch.secSizePct = keptWatch.secSizePct;
  watch.secBandWiden = keptWatch.secBandWiden;
  watch.secFrameMult = keptWatch.secFrameMult;
  plan.lensPosMin = 0;
  plan.scanRangeStart = 0;
  plan.scanStartPos = 0;
  std::fill(std::begin(plan.searchPositions), std::end(plan.searchPositions), uint8_t{0});
  r.hint.plan.trimToPdafScanPending = 0;
  plan.rangeRestrictStart = 0.0f;
  plan.rangeRestricted = 0;
  r.preFlashFocusFlag = r.partnerRequest = r.partnerPending = 0;
  r.hintRetry = 0;
  r.hintDefocusSum = 0;
  r.hintRetryCount = 0;
  r.preFlashPositionsSet = 0;
  r.hintSkipTime = 0;
  r.hintSkipElapsed = 0;
  r.searchStartTime = 0;
  r.searchStartElapsed = 0;
  r.pdafDefocusValidCopy = 0;
  r.hintFlashFlag = 0;

  // Set.
  watch.maxScanAngleLimit = 0.044f;
  // These defaults must follow the clearing above; set earlier, they would be wiped with the rest
  // of the bands and the watch.
  bands.bandScoreRatio = bands.bandScoreHighK = 325;
  bands.bandScoreLowFrac = 85;
  bands.bandMetricALowK = bands.bandMetricAHighK = 3.0;
  bands.bandMetricBCLowK = bands.bandMetricBCHighK = 3.0;
  bands.bandMetricBCLowFrac = 85.0;
  bands.bandLevelRatio = bands.bandLevelHighK = 325.0f;
  bands.bandLevelLowFrac = 85.0f;
  watch.scoreSteadyPct = watch.levelSteadyPct = 7.0f;
  watch.metricASteadyPct = watch.metricBSteadyPct = watch.metricCSteadyPct = 20.0f;
  watch.settleFrames = 7;
  watch.stableFramesRequired = 3;
  watch.totalGain = 1.0f;
  watch.outOfBandFramesRequired = 5;
  watch.voteFraction = 0.666f;
  plan.searchPosCount = 13;
  plan.lensPosMax = plan.scanRangeEnd = 255;
  plan.scanRangeDefaultStart = 13;
  plan.scanStartsAtRangeStart = 1;
  const uint16_t matrix[5] = {75, 2, 56, 20, 42};
  std::copy(std::begin(matrix), std::end(matrix), plan.matrixModeParams);
  plan.linearSpacing = 1;
  plan.spacingKnee = 70.0f;
  plan.spacingSlopeLow = 1.2f;
  plan.spacingSlopeHigh = 1.0f;
  r.reservedHint0 = 85;
  r.reservedHint1 = 0;
  r.reservedHint2 = r.reservedHint3 = -1;
  r.reservedHint4 = r.reservedHint5 = 0;
  r.hintRetryLimit = 15;
  watch.motionThreshold = 0.02f;
  plan.rangeRestrictEnd = 1.0f;
  watch.scoreBandWiden = 1.0f;
  watch.levelBandWiden = 5.0f;
  watch.secPosPct = 20.0f;
}

void CAFVelmo::Started() {
  updateSuspended = 0;
  CAFBase::Started();
}

void CAFVelmo::Stopped() { CAFBase::Stopped(); }

void CAFVelmo::ChannelStarted(size_t ch) {
  if (ch >= cafChannelTot) return;
  sCAFCameraFocusState& r = channelState[ch];
  r.prevPdafRoiType = 15;
  r.prevPdafStatus = 0;
  r.prevPdafHintMute = r.prevPdafWeak = 0;
  std::fill(std::begin(r.pdafRoi), std::end(r.pdafRoi), 0u);
  r.afRequestCount = 0;
  r.focusHintRequest = r.pdafHintMute = 0;
  r.pdafResult.status = r.lastPdafResult.status = 0;
  r.bInFlash = r.pdafJumpAbort = 0;
  AttitudeReset(r);
  r.panning = 0;
  r.stable = 1;
  r.panningRing = {};
  r.focusNowDoneSeq = r.focusNowSeq = af::kNoFocusNow;
  r.focusNowActive = 0;
  r.afStartedThisFrame = r.focusNowSearchSeen = r.focusNowSlaveStarted = 0;
  r.afDoneNotify = r.afIdle = 0;
  r.slaveLastPosition = -1;
  r.slaveLensPosition = 0xFFFF;
  r.singleAfRoiType = -1;
  cafHoldRequest = 0;
  masterLensPosition = 0;
  ChannelInitFocusHintParams(ch);
  r.engine->Initialize();

  // Counts the bound inputs among 0 and 1, so a channel with one of them does not wait for the
  // other. With just input 0 bound the count is 1, and each message on it completes a frame.
  r.expectedSyncInputs = 0;
  for (size_t port = 0; port < kSyncPorts; ++port) {
    if (InputGet(PipeIndexGet(ch, port, 0)) != nullptr && IsChannelStarted(ch)) {
      r.expectedSyncInputs++;
    }
  }
  // The counts are zeroed without a release, so buffers from an earlier run must have been given
  // back before, as ChannelStopped does.
  for (size_t port = 0; port < af::kPorts; ++port) r.inputBuffers[port].count = 0;
  r.arrived[0] = r.arrived[1] = 0;
  // The flag keeps totActiveCh right when a channel is started twice; ChannelStopped tests it
  // likewise.
  if (r.started == 0) {
    r.started = 1;
    totActiveCh++;
  }
  CAFBase::ChannelStarted(ch);
}

void CAFVelmo::ChannelStopped(size_t ch) {
  if (ch >= cafChannelTot) return;
  // The bracket belongs to the filter, so the stop of any channel ends it. totActiveCh is lowered
  // further down, so the test below still counts the stopping channel.
  if (bracketPending != 0) {
    bracketPending = 0;
    if (totActiveCh >= 2) {
      for (size_t other = 0; other < cafChannelTot; ++other) {
        if (channelState[other].started != 0) channelState[other].bracketLock = 0;
      }
    }
    // Releases the caller of the deferred bracket command.
    CmdAcknowledge(bracketToken);
    bracketToken = {};
  }
  sCAFCameraFocusState& r = channelState[ch];
  if (r.started != 0) {
    r.started = 0;
    totActiveCh--;
  }
  // A frame still being gathered is dropped here: every port gives back its buffers, whether or
  // not the other input had arrived.
  for (size_t port = 0; port < af::kPorts; ++port) {
    ReleaseInputs(r, port);
    r.arrived[port] = 0;
  }
  CAFBase::ChannelStopped(ch);
}

// Takes the index within the filter and does not subtract the base, unlike the binding methods.
// The pointer leads into the channel's own record, so it must not outlive the filter.
const q6isp::wire::sBlurMOutput* CAFVelmo::BlurMOutputGet(size_t channel) const {
  if (channelState == nullptr || channel >= cafChannelTot) return nullptr;
  return &channelState[channel].blurMOutput;
}

void CAFVelmo::ReleaseInputs(sCAFCameraFocusState& r, size_t port) {
  af::InputList& list = r.inputBuffers[port];
  // The list owns one reference for each buffer it holds. Clearing the entries and the count means
  // that a second call releases nothing.
  for (size_t i = 0; i < list.count && i < vrn::kMaxBuffersPerMessage; ++i) {
    if (list.buffers[i] != nullptr) list.buffers[i]->Release();
    list.buffers[i] = nullptr;
  }
  list.count = 0;
}

// Gives the wait for a bracket's answer in milliseconds: the fixed wait, or longer when a channel
// is slow. The slowest started channel decides, since two of its frame periods must fit on top of
// the part of the fixed wait that exceeds the bracket's maximum time. The hold timeout caps the
// result.
uint32_t CAFVelmo::BracketAnswerWaitMs() const {
  constexpr uint32_t kMillisecondsPerSecond88 = 1000 << 8;
  constexpr uint32_t kFindingFrameMs = kBracketAnswerWaitMs - kBracketMaxTimeUs / 1000;
  uint32_t span = kBracketAnswerWaitMs;
  if (channelState == nullptr) return span;
  for (size_t ch = 0; ch < cafChannelTot; ++ch) {
    const sCAFCameraFocusState& r = channelState[ch];
    if (r.started == 0 || r.frameRate == 0) continue;
    // The rate is in 1/256 frames per second. For 30 frames it is 7680, and 256000 / 7680 gives 33
    // ms; for half a frame it is 128, which gives 2000 ms.
    const uint32_t periodMs = kMillisecondsPerSecond88 / r.frameRate;
    span = std::max(span, 2 * periodMs + kFindingFrameMs);
  }
  return std::min(span, kBracketHoldTimeoutUs / 1000);
}

bool CAFVelmo::BracketWithinMaxTime() const {
  constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
  if (bracketPending == 0) return false;
  // The product needs 64 bits: 200,000 microseconds on a 24 MHz clock make 4,800,000,000,000
  // before the division and 4,800,000 ticks after it.
  const uint64_t limit =
      uint64_t{bracketMaxTime} * IspTimestampFrequency() / kMicrosecondsPerSecond;
  return IspTimeCodeGet() - bracketStart <= limit;
}

// Counts the rounds in which every started channel has delivered a frame while a bracket runs.
// With channels 0 and 2 started the mask must reach 0b101: frames from 0, 0 and 2 make one round,
// as the repeat sets a bit that is already set.
void CAFVelmo::FrameRoundCount(size_t channel) {
  constexpr size_t kBits = 32;
  if (channel >= kBits) return;
  if (!BracketWithinMaxTime()) {
    // Drops a half-filled round, so that frames from outside the bracket's time do not count
    // towards a later one. frameRounds keeps its value.
    frameRoundChannels = 0;
    return;
  }
  frameRoundChannels |= 1u << channel;
  uint32_t started = 0;
  for (size_t other = 0; other < std::min<size_t>(cafChannelTot, kBits); ++other) {
    if (channelState[other].started != 0) started |= 1u << other;
  }
  // Tests that the started channels are all present and not that the masks are equal, so the bit
  // of a channel stopped since does not block the round.
  if ((frameRoundChannels & started) != started) return;
  ++frameRounds;
  frameRoundChannels = 0;
}

// Gathers a channel's buffers port by port and processes the frame once the awaited inputs are in.
// The buffers come with references that this method must give back: at once on a fault, otherwise
// through the port's list. Inputs 2 and 3 do not count as arrivals, so they must come before the
// completing input to be used with its frame.
void CAFVelmo::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte>) {
  const size_t ch = ChannelOfIndex(input);
  const size_t port = input % kInputPorts;
  if (ch >= cafChannelTot || buffers.size() > vrn::kMaxBuffersPerMessage) {
    // A fault of the sender: not accepted.
    for (CBuffer* buffer : buffers) {
      if (buffer != nullptr) buffer->Release();
    }
    return;
  }
  sCAFCameraFocusState& r = channelState[ch];
  // A newer message replaces an unused one on the same port, so a list holds one message at most
  // and the older buffers are not leaked.
  ReleaseInputs(r, port);
  r.arrived[port] = port < kSyncPorts ? 1 : 0;
  af::InputList& list = r.inputBuffers[port];
  std::copy(buffers.begin(), buffers.end(), list.buffers);
  list.count = buffers.size();

  if (r.arrived[0] + r.arrived[1] != r.expectedSyncInputs) return;
  const bool outputBound = OutputGet(ch, 0, 0) != nullptr || OutputGet(ch, 1, 0) != nullptr;
  // The order of the test matters: without a bound output no buffer is taken from the pool. If
  // none can be had, the frame is skipped and inputs 2 and 3 keep their buffers for the next one.
  if (outputBound && RequestOutputBuffer() != 0) {
    FrameRoundCount(ch);
    CAFProcess(ch);
    ReleaseOutputBuffer();
    // The phase-detection and blur-metric results are used once.
    for (size_t used = kSyncPorts; used < af::kPorts; ++used) {
      ReleaseInputs(r, used);
      r.arrived[used] = 0;
    }
    KTraceMarker(KTRACE_EVENT_E_AF);
  }
  // Runs for a skipped frame too, so that the next frame does not pair a new input with an old
  // one.
  for (size_t sync = 0; sync < kSyncPorts; ++sync) {
    ReleaseInputs(r, sync);
    r.arrived[sync] = 0;
  }
}
