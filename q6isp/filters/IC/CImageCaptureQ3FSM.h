// The states and events of the classic capture filter's machines, on the framework's table-driven
// CFSM: the main machine "ICFSM" (its life and every frame), the focus machine "FSMFocus" (timed
// steps of a lens move), the context machines "FSMCSs" (which sensor configuration the stream
// should be in) and "FSMCS" (one switch, frame by frame), and the stabiliser and focus loop
// machines "FSMOis" and "FSMAps" (one position read a loop tick). The tables themselves are the
// filter's (icFSMDefinition, icFSMDefinitionFocus, icFSMDefinitionContexts, icFSMDefinitionCS,
// icFSMDefinitionOIS, icFSMDefinitionAPS); every poster names its event from here.
#pragma once

#include <cstdint>

#include "vrn/core/CFSM.h"

/// The main machine.
namespace ic_fsm {

enum State : int {
  kNotSetUp = 0,
  kStarted = 1,  ///< Waiting for streaming.
  kSetUp = 2,    ///< Running queued commands one by one.
  kFrameModeChoice = 3,
  kDMAFrame = 4,
  kStandbyFrame = 5,  ///< Standby or skipped frame.
  kFrameDone = 6,
  kBetweenFrames = 7,
  kReprocessing = 8,
  kReprocessingWait = 9,
  kStopping = 10,
  kStoppingParkLens = 11,
  kStoppingLastFrame = 12,
  kMipiError = 13,
  kMipiRecovery = 14,
  kIdle = 15,
  kModeChangeStandby = 16,  ///< Arming failed: the next frame is a standby frame.
  kModeChangeDMA = 17,      ///< Arming failed: the next frame is a DMA frame.
  kOTFFrame = 18,
  kDMAOTFFrame = 19,
  kStoppingFromIdle = 20,  ///< Parking the lens.
  kStoppingOTF = 21,       ///< Waiting for the acknowledgement.
  kStoppingModeChange = 22,
  kStreamInterrupted = 23,
  kStoppingReplay = 24,
  kStoppingChannel3 = 25,
  kWaitCapturePrep = 26,
};
inline constexpr int kStates = 27;

enum Event : int {
  kStart = 0,
  kStop = 1,
  kReset = 2,
  kQueueCommand = 3,
  kCommandDone = 4,
  kDMAPartDone = 7,
  kModeSkip = 8,
  kModeStandby = 9,
  kModeDMA = 10,
  kModeOTF = 11,
  kModeDMAOTF = 12,
  kModeSifDMA = 13,
  kArmFailedDMA = 14,
  kArmFailedStandby = 15,
  kEnterReprocessing = 16,
  kRawInputReady = 17,
  kRawInputStarted = 18,
  kFrameStart = 19,
  kFrameDoneEvent = 21,
  kMipiErrorEvent = 22,
  kFrameDoneTimeout = 23,
  kSetUpEvent = 24,
  kNextFrame = 25,
  kLensParked = 26,
  kMipiRecoveryDone = 27,
  kFrameDoneCommands = 28,
  kContextSwitchDone = 29,
  kTearDown = 30,
  kReadyToArm = 31,
  kRisingSync = 32,
  kStreamInterruption = 33,
  kReplayStopped = 34,
  kStreamingStarted = 35,
  kStreamingStartFailed = 36,
  kFrameDoneContinue = 37,
  kStopChannel3 = 38,
  kCapturePrepRunning = 39,
};

/// One frame start of the MIPI recovery: counts `countdown` down, never below 0. True when the
/// recovery has nothing left to count, also when it had nothing to count at all (state 14 reached
/// by a frame-done timeout alone): the recovery-done event follows.
constexpr bool MipiRecoveryCounted(uint32_t& countdown) {
  if (countdown > 1) {
    --countdown;
    return false;
  }
  countdown = 0;
  return true;
}

}  // namespace ic_fsm

/// "FSMFocus": a lens move in timed steps, ending with a fine approach.
namespace ic_focus_fsm {

enum State : int { kIdle = 0, kMoving = 1, kParking = 2, kStandbyToInfinity = 3 };

enum Event : int {
  kMove = 0,
  kDone = 1,
  kStepTimeOver = 2,
  kNextStep = 3,
  kParkBySteps = 4,
  kParkNow = 5,
  kLeaveStandby = 6,
  kLensAwake = 7,
};

}  // namespace ic_focus_fsm

/// "FSMCSs": the context the stream should be in. Its states stand for that context.
namespace ic_contexts_fsm {

enum State : int {
  kNormal = 0,
  kLowLight = 1,
  kHighFpsByExposure = 2,  ///< High frame rate that the exposure control ends.
  kHighFpsRequested = 3,
  kHighFps = 4,
  kHighFpsLeaving = 5,
  kLowLightHighFps = 6,
  kQuadFullRes = 7,
};

enum Event : int {
  kNormalToLowLight = 0,
  kLowLightToNormal = 1,
  kHighFpsOn = 2,
  kHighFpsStep = 3,  ///< Normal to high frame rate, step by step.
  kHighFpsHold = 4,
  kHighFpsOff = 5,  ///< Posted by the exposure trigger.
  kNoSwitchNeeded = 6,
  kStreamStopped = 7,
  kHighFpsOtherLength = 8,
  kQuadFullResOn = 9,
  kQuadFullResOff = 10,
};

}  // namespace ic_contexts_fsm

/// "FSMCS": one sensor-mode switch, carried out frame by frame.
namespace ic_cs_fsm {

enum State : int {
  kIdle = 0,
  kCounting = 1,
  kCountingLate = 2,
  kWaitingCommands = 3,
  kRequested = 4,
};

enum Event : int {
  kFrameDoneStart = 0,  ///< The frame done that starts the switch.
  kCountdownEnded = 1,
  kStreamStopped = 2,
  kPhase3 = 3,
  kPhase4 = 4,
  kRequest = 5,
  kFrameStart = 19,
};

}  // namespace ic_cs_fsm

/// "FSMOis" and "FSMAps": one position read a loop tick; ticks during a read are dropped.
namespace ic_loop_fsm {

enum State : int { kStopped = 0, kReading = 1, kReady = 2 };

enum Event : int { kStart = 0, kStop = 1, kDeviceReady = 2, kTick = 3 };

}  // namespace ic_loop_fsm
