// An audio node: the node base with the state machine that powers it up and down and starts and
// stops its I/O, the requests of the chains (client managers) that drive it, its upstream and
// downstream links on the data path, two stream descriptions and its I/O counters. Drivers derive
// from it and fill in the hooks (`_powerUp`, `_startAudio`, `_readInputFrames` and the rest).
#pragma once

#include "base/time.h"
#include "zizov/audio/core/NodeBase.h"
#include "zizov/audio/core/states.h"

namespace audio {

// Declared ahead so that the list type can be named inside the class, which points to lists of its
// own kind.
class VelmoAOPAudioNode;
using AudioNodeList = NodeVector<VelmoAOPAudioNode>;

/// Properties 106 and 107 of every node.
struct StreamDescription {
  uint32_t formatCode;  ///< "PCML" on the input path.
  uint32_t sampleRate;  ///< Hz.
  uint32_t channelCount;
  uint32_t mBytesPerChannel;

  // Bytes in one frame over all channels: 2 channels of 2 bytes give 4. It is 0 until a format is
  // set, so a caller that divides by it needs a format first. SetFormat() bounds both factors,
  // which keeps the product from overflowing.
  uint32_t frameSize() const { return channelCount * mBytesPerChannel; }
};
// The description is read and written as raw bytes through the property calls, so its size and
// field order are part of that interface.
static_assert(sizeof(StreamDescription) == 16);

inline constexpr FourCC kFormatPcmLinear = Code("PCML");
/// The largest frame that the data packers can take apart.
inline constexpr uint32_t kMaxFrameBytes = 16;

namespace audio_property {
// kState has to stay 100, because the base class reads that id by number in getState(). Ids 104,
// 105 and 114 are computed when read, while writes to 111 and 112 drive the state machine.
inline constexpr uint32_t kState = 100, kRequestedState = 101, kDeviceDownstreamDeviceCount = 102,
                          kDeviceUpstreamDeviceCount = 103, kDownstreamDevices = 104,
                          kUpstreamDevices = 105, kDownstreamFormatProperty = 106,
                          kUpstreamFormatProperty = 107, kIOCycleCount = 108, kBytesIn = 109,
                          kBytesOut = 110, kPreWarmed = 111, kIORunning = 112, kEnabled = 113,
                          kClientStates = 114, kBytesNotDelivered = 115;
}

/// What each client manager last asked of a node.
class VelmoAOPAudioClientInfo {
 public:
  // Bounds every use of the slots: slotOf() refuses later ordinals, the completion walk stops
  // there, and the client-state property shows such managers as "na  ".
  static constexpr uint32_t kCapacity = 8;
  struct Slot {
    // Becomes 1 when the manager registers. Until then the request beside it does not count,
    // whatever it holds.
    uint8_t mRegistered = 0;
    // Starts as idle, so a manager that has registered but asked for nothing does not hold the
    // node up.
    FourCC requested = AudioNodeStates::kStateIdle;
  };

  // Keeps the pointer only, so the list must outlive this object.
  void setManagers(NodeList* managers) { managers_ = managers; }
  NodeList* managers() const { return managers_; }
  /// The manager's slot: its ordinal in the client-manager list.
  [[nodiscard]] Status slotOf(FourCC managerId, Slot*& slot);
  // Does not check the ordinal: the caller keeps it below kCapacity.
  const Slot& slot(uint32_t ordinal) const { return slots_[ordinal]; }

 private:
  // Null until the set-up or the node's init names the list; slotOf() answers kInternal in the
  // meantime.
  NodeList* managers_ = nullptr;
  Slot slots_[kCapacity];
};

// Many operations come as a pair: the public method takes the lock and the underscore method does
// the work. A driver overrides the underscore one, and code that already holds the lock can call
// it directly. The lock is recursive, so calling the public one from a hook on the same thread
// does not deadlock.
class VelmoAOPAudioNode : public VelmoAOPAudioNodeBase {
 public:
  VelmoAOPAudioNode(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
                    bool attachable);
  // The chain and both lists are kept as pointers and must outlive the node. Any of them may be
  // null.
  VelmoAOPAudioNode(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
                    bool attachable, VelmoAOPAudioChain* chain, AudioNodeList* downstream,
                    AudioNodeList* upstream);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  Status free() override;
  Status start() override;
  Status stop() override;
  Status ready(RunLoop* workLoop) override;
  Status getProperty(uint32_t id, void* out, size_t* inoutSize) override;
  Status attach(uint32_t clientId) override;
  Status detach(uint32_t clientId) override;
  // Answers from the forwarding flag, not from the pointer: a node with a chain set still says
  // false until setForwardsChannelControl(true) is called.
  bool hasChain() override { return forwardsChannelControl_ != 0; }
  VelmoAOPAudioChain* getChain() override { return chain_; }

  virtual Status registerClientManager(FourCC id);
  virtual Status checkIfReadyForStateChange(FourCC clientId, FourCC state, bool* outUp);
  virtual Status requestStateChange(FourCC clientId, FourCC state, bool* outPending);
  // Reports the stored property, which a write updates only after its transition has succeeded.
  virtual bool isPreWarmed() { return value(audio_property::kPreWarmed) != 0; }
  virtual bool isIORunning() { return value(audio_property::kIORunning) != 0; }
  virtual Status setOutputEventSource(uint32_t serviceId, SPUServiceDescriptor* service);
  virtual bool hasOutputEventSource() { return outEventService_ != nullptr; }
  virtual Status getOutputEventSource(uint32_t* outId, SPUServiceDescriptor** outService);
  virtual Status propagatePropertyChangeUpstream(uint32_t id, const void* data, size_t size);
  virtual Status propagatePropertyChangeDownstream(uint32_t id, const void* data, size_t size);
  virtual uint32_t availableInputFrames(bool* outEnd);
  virtual uint32_t outputFrameCapacity();
  virtual Status readInputFrames(void* buffer, uint32_t frames, base::Micros* outTimeStamp,
                                 uint64_t* outSampleTime);
  virtual Status writeOutputFrames(const void* buffer, uint32_t frames, base::Micros timeStamp,
                                   uint64_t sampleTime, bool end);
  virtual void setCookie(uint64_t value) { cookie_ = value; }
  virtual Status maskWriteWord(uint32_t* image, uint32_t index, uint32_t mask, uint32_t value);
  virtual bool powerEnableRequest();
  virtual bool powerDisableRequest();
  virtual bool isPoweredIdle();
  virtual Status powerEnable(bool* outPending);
  virtual Status powerDisable(bool* outPending);
  virtual Status startIO(bool* outPending);
  virtual Status stopIO(bool* outPending);
  virtual Status handleIOCompletion(uint64_t value);
  virtual Status forceReset();
  uint64_t getCookie() const { return cookie_; }

  const StreamDescription& upstreamFormat() const { return upstreamFormat_; }
  const StreamDescription& downstreamFormat() const { return downstreamFormat_; }
  /// The client manager's view of this node; the set-up may name the list before init.
  VelmoAOPAudioClientInfo& clientInfo() { return clientInfo_; }
  // Also decides what hasChain() answers.
  void setForwardsChannelControl(bool forwards) { forwardsChannelControl_ = forwards ? 1 : 0; }
  /// For a node made before its chain.
  void setChain(VelmoAOPAudioChain* chain) { chain_ = chain; }

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;

  virtual Status _checkIfReadyForStateChange(FourCC clientId, FourCC state, bool* outUp);
  virtual Status _requestStateChange(FourCC clientId, FourCC state, bool* outPending);
  virtual Status _performStateChange(uint32_t type, bool* outPending);
  virtual bool _powerEnableRequest();
  virtual bool _powerDisableRequest();
  virtual bool _isPoweredIdle();
  virtual Status _powerEnable(bool* outPending);
  virtual Status _powerDisable(bool* outPending);
  virtual Status _startIO(bool* outPending);
  virtual Status _stopIO(bool* outPending);
  virtual Status _handleIOCompletion(uint64_t value);
  virtual Status _forceReset();
  // By default any flag is accepted, so a write to kEnabled just stores the byte. A driver that
  // returns an error here keeps the old value in place.
  virtual Status _enable(uint8_t /*flag*/) { return kOk; }
  // This default and the three after it finish on the spot and report nothing pending, so a node
  // with no hardware step of its own needs no override.
  virtual Status _powerUp(bool* outPending) { return NotPending(outPending); }
  virtual Status _powerDown(bool* outPending) { return NotPending(outPending); }
  virtual Status _startAudio(bool* outPending) { return NotPending(outPending); }
  virtual Status _stopAudio(bool* outPending) { return NotPending(outPending); }
  // No frames and no room are the defaults, so a node offers input or takes output only where its
  // driver overrides these.
  virtual uint32_t _availableInputFrames(bool* /*outEnd*/) { return 0; }
  virtual uint32_t _outputFrameCapacity() { return 0; }
  virtual Status _readInputFrames(void* /*buffer*/, uint32_t /*frames*/,
                                  base::Micros* /*outTimeStamp*/, uint64_t* /*outSampleTime*/) {
    return kUnsupported;
  }
  virtual Status _writeOutputFrames(const void* /*buffer*/, uint32_t /*frames*/,
                                    base::Micros /*timeStamp*/, uint64_t /*sampleTime*/,
                                    bool /*end*/) {
    // Reached through writeOutputFrames() only while the node is running; in other states the
    // frames are dropped before this hook.
    return kUnsupported;
  }
  // Property writes pass idle, powered or running as the target, and they store their value only
  // if this returns kOk.
  virtual Status _stateTransistion(FourCC target);
  virtual Status _propagateUpstream(uint32_t id, const void* data, size_t size);
  virtual Status _propagateDownstream(uint32_t id, const void* data, size_t size);

  /// Adds `frames` to the sample counter; answers the new count and the current time.
  void advanceSampleTime(uint32_t frames, base::Micros* outTimeStamp, uint64_t* outSampleCounter);

  // Null when the node was made without links, so test it before walking.
  AudioNodeList* upstream() const { return upstream_; }
  AudioNodeList* downstream() const { return downstream_; }
  // The state lives in the property table rather than in a member, so what the node acts on and
  // what a property read shows are the same value.
  FourCC state() { return value(audio_property::kState); }
  FourCC requestedState() { return value(audio_property::kRequestedState); }
  // Sets the current and the requested state together, so that no change appears outstanding after
  // a direct move such as init or free.
  void setStates(FourCC both) {
    setValue(audio_property::kState, both);
    setValue(audio_property::kRequestedState, both);
  }

 private:
  // Writes through `outPending` without a test, so callers of the default hooks must pass a valid
  // pointer.
  static Status NotPending(bool* outPending) {
    *outPending = false;
    return kOk;
  }
  void Reset();
  Status SetFormat(uint32_t id, StreamDescription& target, const void* data, size_t size);
  Status ReadDeviceAddresses(const AudioNodeList* list, void* out, size_t* inoutSize);
  Status ReadClientStates(void* out, size_t* inoutSize);
  bool PowerRequestAllowed(bool enable);
  Status TransitionFromIdle(FourCC target);
  Status TransitionFromPowered(FourCC target);
  Status TransitionFromRunning(FourCC target);
  // A pointer to a virtual member still calls the override of the object's real class, so passing
  // a base hook here reaches the driver's version.
  Status Run(Status (VelmoAOPAudioNode::*hook)(bool*), FourCC done, FourCC pending);
  void LogRefusedCheck(FourCC clientId, FourCC request, Status status, FourCC clientState);

  // Starts as all zeros, which SetFormat() does not accept as a result; the first write must
  // therefore reach as far as mBytesPerChannel, the last field.
  StreamDescription downstreamFormat_{};
  StreamDescription upstreamFormat_{};
  VelmoAOPAudioChain* chain_ = nullptr;
  uint8_t forwardsChannelControl_ = 0;
  VelmoAOPAudioClientInfo clientInfo_;
  uint32_t outEventServiceId_ = 0;
  // Null means that no event source is set; the id above has a meaning only when this is not null.
  SPUServiceDescriptor* outEventService_ = nullptr;
  uint64_t cookie_ = 0;
  uint64_t sampleCounter_ = 0;
  // The walks read these lists live, while the count properties are copies taken at construction
  // and again at init.
  AudioNodeList* downstream_ = nullptr;
  AudioNodeList* upstream_ = nullptr;
};

}  // namespace audio
