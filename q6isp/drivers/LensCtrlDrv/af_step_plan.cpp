// Planning a focus move: its start, the first step, and every further step. Positions in a plan
// are 16.16 fixed point (a code and 1/65536 of a code), computed in 64 bits. A move of one or two
// codes under ringing control is cut into four sub-steps of a quarter of its distance, each
// followed by 95 % of a quarter of the step delay; any other move is one step.
#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/af_focus_section.h"
#include "vrn/core/CFSM.h"

namespace {
constexpr int64_t kOne = 65536;  ///< One code in 16.16.
/// Moves of at most this many codes may be cut into sub-steps.
constexpr int kFineMoveCodes = 2;
constexpr uint8_t kForcedStep = 255;

int64_t Fixed(uint32_t position, uint16_t fraction) {
  return static_cast<int64_t>(position) * kOne + fraction;
}
}  // namespace

uint32_t CLensCtrlAfDrv::StartMoveToPosition(uint16_t target, bool softLanding) {
  if (StateGet() == focus_fsm::FocusParking) return 0;
  sLCSoftLandingCtrl& c = *moveCtrl;
  c.startPosition = static_cast<int16_t>(actuator != nullptr ? actuator->CurrentPositionGet() : 0);
  c.targetPosition = target;
  c.softLanding = softLanding ? 1 : 0;
  c.nextFraction = 0;
  c.moveDistance = static_cast<int16_t>(c.startPosition - target);
  const uint16_t start = static_cast<uint16_t>(c.startPosition);

  if (stepTimer == nullptr) {
    // Without a timer the move is made at once, and nothing is posted.
    sLCCmdMoveToPosition move{};
    move.position = target;
    if (lensDriver != nullptr) lensDriver->MoveToPosition(&move);
    const uint32_t settle = actuator != nullptr ? actuator->SettlingTimeGet() : 0;
    AddLensZSample(start, target, LensZStarted, settle, "StartMoveToPosition");
    return settle;
  }
  const uint32_t first = PrepareToMove(target, softLanding, &c.slewRateControl, &c.nextPosition,
                                       &c.nextFraction, &c.stepDelay);
  AddLensZSample(start, static_cast<uint16_t>(c.nextPosition), LensZStarted, c.stepDelay,
                 "StartMoveToPosition");
  if (fsm_ != nullptr) CFSM::PostCallback(fsm_, ChooseMoveEvent(target));
  return first;
}

/// The event that starts the planned move: wake a standby actuator first, park, or move.
int CLensCtrlAfDrv::ChooseMoveEvent(uint16_t target) {
  if (InStandby()) {
    const uint32_t mode = ApsRunMode();
    actuator->Standby(false);
    // The position-system modes drive the actuator themselves: no waking state.
    const bool selfDriven = mode == 1 || mode == 6 || mode == 7;
    return selfDriven ? focus_fsm::MoveStart : focus_fsm::Wake;
  }
  if (target == 0 && moveCtrl->softLanding != 0) {
    return moveCtrl->startPosition == 0 ? focus_fsm::ParkNow : focus_fsm::Park;
  }
  return focus_fsm::MoveStart;
}

uint32_t CLensCtrlAfDrv::PrepareToMove(uint16_t target, bool softLanding, uint8_t* slewRateControl,
                                       uint32_t* nextPosition, uint16_t* nextFraction,
                                       uint32_t* stepDelay) {
  *slewRateControl = 1;
  const uint16_t current = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  const int64_t d = Fixed(current, *nextFraction) - Fixed(target, 0);
  uint32_t delay = 0;
  if (d > 0) {
    delay = moveCtrl->infinitySettings.vcmSoftLandingStepDelay;
    GetNextMove(nextPosition, nextFraction, stepDelay);
  } else if (d < 0) {
    delay = moveCtrl->macroSettings.vcmSoftLandingStepDelay;
    GetNextMove(nextPosition, nextFraction, stepDelay);
  } else {
    // Already at the target: the step stays there (not at the previous plan's position).
    *nextPosition = target;
    if (moveCtrl->moveDistance != 0) delay = actuator != nullptr ? actuator->SettlingTimeGet() : 0;
  }
  if (target == 0 && softLanding) {
    delay = actuator != nullptr ? actuator->InfinityToStandbyDelayGet() / 1000 : 0;
  } else if (InStandby()) {
    delay = actuator->StandbyToInfinityDelayGet() / 1000;  // ns to µs.
  }
  *stepDelay = delay;
  if (moveCtrl->multiStepDebug != 0) {
    InfoPrint("%s: %s: AFSoftLandingVCM:tgt %d  delay %d  nextPos %d\n", NameGet(), "PrepareToMove",
              static_cast<int>(target), static_cast<int>(delay), static_cast<int>(*nextPosition));
  }
  return delay;
}

void CLensCtrlAfDrv::GetNextMove(uint32_t* nextPosition, uint16_t* nextFraction,
                                 uint32_t* stepDelay) {
  const sLCSoftLandingCtrl& c = *moveCtrl;
  const uint16_t current = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  const int64_t pc = Fixed(current, *nextFraction);
  const int64_t pt = Fixed(c.targetPosition, 0);
  const int64_t delta = pc - pt;
  const int m = std::abs(static_cast<int>(c.moveDistance));

  // Step size (codes) and delay (µs); a fine move takes the infinity block's delay either way.
  float stepSize = 0;
  uint32_t delay = 0;
  const sLCSoftLandingDirection& block = delta > 0 ? c.infinitySettings : c.macroSettings;
  if (m <= kFineMoveCodes) {
    stepSize = static_cast<float>(m) * 0.25f;
    delay = base::SaturateCast<uint32_t>(
        static_cast<float>(c.infinitySettings.vcmSoftLandingStepDelay) * 0.95f * 0.25f);
  } else {
    stepSize = block.maxStep;
    delay = block.vcmSoftLandingStepDelay;
  }
  if (forceMaxStep != 0) {
    stepSize = kForcedStep;
    delay = std::max(c.infinitySettings.vcmSoftLandingStepDelay,
                     c.macroSettings.vcmSoftLandingStepDelay);
  }

  const uint32_t mode = ApsRunMode();
  uint8_t ringing = 0;
  if (actuator != nullptr) actuator->EnableAFRingingControlGet(&ringing);
  const bool fine = c.infinitySettings.stepControl != 0 && c.macroSettings.stepControl != 0 &&
                    fineStepEnable != 0 && ringing != 0 && mode % 2 == 0 && mode <= 6 &&
                    m <= kFineMoveCodes;
  if (fine) {
    const double s = static_cast<double>(stepSize) * kOne;
    const int64_t next =
        delta > 0 ? std::max(pt, base::SaturateCast<int64_t>(static_cast<double>(pc) - s))
                  : std::min(pt, base::SaturateCast<int64_t>(static_cast<double>(pc) + s));
    *nextPosition = static_cast<uint32_t>(next >> 16);
    *nextFraction = static_cast<uint16_t>(next & 0xFFFF);
  } else {
    *nextPosition = c.targetPosition;
    *nextFraction = 0;
  }
  *stepDelay = delay;
  if (c.multiStepDebug != 0) {
    const int currentDiff = static_cast<int16_t>(current - c.targetPosition);
    const int shown = fine ? static_cast<int>(stepSize) : std::abs(current - c.targetPosition);
    InfoPrint("delta %d  maxStep %f  stepDelay %d currentDiffPos %d \n", shown,
              static_cast<double>(stepSize), static_cast<int>(delay), currentDiff);
    InfoPrint(
        "cur %d  curFrac %f diffFrac %f tgt %d  nextfrc %f delay %d  stepSize %d, nextPos %d "
        " finished %d%s\n",
        static_cast<int>(current), static_cast<double>(pc) / kOne,
        static_cast<double>(delta) / kOne, static_cast<int>(c.targetPosition),
        static_cast<double>(*nextFraction) / kOne, static_cast<int>(*stepDelay), shown,
        static_cast<int>(*nextPosition), fine ? 0 : 1, fine ? "" : "\n\n");
  }
}
