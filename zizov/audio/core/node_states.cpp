// The node's state machine: the client managers' requests, the readiness check, the default state
// change, the power and I/O requests and the transition engine behind properties 111 and 112.
#include <cstdlib>

#include "zizov/audio/core/Node.h"

namespace audio {

namespace ap = audio_property;

namespace {
// The states a client may ask for. "err " and "init" are left out although StateOrdinal ranks
// them, so the ordinal arithmetic alone would not turn them away.
bool IsRequestableState(FourCC s) {
  return s == AudioNodeStates::kStateIdle || s == AudioNodeStates::kStatePreWarm0 ||
         s == AudioNodeStates::kStatePreWarm1 || s == AudioNodeStates::kStatePowered ||
         s == AudioNodeStates::kStateRunning;
}
}  // namespace

// The public methods take the node's lock and call the underscore form, which does not lock. Code
// that already holds the lock can call the underscore form directly; other callers must come
// through here.
Status VelmoAOPAudioNode::checkIfReadyForStateChange(FourCC clientId, FourCC s, bool* outUp) {
  kernel::RecursiveLockGuard guard(lock());
  return _checkIfReadyForStateChange(clientId, s, outUp);
}

Status VelmoAOPAudioNode::requestStateChange(FourCC clientId, FourCC s, bool* outPending) {
  kernel::RecursiveLockGuard guard(lock());
  return _requestStateChange(clientId, s, outPending);
}

void VelmoAOPAudioNode::LogRefusedCheck(FourCC clientId, FourCC request, Status status,
                                        FourCC clientState) {
  AUDIO_LOG(
      "AudioNode<%c%c%c%c>::_checkIfReadyForStateChange('%c%c%c%c', '%c%c%c%c') failed 0x%x, cs "
      "'%c%c%c%c' client cs '%c%c%c%c'",
      AUDIO_FCC(getIdentifier()), AUDIO_FCC(clientId), AUDIO_FCC(request), status,
      AUDIO_FCC(state()), AUDIO_FCC(clientState));
}

// Tests a request without storing it. _requestStateChange does not call this, so a caller has to
// ask first. A refusal leaves the lambda and gets one log line, with the client state as "undf"
// when the slot was not reached.
Status VelmoAOPAudioNode::_checkIfReadyForStateChange(FourCC clientId, FourCC req, bool* outUp) {
  FourCC clientState = AudioNodeStates::kStateUndefined;
  const Status status = [&]() -> Status {
    AUDIO_REQUIRE(IsRequestableState(req), kBadArgument);
    VelmoAOPAudioClientInfo::Slot* slot = nullptr;
    SPU_TRY(clientInfo_.slotOf(clientId, slot));
    const VelmoAOPAudioClientInfo::Slot& ci = *slot;
    AUDIO_REQUIRE(ci.mRegistered, kInternal);
    clientState = ci.requested;
    const int clientCur = StateOrdinal(clientState);
    const int clientReq = StateOrdinal(req);
    // A client moves at most one ordinal at a time. From "idle" (2) it may ask for "pw0 " (3), but
    // "pwrd" (5) is three away and gives kNotPermitted. Asking for its present state passes this
    // test, with outUp false.
    AUDIO_REQUIRE_AS(std::abs(clientCur - clientReq) <= 1,
                     "abs(clientCurState.ord() - clientReqState.ord()) <= 1", kNotPermitted);
    if (outUp != nullptr) *outUp = clientCur < clientReq;
    const int cur = StateOrdinal(state());
    const int curReq = StateOrdinal(requestedState());
    // A settled node can go one step above its own state: at "idle" (2), up to 3. While a change
    // is under way the limit is its target, so with "pw0 " requested from "idle" a client may ask
    // for 3 or less and anything higher is kBusy.
    if (cur == curReq) {
      AUDIO_REQUIRE_AS(clientReq <= cur + 1, "clientReqState.ord() <= curState.ord() + 1",
                       kNotPermitted);
    } else {
      AUDIO_REQUIRE_AS(clientReq <= curReq, "clientReqState.ord() <= curReqState.ord()", kBusy);
    }
    return kOk;
  }();
  if (status != kOk) LogRefusedCheck(clientId, req, status, clientState);
  return status;
}

Status VelmoAOPAudioNode::_requestStateChange(FourCC clientId, FourCC newState, bool* outPending) {
  *outPending = false;
  const FourCC cur = state();
  VelmoAOPAudioClientInfo::Slot* slot = nullptr;
  if (StateOrdinal(newState) < 0) {
    (void)::audio::CondFailed(__FILE_NAME__, __LINE__, __func__, "inStateOrd.valid()",
                              kBadArgument);
  } else if (clientInfo_.slotOf(clientId, slot) == kOk) {
    slot->requested = newState;
  }
  NodeList* managers = clientInfo_.managers();
  AUDIO_REQUIRE_PTR(managers, kInternal);
  // The node follows its most demanding registered client. With one asking for "pwrd" (5) and
  // another dropping to "idle" (2), the result stays "pwrd". The start value "err " has ordinal 0,
  // so a registered wish above it replaces it.
  FourCC newSt = AudioNodeStates::kStateError;
  for (uint32_t i = 0; i < managers->count() && i < VelmoAOPAudioClientInfo::kCapacity; ++i) {
    const VelmoAOPAudioClientInfo::Slot& s = clientInfo_.slot(i);
    if (s.mRegistered != 0 && StateOrdinal(s.requested) > StateOrdinal(newSt)) newSt = s.requested;
  }
  const bool pendingChange = requestedState() != cur;
  // One change at a time: while one is pending, only a result equal to its target passes, and the
  // next test then answers kOk without starting it again.
  AUDIO_REQUIRE_AS(false == pendingChange || requestedState() == newSt,
                   "false == _stateChangePending() || "
                   "mPropertyTable[AudioNodeProperties::kRequestedState].value == newSt",
                   kError);
  if (newSt == requestedState()) return kOk;
  const uint32_t type = ChangeTypeFor(newSt, StateOrdinal(cur) < StateOrdinal(newState));
  // Type 0 means that newSt is a state no change reaches, such as "err " when no registered client
  // asked for more.
  AUDIO_REQUIRE(type != 0, kInternal);
  // Set before the change runs, so that the node shows it as pending meanwhile;
  // _performStateChange closes the gap by bringing kState to the same value.
  setValue(ap::kRequestedState, newSt);
  const Status status = _performStateChange(type, outPending);
  // A change that failed is not under way: the next request for it runs it again, rather than
  // finding it pending and answering success with the hardware not there.
  if (status != kOk) setValue(ap::kRequestedState, state());
  return status;
}

// The default change has no hardware step, so it completes at once and leaves outPending false. Up
// and down types for one state share a target: 3 and 104 both give "pwrd".
Status VelmoAOPAudioNode::_performStateChange(uint32_t type, bool* outPending) {
  *outPending = false;
  using AudioNodeStates::kStateError, AudioNodeStates::kStateUndefined;
  const FourCC targetNodeState = ChangeTarget(type);
  AUDIO_REQUIRE(!(targetNodeState == kStateUndefined || targetNodeState == kStateError), kInternal);
  setValue(ap::kState, targetNodeState);
  return kOk;
}

Status VelmoAOPAudioNode::powerEnable(bool* outPending) {
  kernel::RecursiveLockGuard guard(lock());
  return _powerEnable(outPending);
}
Status VelmoAOPAudioNode::powerDisable(bool* outPending) {
  kernel::RecursiveLockGuard guard(lock());
  return _powerDisable(outPending);
}
Status VelmoAOPAudioNode::startIO(bool* outPending) {
  kernel::RecursiveLockGuard guard(lock());
  return _startIO(outPending);
}
Status VelmoAOPAudioNode::stopIO(bool* outPending) {
  kernel::RecursiveLockGuard guard(lock());
  return _stopIO(outPending);
}
bool VelmoAOPAudioNode::powerEnableRequest() {
  kernel::RecursiveLockGuard guard(lock());
  return _powerEnableRequest();
}
bool VelmoAOPAudioNode::powerDisableRequest() {
  kernel::RecursiveLockGuard guard(lock());
  return _powerDisableRequest();
}
bool VelmoAOPAudioNode::isPoweredIdle() {
  kernel::RecursiveLockGuard guard(lock());
  return _isPoweredIdle();
}
Status VelmoAOPAudioNode::forceReset() {
  kernel::RecursiveLockGuard guard(lock());
  return _forceReset();
}

// "runn" counts as powered, so enabling a running node succeeds without a write. Otherwise the
// node must be "idle", and outPending comes from reading the state again after the property write:
// still "idle" means the power-up has not finished.
Status VelmoAOPAudioNode::_powerEnable(bool* outPending) {
  const FourCC s = state();
  if (s == AudioNodeStates::kStateRunning || s == AudioNodeStates::kStatePowered) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s == AudioNodeStates::kStateIdle, kInternal);
  uint32_t one = 1;
  SPU_TRY(_setProperty(ap::kPreWarmed, &one, sizeof one));
  *outPending = state() != AudioNodeStates::kStatePowered;
  return kOk;
}

// I/O has to stop first: "runn" is kBusy here, so the way down is stopIO, then powerDisable once
// the state is "pwrd".
Status VelmoAOPAudioNode::_powerDisable(bool* outPending) {
  const FourCC s = state();
  if (s == AudioNodeStates::kStateIdle) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s != AudioNodeStates::kStateRunning, kBusy);
  AUDIO_REQUIRE(s == AudioNodeStates::kStatePowered, kInternal);
  uint32_t zero = 0;
  SPU_TRY(_setProperty(ap::kPreWarmed, &zero, sizeof zero));
  *outPending = state() != AudioNodeStates::kStateIdle;
  return kOk;
}

// Needs powerEnable to have finished. A power-up still in flight leaves the state "idle", which
// gives kNotReady.
Status VelmoAOPAudioNode::_startIO(bool* outPending) {
  const FourCC s = state();
  AUDIO_REQUIRE(s != AudioNodeStates::kStateIdle, kNotReady);
  if (s == AudioNodeStates::kStateRunning) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s == AudioNodeStates::kStatePowered, kInternal);
  uint32_t one = 1;
  SPU_TRY(_setProperty(ap::kIORunning, &one, sizeof one));
  *outPending = state() != AudioNodeStates::kStateRunning;
  return kOk;
}

Status VelmoAOPAudioNode::_stopIO(bool* outPending) {
  const FourCC s = state();
  if (s == AudioNodeStates::kStateIdle || s == AudioNodeStates::kStatePowered) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s == AudioNodeStates::kStateRunning, kInternal);
  uint32_t zero = 0;
  SPU_TRY(_setProperty(ap::kIORunning, &zero, sizeof zero));
  *outPending = state() != AudioNodeStates::kStatePowered;
  return kOk;
}

bool VelmoAOPAudioNode::_powerEnableRequest() { return PowerRequestAllowed(true); }

bool VelmoAOPAudioNode::_powerDisableRequest() { return PowerRequestAllowed(false); }

// Only answers whether a request may go ahead; enable picks no more than the log text. State and
// pre-warm flag must agree: "idle" with the flag clear or "pwrd" with it set gives true, while
// "idle" with it set is a power-up in flight and gives false.
bool VelmoAOPAudioNode::PowerRequestAllowed(bool enable) {
  // Either way a request in flight must not be contradicted: a power-up while "idle", a
  // power-down while "pwrd".
  const FourCC s = state();
  if (s == AudioNodeStates::kStateRunning) {
    const int ioRunning = isIORunning() ? 1 : 0;
    if (enable) {
      AUDIO_LOG(
          "Power enable request on node '%c%c%c%c' ignored (io running), state <%c%c%c%c>, iorun "
          "%d",
          AUDIO_FCC(getIdentifier()), AUDIO_FCC(s), ioRunning);
    } else {
      AUDIO_LOG(
          "Power disable request on node '%c%c%c%c' ignored (io running), state <%c%c%c%c>, iorun "
          "%d",
          AUDIO_FCC(getIdentifier()), AUDIO_FCC(s), ioRunning);
    }
    return false;
  }
  if (s == AudioNodeStates::kStatePowered) return isPreWarmed();
  if (s == AudioNodeStates::kStateIdle) return !isPreWarmed();
  return false;
}

// The second test matters during a start: the state is still "pwrd" but the I/O flag is already
// set.
bool VelmoAOPAudioNode::_isPoweredIdle() {
  return state() == AudioNodeStates::kStatePowered && !isIORunning();
}

// Calls one hook and records where it leaves the node: done when the hook has finished, pending
// when it has yet to finish. A hook that fails leaves kState to the hook, as nothing is set here.
Status VelmoAOPAudioNode::Run(Status (VelmoAOPAudioNode::*hook)(bool*), FourCC done,
                              FourCC pending) {
  bool isPending = false;
  SPU_TRY((this->*hook)(&isPending));
  setValue(ap::kState, isPending ? pending : done);
  return kOk;
}

// While a hook is pending, kState keeps the state being left and the flag shows the goal: "idle"
// with pre-warm set is on its way up. Asking for "idle" then is a reversal and powers down, with
// "pwrd" recorded if that is still pending. "runn" is refused, as it takes a step through "pwrd".
Status VelmoAOPAudioNode::TransitionFromIdle(FourCC target) {
  if (target == AudioNodeStates::kStatePowered)
    return Run(&VelmoAOPAudioNode::_powerUp, AudioNodeStates::kStatePowered,
               AudioNodeStates::kStateIdle);
  if (target != AudioNodeStates::kStateIdle) return kNotPermitted;
  if (isPreWarmed())  // A power-up is in flight.
    return Run(&VelmoAOPAudioNode::_powerDown, AudioNodeStates::kStateIdle,
               AudioNodeStates::kStatePowered);
  return kOk;
}

Status VelmoAOPAudioNode::TransitionFromPowered(FourCC target) {
  if (target == AudioNodeStates::kStateRunning)
    return Run(&VelmoAOPAudioNode::_startAudio, AudioNodeStates::kStateRunning,
               AudioNodeStates::kStatePowered);
  if (target == AudioNodeStates::kStateIdle)
    return Run(&VelmoAOPAudioNode::_powerDown, AudioNodeStates::kStateIdle,
               AudioNodeStates::kStatePowered);
  if (target != AudioNodeStates::kStatePowered) return kNotPermitted;
  if (!isPreWarmed())  // A power-down is in flight.
    return Run(&VelmoAOPAudioNode::_powerUp, AudioNodeStates::kStatePowered,
               AudioNodeStates::kStateIdle);
  // The node is "pwrd" both while this stop is pending and after it, hence the same state twice.
  if (isIORunning())  // A start is in flight.
    return Run(&VelmoAOPAudioNode::_stopAudio, AudioNodeStates::kStatePowered,
               AudioNodeStates::kStatePowered);
  return kOk;
}

Status VelmoAOPAudioNode::TransitionFromRunning(FourCC target) {
  if (target == AudioNodeStates::kStatePowered)
    return Run(&VelmoAOPAudioNode::_stopAudio, AudioNodeStates::kStatePowered,
               AudioNodeStates::kStateRunning);
  if (target != AudioNodeStates::kStateRunning) return kNotPermitted;
  if (!isIORunning())  // A stop is in flight.
    return Run(&VelmoAOPAudioNode::_startAudio, AudioNodeStates::kStateRunning,
               AudioNodeStates::kStateRunning);
  return kOk;
}

// s is read once, so one call makes at most one step: reaching "pwrd" from "idle" does not run on
// into the next test. States other than these three keep kInternal. Only kNotPermitted gets the
// log line here, but every failure gets a profile event.
Status VelmoAOPAudioNode::_stateTransistion(FourCC target) {
  const FourCC s = state();
  Status status = kInternal;
  if (s == AudioNodeStates::kStateIdle) status = TransitionFromIdle(target);
  if (s == AudioNodeStates::kStatePowered) status = TransitionFromPowered(target);
  if (s == AudioNodeStates::kStateRunning) status = TransitionFromRunning(target);
  if (status == kNotPermitted) {
    AUDIO_LOG("AudioNode::_stateTransistion('%c%c%c%c') <%c%c%c%c, state: %c%c%c%c> failed: 0x%x",
              AUDIO_FCC(target), AUDIO_FCC(getIdentifier()), AUDIO_FCC(s), status);
  }
  if (status != kOk) RecordProfileEvent(11, getIdentifier(), s, target);
  return status;
}

// Steps down in order, since "runn" cannot go straight to "idle". A step that fails is logged and
// the reset goes on to clear both flags; the result is kOk in every case.
Status VelmoAOPAudioNode::_forceReset() {
  const FourCC s = state();
  if (s == AudioNodeStates::kStateRunning) {
    if (const Status r = _stateTransistion(AudioNodeStates::kStatePowered); r != kOk)
      (void)AUDIO_FAIL(r);
    if (const Status r = _stateTransistion(AudioNodeStates::kStateIdle); r != kOk)
      (void)AUDIO_FAIL(r);
  } else if (s == AudioNodeStates::kStatePowered) {
    if (const Status r = _stateTransistion(AudioNodeStates::kStateIdle); r != kOk)
      (void)AUDIO_FAIL(r);
  } else if (s != AudioNodeStates::kStateIdle) {
    AUDIO_LOG("AudioNode() '%c%c%c%c' cannot reset from state '%c%c%c%c'\n",
              AUDIO_FCC(getIdentifier()), AUDIO_FCC(s));
  }
  setValue(ap::kPreWarmed, 0);
  setValue(ap::kIORunning, 0);
  return kOk;
}

}  // namespace audio
