// The focus state machine: its table and its actions, which drive each step of a move, time it
// with the step timer (or, while parking, by blocking the task), and end a park with the actuator
// in standby and the step timer given back.
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/af_focus_section.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "vrn/core/CFSM.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlAfDrv";
/// The actuator's standby call is asked at most this often to complete, so that a chip that never
/// does cannot hold the lens task.
constexpr int kStandbyCalls = 100;
/// `InfinityToStandby` and `StandbyToInfinity`: bit 0 of the result is "done".
constexpr unsigned kDone = 1;
/// The frame's capture-mode byte once a park completed.
constexpr uint8_t kCaptureModeParked = 8;
}  // namespace

using namespace focus_fsm;

const sCFSMElem CLensCtrlAfDrv::icFSMDefinitionFocus[] = {
    fsm::Begin("icFSMDefinitionFocus"),
    fsm::State(FocusIdle, "FocusIdle"),
    fsm::On(MoveStart, "MoveStart", FocusMoving, "FocusMoving",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2Next>),
    fsm::On(Wake, "Wake", FocusWaking, "FocusWaking"),
    fsm::On(ParkNow, "ParkNow", FocusParking, "FocusParking",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2ParkDone>),
    fsm::On(Park, "Park", FocusParking, "FocusParking",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2Next>),
    fsm::State(FocusMoving, "FocusMoving"),
    fsm::On(MoveStart, "MoveStart", FocusMoving, "FocusMoving"),
    fsm::On(StepElapsed, "StepElapsed", FocusMoving, "FocusMoving",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovementDone>),
    fsm::On(StepNext, "StepNext", FocusMoving, "FocusMoving",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2Next>),
    fsm::On(Park, "Park", FocusParking, "FocusParking"),
    fsm::On(ParkNow, "ParkNow", FocusParking, "FocusParking"),
    fsm::On(MoveFinished, "MoveFinished", FocusIdle, "FocusIdle"),
    fsm::State(FocusParking, "FocusParking"),
    fsm::On(StepNext, "StepNext", FocusParking, "FocusParking",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2Next>),
    fsm::On(StepElapsed, "StepElapsed", FocusParking, "FocusParking",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2ParkDone>),
    fsm::On(Park, "Park", FocusParking, "FocusParking"),
    fsm::On(MoveFinished, "MoveFinished", FocusIdle, "FocusIdle"),
    fsm::State(FocusWaking, "FocusWaking", fsm::Procedure<&CLensCtrlAfDrv::FSMFocusStandby2Inf>),
    fsm::On(StepElapsed, "StepElapsed", FocusWaking, "FocusWaking"),
    fsm::On(ParkNow, "ParkNow", FocusParking, "FocusParking"),
    fsm::On(MoveStart, "MoveStart", FocusWaking, "FocusWaking"),
    fsm::On(Woken, "Woken", FocusMoving, "FocusMoving",
            fsm::Action<&CLensCtrlAfDrv::FSMFocusMovement2Next>),
    fsm::End(),
};

int CLensCtrlAfDrv::FSMFocusMovement2Next() {
  sLCSoftLandingCtrl& c = *moveCtrl;
  if (actuator != nullptr) actuator->SlewRateControlSet(c.slewRateControl != 0);
  sLCCmdMoveToPosition move{};
  move.position = static_cast<uint16_t>(c.nextPosition);
  if (std::abs(static_cast<int>(c.moveDistance)) <= 2) {
    move.secondPosition = c.nextFraction;
    move.hasSecond = 1;
  }
  if (lensDriver != nullptr) lensDriver->MoveToPosition(&move);
  if (c.softLanding != 0) {
    ISP_delay(0, static_cast<int32_t>(c.stepDelay / 1000));
    CFSM::PostCallback(fsm_, StepElapsed);
  } else {
    StartStepTimer(c.stepDelay * 1000);
  }
  return 0;
}

void CLensCtrlAfDrv::StartStepTimer(uint32_t periodNs) {
  if (stepTimer == nullptr) return;
  stepTimer->Start(periodNs, 1, &CLensCtrlAfDrv::TimerISRCallBack, this, kTriggerSoftware,
                   kExternalTriggerSource3, kExternalTriggerEdge0);
}

/// Plans the next step of the move and posts it.
void CLensCtrlAfDrv::PlanAndPostNextStep() {
  sLCSoftLandingCtrl& c = *moveCtrl;
  c.slewRateControl = 0;
  const uint16_t current = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  GetNextMove(&c.nextPosition, &c.nextFraction, &c.stepDelay);
  AddLensZSample(current, static_cast<uint16_t>(c.nextPosition), LensZStepping, c.stepDelay,
                 "FSMFocusMovementDone");
  CFSM::PostCallback(fsm_, StepNext);
}

int CLensCtrlAfDrv::FSMFocusMovementDone() {
  const sLCSoftLandingCtrl& c = *moveCtrl;
  const uint16_t current = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  if (current != c.targetPosition || c.nextFraction != 0) {
    PlanAndPostNextStep();
  } else {
    AddLensZSample(current, current, LensZArrived, 0, "FSMFocusMovementDone");
    CFSM::PostCallback(fsm_, MoveFinished);
  }
  return 0;
}

int CLensCtrlAfDrv::FSMFocusMovement2ParkDone() {
  const sLCSoftLandingCtrl& c = *moveCtrl;
  const uint16_t current = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  // A park also ends on a fraction, where a move would step on.
  if (current != c.targetPosition && c.nextFraction == 0) {
    PlanAndPostNextStep();
    return 0;
  }
  if (actuator != nullptr && !InStandby()) {
    unsigned int delay = 0;
    unsigned result = static_cast<unsigned>(actuator->InfinityToStandby(&delay));
    if (delay != 0) {
      // Ask again once the actuator's own delay (ns) has passed.
      ISP_delay(0, static_cast<int32_t>(delay / 1000000));
      CFSM::PostCallback(fsm_, StepElapsed);
      return 0;
    }
    // Not done and no delay: asked again until it completes, at most kStandbyCalls times.
    int calls = 1;
    while ((result & kDone) == 0 && calls < kStandbyCalls) {
      result = static_cast<unsigned>(actuator->InfinityToStandby(&delay));
      ++calls;
    }
    if ((result & kDone) == 0) {
      VRN_ERROR("%s: %s: Standby not completed after %d calls", NameGet(),
                "FSMFocusMovement2ParkDone", calls);
    }
    AddLensZSample(c.targetPosition, static_cast<uint16_t>(c.nextPosition), LensZArrived,
                   c.stepDelay, "FSMFocusMovement2ParkDone");
  } else {
    AddLensZSample(c.targetPosition, c.targetPosition, LensZArrived, 0,
                   "FSMFocusMovement2ParkDone");
  }
  EndPark();
  return 0;
}

/// What ends every park: the delayed moves are dropped, the frame is marked parked and the step
/// timer is given back.
void CLensCtrlAfDrv::EndPark() {
  CFSM::PostCallback(fsm_, MoveFinished);
  ReturnDelayedUpdates(nullptr);
  settleFrameCount = 0;
  if (metaData != nullptr) af_section::Of(*metaData).captureMode = kCaptureModeParked;
  inVBlank = 0;
  StopAndReturnTimer();
}

int CLensCtrlAfDrv::FSMFocusStandby2Inf(int /*repeat*/) {
  unsigned int delay = 0;
  const unsigned result =
      actuator != nullptr ? static_cast<unsigned>(actuator->StandbyToInfinity(&delay)) : kDone;
  if ((result & kDone) == 0 && delay != 0 && stepTimer != nullptr) {
    StartStepTimer(delay);
  } else {
    CFSM::PostCallback(fsm_, Woken);
  }
  return 0;
}
