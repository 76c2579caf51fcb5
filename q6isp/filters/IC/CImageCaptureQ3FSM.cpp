// The classic filter's main state machine: its life (set-up, queued commands, start, stop,
// tear-down) and every frame (mode choice, frame state, frame done), with the MIPI recovery and
// the stop paths. The table is the machine; each action is a short member below.
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"

#include <utility>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

using namespace ic_fsm;
using Q3 = CImageCaptureQ3;

// Messages are printed when the debug level is at least the constant they are tested against. At
// level 15, for example, the abort message appears but the count of pending AE updates, which
// needs 20, does not.
constexpr int kTraceLevel = 10;
constexpr int kWarningLevel = 20;
/// Bits 0 to 3 of the frame-error mask: errors that lead to MIPI recovery.
constexpr uint32_t kRecoveryErrors = 0xF;
constexpr uint32_t kStartupFrames = 3;
/// The capture-start state once a capture start has ended.
constexpr uint32_t kCaptureStartDone = 2;
// Ticks that FSMSifDMAInGO waits between switching off the input DMA and reporting the raw input
// as started.
constexpr int kSifDmaInSettleTicks = 30;
constexpr unsigned kDestinationTries = 50;

// Shorthand that binds a member to a table row. Members used as actions take no argument, while
// those used as state procedures take an int, so one member cannot fill both places:
// FSMCmdProcessor exists to offer FSMEventExeCmd as a procedure.
template <auto kMember>
constexpr sCFSMElem::Action A = fsm::Action<kMember>;
template <auto kMember>
constexpr sCFSMElem::Procedure P = fsm::Procedure<kMember>;

}  // namespace

// The filter's class scope also holds the framework's command codes kStart, kStop and kTearDown:
// the machine's events of those names are named with their namespace.
// clang-format off
const sCFSMElem CImageCaptureQ3::icFSMDefinition[] = {
    fsm::Begin("ICFSM"),
    fsm::State(kNotSetUp, "not set up"),
    fsm::On(kSetUpEvent, "set-up", kSetUp, "set up", A<&Q3::FSMReset>),
    fsm::State(kSetUp, "set up", P<&Q3::FSMCmdMore>),
    fsm::On(ic_fsm::kTearDown, "tear-down", kNotSetUp, "not set up", A<&Q3::FSMTearDown>),
    fsm::On(kQueueCommand, "command", kSetUp, "set up", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kCommandDone, "command done", kIdle, "idle"),
    fsm::On(ic_fsm::kStart, "start", kStarted, "started", A<&Q3::FSMStart>),
    fsm::State(kIdle, "idle", P<&Q3::FSMCmdProcessor>),
    fsm::On(kReset, "reset", kSetUp, "set up", A<&Q3::FSMReset>),
    fsm::On(ic_fsm::kTearDown, "tear-down", kNotSetUp, "not set up", A<&Q3::FSMTearDown>),
    fsm::On(kQueueCommand, "command", kIdle, "idle", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kFrameStart, "frame start", kIdle, "idle"),
    fsm::On(kCapturePrepRunning, "prep running", kWaitCapturePrep, "wait prep"),
    fsm::On(ic_fsm::kStart, "start", kStarted, "started", A<&Q3::FSMStart>),
    fsm::State(kReprocessingWait, "reprocessing wait"),
    fsm::On(kRawInputReady, "raw ready", kReprocessing, "reprocessing", A<&Q3::FSMSifDMAInGO>),
    fsm::On(ic_fsm::kStop, "stop", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::State(kReprocessing, "reprocessing"),
    fsm::On(kRisingSync, "rising sync", kReprocessing, "reprocessing"),
    fsm::On(kFrameStart, "frame start", kReprocessing, "reprocessing"),
    fsm::On(kEnterReprocessing, "reprocess", kReprocessingWait, "reprocessing wait"),
    fsm::On(kRawInputStarted, "raw started", kReprocessing, "reprocessing",
            A<&Q3::FSMReProcesingDone>),
    fsm::On(ic_fsm::kStop, "stop", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::State(kStarted, "started", P<&Q3::FSMCmdProcessor>),
    fsm::On(kEnterReprocessing, "reprocess", kReprocessingWait, "reprocessing wait"),
    fsm::On(kStreamingStarted, "streaming", kFrameModeChoice, "mode choice",
            A<&Q3::FSMEventFVInIdle>),
    fsm::On(kStreamingStartFailed, "start failed", kStarted, "started"),
    fsm::On(kFrameStart, "frame start", kFrameModeChoice, "mode choice", A<&Q3::FSMEventFVInIdle>),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(kQueueCommand, "command", kStarted, "started", A<&Q3::FSMEventQueueCmd>),
    fsm::On(ic_fsm::kStop, "stop", kStoppingFromIdle, "stop from idle", A<&Q3::FSMEventStopInIdle>),
    fsm::On(kStreamInterruption, "interrupted", kStreamInterrupted, "interrupted"),
    fsm::On(kRisingSync, "rising sync", kStarted, "started", A<&Q3::FSMRisingVsync>),
    fsm::State(kFrameModeChoice, "mode choice", P<&Q3::FSMProcessOneFrame>),
    fsm::On(kModeDMA, "DMA", kDMAFrame, "DMA frame", A<&Q3::FSMDMAModeGo>),
    fsm::On(kModeOTF, "OTF", kOTFFrame, "OTF frame", A<&Q3::FSMOTFModeGo>),
    fsm::On(kModeDMAOTF, "DMA OTF", kDMAOTFFrame, "DMA OTF frame", A<&Q3::FSMDMAOTFModeGo>),
    fsm::On(kModeStandby, "standby", kStandbyFrame, "standby frame", A<&Q3::FSMStandbyModeGo>),
    fsm::On(kModeSifDMA, "SIF DMA", kDMAFrame, "DMA frame", A<&Q3::FSMSIFDMAModeGo>),
    fsm::On(kModeSkip, "skip", kStandbyFrame, "standby frame", A<&Q3::FSMSkipFrame>),
    fsm::State(kOTFFrame, "OTF frame"),
    fsm::On(kQueueCommand, "command", kOTFFrame, "OTF frame", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(kLensParked, "lens parked", kOTFFrame, "OTF frame"),
    fsm::On(ic_fsm::kStop, "stop", kStoppingOTF, "stopping OTF", A<&Q3::FSMStopping>),
    fsm::On(kReadyToArm, "ready to arm", kStandbyFrame, "standby frame", A<&Q3::FSMEventAckReady>),
    fsm::State(kDMAOTFFrame, "DMA OTF frame"),
    fsm::On(kQueueCommand, "command", kDMAOTFFrame, "DMA OTF frame", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(kLensParked, "lens parked", kDMAOTFFrame, "DMA OTF frame"),
    fsm::On(kDMAPartDone, "DMA done", kOTFFrame, "OTF frame"),
    fsm::On(ic_fsm::kStop, "stop", kStoppingOTF, "stopping OTF", A<&Q3::FSMStopping>),
    fsm::On(kReadyToArm, "ready to arm", kDMAFrame, "DMA frame", A<&Q3::FSMEventAckReadyDMA>),
    fsm::State(kDMAFrame, "DMA frame"),
    fsm::On(kFrameDoneEvent, "frame done", kFrameDone, "frame done"),
    fsm::On(kFrameDoneContinue, "frame done, go on", kFrameDone, "frame done"),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(kFrameDoneTimeout, "frame timeout", kMipiRecovery, "MIPI recovery",
            A<&Q3::FSMEventFrameDoneTimeout>),
    fsm::On(kStreamInterruption, "interrupted", kStreamInterrupted, "interrupted"),
    fsm::On(kFrameStart, "frame start", kDMAFrame, "DMA frame"),
    fsm::On(kLensParked, "lens parked", kDMAFrame, "DMA frame"),
    fsm::On(kDMAPartDone, "DMA done", kStandbyFrame, "standby frame"),
    fsm::On(kQueueCommand, "command", kDMAFrame, "DMA frame", A<&Q3::FSMEventQueueCmd>),
    fsm::On(ic_fsm::kStop, "stop", kStopping, "stopping", A<&Q3::FSMStopping>),
    fsm::On(kArmFailedStandby, "arm failed", kModeChangeStandby, "to standby"),
    fsm::On(kArmFailedDMA, "arm failed DMA", kModeChangeDMA, "to DMA"),
    fsm::On(kRisingSync, "rising sync", kDMAFrame, "DMA frame", A<&Q3::FSMRisingVsync>),
    fsm::State(kStandbyFrame, "standby frame"),
    fsm::On(kFrameStart, "frame start", kFrameDone, "frame done"),
    fsm::On(kLensParked, "lens parked", kStandbyFrame, "standby frame"),
    fsm::On(kQueueCommand, "command", kStandbyFrame, "standby frame", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(kFrameDoneTimeout, "frame timeout", kMipiRecovery, "MIPI recovery",
            A<&Q3::FSMEventFrameDoneTimeout>),
    fsm::On(kStreamInterruption, "interrupted", kStreamInterrupted, "interrupted"),
    fsm::On(ic_fsm::kStop, "stop", kStopping, "stopping", A<&Q3::FSMStopping>),
    fsm::On(kArmFailedStandby, "arm failed", kModeChangeStandby, "to standby"),
    fsm::On(kRisingSync, "rising sync", kStandbyFrame, "standby frame", A<&Q3::FSMRisingVsync>),
    fsm::State(kModeChangeStandby, "to standby"),
    fsm::On(ic_fsm::kStop, "stop", kStoppingModeChange, "stopping mode change", A<&Q3::FSMStopping>),
    fsm::On(kFrameStart, "frame start", kStandbyFrame, "standby frame"),
    fsm::State(kModeChangeDMA, "to DMA"),
    fsm::On(ic_fsm::kStop, "stop", kStoppingModeChange, "stopping mode change", A<&Q3::FSMStopping>),
    fsm::On(kFrameStart, "frame start", kDMAFrame, "DMA frame"),
    fsm::State(kMipiError, "MIPI error"),
    fsm::On(kQueueCommand, "command", kMipiError, "MIPI error", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kRisingSync, "rising sync", kMipiError, "MIPI error"),
    fsm::On(kReadyToArm, "ready to arm", kMipiError, "MIPI error",
            A<&Q3::FSMEventAckReadyMIPIError>),
    fsm::On(kFrameStart, "frame start", kMipiRecovery, "MIPI recovery", A<&Q3::FSMEventMipiError>),
    fsm::On(kFrameDoneTimeout, "frame timeout", kMipiRecovery, "MIPI recovery",
            A<&Q3::FSMEventFrameDoneTimeout>),
    fsm::On(kStreamInterruption, "interrupted", kStreamInterrupted, "interrupted"),
    fsm::On(ic_fsm::kStop, "stop", kStopping, "stopping", A<&Q3::FSMStopping>),
    fsm::State(kMipiRecovery, "MIPI recovery"),
    fsm::On(kRisingSync, "rising sync", kMipiRecovery, "MIPI recovery"),
    fsm::On(kReadyToArm, "ready to arm", kMipiRecovery, "MIPI recovery",
            A<&Q3::FSMEventAckReadyMIPIError>),
    fsm::On(kFrameStart, "frame start", kMipiRecovery, "MIPI recovery",
            A<&Q3::FSMEventMipiRecovery>),
    fsm::On(kFrameDoneEvent, "frame done", kMipiRecovery, "MIPI recovery"),
    fsm::On(kMipiRecoveryDone, "recovered", kStarted, "started"),
    fsm::On(kQueueCommand, "command", kMipiRecovery, "MIPI recovery", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(ic_fsm::kStop, "stop", kStopping, "stopping", A<&Q3::FSMStopping>),
    fsm::State(kStreamInterrupted, "interrupted"),
    fsm::On(kRisingSync, "rising sync", kStreamInterrupted, "interrupted"),
    fsm::On(kFrameStart, "frame start", kStreamInterrupted, "interrupted"),
    fsm::On(kFrameDoneEvent, "frame done", kStreamInterrupted, "interrupted"),
    fsm::On(kMipiRecoveryDone, "recovered", kStarted, "started"),
    fsm::On(kQueueCommand, "command", kStreamInterrupted, "interrupted",
            A<&Q3::FSMEventQueueCmd>),
    fsm::On(kMipiErrorEvent, "MIPI error", kMipiError, "MIPI error"),
    fsm::On(ic_fsm::kStop, "stop", kStopping, "stopping", A<&Q3::FSMStopping>),
    fsm::State(kFrameDone, "frame done", P<&Q3::FSMOneFrameDone>),
    fsm::On(kQueueCommand, "command", kFrameDone, "frame done", A<&Q3::FSMEventQueueAndExeCmd>),
    fsm::On(kFrameDoneCommands, "commands waiting", kBetweenFrames, "between frames",
            A<&Q3::FSMEventExeCmd>),
    fsm::On(ic_fsm::kStop, "stop", kStoppingLastFrame, "stopping last frame",
            A<&Q3::FSMEventStopInIdle>),
    fsm::On(kFrameDoneContinue, "go on", kFrameModeChoice, "mode choice", A<&Q3::FSMEventExeCmd>),
    fsm::On(kNextFrame, "next frame", kFrameModeChoice, "mode choice", A<&Q3::FSMEventExeCmd>),
    fsm::State(kBetweenFrames, "between frames", P<&Q3::FSMCmdProcessor>),
    fsm::On(kQueueCommand, "command", kBetweenFrames, "between frames", A<&Q3::FSMEventQueueCmd>),
    fsm::On(kRisingSync, "rising sync", kBetweenFrames, "between frames"),
    fsm::On(kFrameStart, "frame start", kBetweenFrames, "between frames", A<&Q3::FSMEventExeCmd>),
    fsm::On(ic_fsm::kStop, "stop", kStopping, "stopping", A<&Q3::FSMStopping>),
    fsm::On(kContextSwitchDone, "switched", kStarted, "started", A<&Q3::FSMEventExeCmd>),
    fsm::State(kStoppingParkLens, "stopping, parking"),
    fsm::On(kRisingSync, "rising sync", kStoppingParkLens, "stopping, parking",
            A<&Q3::FSMRisingVsync>),
    fsm::On(kFrameDoneContinue, "go on", kStoppingLastFrame, "stopping last frame",
            A<&Q3::FSMEventStoppingFocusSettled>),
    fsm::On(kLensParked, "lens parked", kStoppingLastFrame, "stopping last frame",
            A<&Q3::FSMEventStoppingFocusSettled>),
    fsm::State(kStoppingLastFrame, "stopping last frame"),
    fsm::On(kRisingSync, "rising sync", kStoppingLastFrame, "stopping last frame",
            A<&Q3::FSMRisingVsync>),
    fsm::On(kFrameDoneTimeout, "frame timeout", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::On(kStreamInterruption, "interrupted", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::On(kFrameDoneContinue, "go on", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::On(kFrameStart, "frame start", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::State(kStoppingFromIdle, "stop from idle"),
    fsm::On(kLensParked, "lens parked", kStoppingLastFrame, "stopping last frame",
            A<&Q3::FSMEventStoppingFocusSettled>),
    fsm::State(kStoppingModeChange, "stopping mode change"),
    fsm::On(kFrameStart, "frame start", kStoppingFromIdle, "stop from idle",
            A<&Q3::FSMEventStoppingAckReady>),
    fsm::State(kStoppingOTF, "stopping OTF"),
    fsm::On(kReadyToArm, "ready to arm", kStoppingFromIdle, "stop from idle",
            A<&Q3::FSMEventStoppingAckReady>),
    fsm::State(kWaitCapturePrep, "wait prep"),
    fsm::On(ic_fsm::kStop, "stop", kIdle, "idle", A<&Q3::FSMStopped>),
    fsm::State(kStoppingReplay, "stopping replay"),
    fsm::On(kFrameDoneEvent, "frame done", kIdle, "idle", A<&Q3::FSMAbort>),
    fsm::State(kStopping, "stopping"),
    fsm::On(kRisingSync, "rising sync", kStopping, "stopping", A<&Q3::FSMRisingVsync>),
    fsm::On(kFrameDoneTimeout, "frame timeout", kIdle, "idle", A<&Q3::FSMAbort>),
    fsm::On(kStreamInterruption, "interrupted", kIdle, "idle", A<&Q3::FSMAbort>),
    fsm::On(kReplayStopped, "replay stopped", kStoppingReplay, "stopping replay",
            A<&Q3::FSMStoppedOTF>),
    fsm::On(kFrameDoneEvent, "frame done", kStoppingParkLens, "stopping, parking",
            A<&Q3::FSMStopStreaming>),
    fsm::On(kFrameDoneContinue, "go on", kStoppingParkLens, "stopping, parking",
            A<&Q3::FSMStopStreaming>),
    fsm::On(kFrameStart, "frame start", kStopping, "stopping", A<&Q3::FSMStoppedOTF>),
    fsm::On(kStopChannel3, "stop channel 3", kStoppingChannel3, "stopping channel 3"),
    fsm::State(kStoppingChannel3, "stopping channel 3"),
    fsm::On(kFrameStart, "frame start", kStoppingChannel3, "stopping channel 3",
            A<&Q3::FSMStoppedOTF>),
    fsm::On(kFrameDoneEvent, "frame done", kStoppingParkLens, "stopping, parking",
            A<&Q3::FSMStopStreaming>),
    fsm::End(),
};
// clang-format on

int CImageCaptureQ3::MainEventPost(int event) { return CFSM::PostCallback(fsm_, event); }

// ---- Queued commands ----

namespace {

/// The states that end in the stopped processing, which a refused capture start waits for.
bool IsStopping(int state) {
  // kIdle is left out on purpose of the callers' logic: a start refused there has no coming
  // FSMStopped to run it again. A new state on the way to FSMStopped must be added here, or
  // CaptureStartAnswered drops a start that arrives in it.
  switch (state) {
    case kStopping:
    case kStoppingParkLens:
    case kStoppingLastFrame:
    case kStoppingFromIdle:
    case kStoppingOTF:
    case kStoppingModeChange:
    case kStoppingReplay:
    case kStoppingChannel3:
    // This state counts as stopping because its one exit is the stop event, whose action is
    // FSMStopped.
    case kWaitCapturePrep:
      return true;
    default:
      return false;
  }
}

/// A deferred record's copy starts with the command area: its apply-now byte decides the queue.
bool RunsNow(const sEntry& record) {
  // The record's arguments must begin with a command area, as the byte is read at its offset there
  // without a length test. Exactly 1 selects the ready queue; 0, 2 or another value selects the
  // pending one.
  const auto* area = reinterpret_cast<const std::byte*>(record.command.arguments);
  return std::to_integer<uint8_t>(area[offsetof(q6isp::sCICCommandArea, applyNow)]) == 1;
}

// Calls the record's own handler and ignores its result. The handler is given the record's
// arguments, so callers return the record to the pool after this call, not before.
void RunRecord(CImageCaptureQ3& filter, sEntry& record) {
  record.command.handler(&filter, record.command.kind, record.command.length,
                         record.command.arguments);
}

}  // namespace

// Runs a single ready command in the set-up state, then reports it so that the machine moves to
// idle, whose procedure drains the rest. With three ready commands, one runs here and two in idle.
// With none, no event is posted and the machine stays set up.
int CImageCaptureQ3::FSMCmdMore(int) {
  sEntry* entry = commands_.Ready()->Get(nullptr);
  if (entry == nullptr) return 0;
  RunRecord(*this, *entry);
  commands_.Return(entry);
  (void)MainEventPost(kCommandDone);
  return 0;
}

int CImageCaptureQ3::FSMCmdProcessor(int) { return FSMEventExeCmd(); }

// Drains the ready queue until it is empty and hands each record back once its handler has
// returned. Records in the pending queue are not touched, so commands without the apply-now mark
// wait for other code to take them.
int CImageCaptureQ3::FSMEventExeCmd() {
  while (sEntry* entry = commands_.Ready()->Get(nullptr)) {
    RunRecord(*this, *entry);
    commands_.Return(entry);
  }
  return 0;
}

// Files the record of the current event and runs nothing. It returns 0 when a queue took the
// record and -1 when there was no record or the queue refused it.
int CImageCaptureQ3::FSMEventQueueCmd() {
  sEntry* entry = commands_.Current();
  if (entry == nullptr) return -1;
  CMsgQueue* queue = RunsNow(*entry) ? commands_.Ready() : commands_.Pending();
  // A refused entry stays current: the event's completion returns it to the pool.
  return queue->Put(entry) == 0 ? 0 : -1;
}

// Used while a frame is being finished. During replay the ready commands run at once; otherwise
// they wait for the events that leave the frame-done state, most of which run them. The result
// tells of the queueing alone, not of the commands.
int CImageCaptureQ3::FSMEventQueueAndExeCmd() {
  const int status = FSMEventQueueCmd();
  if (status == 0 && ReplayFrameCountGet() != 0) (void)FSMEventExeCmd();
  return status;
}

// ---- Life ----

int CImageCaptureQ3::FSMPowerUp(void* owner, int) {
  // Nulls the device slots so that later null tests mean that no device has been attached. The
  // owner pointer must be the filter itself.
  auto& filter = *static_cast<CImageCaptureQ3*>(owner);
  filter.sensor_ = nullptr;
  filter.focus_ = nullptr;
  filter.ois_ = nullptr;
  filter.bus_ = nullptr;
  filter.mipi_ = nullptr;
  filter.sensorInterface_ = nullptr;
  filter.sifOutputDma_ = nullptr;
  filter.sifInputDma_ = nullptr;
  filter.StreamStatePowerUp(static_cast<int32_t>(kStartupFrames));
  // The dummy sensor goes into the module's state and not into sensor_, so a filter without an
  // attached sensor still takes the paths for a null sensor_.
  filter.ModuleGet().dummySensor = new CImageSensorDummy("DummySensor", &filter);
  return 0;
}

// Clears pointers and frees nothing. The table accepts a tear-down only in the set-up and idle
// states, so a running capture has to be stopped first.
int CImageCaptureQ3::FSMTearDown() {
  sCaptureModule& module = ModuleGet();
  module.serialNumber = nullptr;
  module.colorCal = nullptr;
  module.lscCal = nullptr;
  module.dpc = nullptr;
  return 0;
}

// Serves both the first set-up and a reset from idle. Discovery comes first because the later
// steps depend on what it attaches: the capture data is reset only if sensor_ is set by then.
// Initialization is skipped once initialised_ is non-zero.
int CImageCaptureQ3::FSMReset() {
  KTraceMarker(KTRACE_EVENT_IC_RESET_START);
  DevicesDiscover();
  if (initialised_ == 0) Initialization();
  StreamStateReset();
  if (sensor_ != nullptr) CaptureDataReset();
  const bool anyError = sifErrorCount_ != 0 || motionPacketErrors_ != 0 || lpdpErrors_ != 0 ||
                        notArmedCount_ != 0 || projectorErrors_ != 0 || throttleFlag_ != 0;
  if (anyError) {
    // Only the message depends on the debug level. The counters below are cleared at any level, so
    // the next session counts from zero.
    if (DbgLevelGet() >= kTraceLevel) {
      CLogger::Print(
          "Error counter not zero, sifErrorCount: %d, motionPktErrorCount %d, lpdpErrorCount %d, "
          "missedArmCount %d, projErrorCount %d, flagThrottle %d\n",
          static_cast<int>(sifErrorCount_), static_cast<int>(motionPacketErrors_),
          static_cast<int>(lpdpErrors_), static_cast<int>(notArmedCount_),
          static_cast<int>(projectorErrors_), static_cast<int>(throttleFlag_));
    }
    sifErrorCount_ = 0;
    motionPacketErrors_ = 0;
    lpdpErrors_ = 0;
    notArmedCount_ = 0;
    projectorErrors_ = 0;
    throttleFlag_ = 0;
  }
  return 0;
}

// Prepares a capture: stream state, front end, interrupts, focus timer, buffers and then the
// capture data. ProcessStopped and FSMStopped undo these steps, so whatever is taken here must be
// given back there.
int CImageCaptureQ3::FSMStart() {
  StreamStateReset();
  if (sensorInterface_ != nullptr) sensorInterface_->AttachFEP(CameraChannelGet());
  (void)GetThumbOutputDMA();
  (void)InterruptsRegister();
  (void)InterruptsControl(false, -1);
  // The timer is borrowed from the system configurator and kept until FSMStopped returns it. The
  // null test stops a second start from taking another while one is still held.
  if (focus_ != nullptr && ispTimers_[kFocusTimer] == nullptr) {
    ispTimers_[kFocusTimer] = CSystemConfigurator::instance->ISPTimerGet();
  }
  // Without a sensor the start turns into a stop. From the started state the event leads to "stop
  // from idle", the parked lens leads to "stopping last frame", and since no sensor streams,
  // FSMEventStoppingFocusSettled posts the frame start that ends in idle through FSMStopped.
  if (sensor_ == nullptr) {
    // No capture start runs without a sensor: it has ended, or the stop path would wait in "wait
    // prep" for a preparation that never comes, holding the start's answer, and a streaming start
    // would wait for it too.
    captureStartTask_ = kCaptureStartDone;
    (void)MainEventPost(ic_fsm::kStop);
    return 0;
  }
  (void)InterruptsControl(false, static_cast<int>(SifIndexGet()));
  // ProcessStopped releases this buffer. The pending controls are flushed at both ends, so none
  // queued for one session reaches the next.
  MetaBufferGet();
  PendingControlFlush();
  // ProcessStopped tests the same two modes before CaptureDataStop, which keeps start and stop of
  // the capture data paired. Change both tests together.
  if (streamingMode_ != 5 && streamingMode_ != 6) {
    (void)CaptureDataStart(0, false);
  } else {
    // No capture start runs for reprocessed frames: none is left running, or a wait for the
    // ready sensor (213) would wait for its end for ever.
    captureStartTask_ = kCaptureStartDone;
  }
  return 0;
}

// ---- Stop ----

int CImageCaptureQ3::FSMStopping() {
  // First step of a stop that arrives while frames run. It only prepares the end: later frame
  // events, or the timer set here, carry the machine through FSMStoppedOTF and FSMStopStreaming,
  // or through FSMAbort, to FSMStopped.
  oisLoopRestart_ = 0;
  if (ois_ != nullptr) OisStop();
  PauseRestartForStop("FSMStopping");
  // The period in milliseconds is 256000 divided by the frame rate, so the rate counts 256ths of a
  // frame per second. At 30 frames per second the rate is 7680 and the period 33 ms; with a
  // watchdog of 4 frames the timer gets 2 * 4 * 33 = 264 ms. In replay the timer is left alone.
  if (ReplayFrameCountGet() == 0) {
    // Twice the usual period: the stop ends at a later frame.
    RestartFrameDoneTimer(2 * watchdogFrames_ * base::DivideOrZero(256000u, capture_.frameRate));
  }
  DeferStopAcknowledgement();
  return 0;
}

// Runs at each frame start while stopping. As long as a captured frame is unsent it returns
// without an event and the machine waits for that frame; otherwise it posts the frame done itself.
// In the replay stop, that event leads to FSMAbort instead of FSMStopStreaming.
int CImageCaptureQ3::FSMStoppedOTF() {
  // The count is only reported; the updates stay in the queue.
  const int pending = aeQueues_[0]->UpdateQueueSize();
  if (pending != 0 && DbgLevelGet() >= kWarningLevel) {
    CLogger::Print("%s: #%d pending AE Updates at stop", NameGet(), pending);
  }
  // The stop ends with the frame being captured; one that nothing will finish ends it now.
  if (FrameInCapture() && frame_.frameSent == 0) return 0;
  // The output DMA goes off before the event, so it is already disabled when FSMStopStreaming
  // releases the buffers.
  if (sifOutputDma_ != nullptr) sifOutputDma_->Enable(false);
  (void)MainEventPost(kFrameDoneEvent);
  return 0;
}

// Ends streaming, starts parking the lens and tells the two context machines, if present. The
// machine then waits for the parked lens, which is why the branch without a focus device must post
// that event itself.
int CImageCaptureQ3::FSMStopStreaming() {
  StopStreaming();
  if (focus_ != nullptr) {
    // The position has to be read before the lens is parked; afterwards it would no longer be the
    // place to resume from.
    FocusRecord().resume = focus_->CurrentPositionGet();
    ParkLensForStop();
  } else {
    (void)MainEventPost(kLensParked);
  }
  if (fsmCSs_ != nullptr) (void)CFSM::PostCallback(fsmCSs_, ic_contexts_fsm::kStreamStopped);
  if (fsmCS_ != nullptr) (void)CFSM::PostCallback(fsmCS_, ic_cs_fsm::kStreamStopped);
  return 0;
}

// Last action of the stop paths, which returns the machine to idle with everything released. A
// stop during reprocessing comes here directly, without FSMStopStreaming before it.
int CImageCaptureQ3::FSMStopped() {
  // While a capture preparation still runs, nothing is released and the stop stays unanswered. The
  // event takes the machine from idle to "wait prep", where another stop event runs this method
  // again from the top.
  if (captureStartTask_ == 1) {
    (void)MainEventPost(kCapturePrepRunning);
    // Dividing the time code by 6 gives microseconds, as FSMAbort's division by 6,000,000 gives
    // seconds: a code of 12,000,000 prints as 2,000,000 here and as 2.0 there.
    CLogger::Print("%s CAPTURE_STOP: ic prep task still running! %d %llu\n", NameGet(),
                   static_cast<int>(captureStartTask_),
                   static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    return 0;
  }
  ProcessStopped();
  if (focus_ != nullptr) FocusDeinit();
  // The timer is stopped before it goes back to the shared configurator, so it cannot fire for
  // this filter afterwards. The emptied slot lets the next FSMStart borrow one again.
  if (CISPTimer* timer = ispTimers_[kFocusTimer]) {
    timer->Stop();
    CSystemConfigurator::instance->ISPTimerReturn(timer);
    ispTimers_[kFocusTimer] = nullptr;
  }
  // The capture start that came while the machine stopped: its preparation runs now, and the
  // streaming start that waits for it follows.
  if (std::exchange(startAfterStop_, false)) {
    // The value 1 marks a running preparation and is what the test at the top of this method looks
    // for. It is set before the start event because FSMStart may replace it with the done value.
    captureStartTask_ = 1;
    (void)MainEventPost(ic_fsm::kStart);
  }
  return 0;
}

// Static callback that receives the filter as an untyped pointer. A result of 0 means the start
// was accepted and needs nothing more; any other value is a refusal, which is either dropped or
// kept for the end of the stop under way.
void CImageCaptureQ3::CaptureStartAnswered(void* filter, int result) {
  if (result == 0) return;
  auto& self = *static_cast<CImageCaptureQ3*>(filter);
  // A machine that is started already, streams or reprocesses keeps its capture as it was: run
  // after the host's next stop, the start would leave the camera started behind that stop, and
  // refuse the host's own start then, whose streaming start would wait for it for ever.
  if (!IsStopping(CFSM::Get(self.fsm_))) {
    // Puts back the state from before the refused start, so that stops and streaming starts do not
    // wait for a preparation that will not run.
    self.captureStartTask_ = self.captureStartTaskBefore_;
    return;
  }
  // It must not stay at 1 here: FSMStopped would take that for a running preparation and hold back
  // the very stop that this start waits for. FSMStopped sets it to 1 itself once the stop is
  // complete.
  self.captureStartTask_ = 0;
  self.startAfterStop_ = true;
}

// Used when a stop arrives with no frame under way. A lens already in standby is not moved, so the
// parked event is posted at once; the same holds without a focus device.
int CImageCaptureQ3::FSMEventStopInIdle() {
  if (focus_ != nullptr && focus_->PowerStateGet() != CDeviceDriver::kPowerStandby) {
    ParkLensForStop();
  } else {
    (void)MainEventPost(kLensParked);
  }
  if (ois_ != nullptr) OisStop();
  DeferStopAcknowledgement();
  return 0;
}

// Decides how the last wait ends once the lens is settled. A streaming sensor will deliver another
// frame event, so the machine waits for it under the timer. If nothing streams, no frame can come,
// and the event that finishes the stop is posted below.
int CImageCaptureQ3::FSMEventStoppingFocusSettled() {
  if (sensor_ != nullptr && sensor_->IsStreamingGet() != 0) {
    // The usual watchdog period, without the doubling in FSMStopping: 4 frames at a rate of 7680
    // give 132 ms. If it runs out, the table goes to idle through FSMStopped. The count test
    // covers a frame that has already begun: 12 started and 11 processed means there is nothing
    // more to wait for.
    RestartFrameDoneTimer(watchdogFrames_ * base::DivideOrZero(256000u, capture_.frameRate));
    // Frames started that the task has not yet taken.
    if (frameTimes_.frameStartCount != frameTimes_.processedCount) {
      (void)MainEventPost(kFrameDoneContinue);
    }
    return 0;
  }
  if (CameraChannelGet() == 3 && CFSM::Get(fsm_) == kStopping) {
    (void)MainEventPost(kStopChannel3);
  } else {
    (void)MainEventPost(kFrameStart);
  }
  return 0;
}

// The sensor interface still gets its go although the machine is stopping; after that the lens is
// parked. The "stop from idle" state that follows has the parked event as its only way out, so
// both branches must lead to it.
int CImageCaptureQ3::FSMEventStoppingAckReady() {
  (void)SensorInterfaceGo(static_cast<int>(SifIndexGet()));
  if (focus_ != nullptr && focus_->PowerStateGet() != CDeviceDriver::kPowerStandby) {
    ParkLensForStop();
  } else {
    (void)MainEventPost(kLensParked);
  }
  return 0;
}

// Moves the lens to position 0 and sees to it that the stop can go on afterwards. The callers test
// focus_ first, and this method relies on that.
void CImageCaptureQ3::ParkLensForStop() {
  (void)StartMoveToPosition(0, true);
  // Without the focus timer the lens is moved directly: no step follows whose end reports the
  // park, so the stop goes on at once.
  if (ispTimers_[kFocusTimer] == nullptr) (void)MainEventPost(kLensParked);
}

// Short way out of a stop when the timer runs out, the stream is interrupted or a replay ends. It
// does the work of the two last steps in one go and does not wait for the lens to report that it
// is parked. A preparation still running defers the end here too, through FSMStopped.
int CImageCaptureQ3::FSMAbort() {
  if (DbgLevelGet() >= kTraceLevel) {
    CLogger::Print("%s Aborting @%f", NameGet(),
                   static_cast<double>(IspTimeCodeGet()) / 6'000'000.0);
  }
  (void)FSMStopStreaming();
  return FSMStopped();
}

// ---- Frames ----

int CImageCaptureQ3::FSMEventFVInIdle() {
  // Counting begins afresh when the first frame takes the machine from started to the mode choice.
  idleFrameCount_ = 0;
  return 0;
}

// The replay mark is set before the frame is processed and holds for this frame. The mode choice
// can be left only by one of its six mode events, with no row even for a stop, so
// NewFrameProcessing has to lead to one of them.
int CImageCaptureQ3::FSMProcessOneFrame(int) {
  frame_.replay = ReplayFrameCountGet() != 0 ? 1 : 0;
  NewFrameProcessing(streamingMode_);
  return 0;
}

int CImageCaptureQ3::FSMOneFrameDone(int) { return OneFrameDone(); }
int CImageCaptureQ3::FSMDMAModeGo() { return DMAModeGo(); }
int CImageCaptureQ3::FSMOTFModeGo() { return OTFModeGo(); }
int CImageCaptureQ3::FSMDMAOTFModeGo() { return DMAOTFModeGo(); }
int CImageCaptureQ3::FSMStandbyModeGo() { return StandbyModeGo(); }
int CImageCaptureQ3::FSMSIFDMAModeGo() { return SifDMAModeGo(); }
// A skipped frame shares the standby frame state, so the next frame start ends it in the same way.
int CImageCaptureQ3::FSMSkipFrame() { return SkipOneFrameGo(); }
int CImageCaptureQ3::FSMEventAckReady() { return ReadyToArm(false); }
// The flag tells that the DMA part of a combined frame is still open. If the DMA part finishes
// first, the machine passes through the OTF state and FSMEventAckReady; if the ready request comes
// first, it passes through here and the DMA state. Both orders reach the standby frame state.
int CImageCaptureQ3::FSMEventAckReadyDMA() { return ReadyToArm(true); }

// During an error or recovery a ready request is answered with the go alone. ReadyToArm is not run
// and the machine stays in its state.
int CImageCaptureQ3::FSMEventAckReadyMIPIError() {
  (void)SensorInterfaceGo(static_cast<int>(SifIndexGet()));
  return 0;
}

// The error event itself only changes the state; recovery begins here, at the next frame start. If
// no frame starts, the timeout row takes over.
int CImageCaptureQ3::FSMEventMipiError() {
  MipiErrorRecovery();
  return 0;
}

int CImageCaptureQ3::FSMEventMipiRecovery() {
  // Asked at each frame start during recovery. Until the count is complete the machine stays
  // there; then it returns to the started state and the next frame start leads to a new mode
  // choice.
  if (MipiRecoveryCounted(frame_.mipiRecoveryCountdown)) (void)MainEventPost(kMipiRecoveryDone);
  return 0;
}

int CImageCaptureQ3::FSMEventFrameDoneTimeout() {
  // Only the low four bits matter: 0x12 & 0xF is 2 and starts the recovery, while 0x30 & 0xF is 0
  // and does not. Outside the stop states the table enters the recovery state in both cases.
  if ((properties_.sifModeWord & kRecoveryErrors) != 0) MipiErrorRecovery();
  return 0;
}

// Work at the rising sync of a frame, also run in three of the stopping states, so frame-start
// processing goes on until the stop completes. The OTF frame states have no row for this event.
int CImageCaptureQ3::FSMRisingVsync() {
  ProcessAtSOF();
  UpdateHostMetaData(held_.hostMetadata);
  ComputeBLC();
  NoGelDetection();
  // A boost request is served once: the flag is cleared after the process has run, so the next
  // sync does not repeat it.
  if (boostRequested_ != 0) {
    TilvarBoostModeProcess();
    boostRequested_ = 0;
  }
  // The error check is made at each rising sync, even when the mask then keeps its result from
  // being used. The stopping states have no row for the error event, so the table offers no way
  // from a stop into recovery.
  const bool mipiError = mipi_ != nullptr && mipi_->ErrorCheck() != 0;
  if (mipiError && (properties_.sifModeWord & kRecoveryErrors) != 0) {
    (void)MainEventPost(kMipiErrorEvent);
  }
  return 0;
}

// ---- Reprocessing ----

int CImageCaptureQ3::FSMSifDMAInGO() {
  (void)RawInputTrigger();
  (void)CheckDestinations(kDestinationTries);
  // The DMA is switched off and given time to settle before the event is posted, because that
  // event runs RawProcessingDone. Posting it earlier would let the frame be finished during the
  // wait.
  if (sifInputDma_ != nullptr) sifInputDma_->Enable(false);
  KS_delay(0, kSifDmaInSettleTicks);
  (void)MainEventPost(kRawInputStarted);
  return 0;
}

// The machine stays in reprocessing after this; a further reprocess event takes it back to waiting
// for the next raw input.
int CImageCaptureQ3::FSMReProcesingDone() { return RawProcessingDone(); }

// ---- The stop's shared steps ----

void CImageCaptureQ3::RestartFrameDoneTimer(uint32_t milliseconds) {
  if (frameDoneTimer_ != nullptr) {
    // Milliseconds are passed on as ticks, one for one. Saturating keeps a value too large for
    // TICKS at the limit, where a plain cast could wrap to a short time and end the wait early.
    KS_restart_timer(frameDoneTimer_, base::SaturateCast<TICKS>(milliseconds), 0);
  }
}

// Keeps the stop command's answer open. ProcessStopped sends it after the release steps, so the
// host does not see the stop as complete while buffers or interrupts are still held.
void CImageCaptureQ3::DeferStopAcknowledgement() { stopToken_ = CmdDeferringRequest(); }

// A stop finishes on frame events, which a paused sensor does not supply, so the stream is
// restarted first. The pause must have lasted its minimum time, and the rest of it is waited out
// here, which blocks the caller.
void CImageCaptureQ3::PauseRestartForStop(const char* who) {
  constexpr uint32_t kPaused = 4;
  if (pause_.state == kPaused) {
    const uint64_t now = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
    const uint64_t start = IspTimeCodeToMicroSeconds(pause_.startTime);
    // Widened to 64 bits before the multiplication, so the product cannot overflow. A minimum of
    // 50 gives 5000 µs.
    const uint64_t minimum = uint64_t{pause_.minimum} * 100;  // 100 µs units
    CLogger::Print("sensor in pause state, restarting %llu\n",
                   static_cast<unsigned long long>(now));
    // A start time of 0 means none was recorded, and no wait is made. With a start of 1,000,000, a
    // minimum of 5000 and the present time 1,002,000, there are 3000 µs left: (3000 + 900) / 1000
    // gives a delay of 3 ms, while 3100 µs left would give 4 ms. The test also keeps the unsigned
    // subtraction from going below zero.
    if (pause_.startTime != 0 && now < start + minimum) {
      CLogger::Print("%s %s: stream pause too short @ %llu - %llu, min %d uS\n", NameGet(), who,
                     static_cast<unsigned long long>(start), static_cast<unsigned long long>(now),
                     static_cast<int>(minimum));
      // The rest of the pause and 0.9 ms, in whole milliseconds.
      ISP_delay(0, static_cast<int32_t>((start + minimum - now + 900) / 1000));
      pause_.minimum = q6isp::capture::sStreamPause::kLengthened;
    }
    if (sensor_ != nullptr) (void)sensor_->StreamingStart();
    UpdateCoolDownState();
  }
  // Both fields are set whether or not the sensor was paused, so a stop leaves them in one known
  // state.
  pause_.state = 0;
  projectorState_ = 2;
}

// Tells whether a stop still has a frame to wait for. In modes 1, 4 and 7 the frame must also have
// a raw buffer: in mode 4 with processing under way but no buffer the answer is false, and
// FSMStoppedOTF ends the stop at once.
bool CImageCaptureQ3::FrameInCapture() const {
  if (frame_.inProcessing == 0) return false;
  const bool directMemory = streamingMode_ == 1 || streamingMode_ == 4 || streamingMode_ == 7;
  return !directMemory || lineState_.rawBuffer != nullptr;
}

void CImageCaptureQ3::StopStreaming() {
  // The records carry no last-frame mark of their own: the frame in work goes out as it is.
  if (FrameInCapture() && streamingMode_ == 1 && currentMetaBuffer_ != nullptr) {
    (void)CaptureDataSend(currentMetaBuffer_);
  }
  // Buffers are released after the frame above has been sent, since sending uses the current meta
  // buffer.
  BuffersRelease();
  if (CDMADrv* thumbnail = GetThumbOutputDMA()) thumbnail->Enable(false);
  if (sensorInterface_ != nullptr) sensorInterface_->Enable(false, true);
  // Cleared for the next session: a mark left from this one would make FSMStoppedOTF treat a new
  // frame as already sent and end its stop too early.
  frame_.frameSent = 0;
}

// Gives back what FSMStart took. It runs after FSMStopped has made sure that no capture
// preparation is still at work, because that work could use what is released here.
void CImageCaptureQ3::ProcessStopped() {
  if (sensor_ != nullptr && streamingMode_ != 5 && streamingMode_ != 6) {
    (void)CaptureDataStop(false);
  }
  PendingControlFlush();
  MetaBufferRelease();
  // The interrupts of the sensor's own interface are handled only with a sensor, as in FSMStart,
  // which switches them after its sensor test. The call with -1 is made in both methods regardless
  // of a sensor, and must come before the interrupts are unregistered.
  if (sensor_ != nullptr) (void)InterruptsControl(true, static_cast<int>(SifIndexGet()));
  (void)InterruptsControl(true, -1);
  (void)InterruptsUnregister();
  if (sensorInterface_ != nullptr) sensorInterface_->DettachFEP();
  pause_.state = 0;
  frameTimes_.frameStartTime = 0;
  // Only a stop the filter deferred is its own to answer: inside a capture wrapper the wrapper's
  // task takes the commands, and the filter has no port of its own.
  if (stopToken_) TokenAcknowledge(std::exchange(stopToken_, {}));
}
