// The position-system half of the lens control driver: the run modes and their automatic choice,
// the ringing control that goes with each, the controller chosen at run time, the inner-loop
// machine, start and stop, and the small command operations (targets, disturbances, gain,
// distances, raw values). Positions are µm × 256, clamped to ±256000 where a target is taken.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "vrn/core/CFSM.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlDrv";
constexpr int32_t kTargetLimit = 256000;  ///< 1000 µm.
// Returned by the actuator's version getters for a case that has no controller of its own;
// ApsSelectControllerRunTime then falls back or leaves the selection as it is.
constexpr int kControllerNone = 23;
/// A gain change smaller than this is not given to the actuator.
constexpr float kGainStep = 0.2F;

/// Inner-loop machine: states combine "running" (0x10) and "wanted" (bit 0 / enabled 0x12).
enum InnerLoopState : int {
  // ApsSelectControllerRunTime masks these values with 0x3: 0x01, 0x11 and 0x12 count as wanted, 0
  // and 0x10 do not. Renumbering a state can therefore change which controller is picked.
  kStopped = 0,
  kStoppedWanted = 1,
  kRunning = 0x10,
  kRunningClosed = 0x11,
  kRunningEnabled = 0x12,
};
enum InnerLoopEvent : int { kStop = 0, kStart = 1, kEnable = 2, kSettled = 3, kDisable = 4 };

// Takes 64 bits so that a wide value is limited before it is narrowed: 300000 becomes 256000, and
// -300000 becomes -256000.
int32_t ClampTarget(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -kTargetLimit, kTargetLimit));
}
// ApsRingingControl groups the run modes by parity, so the number given to a new mode also decides
// its ringing control.
bool IsOdd(uint32_t mode) { return mode % 2 != 0; }
}  // namespace

// The usual path is Enable and Start in either order to RunningEnabled, then Settled to
// RunningClosed. Stop from either of these goes to StoppedWanted without an action, so the wish
// outlives the stop and the next Start enables the loop again. Disable drops the wish. Settled is
// also accepted in StoppedWanted and Running, where it changes nothing, as it may arrive after the
// state has moved on.
const sCFSMElem CLensCtrlDrv::m_apsInnerLoopFSMDefinition[] = {
    fsm::Begin("m_apsInnerLoopFSMDefinition"),
    fsm::State(kStopped, "Stopped"),
    fsm::On(kEnable, "Enable", kStoppedWanted, "StoppedWanted"),
    fsm::On(kDisable, "Disable", kStopped, "Stopped"),
    fsm::On(kStart, "Start", kRunning, "Running"),
    fsm::State(kStoppedWanted, "StoppedWanted"),
    fsm::On(kEnable, "Enable", kStoppedWanted, "StoppedWanted"),
    fsm::On(kDisable, "Disable", kStopped, "Stopped"),
    fsm::On(kStart, "Start", kRunningEnabled, "RunningEnabled",
            fsm::Action<&CLensCtrlDrv::ApsInnerLoopEnable>),
    fsm::On(kSettled, "Settled", kStoppedWanted, "StoppedWanted"),
    fsm::State(kRunning, "Running"),
    fsm::On(kEnable, "Enable", kRunningEnabled, "RunningEnabled",
            fsm::Action<&CLensCtrlDrv::ApsInnerLoopEnable>),
    fsm::On(kDisable, "Disable", kRunning, "Running"),
    fsm::On(kStop, "Stop", kStopped, "Stopped"),
    fsm::On(kSettled, "Settled", kRunning, "Running"),
    fsm::State(kRunningEnabled, "RunningEnabled"),
    fsm::On(kEnable, "Enable", kRunningEnabled, "RunningEnabled"),
    fsm::On(kDisable, "Disable", kRunning, "Running",
            fsm::Action<&CLensCtrlDrv::ApsInnerLoopDisable>),
    fsm::On(kStop, "Stop", kStoppedWanted, "StoppedWanted"),
    fsm::On(kSettled, "Settled", kRunningClosed, "RunningClosed",
            fsm::Action<&CLensCtrlDrv::ApsInnerLoopClose>),
    fsm::State(kRunningClosed, "RunningClosed"),
    fsm::On(kEnable, "Enable", kRunningClosed, "RunningClosed"),
    fsm::On(kDisable, "Disable", kRunning, "Running",
            fsm::Action<&CLensCtrlDrv::ApsInnerLoopDisable>),
    fsm::On(kStop, "Stop", kStoppedWanted, "StoppedWanted"),
    fsm::End(),
};

// True implies a non-null afDevice; several methods below rely on this and use the device without
// testing it again.
bool CLensCtrlDrv::ApsPresent() const {
  return afDevice != nullptr && afDevice->HasPositionSensor();
}
bool CLensCtrlDrv::GcolPresent() const { return afDevice != nullptr && afDevice->HasGcol(); }

void CLensCtrlDrv::ApsInit() {
  if (afDevice == nullptr) return;
  // A null apsInnerLoop stands for a device without an inner loop: requests to it are ignored and
  // its state counts as kStopped.
  if (ApsPresent() && afDevice->SupportsInnerLoop() && CFSM::instance != nullptr) {
    apsInnerLoop = CFSM::instance->Create(m_apsInnerLoopFSMDefinition, NameAppend("ApsIL"), this,
                                          kStopped, 8, DbgLevelGet());
  }
  if (!ApsPresent() && !GcolPresent()) {
    VRN_ERROR("ch %d APS/GCOL not available !!!!\n", static_cast<int>(channel));
  }
  if (DbgLevelGet() >= 50) afDevice->Info();
}

uint32_t CLensCtrlDrv::ApsModeGet() const {
  return CLensService::instance != nullptr ? CLensService::instance->GetApsRunMode(channel) : 0;
}

uint32_t CLensCtrlDrv::ApsRequestedModeGet() const { return apsRequestedMode; }

void CLensCtrlDrv::ApsModeSet(uint32_t mode) {
  // Keeps the mode as asked for, including automatic. The mode in force may differ and is read
  // from the lens service by ApsModeGet.
  apsRequestedMode = mode;
  ApsAutoModeUpdate(mode);
}

// Works in two stages: the requested mode is first resolved to a choice, then the choice is
// applied if it differs from the current mode. Inner-loop requests belong to the first stage, so
// they are posted even when the mode stays the same.
void CLensCtrlDrv::ApsAutoModeUpdate(uint32_t mode) {
  const uint32_t current = ApsModeGet();
  uint32_t choice = mode;
  bool closedLoopChoice = false;
  if (mode == kApsModeAutomatic) {
    if (!ApsPresent()) {
      choice = kApsModeOpenLoopGravity;
    } else {
      if (endStopDone == 0) {
        ApsOffsetSelectCorrMode(1);
        autoModeSwitchArmed = 1;
        closedLoopChoice = true;
      }
      // With a position sensor, automatic mode means closed loop until the end stop is done and
      // the mode has been switched. In between, with endStopDone 1 and apsModeSwitched 0, the
      // choice is still closed loop but closedLoopChoice is false, so ApsRingingControl keeps
      // ringing control off.
      if (endStopDone != 0 && apsModeSwitched != 0) {
        ApsInnerLoopSet(false);
        choice = kApsModeOpenLoopGravity;
        closedLoopChoice = false;
      } else {
        ApsInnerLoopSet(true);
        choice = kApsModeClosedLoop;
      }
    }
  }
  // Comes after the automatic choice so that forced backup overrides any mode. An explicit closed
  // loop without a sensor falls back only where GCOL exists; with neither, the choice stands.
  if (forceBackupMode != 0) {
    InfoPrint("%s Force backup mode\n", NameGet());
    choice = kApsModeOpenLoopGravity;
  } else if (mode == kApsModeClosedLoopExplicit && !ApsPresent() && GcolPresent()) {
    InfoPrint("%s Closeloop unavaliable, force to GCOL\n", NameGet());
    choice = kApsModeOpenLoopGravity;
  }
  if (choice == current) return;
  // The service has to know the new mode before ApsRingingControl runs, because
  // ApsSelectControllerRunTime reads it back through ApsModeGet and would otherwise pick the
  // controller for the old mode.
  if (CLensService::instance != nullptr) {
    CLensService::instance->SetApsRunMode(channel,
                                          static_cast<eLCAbsolutePositionSystemMode>(choice));
  }
  if (apsModel != nullptr) apsModel->SetMode(static_cast<eLCAbsolutePositionSystemMode>(choice));
  // The sensor bias is off only while measuring, so it is switched on leaving and entering that
  // mode and left alone between other modes.
  if (afDevice != nullptr && current == kApsModeMeasure && choice != kApsModeMeasure) {
    afDevice->SetAPSBias(true);
  }
  if (afDevice != nullptr && current != kApsModeMeasure && choice == kApsModeMeasure) {
    afDevice->SetAPSBias(false);
    ApsOffsetSelectCorrMode(0);
    ApsInnerLoopSet(false);
  }
  ApsRingingControl(current, choice, closedLoopChoice);
  if (afSyncForFactory != 0 && imageSensor != nullptr && imageSensor->FactoryAFSyncGet() &&
      afDevice != nullptr) {
    InfoPrint("ch %d af sync enabled for factory. APS runmode set from %d -> %d\n",
              static_cast<int>(channel), static_cast<int>(current), static_cast<int>(choice));
    // The move goes to the code the actuator reports at this moment, so it asks for no change of
    // position.
    sLCCmdMoveToPosition move{};
    move.position = afDevice->CurrentPositionGet();
    MoveToPosition(&move);
  }
}

/// The ringing control that a run mode change calls for.
void CLensCtrlDrv::ApsRingingControl(uint32_t from, uint32_t to, bool closedLoopChoice) {
  if (afDevice == nullptr) return;
  // The first argument drives both ARC calls together; the second sets only the device's
  // ringing-control flag.
  const auto set = [this](bool on, bool flag) {
    afDevice->ARCOnOff(on);
    afDevice->ARCModeSet(on ? 1 : 0);
    afDevice->EnableAFRingingControlSet(flag ? 1 : 0);
  };
  const bool idol = idolController != 0;
  if (IsOdd(to) && !IsOdd(from)) {
    // On entering an odd mode, ringing control stays on only for the automatic closed loop before
    // the end stop is done, and not with an IDOL controller. Going from one odd mode to another
    // matches no branch and changes nothing.
    const bool on = closedLoopChoice && !idol;
    set(on, false);
    ApsSelectControllerRunTime();
  } else if (!IsOdd(to) && !IsOdd(from) && (to == 2 || to == 4 || to == 6)) {
    if (idol) {
      set(false, false);
      ApsSelectControllerRunTime();
    } else {
      set(true, true);
    }
  } else if (IsOdd(from) && (to == 0 || to == 2 || to == 4)) {
    set(true, true);
  } else if (IsOdd(from) && to == kApsModeOpenLoopGravity) {
    // Differs from the branch above in the flag, which is off here, and in the IDOL case, where
    // ringing control is turned off and the controller is chosen again.
    if (idol) {
      set(false, false);
      ApsSelectControllerRunTime();
    } else {
      set(true, false);
    }
  }
}

int CLensCtrlDrv::ApsInnerLoopSet(bool enable) {
  if (apsInnerLoop == nullptr) return 0;
  // A refused enable returns 0 just like an accepted one; -1 means only that the event could not
  // be posted. Disabling is not held back by these conditions.
  if (enable && (apsModeSwitched != 0 || forceBackupMode != 0)) return 0;
  return CFSM::PostCallback(apsInnerLoop, enable ? kEnable : kDisable) != 0 ? -1 : 0;
}

void CLensCtrlDrv::ApsInnerLoopCheckSettle(bool force) {
  if (!ApsPresent() || apsInnerLoop == nullptr || CFSM::Get(apsInnerLoop) != kRunningEnabled) {
    return;
  }
  const bool calibrating = endStopRunning != 0 || saturationCheckRunning != 0;
  // The device is asked on calls 0, 20, 40 and so on. If calibration blocks call 20 the count
  // still advances, so the next chance is call 40. Force skips both the interval and the
  // calibration test.
  const bool ask = force || (innerLoopSettleCount % 20 == 0 && !calibrating);
  if (ask && (afDevice->ApsInnerLoopSettled(innerLoopSettleCount) & 1) != 0) {
    sInnerLoopParams params{};
    if (apsModel != nullptr) apsModel->QueryInnerLoopParam(&params);
    // The override is held in 1/256 steps, so 384 means a gain of 1.5.
    const float gain = innerLoopGainOverride != 0
                           ? static_cast<float>(innerLoopGainOverrideValue) / 256.0F
                           : params.gain;
    // Written before Settled is posted, because that event's action closes the loop, which should
    // start with its gain in place. innerLoopGain then becomes the reference for ApsILGainSet.
    afDevice->ApsInnerLoopGainSet(gain);
    innerLoopGain = gain;
    CFSM::PostCallback(apsInnerLoop, kSettled);
    innerLoopSettleCount = 0;
    return;
  }
  ++innerLoopSettleCount;
}

int CLensCtrlDrv::ApsInnerLoopEnable() {
  if (afDevice == nullptr) return 0;
  // A controller not made for the inner loop only gives a warning; the loop is enabled all the
  // same.
  if (apsModel != nullptr && apsModel->QueryUseWithInnerLoop() == 0) {
    VRN_WARNING("%s: invalid CLOSE Loop controller %d\n", NameGet(),
                static_cast<int>(apsModel->SelectedControllerVer()));
  }
  if (afDevice->ApsInnerLoopEnable(true) != 0) {
    VRN_ERROR("%s: ENABLE failed\n", NameGet());
    return -1;
  }
  // At 0 the next ApsInnerLoopCheckSettle asks the device straight away, unless a calibration is
  // running.
  innerLoopSettleCount = 0;
  return 0;
}

int CLensCtrlDrv::ApsInnerLoopDisable() {
  if (afDevice == nullptr) return 0;
  if (apsModel != nullptr && apsModel->QueryUseWithInnerLoop() != 0) {
    VRN_WARNING("%s: invalid OPEN Loop controller %d\n", NameGet(),
                static_cast<int>(apsModel->SelectedControllerVer()));
  }
  // The loop is opened before it is switched off. If opening fails, the method returns -1 with the
  // inner loop still enabled.
  if (afDevice->ApsInnerLoopClose(false) != 0) {
    VRN_ERROR("%s: OPEN failed\n", NameGet());
    return -1;
  }
  if (afDevice->ApsInnerLoopEnable(false) != 0) {
    VRN_ERROR("%s: DISABLE failed\n", NameGet());
    return -1;
  }
  return 0;
}

int CLensCtrlDrv::ApsInnerLoopClose() {
  if (afDevice == nullptr) return 0;
  if (afDevice->ApsInnerLoopClose(true) != 0) {
    VRN_ERROR("%s: CLOSE failed\n", NameGet());
    return -1;
  }
  return 0;
}

void CLensCtrlDrv::ApsSelectController(eAbsolutePositionSystemController version) {
  // The unsigned comparison also rejects negative versions, since -1 becomes 4294967295.
  if (static_cast<uint32_t>(version) > kApsControllerLast) {
    VRN_ERROR("%s: Ver %d out of range\n", NameGet(), static_cast<int>(version));
    return;
  }
  if (apsModel == nullptr) {
    VRN_ERROR("%s: Model not avaliable\n", NameGet());
    return;
  }
  // Choosing the active controller again must not reach the reset below, which would throw away
  // its state in the middle of a run.
  if (static_cast<uint32_t>(version) == apsModel->SelectedControllerVer()) return;
  apsModel->SelectController(version);
  // The flag is a copy of the selected controller's setting, so it has to be read again after each
  // change.
  ffwdEnabled = apsModel->QueryFFWDEnabled();
  apsModel->ResetController();
}

void CLensCtrlDrv::ApsSelectControllerRunTime() {
  if (!ApsPresent()) return;
  const uint32_t mode = ApsModeGet();
  const int idol = afDevice->ApsControllerVersionIDOLGet();
  const int inner = afDevice->ApsControllerVersionILGet();
  const uint32_t state =
      apsInnerLoop != nullptr ? static_cast<uint32_t>(CFSM::Get(apsInnerLoop)) : kStopped;
  const bool innerWanted = (state & 0x3) != 0;
  int version = afDevice->ApsControllerVersionGet();
  // Gravity mode with an IDOL version comes first, even if the inner loop is wanted. Next comes
  // the inner-loop version, except while measuring, and last the device's default.
  if (mode == kApsModeOpenLoopGravity && idol != kControllerNone) {
    version = idol;
  } else if (innerWanted && mode != kApsModeMeasure && inner != kControllerNone) {
    version = inner;
  }
  if (version == kControllerNone) return;
  ApsSelectController(static_cast<eAbsolutePositionSystemController>(version));
}

void CLensCtrlDrv::ApsPositionSet(sLCCmdApsPositionSet* cmd) {
  if (cmd == nullptr) return;
  const int32_t target = ClampTarget(cmd->position);
  apsTargetSet = 1;
  apsTarget = target;
  apsTargetOl = target;
  closedLoop.holdTarget = target;
  if (apsModel == nullptr) return;
  // The model takes µm, so a target of 25600 is passed as 100. The gain travels on in 1/256 steps:
  // 3.7738 becomes 966, which ApsILGainSet reads back as about 3.7734.
  const float gain = apsModel->ModifyControllerForTemperture(static_cast<float>(target) / 256.0F);
  ApsILGainSet(base::SaturateCast<unsigned>(gain * 256.0F));
}

void CLensCtrlDrv::ApsILGainSet(unsigned gain) {
  // Until the loop is closed the gain is set by ApsInnerLoopCheckSettle, so a value arriving
  // earlier is dropped and not stored.
  if (!ApsPresent() || apsInnerLoop == nullptr || CFSM::Get(apsInnerLoop) != kRunningClosed) {
    return;
  }
  float value = static_cast<float>(gain) / 256.0F;
  if (innerLoopGainOverride != 0) {
    const float override = static_cast<float>(innerLoopGainOverrideValue) / 256.0F;
    VRN_WARNING("%s: %s: Override enabled: IL gain new %f override %f\n", NameGet(), "ApsILGainSet",
                static_cast<double>(value), static_cast<double>(override));
    value = override;
  }
  // Compares with the gain last written, not the last one asked for, so slow drift adds up: after
  // 3.7, a request for 3.85 is skipped and one for 3.95 is written. The negated form skips a NaN
  // too.
  if (!(std::fabs(value - innerLoopGain) > kGainStep)) return;
  afDevice->ApsInnerLoopGainSet(value);
  innerLoopGain = value;
}

void CLensCtrlDrv::ApsAfeBiasOn(bool on) {
  if (afDevice != nullptr) afDevice->SetAPSBias(on);
}

void CLensCtrlDrv::ApsVerboseFlag(bool on) {
  apsVerbose = on ? 1 : 0;
  // Turning the flag on also prints the model's and the device's state once; turning it off only
  // clears it.
  if (!on) return;
  if (apsModel != nullptr) apsModel->Info();
  if (afDevice != nullptr) afDevice->Info();
}

void CLensCtrlDrv::APSGetZLogicalFocusPosFromObjectDist(int distance,
                                                        eLCAbsolutePositionSystemMode mode,
                                                        int* out) {
  if (out == nullptr) return;
  // Without a device the result is the largest 32-bit int, which callers must test for before
  // using it as a position.
  if (afDevice == nullptr) {
    *out = 0x7FFFFFFF;
    return;
  }
  afDevice->APSGetZLogicalFocusPosFromObjectDist(distance, mode, out);
}
