// The node's state machine: the client managers' requests, the readiness check, the default state
// change, the power and I/O requests and the transition engine behind properties 111 and 112.
#include <cstdlib>

#include "zizov/audio/core/Node.h"

namespace audio {

namespace ap = audio_property;

namespace {
bool IsRequestableState(FourCC s) {
  return s == state::kIdle || s == state::kPreWarm0 || s == state::kPreWarm1 ||
         s == state::kPowered || s == state::kRunning;
}
}  // namespace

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

Status VelmoAOPAudioNode::_checkIfReadyForStateChange(FourCC clientId, FourCC req, bool* outUp) {
  FourCC clientState = state::kUndefined;
  const Status status = [&]() -> Status {
    AUDIO_REQUIRE(IsRequestableState(req), kBadArgument);
    VelmoAOPAudioClientInfo::Slot* ci = nullptr;
    SPU_TRY(clientInfo_.slotOf(clientId, ci));
    AUDIO_REQUIRE_AS(ci->registered != 0, "ci.mRegistered", kInternal);
    clientState = ci->requested;
    const int clientCur = StateOrdinal(clientState);
    const int clientReq = StateOrdinal(req);
    AUDIO_REQUIRE_AS(std::abs(clientCur - clientReq) <= 1,
                     "abs(clientCurState.ord() - clientReqState.ord()) <= 1", kNotPermitted);
    if (outUp != nullptr) *outUp = clientCur < clientReq;
    const int cur = StateOrdinal(state());
    const int curReq = StateOrdinal(requestedState());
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
  FourCC newSt = state::kError;
  for (uint32_t i = 0; i < managers->count() && i < VelmoAOPAudioClientInfo::kCapacity; ++i) {
    const VelmoAOPAudioClientInfo::Slot& s = clientInfo_.slot(i);
    if (s.registered != 0 && StateOrdinal(s.requested) > StateOrdinal(newSt)) newSt = s.requested;
  }
  const bool pendingChange = requestedState() != cur;
  AUDIO_REQUIRE_AS(false == pendingChange || requestedState() == newSt,
                   "false == _stateChangePending() || "
                   "mPropertyTable[AudioNodeProperties::kRequestedState].value == newSt",
                   kError);
  if (newSt == requestedState()) return kOk;
  const uint32_t type = ChangeTypeFor(newSt, StateOrdinal(cur) < StateOrdinal(newState));
  AUDIO_REQUIRE(type != 0, kInternal);
  setValue(ap::kRequestedState, newSt);
  const Status status = _performStateChange(type, outPending);
  // A change that failed is not under way: the next request for it runs it again, rather than
  // finding it pending and answering success with the hardware not there.
  if (status != kOk) setValue(ap::kRequestedState, state());
  return status;
}

Status VelmoAOPAudioNode::_performStateChange(uint32_t type, bool* outPending) {
  *outPending = false;
  const FourCC targetNodeState = ChangeTarget(type);
  AUDIO_REQUIRE_AS(!(targetNodeState == state::kUndefined || targetNodeState == state::kError),
                   "!(targetNodeState == kStateUndefined || targetNodeState == kStateError)",
                   kInternal);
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

Status VelmoAOPAudioNode::_powerEnable(bool* outPending) {
  const FourCC s = state();
  if (s == state::kRunning || s == state::kPowered) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s == state::kIdle, kInternal);
  uint32_t one = 1;
  SPU_TRY(_setProperty(ap::kPreWarmed, &one, sizeof one));
  *outPending = state() != state::kPowered;
  return kOk;
}

Status VelmoAOPAudioNode::_powerDisable(bool* outPending) {
  const FourCC s = state();
  if (s == state::kIdle) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s != state::kRunning, kBusy);
  AUDIO_REQUIRE(s == state::kPowered, kInternal);
  uint32_t zero = 0;
  SPU_TRY(_setProperty(ap::kPreWarmed, &zero, sizeof zero));
  *outPending = state() != state::kIdle;
  return kOk;
}

Status VelmoAOPAudioNode::_startIO(bool* outPending) {
  const FourCC s = state();
  AUDIO_REQUIRE(s != state::kIdle, kNotReady);
  if (s == state::kRunning) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s == state::kPowered, kInternal);
  uint32_t one = 1;
  SPU_TRY(_setProperty(ap::kIORunning, &one, sizeof one));
  *outPending = state() != state::kRunning;
  return kOk;
}

Status VelmoAOPAudioNode::_stopIO(bool* outPending) {
  const FourCC s = state();
  if (s == state::kIdle || s == state::kPowered) {
    *outPending = false;
    return kOk;
  }
  AUDIO_REQUIRE(s == state::kRunning, kInternal);
  uint32_t zero = 0;
  SPU_TRY(_setProperty(ap::kIORunning, &zero, sizeof zero));
  *outPending = state() != state::kPowered;
  return kOk;
}

bool VelmoAOPAudioNode::_powerEnableRequest() { return PowerRequestAllowed("enable"); }

bool VelmoAOPAudioNode::_powerDisableRequest() { return PowerRequestAllowed("disable"); }

bool VelmoAOPAudioNode::PowerRequestAllowed(const char* direction) {
  // Either way a request in flight must not be contradicted: a power-up while "idle", a
  // power-down while "pwrd".
  const FourCC s = state();
  if (s == state::kRunning) {
    AUDIO_LOG(
        "Power %s request on node '%c%c%c%c' ignored (io running), state <%c%c%c%c>, iorun %d",
        direction, AUDIO_FCC(getIdentifier()), AUDIO_FCC(s), isIORunning() ? 1 : 0);
    return false;
  }
  if (s == state::kPowered) return isPreWarmed();
  if (s == state::kIdle) return !isPreWarmed();
  return false;
}

bool VelmoAOPAudioNode::_isPoweredIdle() { return state() == state::kPowered && !isIORunning(); }

Status VelmoAOPAudioNode::Run(Status (VelmoAOPAudioNode::*hook)(bool*), FourCC done,
                              FourCC pending) {
  bool isPending = false;
  SPU_TRY((this->*hook)(&isPending));
  setValue(ap::kState, isPending ? pending : done);
  return kOk;
}

Status VelmoAOPAudioNode::TransitionFromIdle(FourCC target) {
  if (target == state::kPowered)
    return Run(&VelmoAOPAudioNode::_powerUp, state::kPowered, state::kIdle);
  if (target != state::kIdle) return kNotPermitted;
  if (isPreWarmed())  // A power-up is in flight.
    return Run(&VelmoAOPAudioNode::_powerDown, state::kIdle, state::kPowered);
  return kOk;
}

Status VelmoAOPAudioNode::TransitionFromPowered(FourCC target) {
  if (target == state::kRunning)
    return Run(&VelmoAOPAudioNode::_startAudio, state::kRunning, state::kPowered);
  if (target == state::kIdle)
    return Run(&VelmoAOPAudioNode::_powerDown, state::kIdle, state::kPowered);
  if (target != state::kPowered) return kNotPermitted;
  if (!isPreWarmed())  // A power-down is in flight.
    return Run(&VelmoAOPAudioNode::_powerUp, state::kPowered, state::kIdle);
  if (isIORunning())  // A start is in flight.
    return Run(&VelmoAOPAudioNode::_stopAudio, state::kPowered, state::kPowered);
  return kOk;
}

Status VelmoAOPAudioNode::TransitionFromRunning(FourCC target) {
  if (target == state::kPowered)
    return Run(&VelmoAOPAudioNode::_stopAudio, state::kPowered, state::kRunning);
  if (target != state::kRunning) return kNotPermitted;
  if (!isIORunning())  // A stop is in flight.
    return Run(&VelmoAOPAudioNode::_startAudio, state::kRunning, state::kRunning);
  return kOk;
}

Status VelmoAOPAudioNode::_stateTransistion(FourCC target) {
  const FourCC s = state();
  Status status = kInternal;
  if (s == state::kIdle) status = TransitionFromIdle(target);
  if (s == state::kPowered) status = TransitionFromPowered(target);
  if (s == state::kRunning) status = TransitionFromRunning(target);
  if (status == kNotPermitted) {
    AUDIO_LOG("AudioNode::_stateTransistion('%c%c%c%c') <%c%c%c%c, state: %c%c%c%c> failed: 0x%x",
              AUDIO_FCC(target), AUDIO_FCC(getIdentifier()), AUDIO_FCC(s), status);
  }
  if (status != kOk) RecordProfileEvent(11, getIdentifier(), s, target);
  return status;
}

Status VelmoAOPAudioNode::_forceReset() {
  const FourCC s = state();
  if (s == state::kRunning) {
    if (const Status r = _stateTransistion(state::kPowered); r != kOk) (void)AUDIO_FAIL(r);
    if (const Status r = _stateTransistion(state::kIdle); r != kOk) (void)AUDIO_FAIL(r);
  } else if (s == state::kPowered) {
    if (const Status r = _stateTransistion(state::kIdle); r != kOk) (void)AUDIO_FAIL(r);
  } else if (s != state::kIdle) {
    AUDIO_LOG("AudioNode() '%c%c%c%c' cannot reset from state '%c%c%c%c'\n",
              AUDIO_FCC(getIdentifier()), AUDIO_FCC(s));
  }
  setValue(ap::kPreWarmed, 0);
  setValue(ap::kIORunning, 0);
  return kOk;
}

}  // namespace audio
