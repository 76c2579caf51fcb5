#include "zizov/audio/core/Chain.h"

#include <cstdlib>

namespace audio {

namespace cp = ClientManagerProperties;

VelmoAOPAudioChain::VelmoAOPAudioChain(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                       AudioNodeList& nodes)
    : VelmoAOPAudioNodeBase(identifier, kChainClass, table, true), nodes_(nodes) {
  setValue(cp::kState, AudioNodeStates::kStateIdle);
  setValue(cp::kRequestedState, AudioNodeStates::kStateIdle);
  table.bindData(cp::kCurrentPowerRequest, &currentRequest_, sizeof currentRequest_,
                 PropertyAccess::kReadWrite);
}

ClientPowerRequest VelmoAOPAudioChain::MakeRequest(FourCC chain, FourCC state, uint32_t client,
                                                   PowerRequestCompletion completion) {
  ClientPowerRequest request{};
  request.target = chain;
  request.client = client;
  request.state = state;
  request.completion = reinterpret_cast<uintptr_t>(completion);
  return request;
}

Status VelmoAOPAudioChain::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  const FourCC id = getIdentifier();
  SPU_TRY(nodes_.forEach([id](VelmoAOPAudioNode& an) {
    if (const Status s = an.registerClientManager(id); s != kOk)
      return ExpFailed(__FILE_NAME__, __LINE__, "init",
                       "an->registerClientManager(mPropertyTable[NodeProperties::kIdentifier]"
                       ".value)",
                       s);
    return kOk;
  }));
  return VelmoAOPAudioNodeBase::init(provider, runLoop);
}

Status VelmoAOPAudioChain::getProperty(uint32_t id, void* out, size_t* inoutSize) {
  if (id != cp::kNodes) return VelmoAOPAudioNodeBase::getProperty(id, out, inoutSize);
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
  const size_t sz = *inoutSize;
  AUDIO_EXPECT_AS(nodes_.toSelector32Vec(out, sz), "mNodes.toSelector32Vec(outPropertyData, sz)");
  return kOk;
}

Status VelmoAOPAudioChain::setProperty(uint32_t id, const void* data, size_t size) {
  const Status status = VelmoAOPAudioNodeBase::setProperty(id, data, size);
  DrainDeferred();
  return status;
}

Status VelmoAOPAudioChain::handleEvent(uint32_t kind, uint64_t v) {
  const Status status = VelmoAOPAudioNodeBase::handleEvent(kind, v);
  DrainDeferred();
  return status;
}

Status VelmoAOPAudioChain::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id != cp::kCurrentPowerRequest) return VelmoAOPAudioNodeBase::_setProperty(id, data, size);
  // A request of any other size is refused: a short one would be read past its end.
  const ClientPowerRequest* request = nullptr;
  ClientPowerRequest copy;
  if (size == sizeof copy) {
    std::memcpy(&copy, data, sizeof copy);
    request = &copy;
  }
  AUDIO_EXPECT(_processStateChangeRequest(request));
  return request != nullptr ? kOk : kBadArgument;
}

Status VelmoAOPAudioChain::_processStateChangeRequest(const ClientPowerRequest* req) {
  const FourCC cur = value(cp::kState);
  const FourCC requested = value(cp::kRequestedState);
  if (req == nullptr) {
    (void)PtrFailed(__FILE_NAME__, __LINE__, __func__, "req", kBadArgument);
    return kOk;
  }
  const FourCC target = req->state;
  RecordProfileEvent(22, getIdentifier(), req->client, cur, target);
  Status result = VelmoAOPAudioNodeBase::_setProperty(cp::kCurrentPowerRequest, req, sizeof *req);
  if (result == kOk) {
    if (cur != requested) {
      AUDIO_LOG("Chain cannot perform power change when busy");
      result = kBusy;
    } else {
      result = StepToward(target);
    }
  }
  if (result != kOk) {
    AUDIO_LOG(
        "Client req to change state '%c%c%c%c'->'%c%c%c%c' failed with 0x%x, cur req state "
        "'%c%c%c%c'",
        AUDIO_FCC(cur), AUDIO_FCC(target), result, AUDIO_FCC(requested));
  }
  if (currentRequest_.target != 0) Defer(currentRequest_, result);
  currentRequest_ = ClientPowerRequest{};
  return result;
}

Status VelmoAOPAudioChain::StepToward(FourCC target) {
  while (value(cp::kState) != target) {
    const FourCC before = value(cp::kState);
    const FourCC next = NextStateToward(before, target);
    SPU_TRY(_processSingleStepStateChange(next));
    // A step that a node finishes later leaves the chain where it was, one request ahead.
    if (value(cp::kState) == before) break;
  }
  return kOk;
}

Status VelmoAOPAudioChain::_processSingleStepStateChange(FourCC reqSt) {
  const FourCC curSt = value(cp::kState);
  AUDIO_REQUIRE_AS(std::abs(StateOrdinal(curSt) - StateOrdinal(reqSt)) <= 1,
                   "abs(curSt.ord() - reqSt.ord()) <= 1", kNotPermitted);
  SPU_TRY(_checkIfReadyForStateChange(reqSt));
  setValue(cp::kRequestedState, reqSt);
  bool pending = false;
  return _performStateChange(reqSt, &pending);
}

Status VelmoAOPAudioChain::_checkIfReadyForStateChange(FourCC s) {
  const FourCC id = getIdentifier();
  return nodes_.forEach(
      [&](VelmoAOPAudioNode& an) { return an.checkIfReadyForStateChange(id, s, nullptr); });
}

Status VelmoAOPAudioChain::RequestFromNodes(const AudioNodeList& list, FourCC inNewState,
                                            bool* outPending, const char* failure) {
  const FourCC id = getIdentifier();
  *outPending = false;
  return list.forEach([&](VelmoAOPAudioNode& an) {
    bool fPending = false;
    if (const Status s = an.requestStateChange(id, inNewState, &fPending); s != kOk)
      return ExpFailed(__FILE_NAME__, __LINE__, "_performStateChange", failure, s);
    *outPending = *outPending || fPending;
    return kOk;
  });
}

Status VelmoAOPAudioChain::_performStateChange(FourCC inNewState, bool* outPending) {
  SPU_TRY(RequestFromNodes(nodes_, inNewState, outPending,
                           "an->requestStateChange(mPropertyTable[NodeProperties::kIdentifier]"
                           ".value, inNewState, fPending)"));
  if (!*outPending) AUDIO_EXPECT(_performStateChangeComplete(inNewState));
  return kOk;
}

Status VelmoAOPAudioChain::_performStateChangeComplete(FourCC s) {
  setValue(cp::kState, s);
  return kOk;
}

bool VelmoAOPAudioChain::isPoweredIdle() {
  return nodes_.forEach([](VelmoAOPAudioNode& an) { return an.isPoweredIdle() ? kOk : kError; }) ==
         kOk;
}

bool VelmoAOPAudioChain::powerRequestAllowed(bool up) {
  return nodes_.forEach([up](VelmoAOPAudioNode& an) {
    return (up ? an.powerEnableRequest() : an.powerDisableRequest()) ? kOk : kError;
  }) == kOk;
}

void VelmoAOPAudioChain::setCookie(uint64_t v) {
  (void)nodes_.forEach([v](VelmoAOPAudioNode& an) {
    an.setCookie(v);
    return kOk;
  });
}

Status VelmoAOPAudioChain::setNodesEnabled(bool flag) {
  const uint8_t byte = flag ? 1 : 0;
  return nodes_.forEach(
      [byte](VelmoAOPAudioNode& an) { return an.setProperty(audio_property::kEnabled, &byte, 1); });
}

Status VelmoAOPAudioChain::_powerEnable(bool enable, bool* outPending) {
  *outPending = false;
  return nodes_.forEach([&](VelmoAOPAudioNode& an) {
    bool pending = false;
    if (enable)
      AUDIO_EXPECT_AS(an.powerEnable(&pending), "an->powerEnable(pending)");
    else
      AUDIO_EXPECT_AS(an.powerDisable(&pending), "an->powerDisable(pending)");
    *outPending = *outPending || pending;
    return kOk;
  });
}

Status VelmoAOPAudioChain::_ioEnable(bool enable, bool* outPending) {
  *outPending = false;
  return nodes_.forEach([&](VelmoAOPAudioNode& an) {
    bool pending = false;
    if (enable)
      AUDIO_EXPECT_AS(an.startIO(&pending), "an->startIO(pending)");
    else
      AUDIO_EXPECT_AS(an.stopIO(&pending), "an->stopIO(pending)");
    *outPending = *outPending || pending;
    return kOk;
  });
}

Status VelmoAOPAudioChain::_forceReset() {
  return nodes_.forEach([](VelmoAOPAudioNode& an) { return an.forceReset(); });
}

void VelmoAOPAudioChain::Defer(const ClientPowerRequest& request, Status result) {
  kernel::LockGuard guard(deferredLock_);
  DeferredRecord& record = deferred_[deferredWrite_];
  if (record.kind != 0) return;  // Full: the completion is dropped.
  record = {
      .kind = kCompletionKind, .reserved = 0, .request = request, .result = result, .reserved2 = 0};
  deferredWrite_ = (deferredWrite_ + 1) % kDeferredSlots;
}

void VelmoAOPAudioChain::DrainDeferred() {
  for (;;) {
    DeferredRecord record;
    {
      kernel::LockGuard guard(deferredLock_);
      if (deferred_[deferredRead_].kind == 0) return;
      record = deferred_[deferredRead_];
      deferred_[deferredRead_].kind = 0;
      deferredRead_ = (deferredRead_ + 1) % kDeferredSlots;
    }
    if (record.kind != kCompletionKind) continue;
    RecordProfileEvent(23, getIdentifier(), record.request.client, record.result);
    const uint64_t completion = record.request.completion;
    if (completion != 0)
      reinterpret_cast<PowerRequestCompletion>(static_cast<uintptr_t>(completion))(record.result,
                                                                                   &record.request);
  }
}

VelmoAOPAudioSequenceChain::VelmoAOPAudioSequenceChain(FourCC identifier,
                                                       VelmoAOPAudioPropertyTable& table,
                                                       AudioNodeList& nodes,
                                                       AudioNodeList* defaultDownChangeSequence)
    : VelmoAOPAudioChain(identifier, table, nodes),
      mDefaultDownChangeSequence(defaultDownChangeSequence) {}

Status VelmoAOPAudioSequenceChain::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  SPU_TRY(VelmoAOPAudioChain::init(provider, runLoop));
  if (sequenceCount_ != 0) AUDIO_REQUIRE_PTR(mStateSequences, kBadArgument);
  for (uint32_t i = 0; i < sequenceCount_; ++i) {
    AUDIO_REQUIRE_PTR(mStateSequences[i].sequence, kBadArgument);
    AUDIO_REQUIRE_AS(checkIfInNodeSet(*mStateSequences[i].sequence),
                     "checkIfInNodeSet(mStateSequences[i].sequence)", kNoDevice);
  }
  if (mDefaultDownChangeSequence != nullptr)
    AUDIO_REQUIRE(checkIfInNodeSet(*mDefaultDownChangeSequence), kNoDevice);
  return kOk;
}

bool VelmoAOPAudioSequenceChain::checkIfInNodeSet(const AudioNodeList& list) {
  for (VelmoAOPAudioNode* node : list.nodes()) {
    bool found = false;
    for (VelmoAOPAudioNode* member : nodeSet().nodes()) found = found || member == node;
    if (!found) {
      AUDIO_LOG("SequenceChain<%c%c%c%c>::checkIfInNodeSet node<%c%c%c%c> not found in NodeSet",
                AUDIO_FCC(getIdentifier()), AUDIO_FCC(node != nullptr ? node->getIdentifier() : 0));
      return false;
    }
  }
  return true;
}

const AudioNodeList* VelmoAOPAudioSequenceChain::SequenceFor(uint32_t changeType, bool up) {
  const AudioNodeList* list = nullptr;
  for (uint32_t i = 0; i < sequenceCount_; ++i) {
    if (mStateSequences[i].changeType == changeType) list = mStateSequences[i].sequence;
  }
  if (list != nullptr) return list;
  return up ? &nodeSet() : mDefaultDownChangeSequence;
}

Status VelmoAOPAudioSequenceChain::_getStateChangeType(FourCC inNewState, uint32_t& outType) {
  uint32_t cur = 0;
  if (getProperty32(cp::kState, &cur) != kOk) return kError;
  outType = 0;
  if (StateOrdinal(inNewState) == StateOrdinal(cur)) return kOk;
  outType = ChangeTypeFor(inNewState, StateOrdinal(cur) < StateOrdinal(inNewState));
  if (outType == 0) return AUDIO_FAIL(kInternal);
  return kOk;
}

Status VelmoAOPAudioSequenceChain::_isSteppingUp(FourCC inNewState, bool& outUp) {
  uint32_t cur = 0;
  if (getProperty32(cp::kState, &cur) != kOk) return kError;
  outUp = StateOrdinal(cur) < StateOrdinal(inNewState);
  return kOk;
}

Status VelmoAOPAudioSequenceChain::_performStateChange(FourCC inNewState, bool* outPending) {
  uint32_t currStateChangeTy = 0;
  AUDIO_EXPECT(_getStateChangeType(inNewState, currStateChangeTy));
  bool isDirUp = false;
  AUDIO_EXPECT(_isSteppingUp(inNewState, isDirUp));
  const AudioNodeList* list = SequenceFor(currStateChangeTy, isDirUp);
  if (list == nullptr) {
    AUDIO_EXPECT(super::_performStateChange(inNewState, outPending));
    return kOk;
  }
  SPU_TRY(RequestFromNodes(*list, inNewState, outPending,
                           "an->requestStateChange(getIdentifier(), inNewState, fPending)"));
  if (!*outPending) return _performStateChangeComplete(inNewState);
  return kOk;
}

}  // namespace audio
