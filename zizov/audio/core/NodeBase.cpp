/*
 * Keeps a node's identity, attachment and settings in its property table and tells other nodes
 * when a setting changes. A write enters through setProperty(), which takes the lock, runs the
 * _setProperty() hook and, if that succeeds, calls the listeners recorded for that id. Listeners
 * are stored by identifier and looked up through the provider, so init() must have run before any
 * of them can be reached. Register access and events use the same pattern of lock first, then
 * hook.
 */
#include "zizov/audio/core/NodeBase.h"

#include <cstring>

namespace audio {

VelmoAOPAudioNodeBase::VelmoAOPAudioNodeBase(FourCC identifier, FourCC nodeClass,
                                             VelmoAOPAudioPropertyTable& table, bool attachable)
    : table_(table) {
  table_.setValue(node_property::kIdentifier, identifier);
  table_.setValue(node_property::kClass, nodeClass);
  table_.setValue(node_property::kAttachable, attachable ? 1 : 0);
  // A node starts with no client, so the first attach() can succeed if the node is attachable.
  table_.setValue(node_property::kAttachedClient, kDetached);
}

// Both pointers are kept, not copied, so the provider and the run loop must outlive the node.
Status VelmoAOPAudioNodeBase::init(AudioGraphProvider* inProvider, RunLoop* inRunLoop) {
  AUDIO_REQUIRE_PTR(inProvider, kBadArgument);
  AUDIO_REQUIRE_PTR(inRunLoop, kBadArgument);
  provider_ = inProvider;
  run_loop_ = inRunLoop;
  return kOk;
}

// Reads id 100, where plain nodes keep their state; a chain keeps its own under 200 and overrides
// this.
FourCC VelmoAOPAudioNodeBase::getState() { return table_.value(100); }

Status VelmoAOPAudioNodeBase::getProperty(uint32_t id, void* out, size_t* inoutSize) {
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
  // Every property here is read as at least one 32-bit word, so a smaller buffer is refused before
  // anything is written.
  AUDIO_REQUIRE(*inoutSize >= sizeof(uint32_t), kBadArgument);
  uint32_t computed;
  switch (id) {
    case node_property::kPropertyCount:
      computed = table_.descriptorCount();
      break;
    case node_property::kLongestChain:
      computed = table_.longestChain();
      break;
    case node_property::kFreeDescriptors:
      computed = table_.freeDescriptors();
      break;
    default: {
      // Reading an id for the first time creates its descriptor, so reads use up table space just
      // as writes do.
      const PropertyDescriptor* d = table_.findOrCreate(id);
      if (d == nullptr) {
        // The table can keep no more ids: an unknown one still reads as 0.
        std::memset(out, 0, sizeof(uint32_t));
        *inoutSize = sizeof(uint32_t);
        return kOk;
      }
      const TableResult r = VelmoAOPAudioPropertyTable::GetPropertyData(*d, out, inoutSize);
      AUDIO_REQUIRE(r == TableResult::kSuccess, kBadArgument);
      return kOk;
    }
  }
  std::memcpy(out, &computed, sizeof computed);
  return kOk;
}

Status VelmoAOPAudioNodeBase::getProperty32(uint32_t id, uint32_t* out) {
  size_t size = sizeof(uint32_t);
  return getProperty(id, out, &size);
}

// The lock stays held while the listeners run, so they see changes to this node in order. A
// listener that writes back on the same thread gets through because the lock is recursive, but it
// sets off another round of notifications.
Status VelmoAOPAudioNodeBase::setProperty(uint32_t id, const void* data, size_t size) {
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  kernel::RecursiveLockGuard guard(lock_);
  const Status r = _setProperty(id, data, size);
  // Listeners get the bytes that the caller passed, and get them even if the value is the same as
  // before. A refused write tells nobody.
  if (r == kOk) NotifyListeners(id, data, size);
  return r;
}

void VelmoAOPAudioNodeBase::NotifyListeners(uint32_t id, const void* data, size_t size) {
  // Uses find(), not findOrCreate(): an id without a descriptor has no listeners, and looking for
  // them should not take up space.
  const PropertyDescriptor* d = table_.find(id);
  if (d == nullptr || provider_ == nullptr) return;
  const FourCC self = getIdentifier();
  for (const NotificationEntry* e = d->listeners; e != nullptr; e = e->next) {
    // An identifier that no longer matches a node is skipped, and a listener's own failure does
    // not undo the write.
    if (VelmoAOPAudioNodeBase* listener = provider_->nodes().findByIdentifier(e->listener))
      (void)listener->propertyChanged(self, id, data, size);
  }
}

Status VelmoAOPAudioNodeBase::setProperty32(uint32_t id, uint32_t value) {
  return setProperty(id, &value, sizeof value);
}

Status VelmoAOPAudioNodeBase::_setProperty(uint32_t id, const void* data, size_t size) {
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  // Values shorter than a word are refused here, so a derived class that takes a single byte must
  // handle that id before it calls this.
  AUDIO_REQUIRE(size >= sizeof(uint32_t), kBadArgument);
  // A table that can keep no more ids refuses the write as the table refuses any other.
  PropertyDescriptor* d = table_.findOrCreate(id);
  if (d == nullptr ||
      VelmoAOPAudioPropertyTable::SetPropertyData(*d, data, size) != TableResult::kSuccess) {
    const FourCC self = getIdentifier();
    AUDIO_LOG("Node<%c%c%c%c>::_setProperty(%d, %p, %zu) status 0x%x", AUDIO_FCC(self),
              static_cast<int>(id), data, size, kBadArgument);
    return kBadArgument;
  }
  return kOk;
}

// Called on the node that owns the property; `listenerId` names the node to be told.
Status VelmoAOPAudioNodeBase::registerPropertyChangeNotificationFor(FourCC listenerId,
                                                                    uint32_t id) {
  AUDIO_REQUIRE(table_.addListener(id, listenerId), kError);
  return kOk;
}

// The mirror of the call above: this node asks the owner to tell it of changes. Before init there
// is no provider to search, so the answer is kBadArgument, the same as for an unknown owner.
Status VelmoAOPAudioNodeBase::registerPropertyChangeNotificationFrom(FourCC ownerId, uint32_t id) {
  VelmoAOPAudioNodeBase* propertyOwnerNode =
      provider_ != nullptr ? provider_->nodes().findByIdentifier(ownerId) : nullptr;
  AUDIO_REQUIRE_PTR(propertyOwnerNode, kBadArgument);
  return propertyOwnerNode->registerPropertyChangeNotificationFor(getIdentifier(), id);
}

Status VelmoAOPAudioNodeBase::readRegister(const void* address, size_t addressSize, void* out,
                                           size_t size) {
  kernel::RecursiveLockGuard guard(lock_);
  return _readRegister(address, addressSize, out, size);
}

Status VelmoAOPAudioNodeBase::writeRegister(const void* address, size_t addressSize,
                                            const void* data, size_t size) {
  kernel::RecursiveLockGuard guard(lock_);
  return _writeRegister(address, addressSize, data, size);
}

Status VelmoAOPAudioNodeBase::attach(uint32_t clientId) {
  AUDIO_REQUIRE(table_.value(node_property::kAttachable) != 0, kNotPermitted);
  // One client at a time: a second attach is refused, even from the client that is already
  // attached.
  AUDIO_REQUIRE(isDetached(), kNotPermitted);
  table_.setValue(node_property::kAttachedClient, clientId);
  return kOk;
}

Status VelmoAOPAudioNodeBase::detach(uint32_t /*clientId*/) {
  // Whichever client asks: the identifier is not compared.
  AUDIO_REQUIRE(!isDetached(), kNotPermitted);
  table_.setValue(node_property::kAttachedClient, kDetached);
  return kOk;
}

// Answers kOk whatever the hook does with the event.
Status VelmoAOPAudioNodeBase::handleEvent(uint32_t kind, uint64_t value) {
  kernel::RecursiveLockGuard guard(lock_);
  _handleEvent(kind, value);
  return kOk;
}

}  // namespace audio
