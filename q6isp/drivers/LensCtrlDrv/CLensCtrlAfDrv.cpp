// The focus-movement driver's object and channel lifecycle: construction with its pool, list,
// move-control record and state machine; `Start`, the stream's first metadata, and the stop that
// parks the lens.
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/af_focus_section.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/service/LensService/CLensService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlAfDrv";

/// The direction blocks as the driver starts, before the actuator's own replace them.
constexpr sLCSoftLandingDirection kInfinityDefaults = {
    .vcmSoftLandingStepSize = 6,
    .vcmSoftLandingLimit = 0,
    .vcmSoftLandingDelay = 25000,
    .vcmSoftLandingStepDelay = 3000,
    .buffer = 0,
    .slrSoftLandingStepSize = 1,
    .slrSoftLandingLimit = 80,
    .slrSoftLandingStepDelay = 2000,
    .stepControl = 0,
    .maxStep = 3,
    .rate = 1,
};
constexpr sLCSoftLandingDirection kMacroDefaults = {
    .vcmSoftLandingStepSize = 6,
    .vcmSoftLandingLimit = 200,
    .vcmSoftLandingDelay = 5000,
    .vcmSoftLandingStepDelay = 1000,
    .buffer = 0,
    .slrSoftLandingStepSize = 1,
    .slrSoftLandingLimit = 200,
    .slrSoftLandingStepDelay = 1000,
    .stepControl = 0,
    .maxStep = 3,
    .rate = 1,
};

/// A direction block from the actuator's software slew-rate configuration.
void LoadDirection(sLCSoftLandingDirection& block, const CAutoFocusSoftwareSlewRateConfigGet& c) {
  // vcmSoftLandingDelay is the one field left alone here. FocusRunTimeInit fills it from the
  // actuator's settling time, so the two sources don't overwrite each other.
  block.vcmSoftLandingLimit = c.softLandingLimit;
  block.vcmSoftLandingStepSize = c.softLandingStepSize;
  block.vcmSoftLandingStepDelay = c.softLandingStepDelay;
  block.slrSoftLandingLimit = c.slewLimit;
  block.slrSoftLandingStepSize = c.slewStepSize;
  block.slrSoftLandingStepDelay = c.slewStepDelay;
  block.stepControl = c.stepControl;
  block.rate = static_cast<uint8_t>(c.rate);
  block.maxStep = static_cast<uint8_t>(c.maximumStep);
  block.buffer = c.buffer;
}
}  // namespace

// The actuator is looked up once, here, so the lens driver must already hold its focus device when
// this object is built. A null lensDriver leaves actuator null, which the lifecycle methods test
// for. The step timer isn't taken until Start.
CLensCtrlAfDrv::CLensCtrlAfDrv(const char* name, CObject* parent, uint32_t channel,
                               CLensCtrlDrv* lensDriver, SEMA timerSemaphore)
    : CObject(name, parent),
      channel(channel),
      lensDriver(lensDriver),
      actuator(lensDriver != nullptr ? lensDriver->AfDeviceGet() : nullptr),
      updatePool(kUpdates, sizeof(sLCTimeSensitiveUpdate), alignof(sLCTimeSensitiveUpdate)),
      delayedList(kUpdates),
      moveCtrl(new sLCSoftLandingCtrl{}),
      timerSemaphore(timerSemaphore) {
  // These defaults last only until FocusRunTimeInit runs with an actuator; without one they stay
  // in force.
  moveCtrl->infinitySettings = kInfinityDefaults;
  moveCtrl->macroSettings = kMacroDefaults;
  moveCtrl->extraFrameDelay = 1;
  // If there is no CFSM instance, fsm_ stays null and StateGet reports FocusIdle, so Stop then
  // skips the parking move.
  if (CFSM::instance != nullptr) {
    fsm_ = CFSM::instance->Create(icFSMDefinitionFocus, NameAppend("FSMFocus"), this,
                                  focus_fsm::FocusIdle, 8, DbgLevelGet());
  }
}

CLensCtrlAfDrv::~CLensCtrlAfDrv() {
  delete moveCtrl;
  ReturnDelayedUpdates("~CLensCtrlAfDrv");
  if (fsm_ != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(fsm_);
  if (metaDataBuffer != nullptr) metaDataBuffer->Release();
}

// A timer already held is kept, so calling Start again doesn't take a second one. Failing to get
// one returns 1, but the metadata, position ids and run-time state are still reset. A channel
// without an actuator needs no timer and returns 0.
int CLensCtrlAfDrv::Start() {
  int result = 0;
  if (actuator != nullptr && stepTimer == nullptr) {
    if (CSystemConfigurator::instance != nullptr) {
      stepTimer = CSystemConfigurator::instance->ISPTimerGet();
    }
    if (stepTimer == nullptr) {
      VRN_ERROR("%s: %s: Could not get AF step timer\n", NameGet(), "Start");
      result = 1;
    }
  }
  ForgetMetaData();
  positionIdInEffect = kPositionIdNone;
  positionIdRequested = kPositionIdNone;
  FocusRunTimeInit();
  return result;
}

void CLensCtrlAfDrv::FocusRunTimeInit() {
  if (actuator != nullptr) {
    const uint32_t settling = actuator->SettlingTimeGet();
    moveCtrl->infinitySettings.vcmSoftLandingDelay = settling;
    moveCtrl->macroSettings.vcmSoftLandingDelay = settling;
    CAutoFocusSoftwareSlewRateConfigGet config{};
    actuator->SoftwareSlewRateControlConfigGet(&config, true);
    LoadDirection(moveCtrl->infinitySettings, config);
    // Cleared between the two reads so that a field the actuator leaves unwritten for the macro
    // direction reads as 0 and not as the infinity direction's value.
    config = {};
    actuator->SoftwareSlewRateControlConfigGet(&config, false);
    LoadDirection(moveCtrl->macroSettings, config);
  }
  // Moves still waiting from an earlier run go back to the pool, so their records can be used by
  // the new one.
  ReturnDelayedUpdates("FocusRunTimeInit");
  usPerFrame = 0;
  metaDataTime = 0;
  updateStartTime = 0;
  // Both stamps come from one clock reading, so the blanking time minus the frame start is exactly
  // 0 until the first real blanking.
  frameStartTime = IspTimeCodeGet();
  vBlankTime = frameStartTime;
}

int CLensCtrlAfDrv::FocusStart(CBuffer* buffer) {
  if (buffer == nullptr || buffer->DataGet().size() < sizeof(q6isp::sMetaData)) return 1;
  // The buffer is retained because metaData points straight into its bytes. The size check above
  // must come first, since TakeMetaData casts without checking.
  TakeMetaData(buffer, true);
  focusStarted = 1;
  q6isp::sAFMetaData& section = af_section::Of(*metaData);
  PrepareFocusSection(section);
  if (actuator == nullptr) return 0;
  const uint16_t stop = moveCtrl->stopPosition;
  const bool standby = InStandby();
  // Restores the position saved by PrepareToStop. With stop 300 and an active device at 0 a move
  // is filed; already at 300, none is. With stop 0 an active device is left where it is. In
  // standby a move is filed in every case, even to the code the device already reports.
  if ((stop != 0 || standby) && (actuator->CurrentPositionGet() != stop || standby)) {
    if (FileUpdate(stop, "FocusStart") != 0) {
      VRN_ERROR("%s: %s: focus position update failed", NameGet(), "FocusStart");
      return 1;
    }
  }
  return 0;
}

void CLensCtrlAfDrv::PrepareFocusSection(q6isp::sAFMetaData& section) {
  af_section::afRequestBits(section) = 0;
  af_section::afPendingBits(section) = 0;
  af_section::afSequence(section) = 0;
  section.afStopPosition = moveCtrl->stopPosition;
  // Current and previous position get the same value, so the first frame shows no movement between
  // them. Without an actuator both are 0.
  const uint16_t position = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  af_section::afLensPosition(section) = position;
  af_section::afPrevLensPosition(section) = position;
  af_section::afLensMoving(section) = 0;
  af_section::afMovePending(section) = 0;
  section.afPositionId = kPositionIdNone;
  section.positionRequest = 0xFFFFFFFF;
  // What the focus filter's first request writes again.
  af_section::afFocusMode(section) = 0;
  section.afValid = 0;
  section.afFlags = 0;
  section.afForceFlag = 0;
  section.afExtraFrame = 0;
  section.afReferencePosition = 0;
  section.afLargeMoveThreshold = 0;
  section.afWindowEnd = 0;
  section.afMoveMode = 0;
}

/// Files a move to `target` with no extra frame and the frame's sequence.
int CLensCtrlAfDrv::FileUpdate(uint16_t target, const char* operation) {
  // The record is owned here only until ProcessAFSensitiveUpdate takes it, which either returns it
  // to the pool or keeps it in the delayed list. An empty pool gives 1 and no move.
  auto* update = static_cast<sLCTimeSensitiveUpdate*>(updatePool.Get());
  if (update == nullptr) {
    VRN_ERROR("%s: %s: Update rejected, update queue returned NULL", NameGet(), operation);
    return 1;
  }
  *update = {};
  // The whole section is copied first and the target written over it afterwards; the other order
  // would lose the target. Without metadata the rest of the request stays zero.
  if (metaData != nullptr) update->request = af_section::Of(*metaData);
  af_section::afTargetPosition(update->request) = target;
  update->request.afExtraFrame = 0;
  ProcessAFSensitiveUpdate(update);
  return 0;
}

int CLensCtrlAfDrv::PrepareToStop() {
  // Must be read before the parking move below, or the position saved for the next FocusStart
  // would be that of the parked lens.
  moveCtrl->stopPosition = actuator != nullptr ? actuator->CurrentPositionGet() : 0;
  if (StateGet() != focus_fsm::FocusIdle) {
    // Stopping the timer ends the timed steps. The posted StepElapsed takes the place of the one
    // the timer would have caused, so the machine goes on with softLanding set.
    if (stepTimer != nullptr) stepTimer->Stop();
    moveCtrl->softLanding = 1;
    if (fsm_ != nullptr) CFSM::PostCallback(fsm_, focus_fsm::StepElapsed);
  }
  StartMoveToPosition(0, true);
  return 0;
}

// Only a moving or waking lens is parked from here. One still parking gives 1, yet the focus flag
// and metadata are cleared in that case too.
int CLensCtrlAfDrv::Stop() {
  int result = 0;
  const int state = StateGet();
  if (state == focus_fsm::FocusParking) {
    VRN_ERROR("%s: %s: Unexpected focus still parking", NameGet(), "Stop");
    result = 1;
  } else if (state != focus_fsm::FocusIdle) {
    PrepareToStop();
  }
  focusStarted = 0;
  ForgetMetaData();
  return result;
}

void CLensCtrlAfDrv::TakeMetaData(CBuffer* buffer, bool retain) {
  // Retain comes before Release because the same buffer may be passed twice; releasing first could
  // drop its last reference. With retain false only the raw pointer is kept, valid no longer than
  // the caller's own hold on the buffer.
  if (retain) buffer->Retain();
  if (metaDataBuffer != nullptr) metaDataBuffer->Release();
  metaDataBuffer = retain ? buffer : nullptr;
  metaData = reinterpret_cast<q6isp::sMetaData*>(buffer->DataGet().data());
}

void CLensCtrlAfDrv::ForgetMetaData() {
  metaData = nullptr;
  if (metaDataBuffer != nullptr) metaDataBuffer->Release();
  metaDataBuffer = nullptr;
}

void CLensCtrlAfDrv::ReturnDelayedUpdates(const char* operation) {
  while (auto* update = static_cast<sLCTimeSensitiveUpdate*>(delayedList.Get())) {
    if (operation != nullptr) {
      VRN_WARNING("%s: %s: Drop residule AF queue entry tgt %u", NameGet(), operation,
                  static_cast<unsigned>(af_section::afTargetPosition(update->request)));
    }
    // The target is logged before this, as the record belongs to the pool again once returned.
    updatePool.Return(update);
  }
}

void CLensCtrlAfDrv::StopAndReturnTimer() {
  if (stepTimer == nullptr) return;
  // Stopped before it is handed back, so the configurator doesn't receive a running timer.
  // Clearing the pointer makes a second call do nothing and lets Start take a timer again.
  stepTimer->Stop();
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->ISPTimerReturn(stepTimer);
  }
  stepTimer = nullptr;
}

void CLensCtrlAfDrv::TimerISRCallBack(uint64_t /*value*/, void* driver) {
  KS_ISRsignal(static_cast<CLensCtrlAfDrv*>(driver)->timerSemaphore);
}

uint32_t CLensCtrlAfDrv::ApsRunMode() const {
  return CLensService::instance != nullptr ? CLensService::instance->GetApsRunMode(channel) : 0;
}

bool CLensCtrlAfDrv::InStandby() const {
  // The device's power state: 1 standby, 2 active.
  return actuator != nullptr && actuator->PowerStateGet() == 1;
}

int CLensCtrlAfDrv::StateGet() const {
  return fsm_ != nullptr ? CFSM::Get(fsm_) : focus_fsm::FocusIdle;
}
