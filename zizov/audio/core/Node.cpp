/*
 * Takes a node from construction through init, start and free, and routes property writes, frames
 * and I/O completions through it. The data-path, propagation and completion calls take the node's
 * recursive lock and then run an underscore hook that a driver can override, so those hooks count
 * on the lock being held. Writing the pre-warm or I/O property is a command: the state transition
 * runs first, and the value is stored only if it succeeds. Completions go the other way, to the
 * registered chains that asked for running, with the lock released around each call. The manager
 * list must be known before a chain can register.
 */
#include "zizov/audio/core/Node.h"

#include <cstring>

#include "hal/memory.h"

namespace audio {

namespace ap = audio_property;

// Turns a manager's identifier into its position in the manager list and uses that as the slot
// index. The list must therefore keep its order once managers have registered, or a slot would
// come to describe another manager. Ordinals 0 to 7 have a slot; the ninth manager gets kNoSpace.
// On failure `slot` is left as it was.
Status VelmoAOPAudioClientInfo::slotOf(FourCC managerId, Slot*& slot) {
  AUDIO_REQUIRE_PTR(managers_, kInternal);
  uint32_t ord = 0;
  AUDIO_EXPECT(managers_->findOrdByIdentifier(managerId, ord));
  AUDIO_REQUIRE(ord < kCapacity, kNoSpace);
  slot = &slots_[ord];
  return kOk;
}

// The short form sets no chain and no links: both counts start at 0 and propagation from this node
// ends at once.
VelmoAOPAudioNode::VelmoAOPAudioNode(FourCC identifier, FourCC nodeClass,
                                     VelmoAOPAudioPropertyTable& table, bool attachable)
    : VelmoAOPAudioNodeBase(identifier, nodeClass, table, attachable) {
  Reset();
}

VelmoAOPAudioNode::VelmoAOPAudioNode(FourCC identifier, FourCC nodeClass,
                                     VelmoAOPAudioPropertyTable& table, bool attachable,
                                     VelmoAOPAudioChain* chain, AudioNodeList* downstream,
                                     AudioNodeList* upstream)
    : VelmoAOPAudioNodeBase(identifier, nodeClass, table, attachable),
      chain_(chain),
      downstream_(downstream),
      upstream_(upstream) {
  // Runs after the links are stored, because Reset() reads their counts.
  Reset();
}

void VelmoAOPAudioNode::Reset() {
  setStates(AudioNodeStates::kStateError);
  // Writing 0 gives these ids a value before anyone reads them; the two device counts get their
  // real values further down.
  for (const uint32_t id :
       {ap::kDeviceDownstreamDeviceCount, ap::kDeviceUpstreamDeviceCount, ap::kIOCycleCount,
        ap::kBytesIn, ap::kBytesOut, ap::kPreWarmed, ap::kIORunning, ap::kBytesNotDelivered})
    setValue(id, 0);
  // The descriptor is bound to the member itself, so an accepted property write changes what
  // frameSize() works with, with no second copy to keep in step.
  table().bindData(ap::kDownstreamFormatProperty, &downstreamFormat_, sizeof downstreamFormat_,
                   PropertyAccess::kReadWrite);
  table().bindData(ap::kUpstreamFormatProperty, &upstreamFormat_, sizeof upstreamFormat_,
                   PropertyAccess::kReadWrite);
  // The counts follow the arrays, which are what the walks read: the host cannot change them.
  setValue(ap::kDeviceDownstreamDeviceCount, downstream_ != nullptr ? downstream_->count() : 0);
  setValue(ap::kDeviceUpstreamDeviceCount, upstream_ != nullptr ? upstream_->count() : 0);
  for (const uint32_t id : {ap::kDeviceDownstreamDeviceCount, ap::kDeviceUpstreamDeviceCount})
    table().findOrCreate(id)->access = PropertyAccess::kReadOnly;
}

Status VelmoAOPAudioNode::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_EXPECT(VelmoAOPAudioNodeBase::init(provider, runLoop));
  // The base init has already refused a null provider, so it can be dereferenced here. A list that
  // the set-up named earlier is kept.
  if (clientInfo_.managers() == nullptr) clientInfo_.setManagers(&provider->clientManagers());
  // A second init in a row is refused, because the first one left the node in kInit.
  AUDIO_REQUIRE_AS(AudioNodeStates::kError == state(),
                   "AudioNodeStates::kError == mPropertyTable[AudioNodeProperties::kState].value",
                   kNotPermitted);
  // The set-up may have linked more devices since construction.
  setValue(ap::kDeviceDownstreamDeviceCount, downstream_ != nullptr ? downstream_->count() : 0);
  setValue(ap::kDeviceUpstreamDeviceCount, upstream_ != nullptr ? upstream_->count() : 0);
  setStates(AudioNodeStates::kInit);
  return kOk;
}

Status VelmoAOPAudioNode::start() {
  // Start works once per init: it moves the node out of kInit, so a repeated call is refused.
  AUDIO_REQUIRE(state() == AudioNodeStates::kInit, kNotPermitted);
  setStates(AudioNodeStates::kStateIdle);
  return kOk;
}

Status VelmoAOPAudioNode::stop() {
  AUDIO_REQUIRE(state() == AudioNodeStates::kReady, kNotPermitted);
  setValue(ap::kState, AudioNodeStates::kInit);
  return kOk;
}

Status VelmoAOPAudioNode::ready(RunLoop* /*workLoop*/) {
  setStates(AudioNodeStates::kStateIdle);
  return kOk;
}

Status VelmoAOPAudioNode::free() {
  // A free from another state is reported but not stopped: the node still ends in the error state
  // and the caller gets kOk.
  if (state() != AudioNodeStates::kInit) (void)AUDIO_FAIL(kNotPermitted);
  setStates(AudioNodeStates::kStateError);
  return kOk;
}

Status VelmoAOPAudioNode::getProperty(uint32_t id, void* out, size_t* inoutSize) {
  // These three properties are put together at each read from the live lists and slots, so they
  // can't go stale. Everything else comes from the property table.
  switch (id) {
    case ap::kClientStates:
      return ReadClientStates(out, inoutSize);
    case ap::kDownstreamDevices:
      return ReadDeviceAddresses(downstream_, out, inoutSize);
    case ap::kUpstreamDevices:
      return ReadDeviceAddresses(upstream_, out, inoutSize);
    default:
      return VelmoAOPAudioNodeBase::getProperty(id, out, inoutSize);
  }
}

// Writes the number of managers as the first word and then one word for each manager in list
// order, holding the state it last requested. With two managers that is 12 bytes: the count at 0,
// the first manager at 4 and the second at 8.
Status VelmoAOPAudioNode::ReadClientStates(void* out, size_t* inoutSize) {
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
  const uint32_t count = clientInfo_.managers() != nullptr ? clientInfo_.managers()->count() : 0;
  AUDIO_REQUIRE_AS(sizeof(uint32_t) * (count + 1) < *inoutSize,
                   "sizeof(uint32_t) * (count+1) < inoutDataSize", kNoSpace);
  auto* bytes = static_cast<std::byte*>(out);
  std::memcpy(bytes, &count, sizeof count);
  for (uint32_t i = 0; i < count; ++i) {
    // The index falls back to 0 past the capacity only to keep the reference inside the array; the
    // test below then ignores that slot.
    const VelmoAOPAudioClientInfo::Slot& slot =
        clientInfo_.slot(i < VelmoAOPAudioClientInfo::kCapacity ? i : 0);
    // A manager that has not registered, or that lies past the eighth place, reads as "na  "
    // rather than as the idle state its slot starts with.
    const uint32_t word = i < VelmoAOPAudioClientInfo::kCapacity && slot.registered != 0
                              ? slot.requested
                              : Code("na  ");
    std::memcpy(bytes + 4 * (i + 1), &word, sizeof word);
  }
  return kOk;
}

Status VelmoAOPAudioNode::ReadDeviceAddresses(const AudioNodeList* list, void* out,
                                              size_t* inoutSize) {
  // Where a device or the host would find each node; never the firmware's own pointers.
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
  const uint32_t count = list != nullptr ? list->count() : 0;
  // Each device takes 8 bytes, so three devices need 24. Even an empty list asks for room for 4
  // bytes, though it writes nothing and sets the size to 0.
  AUDIO_REQUIRE(*inoutSize >= sizeof(uint64_t) * count && *inoutSize >= 4, kBadArgument);
  for (uint32_t i = 0; i < count; ++i) {
    const std::optional<hal::BusAddress> address = hal::BusAddressOf(list->at(i));
    // A node without a bus address reads as 0 and keeps its place, so positions still match the
    // order of the list.
    const uint64_t word = address ? address->value() : 0;
    std::memcpy(static_cast<std::byte*>(out) + 8 * i, &word, sizeof word);
  }
  *inoutSize = sizeof(uint64_t) * count;
  return kOk;
}

// Runs with the node's lock held when it is reached through setProperty(), which also tells the
// listeners after a kOk.
Status VelmoAOPAudioNode::_setProperty(uint32_t id, const void* data, size_t inPropertySize) {
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  uint32_t v = 0;
  // A shorter value leaves `v` at 0, which would read as "off"; the cases that use `v` therefore
  // check the size themselves. The copy also puts no demand on the alignment of `data`.
  if (inPropertySize >= sizeof v) std::memcpy(&v, data, sizeof v);
  switch (id) {
    case ap::kPreWarmed:
      AUDIO_REQUIRE(inPropertySize >= sizeof v, kBadArgument);
      // The transition comes before the store: if it fails, the early return leaves the property
      // at its old value, and isPreWarmed() still gives the last state that was accepted.
      SPU_TRY(
          _stateTransistion(v != 0 ? AudioNodeStates::kStatePowered : AudioNodeStates::kStateIdle));
      setValue(ap::kPreWarmed, v);
      return kOk;
    case ap::kIORunning:
      AUDIO_REQUIRE(inPropertySize >= sizeof v, kBadArgument);
      // Writing 0 here goes back to powered, not to idle: it ends the I/O and keeps the power.
      // Going down to idle takes a 0 written to kPreWarmed.
      SPU_TRY(_stateTransistion(v != 0 ? AudioNodeStates::kStateRunning
                                       : AudioNodeStates::kStatePowered));
      setValue(ap::kIORunning, v);
      return kOk;
    case ap::kEnabled: {
      AUDIO_REQUIRE(sizeof(bool) <= inPropertySize, kBadArgument);
      // This property is read as a single byte, unlike the two above, so a one-byte write is
      // enough.
      const uint8_t flag = *static_cast<const uint8_t*>(data);
      SPU_TRY(_enable(flag));
      setValue(ap::kEnabled, flag);
      return kOk;
    }
    case ap::kDownstreamFormatProperty:
      return SetFormat(id, downstreamFormat_, data, inPropertySize);
    case ap::kUpstreamFormatProperty:
      return SetFormat(id, upstreamFormat_, data, inPropertySize);
    default:
      // Whatever the base reports, the caller sees either kOk or kBadArgument.
      AUDIO_EXPECT(VelmoAOPAudioNodeBase::_setProperty(id, data, inPropertySize) == kOk
                       ? kOk
                       : kBadArgument);
      return kOk;
  }
}

Status VelmoAOPAudioNode::SetFormat(uint32_t id, StreamDescription& target, const void* data,
                                    size_t size) {
  // Every frame count of the data path is divided by the frame size, and the packers take frames
  // of at most 16 bytes: check the description that the write would leave.
  StreamDescription wanted = target;
  // A short write changes only the leading fields, so it is laid over the current description and
  // the result is checked as a whole. Four bytes replace formatCode alone; on a description that
  // is still all zero this is refused, because channelCount stays 0.
  std::memcpy(&wanted, data, size < sizeof wanted ? size : sizeof wanted);
  // Each factor is bounded before the product is taken. Without that, 65536 channels of 65536
  // bytes would wrap to a frame size of 0 in 32 bits and pass the last test. Two channels of 4
  // bytes give 8 and pass; 8 channels of 4 bytes give 32 and are refused.
  AUDIO_REQUIRE(wanted.channelCount != 0 && wanted.mBytesPerChannel != 0 &&
                    wanted.channelCount <= kMaxFrameBytes &&
                    wanted.mBytesPerChannel <= kMaxFrameBytes &&
                    wanted.frameSize() <= kMaxFrameBytes,
                kBadArgument);
  // The descriptor takes the write, and shrinks to it.
  AUDIO_EXPECT(VelmoAOPAudioNodeBase::_setProperty(id, data, size) == kOk ? kOk : kBadArgument);
  return kOk;
}

// The base version tests for a client and then records the new one without locking; holding the
// lock here keeps two callers from both finding the node detached.
Status VelmoAOPAudioNode::attach(uint32_t clientId) {
  kernel::RecursiveLockGuard guard(lock());
  return VelmoAOPAudioNodeBase::attach(clientId);
}

Status VelmoAOPAudioNode::detach(uint32_t clientId) {
  kernel::RecursiveLockGuard guard(lock());
  return VelmoAOPAudioNodeBase::detach(clientId);
}

// The manager must already be in the list, since its slot is found by its place there. Registering
// again just sets the same flag. Until this is done the manager gets no I/O completions from the
// node.
Status VelmoAOPAudioNode::registerClientManager(FourCC inId) {
  NodeList* mClientVector = clientInfo_.managers();
  AUDIO_REQUIRE_PTR(mClientVector, kInternal);
  VelmoAOPAudioClientInfo::Slot* slot = nullptr;
  uint32_t ord = 0;
  AUDIO_EXPECT(mClientVector->findOrdByIdentifier(inId, ord));
  AUDIO_EXPECT(clientInfo_.slotOf(inId, slot));
  slot->registered = 1;
  return kOk;
}

// Keeps the pointer, not a copy, so the descriptor must outlive its use here. Null is refused, so
// a source can be replaced by this call but not removed.
Status VelmoAOPAudioNode::setOutputEventSource(uint32_t serviceId,
                                               SPUServiceDescriptor* serviceRef) {
  AUDIO_REQUIRE_PTR(serviceRef, kBadArgument);
  kernel::RecursiveLockGuard guard(lock());
  outEventServiceId_ = serviceId;
  outEventService_ = serviceRef;
  return kOk;
}

Status VelmoAOPAudioNode::getOutputEventSource(uint32_t* outId, SPUServiceDescriptor** outService) {
  SPUServiceDescriptor* mOutEventServiceRef = outEventService_;
  // With no source set this fails and writes neither output; hasOutputEventSource() tells
  // beforehand. Either output pointer may be null if the caller doesn't need it.
  AUDIO_REQUIRE_PTR(mOutEventServiceRef, kInternal);
  if (outId != nullptr) *outId = outEventServiceId_;
  if (outService != nullptr) *outService = mOutEventServiceRef;
  return kOk;
}

Status VelmoAOPAudioNode::propagatePropertyChangeUpstream(uint32_t id, const void* data,
                                                          size_t size) {
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  kernel::RecursiveLockGuard guard(lock());
  return _propagateUpstream(id, data, size);
}

Status VelmoAOPAudioNode::propagatePropertyChangeDownstream(uint32_t id, const void* data,
                                                            size_t size) {
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  kernel::RecursiveLockGuard guard(lock());
  return _propagateDownstream(id, data, size);
}

// Goes depth first: each upstream node takes the value and then passes it on to its own upstream
// nodes. The node where the walk starts is not written. The links must form no loop, or the
// recursion would not end.
Status VelmoAOPAudioNode::_propagateUpstream(uint32_t id, const void* data, size_t size) {
  if (upstream_ == nullptr) return kOk;
  return upstream_->forEach([&](VelmoAOPAudioNode& node) {
    // A node that refuses the value does not pass it on to the nodes beyond it.
    SPU_TRY(node.setProperty(id, data, size));
    return node.propagatePropertyChangeUpstream(id, data, size);
  });
}

Status VelmoAOPAudioNode::_propagateDownstream(uint32_t id, const void* data, size_t size) {
  if (downstream_ == nullptr) return kOk;
  return downstream_->forEach([&](VelmoAOPAudioNode& node) {
    SPU_TRY(node.setProperty(id, data, size));
    return node.propagatePropertyChangeDownstream(id, data, size);
  });
}

uint32_t VelmoAOPAudioNode::availableInputFrames(bool* outEnd) {
  kernel::RecursiveLockGuard guard(lock());
  return _availableInputFrames(outEnd);
}

uint32_t VelmoAOPAudioNode::outputFrameCapacity() {
  kernel::RecursiveLockGuard guard(lock());
  return _outputFrameCapacity();
}

Status VelmoAOPAudioNode::readInputFrames(void* buffer, uint32_t frames, base::Micros* outTimeStamp,
                                          uint64_t* outSampleTime) {
  kernel::RecursiveLockGuard guard(lock());
  return _readInputFrames(buffer, frames, outTimeStamp, outSampleTime);
}

Status VelmoAOPAudioNode::writeOutputFrames(const void* buffer, uint32_t frames,
                                            base::Micros timeStamp, uint64_t sampleTime, bool end) {
  kernel::RecursiveLockGuard guard(lock());
  // Frames that arrive while the node is not running are dropped and the writer still gets kOk, so
  // a stopped node does not fail the nodes before it. The property holds the size of the latest
  // dropped block, not a total: 160 frames of 4 bytes store 640.
  if (state() != AudioNodeStates::kStateRunning) {
    setValue(ap::kBytesNotDelivered, frames * upstreamFormat_.frameSize());
    return kOk;
  }
  return _writeOutputFrames(buffer, frames, timeStamp, sampleTime, end);
}

// Replaces only the bits set in `mask` of one word of an image in memory. With 0xF0F0 in the
// image, mask 0x00FF and value 0x1234, the result is 0xF034. `index` must lie inside the image.
Status VelmoAOPAudioNode::maskWriteWord(uint32_t* image, uint32_t index, uint32_t mask,
                                        uint32_t v) {
  image[index] = (v & mask) | (image[index] & ~mask);
  return kOk;
}

Status VelmoAOPAudioNode::handleIOCompletion(uint64_t v) {
  kernel::RecursiveLockGuard guard(lock());
  return _handleIOCompletion(v);
}

// Expects the lock to be held exactly one level deep, as handleIOCompletion() takes it: the unlock
// in the loop undoes a single level, and a deeper hold would keep the node locked during the call
// to the chain.
Status VelmoAOPAudioNode::_handleIOCompletion(uint64_t v) {
  NodeList* managers = clientInfo_.managers();
  if (managers == nullptr) return kOk;
  // The count is read again on each turn because the lock is let go inside the loop.
  for (uint32_t i = 0; i < managers->count() && i < VelmoAOPAudioClientInfo::kCapacity; ++i) {
    VelmoAOPAudioNodeBase* manager = managers->at(i);
    VelmoAOPAudioClientInfo::Slot* slot = nullptr;
    if (manager == nullptr || clientInfo_.slotOf(manager->getIdentifier(), slot) != kOk) {
      (void)AUDIO_FAIL(kNotFound);
      break;
    }
    // A chain that asked for less than running gets no event, even while another chain keeps the
    // node running.
    if (slot->registered == 0 || slot->requested != AudioNodeStates::kStateRunning) continue;
    // The chain takes its own lock and may call back into this node.
    _mrl_recursive_unlock(&lock());
    (void)manager->handleEvent(0, v);
    (void)_mrl_recursive_lock(&lock());
  }
  return kOk;
}

}  // namespace audio
