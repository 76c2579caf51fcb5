// The base of every object of the audio graph: identifier and class, property table with change
// notification, host attach and detach, register access, and the links to the controller that owns
// the graph and to the "audio" run loop. A recursive lock serialises each object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/audio/core/NodeList.h"
#include "zizov/audio/core/PropertyTable.h"
#include "zizov/audio/core/check.h"
#include "zizov/audio/core/fourcc.h"

class RunLoop;
class SPUEndpoint;
struct SPUServiceDescriptor;

namespace audio {

class VelmoAOPAudioNodeBase;
class VelmoAOPAudioChain;
using NodeList = NodeVector<VelmoAOPAudioNodeBase>;

/// What the graph needs of the controller that owns it.
class AudioGraphProvider {
 public:
  virtual NodeList& nodes() = 0;
  virtual NodeList& clientManagers() = 0;
  virtual Status registerForWakeHint() = 0;
  /// The controller's own service, for its reports.
  virtual SPUServiceDescriptor* serviceDescriptor() = 0;
  virtual SPUEndpoint* hostEndpoint() = 0;

 protected:
  ~AudioGraphProvider() = default;
};

namespace node_property {
inline constexpr uint32_t kIdentifier = 0, kClass = 1, kAttachable = 2, kAttachedClient = 3,
                          kPropertyCount = 10, kLongestChain = 11, kFreeDescriptors = 12;
}

inline constexpr uint32_t kDetached = 0xFFFFFFFF;

class VelmoAOPAudioNodeBase {
 public:
  VelmoAOPAudioNodeBase(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
                        bool attachable);
  virtual ~VelmoAOPAudioNodeBase() = default;
  VelmoAOPAudioNodeBase(const VelmoAOPAudioNodeBase&) = delete;
  VelmoAOPAudioNodeBase& operator=(const VelmoAOPAudioNodeBase&) = delete;

  virtual Status init(AudioGraphProvider* provider, RunLoop* runLoop);
  virtual Status free() { return kOk; }
  virtual Status start() { return kOk; }
  virtual Status stop() { return kOk; }
  virtual Status ready(RunLoop* /*workLoop*/) { return kOk; }
  virtual Status notificationCallback(SPUEndpoint* /*endpoint*/, uint32_t /*type*/,
                                      uint32_t /*first*/, uint32_t /*second*/) {
    return kOk;
  }
  virtual Status wakeHint() { return kOk; }
  virtual FourCC getState();
  virtual FourCC getIdentifier() { return table_.value(node_property::kIdentifier); }
  virtual FourCC getClass() { return table_.value(node_property::kClass); }
  virtual Status getProperty(uint32_t id, void* out, size_t* inoutSize);
  virtual Status getProperty32(uint32_t id, uint32_t* out);
  virtual Status setProperty(uint32_t id, const void* data, size_t size);
  virtual Status setProperty32(uint32_t id, uint32_t value);
  virtual Status propertyChanged(FourCC /*ownerId*/, uint32_t /*id*/, const void* /*data*/,
                                 size_t /*size*/) {
    return kOk;
  }
  virtual Status registerPropertyChangeNotificationFrom(FourCC ownerId, uint32_t id);
  virtual Status registerPropertyChangeNotificationFor(FourCC listenerId, uint32_t id);
  virtual Status readRegister(const void* address, size_t addressSize, void* out, size_t size);
  virtual Status writeRegister(const void* address, size_t addressSize, const void* data,
                               size_t size);
  virtual Status attach(uint32_t clientId);
  virtual Status detach(uint32_t clientId);
  virtual bool isDetached() { return table_.value(node_property::kAttachedClient) == kDetached; }
  virtual bool isAttached() { return !isDetached(); }
  virtual Status handleEvent(uint32_t kind, uint64_t value);
  virtual bool hasChain() { return false; }
  virtual VelmoAOPAudioChain* getChain() { return nullptr; }

  AudioGraphProvider* getProvider() const { return provider_; }
  RunLoop* runLoop() const { return run_loop_; }

 protected:
  virtual Status _setProperty(uint32_t id, const void* data, size_t size);
  virtual Status _readRegister(const void* /*address*/, size_t /*addressSize*/, void* /*out*/,
                               size_t /*size*/) {
    return kUnsupported;
  }
  virtual Status _writeRegister(const void* /*address*/, size_t /*addressSize*/,
                                const void* /*data*/, size_t /*size*/) {
    return kUnsupported;
  }
  virtual void _handleEvent(uint32_t /*kind*/, uint64_t /*value*/) {}

  /// Runs `node.propertyChanged` for each listener of `id`.
  void NotifyListeners(uint32_t id, const void* data, size_t size);

  VelmoAOPAudioPropertyTable& table() { return table_; }
  uint32_t value(uint32_t id) { return table_.value(id); }
  void setValue(uint32_t id, uint32_t v) { table_.setValue(id, v); }
  mrl_recursive_lock& lock() { return lock_; }

 private:
  VelmoAOPAudioPropertyTable& table_;
  mrl_recursive_lock lock_;
  AudioGraphProvider* provider_ = nullptr;
  RunLoop* run_loop_ = nullptr;
};

}  // namespace audio
