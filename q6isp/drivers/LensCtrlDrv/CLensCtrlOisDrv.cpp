// The stabiliser runtime of the lens control driver: initialisation from the module's
// calibration, run modes and mode switches, the device's inner loop and its state machine, host
// positions and raw actuator values, end-stop limits, the gravity offset, the external
// disturbance estimate and the settling estimator. Without a stabiliser device every operation
// does nothing (or answers 0).
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "drivers/LensCtrlDrv/CLensCtrlOisDrv";

// The inner loop's events and states.
namespace inner_loop {
// Values index nothing here, but the driver compares the states with what CFSM::Get returns and
// posts the events by number, so the table below and the code must share these enums.
enum Event : int { kStop = 0, kRun = 1, kEnable = 2, kSettled = 3, kDisable = 4 };
enum State : int { kOff = 0, kArmed = 1, kOpenLoop = 16, kClosed = 17, kSettling = 18 };
}  // namespace inner_loop

// The table holds plain function pointers, so these wrappers turn the owner pointer given at
// Create back into the driver and call the matching method.
int EnableAction(void* owner) {
  return static_cast<CLensCtrlDrv*>(owner)->OisInnerLoopEnable(owner);
}
int DisableAction(void* owner) {
  return static_cast<CLensCtrlDrv*>(owner)->OisInnerLoopDisable(owner);
}
int CloseAction(void* owner) { return static_cast<CLensCtrlDrv*>(owner)->OisInnerLoopClose(owner); }

using namespace inner_loop;
// The states remember two independent facts, enabled and running. Off has neither, Armed is only
// enabled, OpenLoop is only running, and Settling or Closed have both. So enable then run, or run
// then enable, both reach Settling through EnableAction, and a settled event then closes the loop.
// Disable from Settling or Closed runs DisableAction and keeps running open loop, while stop
// returns to Armed with no action, so the next run enters Settling and enables the device again.
constexpr sCFSMElem kInnerLoopDefinition[] = {
    fsm::Begin("OisInnerLoop"),
    fsm::State(kOff, "Off"),
    fsm::On(kEnable, "enable", kArmed, "Armed"),
    fsm::On(kDisable, "disable", kOff, "Off"),
    fsm::On(kRun, "run", kOpenLoop, "OpenLoop"),
    fsm::State(kArmed, "Armed"),
    fsm::On(kEnable, "enable", kArmed, "Armed"),
    fsm::On(kDisable, "disable", kOff, "Off"),
    fsm::On(kRun, "run", kSettling, "Settling", EnableAction),
    fsm::On(kSettled, "settled", kArmed, "Armed"),
    fsm::State(kOpenLoop, "OpenLoop"),
    fsm::On(kEnable, "enable", kSettling, "Settling", EnableAction),
    fsm::On(kDisable, "disable", kOpenLoop, "OpenLoop"),
    fsm::On(kStop, "stop", kOff, "Off"),
    fsm::On(kSettled, "settled", kOpenLoop, "OpenLoop"),
    fsm::State(kSettling, "Settling"),
    fsm::On(kEnable, "enable", kSettling, "Settling"),
    fsm::On(kDisable, "disable", kOpenLoop, "OpenLoop", DisableAction),
    fsm::On(kStop, "stop", kArmed, "Armed"),
    fsm::On(kSettled, "settled", kClosed, "Closed", CloseAction),
    fsm::State(kClosed, "Closed"),
    fsm::On(kEnable, "enable", kClosed, "Closed"),
    fsm::On(kDisable, "disable", kOpenLoop, "OpenLoop", DisableAction),
    fsm::On(kStop, "stop", kArmed, "Armed"),
    fsm::End(),
};
constexpr size_t kInnerLoopQueue = 10;

/// Controller versions that exist.
constexpr int32_t kControllerVersions = 26;
/// Every 20th tick the settling inner loop asks the device.
constexpr uint16_t kSettleQuery = 20;
constexpr int kModeSwitchMs = 50;
constexpr uint32_t kContactStopMaxUm = 100;
// Positions and limits are in 1/256 um, so 100 um is 100 * 256 = 25600. The margins below use the
// same scale.
constexpr int32_t kHardStop = 25600;       ///< 100 um.
constexpr int32_t kGravityMargin = 18688;  ///< 73 um.
constexpr int32_t kTightMargin = 20480;    ///< 80 um.
constexpr int32_t kPreviewLimit = 12800;   ///< 50 um.
// Equal to the sample window below, so it also serves as the answer for an axis that had not
// settled by the end of the window.
constexpr uint32_t kInitialSettleTime = 15;
constexpr uint32_t kSettleWindowSamples = 15;
constexpr uint8_t kEsCountersBit = 1 << 6;
constexpr uint8_t kElectrostaticBufferBit = 1 << 7;
/// The status bits of the frame word: host position set, switch settling, the loop's second flag.
constexpr unsigned kStatusHostCommand = 8, kStatusSwitchSettling = 16, kStatusLoopFlag = 32;

// The external disturbance estimate: a third-order low pass of unit gain at rest.
constexpr double kB0 = 3.0812373014166297e-8;
// Three times kB0, which makes the input weights 1:3:3:1. They add up to about 2.465e-7, and so
// does 1 + kA1 + kA2 + kA3, hence the unit gain. That sum is what remains after large terms
// cancel, so the coefficients and the history must stay in double; float rounding would swamp it.
constexpr double kB1 = 9.24371190424988e-8;
constexpr double kA1 = -2.987433650055722;
constexpr double kA2 = 2.974946132665442;
constexpr double kA3 = -0.987512236110736;

// The adaptive-bandwidth workers.
constexpr float kAbwcThreshold = 0.02617994F;
constexpr float kAbwcGain = 1.5F;
constexpr float kAbwcMinimum = 0.6F;
constexpr float kAbwcMaximum = 15.0F;

/// Standard gravity, and the micro-scale the loop keeps the calibration value in.
constexpr double kGravity = 9.8067;
constexpr double kMicro = 1000000.0;
}  // namespace

// Initialisation.

void CLensCtrlDrv::OisInit() {
  // Must run before OisInitParameter, which takes its feature flags, controller number and Hall
  // scale from the calibration stored here.
  if (oisDevice == nullptr) {
    CLogger::Print("ch %d OIS not available !!!!\n", static_cast<int>(channel));
    return;
  }
  // Zero-filled first, so that without an image sensor the driver works with an all-zero
  // calibration instead of stack contents.
  q6isp::sOisCalData calibration{};
  if (imageSensor != nullptr) (void)imageSensor->OisCalDataGet(&calibration);
  // The device and the model are handed the address of the member, not of the local, so the
  // pointer outlives this call.
  oisCalibration = calibration;
  (void)oisDevice->OisCalibrationDataSet(&oisCalibration);
  if (oisModel != nullptr) oisModel->SetCalibrationData(&oisCalibration);
  if (DbgLevelGet() == 50) {
    if (oisModel != nullptr) (void)oisModel->Info();
    (void)oisDevice->Info();
  }
  int x = 0;
  int y = 0;
  (void)oisDevice->OisGetPosition(&x, &y, true);
  disturbanceEst[0] = x;
  disturbanceEst[1] = y;
  // Filling both histories with one value puts the filter at rest: with unit gain, a constant
  // input equal to that value gives the same value out, with no start-up transient.
  for (size_t axis = 0; axis < 2; ++axis) {
    const double initial = disturbanceEst[axis];
    for (size_t k = 0; k < 3; ++k) {
      disturbanceIn[k][axis] = initial;
      disturbanceOut[k][axis] = initial;
    }
  }
  if (CTimerPool::instance != nullptr) {
    // Kept as an integer handle in which 0 means no timer; StartModeSwitchTimer tests for that.
    modeSwitchTimer = reinterpret_cast<intptr_t>(CTimerPool::instance->Acquire());
  }
  degraded = new DegradedOISMode("DegradedOISMode", this);
  // A null innerLoopFsm is how the rest of the driver knows there is no inner loop, so each post
  // is guarded by a null check. The actions can use oisDevice unchecked because the machine is
  // created only when a device exists.
  if (oisDevice->SupportsInnerLoop() && CFSM::instance != nullptr) {
    innerLoopFsm =
        CFSM::instance->Create(kInnerLoopDefinition, this, kOff, kInnerLoopQueue, DbgLevelGet());
  }
}

// Puts the runtime state back to its starting values. It can be repeated without OisInit, since it
// reads the stored calibration and does not change it.
void CLensCtrlDrv::OisInitParameter() {
  if (oisDevice == nullptr) return;
  boostMode = 0;
  oisMode = kOisModeOff;
  oisForcedOff = 0;
  verbose = 0;
  // The estimate and both filter histories are cleared together; clearing only the estimate would
  // let the old history bring the former value back on the next update.
  for (int32_t* pair : {target, targetUnclamped, gravityOffset, previewTarget, outputDisturbance,
                        inputDisturbance, disturbanceEst}) {
    pair[0] = pair[1] = 0;
  }
  for (auto* history : {&disturbanceIn, &disturbanceOut}) {
    for (auto& step : *history) step[0] = step[1] = 0;
  }
  esCountersEnabled = (oisCalibration.flags & kEsCountersBit) != 0 ? 1 : 0;
  // Without this flag ShrinkByContactStop leaves the travel limits alone, whatever the offsets
  // hold.
  electrostaticBuffer = (oisCalibration.flags & kElectrostaticBufferBit) != 0 ? 1 : 0;
  for (int32_t& offset : contactStopOffset) offset = 0;
  if (oisModel == nullptr) {
    CLogger::Print("%s: Model not avaliable\n", NameGet());
  } else if (oisModel->QueryUseWithInnerLoop() != 0) {
    // The inner-loop parameters travel from the model to the device, one set per axis. This and
    // the controller choice from calibration happen only if the model's current controller is
    // meant for use with the inner loop.
    sInnerLoopParams x{};
    sInnerLoopParams y{};
    oisModel->QueryInnerLoopParam(&x, &y);
    oisDevice->OisInnerLoopParamSet(&x, &y);
    // The number from calibration is cast without a check here because OisSelectController rejects
    // values out of range.
    OisSelectController(
        static_cast<eOpticalImageStabilizatioController>(oisCalibration.controller.get()));
  }
  oisDevice->GetNeutralOisPosition(&oisNeutral[0], &oisNeutral[1]);
  // Computed once in double. A Hall scale of 2, for example, gives 2 * 9.8067 * 1000000 =
  // 19613400.
  gravityTerm = static_cast<double>(oisCalibration.hallScale.get()) * kGravity * kMicro;
  const ABWC_Worker_Parameters parameters = {
      {kAbwcThreshold, kAbwcGain, kAbwcMinimum, kAbwcMaximum, kAbwcThreshold, kAbwcGain,
       kAbwcMinimum, kAbwcMaximum, kAbwcThreshold, kAbwcGain, kAbwcMinimum, kAbwcMaximum}};
  cleanAdaptiveBandwidthControllerWorkers(&abwcWorkers);
  // A failure is only logged; the remaining state is still initialised.
  if (initAdaptiveBandwidthControllerWorkers(&abwcWorkers, &parameters) != 0) {
    VRN_ERROR("%s: %s: no adaptive-bandwidth workers\n", NameGet(), "OisInitParameter");
  }
  // Identity rotations, scalar part first, so the first relative rotation is taken against no
  // rotation rather than a zero quaternion.
  for (_sQuaternion* q : {&refQuat, &prevQuat, &degradedQuat, &smoothQuat, &filteredQuat}) {
    *q = {1, 0, 0, 0};
  }
  latencyCache = 10;
  switchEndPending = 0;
  switchActive = 0;
  hostLimitFlag = 1;
  activePreviewLimit = kPreviewLimit;
  // The count and the sums must be cleared together, since OisUpdateSettlingStats divides one by
  // the other.
  settleEstimates = 0;
  for (size_t k = 0; k < 6; ++k) {
    settleSums[k] = 0;
    settleMeans[k] = 0;
    settleMaxima[k] = 0;
  }
  settleTimeX = settleTimeY = kInitialSettleTime;
  // -1 means the axis is not inside its window at present; 0 cannot serve for that because it is a
  // valid sample index.
  settleFirstX = settleFirstY = -1;
  if (oisModel != nullptr) oisModel->ResetEsDetection();
}

void CLensCtrlDrv::OisSelectController(eOpticalImageStabilizatioController version) {
  if (oisDevice == nullptr) return;
  if (oisModel == nullptr) {
    CLogger::Print("%s: Model not avaliable\n", NameGet());
    return;
  }
  // Accepts 0 to 25. A rejected version leaves the current controller and its state as they were.
  if (version < 0 || version >= kControllerVersions) {
    VRN_ERROR("%s: ver %d out of range\n", "OisSelectController", static_cast<int>(version));
    return;
  }
  // Choosing the controller already in use returns before the reset, so its accumulated state
  // survives. A real change resets after the selection, so that the new controller is the one
  // reset.
  if (version == oisModel->SelectedControllerVer()) return;
  (void)oisModel->SelectController(version);
  oisModel->ResetController();
}

// Start, stop and modes.

void CLensCtrlDrv::OisStart(bool /*resume*/) {
  if (oisDevice == nullptr) return;
  // Enable is posted before run, so from Off the machine passes through Armed into Settling and
  // the device's loop is enabled. While forced off only run can be posted, which leads from Off to
  // OpenLoop.
  if (innerLoopFsm != nullptr && oisForcedOff == 0) (void)CFSM::PostCallback(innerLoopFsm, kEnable);
  for (int32_t* pair : {outputDisturbance, inputDisturbance}) pair[0] = pair[1] = 0;
  // Manual and off modes get no run event, so from Off the machine waits in Armed until a later
  // start in another mode.
  if (innerLoopFsm != nullptr && oisMode != kOisModeManual && oisMode != kOisModeOff) {
    (void)CFSM::PostCallback(innerLoopFsm, kRun);
  }
}

// Stop does not cancel the enable: Closed or Settling falls back to Armed, and the next run event
// settles the loop again.
void CLensCtrlDrv::OisStop() {
  if (oisDevice == nullptr) return;
  if (innerLoopFsm != nullptr) (void)CFSM::PostCallback(innerLoopFsm, kStop);
  if (oisModel != nullptr) oisModel->ResetController();
  // Lifts the forced-off state once tsdCount is non-zero, so the next OisStart may enable the
  // inner loop again.
  if (tsdCount != 0) oisForcedOff = 0;
}

// While forced off, each request becomes manual mode, and a change into it takes the branch that
// disables the inner loop and removes the bias. The model, the bias and the loop are touched only
// when the mode really changes.
void CLensCtrlDrv::OisModeSet(uint32_t mode) {
  if (oisDevice == nullptr) return;
  if (oisForcedOff != 0) mode = kOisModeManual;
  // Centres before oisMode is updated, so OisPositionSet still sees the previous mode: the device
  // is moved directly only if that was manual, otherwise just the target becomes 0,0.
  if (mode == kOisMode3) {
    sLCCmdOisPositionSet centre{.head = {}, .x = 0, .y = 0};
    OisPositionSet(&centre);
  }
  if (mode != oisMode) {
    if (oisModel != nullptr) {
      oisModel->SetMode(static_cast<eLCOpticalImageStabilizationMode>(mode));
      oisModel->ResetEsDetection();
    }
    if (mode != kOisModeOff && oisForcedOff == 0) {
      // Manual mode drives the device by direct moves, so the loop is opened. Leaving manual posts
      // no enable here; that comes from OisStart or OisInnerLoopSet.
      if (mode == kOisModeManual && innerLoopFsm != nullptr) {
        (void)CFSM::PostCallback(innerLoopFsm, kDisable);
      }
      oisDevice->SetOISBias(true);
    } else {
      if (innerLoopFsm != nullptr) (void)CFSM::PostCallback(innerLoopFsm, kDisable);
      oisDevice->SetOISBias(false);
    }
  }
  oisMode = mode;
}

// Starts a temporary switch that OisModeSwitchExit undoes from prevMode. A request for the current
// mode only clears a pending end and leaves prevMode and the timer alone.
void CLensCtrlDrv::OisModeSwitchEnter(uint32_t mode) {
  if (oisDevice == nullptr) return;
  switchEndPending = 0;
  if (mode == oisMode) {
    VRN_WARNING("%s: %s: Mode switch to same mode", NameGet(), "OisModeSwitchEnter");
    return;
  }
  prevMode = oisMode;
  // Only the two motion modes replace oisMode. For other requests the mode stays, yet the switch
  // is still marked active and timed.
  if (mode == kOisModeMotion || mode == kOisModeMotionDegraded) oisMode = mode;
  hostPositionSet = 0;
  switchActive = 1;
  if (oisModel != nullptr) oisModel->ResetEsDetection();
  // Leaving kOisMode2 raises the settling flag, as returning to it does in OisModeSwitchExit;
  // OisUpdateTilvarStatus reports it as status bit 16.
  if (prevMode == kOisMode2) switchSettling = 1;
  StartModeSwitchTimer();
}

// Needs an earlier OisModeSwitchEnter, because it restores whatever prevMode holds. The timer runs
// again so that the way back gets the same wait as the way in.
void CLensCtrlDrv::OisModeSwitchExit() {
  if (oisDevice == nullptr) return;
  oisMode = prevMode;
  if (oisMode == kOisModeManual || oisMode == kOisModeOff) (void)oisDevice->OisStandby();
  switchEndPending = 0;
  switchActive = 0;
  if (oisModel != nullptr) oisModel->ResetEsDetection();
  if (oisMode == kOisMode2) switchSettling = 1;
  StartModeSwitchTimer();
}

void CLensCtrlDrv::StartModeSwitchTimer() {
  if (modeSwitchTimer == 0) return;
  auto* timer = reinterpret_cast<_clkblk*>(modeSwitchTimer);
  // Stopped first so that a second switch within the 50 ms restarts the full wait instead of
  // ending on the first one's expiry. Expiry signals modeSwitchSem.
  KS_stop_timer(timer);
  KS_start_timer(timer, static_cast<TICKS>(os::Milliseconds(kModeSwitchMs)), 0,
                 semaphores.modeSwitchSem);
}

// The inner loop.

void CLensCtrlDrv::OisInnerLoopSet(bool on) {
  // Forced off blocks enabling but never disabling, so the loop can be opened at any time.
  if (innerLoopFsm == nullptr) return;
  if (!on) {
    (void)CFSM::PostCallback(innerLoopFsm, kDisable);
  } else if (oisForcedOff == 0) {
    (void)CFSM::PostCallback(innerLoopFsm, kEnable);
  }
}

// Action on entering Settling. A controller not meant for the closed loop only causes a warning;
// the device's refusal is what makes it fail with -1.
int CLensCtrlDrv::OisInnerLoopEnable(void*) {
  if (oisModel != nullptr && oisModel->QueryUseWithInnerLoop() == 0) {
    VRN_WARNING("%s: invalid CLOSE Loop controller %d\n", "OisInnerLoopEnable",
                static_cast<int>(oisModel->SelectedControllerVer()));
  }
  if (oisDevice->OisInnerLoopEnable(true) != 0) {
    CLogger::Print("%s: ENABLE failed\n", NameGet());
    return -1;
  }
  // Zero makes the next OisInnerLoopCheckSettle ask the device at once, as 0 % 20 is 0.
  settleCounter = 0;
  return 0;
}

// Opens the loop before switching it off. If opening fails it returns at once, and the device
// stays enabled.
int CLensCtrlDrv::OisInnerLoopDisable(void*) {
  if (oisModel != nullptr && oisModel->QueryUseWithInnerLoop() != 0) {
    VRN_WARNING("%s: invalid OPEN Loop controller %d\n", "OisInnerLoopDisable",
                static_cast<int>(oisModel->SelectedControllerVer()));
  }
  if (oisDevice->OisInnerLoopClose(false) != 0) {
    CLogger::Print("%s: OPEN failed\n", "OisInnerLoopOpen");
    return -1;
  }
  if (oisDevice->OisInnerLoopEnable(false) != 0) {
    CLogger::Print("%s: DISABLE failed\n", NameGet());
    return -1;
  }
  return 0;
}

int CLensCtrlDrv::OisInnerLoopClose(void*) {
  if (oisDevice->OisInnerLoopClose(true) != 0) {
    CLogger::Print("%s: CLOSE failed\n", NameGet());
    return -1;
  }
  return 0;
}

// Meant to be called once per tick; it does nothing outside Settling. The device is asked at
// counts 0, 20, 40 and so on, which spares it a query on the ticks between, and only bit 0 of its
// answer means settled.
void CLensCtrlDrv::OisInnerLoopCheckSettle() {
  if (innerLoopFsm == nullptr || CFSM::Get(innerLoopFsm) != kSettling) return;
  if (settleCounter % kSettleQuery == 0 &&
      (oisDevice->OisInnerLoopSettled(settleCounter) & 1) != 0) {
    (void)CFSM::PostCallback(innerLoopFsm, kSettled);
    // Should the machine still be in Settling at the next tick, the zero makes that tick ask again
    // without waiting for another 20.
    settleCounter = 0;
    return;
  }
  ++settleCounter;
}

// Host positions, actuators and disturbances.

void CLensCtrlDrv::OisPositionSet(sLCCmdOisPositionSet* cmd) {
  if (oisDevice == nullptr || cmd == nullptr) return;
  if (oisModel != nullptr) oisModel->ResetEsDetection();
  target[0] = cmd->x;
  target[1] = cmd->y;
  // Only manual mode moves the device from here. In the other modes the command just changes the
  // target.
  if (oisMode == kOisModeManual) {
    int appliedX = 0;
    int appliedY = 0;
    (void)oisDevice->OisMoveToPosition(cmd->x, cmd->y, &appliedX, &appliedY);
  }
  hostPositionSet = 1;
  // The limits are held to 100 um either way only in the two motion modes; elsewhere the device's
  // own travel applies.
  int xMax = 0, xMin = 0, yMax = 0, yMin = 0;
  OisHardStopPosGet(&xMax, &xMin, &yMax, &yMin,
                    oisMode == kOisModeMotion || oisMode == kOisModeMotionDegraded);
  // The request is kept beside the limited target. With xMax at 20000, a request of 30000 leaves
  // 30000 in targetUnclamped and 20000 in target.
  targetUnclamped[0] = cmd->x;
  targetUnclamped[1] = cmd->y;
  target[0] = std::clamp(cmd->x, xMin, xMax);
  target[1] = std::clamp(cmd->y, yMin, yMax);
  MarkHostCommand();
}

void CLensCtrlDrv::MarkHostCommand() {
  if (lensStaging != nullptr)
    lensStaging->frameStatus = lensStaging->frameStatus | kStatusHostCommand;
}

// Answers from the latest stored measurements without touching the device, and still counts as a
// host command in the frame status.
void CLensCtrlDrv::OisPositionGet(sLCCmdOisPositionGet* cmd) {
  if (oisDevice == nullptr || cmd == nullptr) return;
  cmd->x = measuredPosition[0];
  cmd->y = measuredPosition[1];
  cmd->hall[0] = oisHallLatest[0];
  cmd->hall[1] = oisHallLatest[1];
  MarkHostCommand();
}

// Output and input disturbances exclude each other: setting one clears the other, so at most one
// of them is in force after a set.
void CLensCtrlDrv::OisOutputDisturbanceSet(sLCCmdOisPositionSet* cmd) {
  if (oisDevice == nullptr || cmd == nullptr) return;
  outputDisturbance[0] = cmd->x;
  outputDisturbance[1] = cmd->y;
  inputDisturbance[0] = inputDisturbance[1] = 0;
}

void CLensCtrlDrv::OisInputDisturbanceSet(sLCCmdOisPositionSet* cmd) {
  if (oisDevice == nullptr || cmd == nullptr) return;
  inputDisturbance[0] = cmd->x;
  inputDisturbance[1] = cmd->y;
  outputDisturbance[0] = outputDisturbance[1] = 0;
}

void CLensCtrlDrv::OisActuatorSet(sLCCmdOisActuator* cmd) {
  if (oisDevice == nullptr || cmd == nullptr) return;
  // Raw values imply manual mode. It is written directly, so the bias and inner-loop steps of
  // OisModeSet do not run.
  oisMode = kOisModeManual;
  if (oisModel != nullptr) oisModel->ResetEsDetection();
  (void)oisDevice->OisSetRawActuatorValue(cmd->x, cmd->y);
  MarkHostCommand();
}

// Both failures return with the command unchanged, so the caller's fields keep their earlier
// contents.
void CLensCtrlDrv::OisActuatorGet(sLCCmdOisActuator* cmd) {
  if (cmd == nullptr) {
    CLogger::Print("%s: Invalid NULL param\n", "OisActuatorGet");
    return;
  }
  if (oisDevice == nullptr) {
    CLogger::Print("%s: Error, OIS Missing\n", "OisActuatorGet");
    return;
  }
  short x = 0;
  short y = 0;
  oisDevice->OisGetRawActuatorValue(&x, &y);
  cmd->x = x;
  cmd->y = y;
}

uint64_t CLensCtrlDrv::GetLensPosition() {
  // A self-contained reading that powers the device up and down around itself. It ends with the
  // device reset and its bias off, so it must not be called while stabilisation is running.
  if (oisDevice == nullptr) return 0;
  (void)oisDevice->Reset();
  oisDevice->SetOISBias(true);
  (void)oisDevice->Start();
  KS_delay(0, 5);
  (void)oisDevice->OisTriggerPositionRead();
  int x = 0;
  int y = 0;
  (void)oisDevice->OisGetPosition(&x, &y, false);
  // Replaces the values just read; the ones returned are from this call.
  oisDevice->OisGetLastPositionWoFudge(&x, &y);
  (void)oisDevice->Reset();
  oisDevice->SetOISBias(false);
  // x goes in the low 32 bits and y in the high 32. The casts to uint32_t stop a negative x from
  // spreading its sign over y: x = -1 and y = 2 give 0x00000002FFFFFFFF.
  return static_cast<uint32_t>(x) | static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32;
}

uint16_t CLensCtrlDrv::OisTemperatureGet() {
  if (oisDevice == nullptr) return 0;
  unsigned short temperature = 0;
  (void)oisDevice->OisTemperatureGet(&temperature);
  return temperature;
}

void CLensCtrlDrv::OisEndstopGet(sLCCmdOisEndstopGet* cmd) {
  if (oisDevice == nullptr || cmd == nullptr) return;
  int xMax = 0, xMin = 0, yMax = 0, yMin = 0;
  // The raw travel is reported, reduced by the contact stop but not held to 100 um as
  // OisHardStopPosGet can do.
  oisDevice->OisTravelLimitsGet(&xMax, &xMin, &yMax, &yMin, false, hostLimitFlag != 0);
  ShrinkByContactStop(xMax, xMin, yMax, yMin);
  cmd->xMax = xMax;
  cmd->xMin = xMin;
  cmd->yMax = yMax;
  cmd->yMin = yMin;
}

// The offsets are ordered x max, x min, y max, y min, and positive ones narrow the range at both
// ends. An x max of 25600 with an offset of 2560 becomes 23040, or 90 um.
void CLensCtrlDrv::ShrinkByContactStop(int& xMax, int& xMin, int& yMax, int& yMin) const {
  if (electrostaticBuffer == 0) return;
  xMax -= contactStopOffset[0];
  xMin += contactStopOffset[1];
  yMax -= contactStopOffset[2];
  yMin += contactStopOffset[3];
}

void CLensCtrlDrv::OisBoostModeSet(uint32_t mode) {
  if (oisDevice == nullptr) return;
  // The device is called only when boost goes from zero to non-zero or back; a change from 1 to 2
  // is merely stored.
  if (boostMode == 0 && mode != 0) oisDevice->TilvarBoostEnable(true);
  if (boostMode != 0 && mode == 0) oisDevice->TilvarBoostEnable(false);
  boostMode = mode;
}

void CLensCtrlDrv::OisAfeBiasOn(bool on) {
  if (oisDevice != nullptr) oisDevice->SetOISBias(on);
}

void CLensCtrlDrv::OisVerboseFlag(bool on) {
  if (oisDevice == nullptr) return;
  verbose = on ? 1 : 0;
  if (!on) return;
  if (oisModel != nullptr) (void)oisModel->Info();
  (void)oisDevice->Info();
}

void CLensCtrlDrv::OisContactStopValueSet(unsigned um) {
  if (oisDevice == nullptr) return;
  // Checked before the conversion, so the product is at most 25600 and cannot wrap.
  if (um > kContactStopMaxUm) {
    CLogger::Print("OIS contact stop offset of %uum not allowed (above max allowed of %uum)\n", um,
                   kContactStopMaxUm);
    return;
  }
  // This buffer is the margin in OisGravityOffsetConstrainedVideo. The limits in
  // ShrinkByContactStop use the separate contactStopOffset values.
  contactStopBuffer = static_cast<int32_t>(um * 256);
  CLogger::Print("OIS contact stop buffer set to %uum offset\n", um);
}

uint32_t CLensCtrlDrv::OisContactStopValueGet() const {
  return oisDevice != nullptr ? static_cast<uint32_t>(contactStopBuffer / 256) : 0;
}

void CLensCtrlDrv::OisSetZIROverride(bool on) {
  if (oisModel != nullptr) oisModel->SetUseZIROverride(on);
}

// Only sets bits, so the caller must start from a status with these bits clear.
void CLensCtrlDrv::OisUpdateTilvarStatus(unsigned& status) const {
  if (switchSettling != 0) status |= kStatusSwitchSettling;
  if (oisLoopSecondFlag != 0) status |= kStatusLoopFlag;
}

// End stops and offsets.

void CLensCtrlDrv::OisHardStopPosGet(int* xMax, int* xMin, int* yMax, int* yMin, bool clamp) {
  // Ordered x max, x min, y max, y min. These defaults stand when there is no device.
  int limits[4] = {kHardStop, -kHardStop, kHardStop, -kHardStop};
  if (oisDevice != nullptr) {
    oisDevice->OisTravelLimitsGet(&limits[0], &limits[1], &limits[2], &limits[3],
                                  oisMode == kOisModeAdaptive, hostLimitFlag != 0);
  }
  ShrinkByContactStop(limits[0], limits[1], limits[2], limits[3]);
  // Can only bring values within 100 um; limits already tighter stay as they are.
  if (clamp) {
    for (int& limit : limits) limit = std::clamp(limit, -kHardStop, kHardStop);
  }
  if (xMax != nullptr) *xMax = limits[0];
  if (xMin != nullptr) *xMin = limits[1];
  if (yMax != nullptr) *yMax = limits[2];
  if (yMin != nullptr) *yMin = limits[3];
}

void CLensCtrlDrv::OisGravityOffsetConstrained(int& x, int& y, bool clamp) {
  int xMax = 0, xMin = 0, yMax = 0, yMin = 0;
  OisHardStopPosGet(&xMax, &xMin, &yMax, &yMin, clamp);
  // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow. Limits of ±25600 leave ±6912, so 10000 becomes 6912. Limits of ±15000 would
  // cross at 3688 and -3688, so both bounds become 3688 and so does x.
  x = std::clamp(x, xMin + kGravityMargin, std::max(xMin + kGravityMargin, xMax - kGravityMargin));
  y = std::clamp(y, yMin + kGravityMargin, std::max(yMin + kGravityMargin, yMax - kGravityMargin));
}

// Differs from OisHardStopPosGet in always passing true for the fifth travel argument, whatever
// the mode, and in never holding the result to 100 um.
void CLensCtrlDrv::VideoLimits(int limits[4]) const {
  limits[0] = kHardStop;
  limits[1] = -kHardStop;
  limits[2] = kHardStop;
  limits[3] = -kHardStop;
  if (oisDevice != nullptr) {
    oisDevice->OisTravelLimitsGet(&limits[0], &limits[1], &limits[2], &limits[3], true,
                                  hostLimitFlag != 0);
  }
  ShrinkByContactStop(limits[0], limits[1], limits[2], limits[3]);
}

void CLensCtrlDrv::OisGravityOffsetConstrainedVideo(int& x, int& y, bool tight) {
  int limits[4];
  VideoLimits(limits);
  // Used instead of std::clamp because the margins may make the bounds cross; the lower bound then
  // wins.
  const auto bound = [](int value, int low, int high) {
    return std::max(low, std::min(high, value));
  };
  // The incoming offset is dropped and the point nearest 0 is taken. Limits of ±25600 allow ±5120,
  // so the result is 0; with a lower limit of -18000 the lower bound is 2480, and so is the
  // result.
  if (tight) {
    x = bound(0, limits[1] + kTightMargin, limits[0] - kTightMargin);
    y = bound(0, limits[3] + kTightMargin, limits[2] - kTightMargin);
    return;
  }
  x = bound(x, limits[1] + contactStopBuffer, limits[0] - contactStopBuffer);
  y = bound(y, limits[3] + contactStopBuffer, limits[2] - contactStopBuffer);
}

// Filters the tracking error, target minus position, for each axis. Every call advances the filter
// by one sample, so it has to be called at a steady rate.
void CLensCtrlDrv::OisUpdateExternalDisturbanceEst(int targetX, int targetY, int positionX,
                                                   int positionY) {
  const double input[2] = {static_cast<double>(targetX - positionX),
                           static_cast<double>(targetY - positionY)};
  int limits[4];
  VideoLimits(limits);
  for (size_t axis = 0; axis < 2; ++axis) {
    const double u = input[axis];
    const double y = kB0 * u + kB1 * disturbanceIn[0][axis] + kB1 * disturbanceIn[1][axis] +
                     kB0 * disturbanceIn[2][axis] - kA1 * disturbanceOut[0][axis] -
                     kA2 * disturbanceOut[1][axis] - kA3 * disturbanceOut[2][axis];
    // Oldest entries are overwritten first and only after y is computed; any other order would
    // lose a sample.
    disturbanceIn[2][axis] = disturbanceIn[1][axis];
    disturbanceIn[1][axis] = disturbanceIn[0][axis];
    disturbanceIn[0][axis] = u;
    disturbanceOut[2][axis] = disturbanceOut[1][axis];
    disturbanceOut[1][axis] = disturbanceOut[0][axis];
    disturbanceOut[0][axis] = y;
    const int lower = limits[2 * axis + 1];
    const int upper = limits[2 * axis];
    // Only the published estimate is limited. The history keeps the unlimited y, so the limits do
    // not distort the filter. The saturating cast comes first, so a large y cannot overflow the
    // integer.
    disturbanceEst[axis] = std::max(lower, std::min(upper, base::SaturateCast<int32_t>(y)));
  }
}

// The settling estimator.

int CLensCtrlDrv::OisSettlingEstimator(int errorX, int errorY) {
  // Both window edges count as inside.
  const auto inWindow = [](int error, const int32_t window[2]) {
    return error >= window[0] && error <= window[1];
  };
  // Records where the current unbroken run inside the window began; one sample outside discards
  // it. An x error inside from index 4 to the last sample, 14, gives a settling time of 4, while
  // one outside at index 14 gives 15.
  if (inWindow(errorX, settleWindowX)) {
    if (settleFirstX < 0) settleFirstX = static_cast<int32_t>(settleSamples);
  } else {
    settleFirstX = -1;
  }
  if (inWindow(errorY, settleWindowY)) {
    if (settleFirstY < 0) settleFirstY = static_cast<int32_t>(settleSamples);
  } else {
    settleFirstY = -1;
  }
  // Counted after the index is stored, so indices start at 0. The 15th call is the one that
  // finishes and returns 1.
  ++settleSamples;
  if (settleSamples < kSettleWindowSamples) return 0;
  settleTimeX = settleFirstX > 0 ? static_cast<uint32_t>(settleFirstX) : kInitialSettleTime;
  settleTimeY = settleFirstY >= 1 ? static_cast<uint32_t>(settleFirstY) : kInitialSettleTime;
  // The residual is the size of the last sample's error alone, not an average.
  residualX = static_cast<uint32_t>(std::abs(errorX));
  residualY = static_cast<uint32_t>(std::abs(errorY));
  settleActive = 0;
  // The sample count is not cleared here, so it must be zeroed before the next measurement;
  // otherwise the next call would finish at once.
  settleDone = 1;
  return 1;
}

void CLensCtrlDrv::OisUpdateSettlingStats() {
  // Raised before the division below, so the divisor is at least 1. Call this once per finished
  // estimate, because it adds whatever times and residuals are stored at that moment.
  ++settleEstimates;
  // This order fixes the meaning of the slots in the sums, means and maxima, so readers of those
  // arrays depend on it.
  const uint32_t values[6] = {settleTimeX, settleTimeY, stepX, stepY, residualX, residualY};
  for (size_t k = 0; k < 6; ++k) {
    settleSums[k] += values[k];
    settleMeans[k] = static_cast<float>(settleSums[k] / settleEstimates);
    settleMaxima[k] = std::max(settleMaxima[k], values[k]);
  }
}
