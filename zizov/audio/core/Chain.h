// A chain is a client manager: it stands for one use of the audio hardware and moves its set of
// nodes through the power states together, one ordinal at a time, checking each node first. A
// node serves several chains: it follows the highest state that any of them asks for. Completions
// of client requests run from a small deferred queue once the chain's lock is released.
//
// A sequence chain may order its nodes differently for each change type, with a default order for
// steps down.
#pragma once

#include <cstring>

#include "zizov/audio/core/Node.h"
#include "zizov/wire/audio.h"

namespace audio {

using spu::audio::ClientPowerRequest;

/// How a caller inside the hub learns that its request is finished.
using PowerRequestCompletion = void (*)(Status result, const ClientPowerRequest* request);

namespace ClientManagerProperties {
inline constexpr uint32_t kState = 200, kRequestedState = 201, kCurrentPowerRequest = 202,
                          kNodes = 203;
}

inline constexpr FourCC kChainClass = Code("chAn");

class VelmoAOPAudioChain : public VelmoAOPAudioNodeBase {
 public:
  VelmoAOPAudioChain(FourCC identifier, VelmoAOPAudioPropertyTable& table, AudioNodeList& nodes);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  FourCC getState() override { return value(ClientManagerProperties::kState); }
  Status getProperty(uint32_t id, void* out, size_t* inoutSize) override;
  Status setProperty(uint32_t id, const void* data, size_t size) override;
  Status handleEvent(uint32_t kind, uint64_t value) override;

  virtual Status setChannelControl(const void* /*control*/) { return kUnsupported; }
  virtual Status getChannelControl(void* /*out*/) { return kUnsupported; }
  virtual bool isPoweredIdle();
  virtual bool powerRequestAllowed(bool up);
  virtual Status forceReset() { return _forceReset(); }
  virtual bool wantsSystemReady() { return false; }
  virtual Status systemReadyAction() { return kUnsupported; }
  virtual void setCookie(uint64_t value);
  virtual Status setNodesEnabled(bool flag);

  /// Makes a request in the form the host sends it, as a caller inside the hub.
  static ClientPowerRequest MakeRequest(FourCC chain, FourCC state, uint32_t client,
                                        PowerRequestCompletion completion = nullptr);

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;

  virtual Status _performStateChange(FourCC state, bool* outPending);
  virtual Status _performStateChangeComplete(FourCC state);
  virtual Status _processStateChangeRequest(const ClientPowerRequest* request);
  virtual Status _processSingleStepStateChange(FourCC state);
  virtual Status _checkIfReadyForStateChange(FourCC state);
  virtual Status _powerEnable(bool enable, bool* outPending);
  virtual Status _ioEnable(bool enable, bool* outPending);
  virtual Status _forceReset();

  /// Asks each node of `list` for `state`; the OR of their pending flags.
  /// Asks each node of `list` for `state`; `failure` names a refusal in the log.
  Status RequestFromNodes(const AudioNodeList& list, FourCC state, bool* outPending,
                          const char* failure);
  AudioNodeList& nodeSet() { return nodes_; }

 private:
  struct DeferredRecord {
    uint32_t kind;  ///< 0 free, 5 a power-request completion.
    uint32_t reserved;
    ClientPowerRequest request;
    Status result;
    uint32_t reserved2;
  };
  static_assert(sizeof(DeferredRecord) == 64 && offsetof(DeferredRecord, result) == 56);
  static constexpr uint32_t kDeferredSlots = 9;
  static constexpr uint32_t kCompletionKind = 5;

  void Defer(const ClientPowerRequest& request, Status result);
  void DrainDeferred();
  Status StepToward(FourCC target);

  AudioNodeList& nodes_;
  ClientPowerRequest currentRequest_{};
  DeferredRecord deferred_[kDeferredSlots]{};
  uint32_t deferredWrite_ = 0;
  uint32_t deferredRead_ = 0;
  mrl_lock deferredLock_;
};

class VelmoAOPAudioSequenceChain : public VelmoAOPAudioChain {
 public:
  struct StateSequence {
    uint32_t changeType;
    AudioNodeList* sequence;
  };

  VelmoAOPAudioSequenceChain(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                             AudioNodeList& nodes, AudioNodeList* defaultDownChangeSequence);
  void setStateSequences(const StateSequence* sequences, uint32_t count) {
    mStateSequences = sequences;
    sequenceCount_ = count;
  }

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  virtual bool checkIfInNodeSet(const AudioNodeList& list);

 protected:
  using super = VelmoAOPAudioChain;

  Status _performStateChange(FourCC state, bool* outPending) override;

 private:
  /// The change type of the step to `state` from the chain's current state, 0 for none.
  Status _getStateChangeType(FourCC state, uint32_t& outType);
  /// Whether the step to `state` goes up from the chain's current state.
  Status _isSteppingUp(FourCC state, bool& outUp);
  const AudioNodeList* SequenceFor(uint32_t changeType, bool up);

  const StateSequence* mStateSequences = nullptr;
  AudioNodeList* mDefaultDownChangeSequence;
  uint32_t sequenceCount_ = 0;
};

}  // namespace audio
