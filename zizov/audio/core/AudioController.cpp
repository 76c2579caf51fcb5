#include "zizov/audio/core/AudioController.h"

#include <cstring>

#include "kernel/patchbay.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/aopfw/services.h"
#include "zizov/audio/core/Chain.h"
#include "zizov/audio/core/Platform.h"
#include "zizov/wire/audio.h"

namespace audio {

namespace cp = controller_property;

namespace {
constexpr kernel::Patch<uint32_t> kDebugWord{"adbg"};
constexpr uint32_t kZombieMode = 1u << 31;
constexpr uint16_t kProbeScore = 100;
constexpr FourCC kDataCallbackNode = Code("kesl");
constexpr uint32_t kDataCallbackProperty = 202;
/// A chain's channel-control record, property 201 of its nodes.
constexpr size_t kChannelControlSize = 16;
}  // namespace

VelmoAOPAudioController::VelmoAOPAudioController() {
  table_.setValue(cp::kIdentifier, Code("cntl"));
  table_.setValue(cp::kNodeCount, 0);
  table_.setValue(cp::kClientManagerCount, 0);
  table_.bindData(cp::kVersion, version_, sizeof version_, PropertyAccess::kReadOnly);
  table_.bindData(cp::kBuild, build_, sizeof build_, PropertyAccess::kReadOnly);
  table_.bindData(cp::kDeviceName, deviceName_, sizeof deviceName_, PropertyAccess::kReadOnly);
  table_.setValue(cp::kReserved107, 0);
}

Status VelmoAOPAudioController::probe(RunLoop&, uint16_t& score) {
  score = kProbeScore;
  return kOk;
}

Status VelmoAOPAudioController::init(RunLoop& loop) {
  SPU_TRY(SPUService::init(loop));
  debugWord_ = kDebugWord.Read();
  AUDIO_EXPECT(Platform::init(mNodes, mClientManagers));  // Fills both lists.
  mWorkLoop = Platform::workLoop();
  AUDIO_REQUIRE_PTR(mWorkLoop, kInternal);
  table_.setValue(cp::kNodeCount, mNodes.count());
  table_.setValue(cp::kClientManagerCount, mClientManagers.count());
  if ((debugWord_ & kZombieMode) != 0) Walk(&VelmoAOPAudioController::_nodeZombify);
  Walk(&VelmoAOPAudioController::_nodeInit);
  return kOk;
}

Status VelmoAOPAudioController::start(RunLoop&) {
  Walk(&VelmoAOPAudioController::_nodeStart);
  return kOk;
}

void VelmoAOPAudioController::systemReady(RunLoop&) {
  (void)mClientManagers.forEach([](VelmoAOPAudioNodeBase& manager) {
    auto& chain = static_cast<VelmoAOPAudioChain&>(manager);
    if (chain.wantsSystemReady() && chain.getState() != AudioNodeStates::kZombie)
      (void)chain.systemReadyAction();
    return kOk;
  });
  Walk(&VelmoAOPAudioController::_nodeReady);
  AUDIO_LOG("aop-audio v14.5 (built %s %s, debug 0x%x) ready!!", "Apr  3 2020", "03:52:24",
            debugWord_);
  if ((debugWord_ & kZombieMode) != 0)
    AUDIO_LOG("aop-audio ZOMBIE MODE - system may be unstable!!!\n");
}

void VelmoAOPAudioController::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                                   uint32_t value) {
  endpointNotificationCallback(endpoint, kind, value);
}

void VelmoAOPAudioController::endpointNotificationCallback(SPUEndpoint& endpoint,
                                                           spu::EndpointEvent kind,
                                                           uint32_t value) {
  const NotificationArguments arguments{&endpoint, static_cast<uint32_t>(kind), value, 0};
  notification_ = &arguments;
  Walk(&VelmoAOPAudioController::_nodeNotificationCallback);
  notification_ = nullptr;
  SPUService::endpointNotification(endpoint, kind, value);
}

void VelmoAOPAudioController::Walk(
    Status (VelmoAOPAudioController::*step)(VelmoAOPAudioNodeBase&)) {
  (void)mNodes.forEach([this, step](VelmoAOPAudioNodeBase& node) { return (this->*step)(node); });
}

// Each walk's step skips zombies, only logs a failure and answers 0, so that every node is visited.

Status VelmoAOPAudioController::_nodeZombify(VelmoAOPAudioNodeBase& node) {
  if (const Status s = node.setProperty32(100, AudioNodeStates::kZombie); s != kOk)
    AUDIO_LOG("Cntl() node '%c%c%c%c' failed in _nodeZombify, status 0x%x",
              AUDIO_FCC(node.getIdentifier()), s);
  return kOk;
}

Status VelmoAOPAudioController::_nodeInit(VelmoAOPAudioNodeBase& node) {
  if (node.getState() == AudioNodeStates::kZombie) return kOk;
  if (const Status s = node.init(this, mWorkLoop); s != kOk)
    AUDIO_LOG("Cntl() node '%c%c%c%c' failed to init, status 0x%x", AUDIO_FCC(node.getIdentifier()),
              s);
  return kOk;
}

Status VelmoAOPAudioController::_nodeStart(VelmoAOPAudioNodeBase& node) {
  if (node.getState() == AudioNodeStates::kZombie) return kOk;
  if (const Status s = node.start(); s != kOk)
    AUDIO_LOG("Cntl() node '%c%c%c%c' failed to start, status: 0x%x",
              AUDIO_FCC(node.getIdentifier()), s);
  return kOk;
}

Status VelmoAOPAudioController::_nodeReady(VelmoAOPAudioNodeBase& node) {
  if (node.getState() == AudioNodeStates::kZombie) return kOk;
  if (const Status s = node.ready(mWorkLoop); s != kOk)
    AUDIO_LOG("Cntl() node '%c%c%c%c' failed to ready, status: 0x%x",
              AUDIO_FCC(node.getIdentifier()), s);
  return kOk;
}

Status VelmoAOPAudioController::_nodeNotificationCallback(VelmoAOPAudioNodeBase& node) {
  if (node.getState() == AudioNodeStates::kZombie || notification_ == nullptr) return kOk;
  const NotificationArguments& n = *notification_;
  if (const Status s = node.notificationCallback(n.endpoint, n.type, n.first, n.second); s != kOk)
    AUDIO_LOG("Cntl() node '%c%c%c%c' failed in notificationCallback, status 0x%x",
              AUDIO_FCC(node.getIdentifier()), s);
  return kOk;
}

Status VelmoAOPAudioController::_nodeWakeHint(VelmoAOPAudioNodeBase& node) {
  if (node.getState() == AudioNodeStates::kZombie) return kOk;
  if (const Status s = node.wakeHint(); s != kOk)
    AUDIO_LOG("Cntl() node '%c%c%c%c' failed in WakeHint, status 0x%x",
              AUDIO_FCC(node.getIdentifier()), s);
  return kOk;
}

Status VelmoAOPAudioController::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key == spu::property::kTag) return SPUService::getProperty(key, reply, context);
  const spu::MutableBytes room = reply.buffer();
  std::memset(room.data(), 0, room.size());  // No stale bytes in what the size leaves out.
  size_t size = room.size();
  SPU_TRY(GetControllerProperty(key, room.data(), &size));
  reply.SetLength(size);
  return kOk;
}

Status VelmoAOPAudioController::GetControllerProperty(uint32_t id, void* out,
                                                      size_t* propertySize) {
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(propertySize, kBadArgument);
  AUDIO_REQUIRE(*propertySize >= sizeof(uint32_t), kBadArgument);
  switch (id) {
    case cp::kClientManagers:
      return mClientManagers.toSelector32Vec(out, *propertySize);
    case cp::kKestilInfoProperty:
      AUDIO_REQUIRE(*propertySize == sizeof(KestilInfo), kBadArgument);
      *propertySize = 0;
      return kOk;
    case cp::kDataCallback:
    case cp::kReserved110:
      *propertySize = 0;
      return kOk;
    default: {
      const PropertyDescriptor* d = table_.findOrCreate(id);
      if (d == nullptr) {
        std::memset(out, 0, sizeof(uint32_t));
        *propertySize = sizeof(uint32_t);
        return kOk;
      }
      AUDIO_REQUIRE(VelmoAOPAudioPropertyTable::GetPropertyData(*d, out, propertySize) ==
                        TableResult::kSuccess,
                    kBadArgument);
      return kOk;
    }
  }
}

Status VelmoAOPAudioController::setProperty(uint32_t key, Bytes data, Context context) {
  if (key == cp::kDataCallback || key == cp::kReserved110 || key == cp::kKestilInfoProperty ||
      table_.find(key) != nullptr)
    return SetControllerProperty(key, data.data(), data.size(), context);
  return SPUService::setProperty(key, data, context);
}

Status VelmoAOPAudioController::SetControllerProperty(uint32_t property, const void* data,
                                                      size_t size, Context context) {
  switch (property) {
    case cp::kDataCallback: {
      // It names a function to call: only a service of the hub may give one.
      AUDIO_REFUSE(context.is_external(), spu::kNotPrivileged);
      VelmoAOPAudioNodeBase* node = mNodes.findByIdentifier(kDataCallbackNode);
      AUDIO_REQUIRE_PTR(node, kNoDevice);
      AUDIO_REFUSE(node->getState() == AudioNodeStates::kZombie, kOffline);
      return node->setProperty(kDataCallbackProperty, data, size);
    }
    case cp::kReserved110:
      return kUnsupported;
    case cp::kKestilInfoProperty:
      AUDIO_REFUSE_AS((property == cp::kKestilInfoProperty),
                      "!((property == ControllerProperties::kKestilInfoProperty))", kNotWritable);
      return kNotWritable;
    default: {
      AUDIO_REQUIRE_PTR(data, kBadArgument);
      AUDIO_REQUIRE(size >= sizeof(uint32_t), kBadArgument);
      PropertyDescriptor* d = table_.find(property);
      AUDIO_REQUIRE_PTR(d, kBadArgument);
      AUDIO_REQUIRE(
          VelmoAOPAudioPropertyTable::SetPropertyData(*d, data, size) == TableResult::kSuccess,
          kBadArgument);
      return kOk;
    }
  }
}

Status VelmoAOPAudioController::getDeviceProperty(FourCC nodeId, uint32_t property, void* out,
                                                  size_t* inoutSize) {
  const Status status = [&]() -> Status {
    AUDIO_REQUIRE_PTR(out, kBadArgument);
    AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
    VelmoAOPAudioNodeBase* node = mNodes.findByIdentifier(nodeId);
    AUDIO_REQUIRE_PTR(node, kNoDevice);
    if (property == 201 && node->hasChain() && node->getChain() != nullptr) {
      AUDIO_REFUSE_AS(kChannelControlSize > *inoutSize,
                      "!(sizeof(AOPChannelControl) > *outPropertySize)", kBadArgument);
      return node->getChain()->getChannelControl(out);
    }
    size_t n = *inoutSize;
    SPU_TRY(node->getProperty(property, out, &n));
    *inoutSize = n;
    return kOk;
  }();
  if (status != kOk)
    AUDIO_LOG("Cntl::getDeviceProperty('%c%c%c%c', %d, ...) failed, status 0x%x", AUDIO_FCC(nodeId),
              static_cast<int>(property), status);
  return status;
}

Status VelmoAOPAudioController::setDeviceProperty(FourCC nodeId, uint32_t property,
                                                  const void* data, size_t size) {
  const Status status = [&]() -> Status {
    AUDIO_REQUIRE_PTR(data, kBadArgument);
    AUDIO_REQUIRE(size >= sizeof(uint32_t), kBadArgument);
    VelmoAOPAudioNodeBase* node = mNodes.findByIdentifier(nodeId);
    AUDIO_REQUIRE_PTR(node, kNoDevice);
    AUDIO_REFUSE(node->getState() == AudioNodeStates::kZombie, kOffline);
    if (property == 201 && node->hasChain()) {
      VelmoAOPAudioChain* chain = node->getChain();
      AUDIO_REQUIRE_PTR(chain, kInternal);
      AUDIO_REFUSE(kChannelControlSize > size, kBadArgument);
      return chain->setChannelControl(data);
    }
    return node->setProperty(property, data, size);
  }();
  if (status != kOk)
    AUDIO_LOG("Cntl::setDeviceProperty('%c%c%c%c', %d, ...) failed, status 0x%x", AUDIO_FCC(nodeId),
              static_cast<int>(property), status);
  return status;
}

Status VelmoAOPAudioController::SetDevicePropertyFor(Context context, FourCC nodeId,
                                                     uint32_t property, const void* data,
                                                     size_t size) {
  AUDIO_REFUSE(
      context.is_external() && nodeId == kDataCallbackNode && property == kDataCallbackProperty,
      spu::kNotPrivileged);
  return setDeviceProperty(nodeId, property, data, size);
}

Status VelmoAOPAudioController::readRegister(FourCC nodeId, size_t addressSize, const void* address,
                                             size_t dataSize, void* out) {
  AUDIO_REQUIRE_PTR(address, kBadArgument);
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE(addressSize != 0 && dataSize != 0, kBadArgument);
  VelmoAOPAudioNodeBase* node = mNodes.findByIdentifier(nodeId);
  AUDIO_REQUIRE_PTR(node, kNoDevice);
  AUDIO_REFUSE(node->getState() == AudioNodeStates::kZombie, kOffline);
  const Status status = node->readRegister(address, addressSize, out, dataSize);
  if (status != kOk && status != kNoPower)
    AUDIO_LOG("Cntl::readRegister('%c%c%c%c', %zu, %p, ...) failed, status 0x%x", AUDIO_FCC(nodeId),
              addressSize, address, status);
  return status;
}

Status VelmoAOPAudioController::writeRegister(FourCC nodeId, size_t addressSize,
                                              const void* address, size_t dataSize,
                                              const void* data) {
  AUDIO_REQUIRE_PTR(address, kBadArgument);
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  AUDIO_REQUIRE(addressSize != 0 && dataSize != 0, kBadArgument);
  VelmoAOPAudioNodeBase* node = mNodes.findByIdentifier(nodeId);
  AUDIO_REQUIRE_PTR(node, kNoDevice);
  AUDIO_REFUSE(node->getState() == AudioNodeStates::kZombie, kOffline);
  const Status status = node->writeRegister(address, addressSize, data, dataSize);
  if (status != kOk && status != kNoPower)
    AUDIO_LOG("Cntl::writeRegister('%c%c%c%c', %zu, %p, ...) failed, status 0x%x",
              AUDIO_FCC(nodeId), addressSize, address, status);
  return status;
}

Status VelmoAOPAudioController::_processCommandClientPowerRequest(Bytes in, Context context) {
  using ClientPowerRequest = spu::audio::ClientPowerRequest;
  const size_t inBufferSize = in.size();
  AUDIO_REFUSE(sizeof(ClientPowerRequest) > inBufferSize, kBadArgument);
  ClientPowerRequest request;
  std::memcpy(&request, in.data(), sizeof request);
  // A peer's request may name no function to call back.
  if (context.is_external()) request.completion = 0;
  // A chain refuses any size but the record's own; a longer request goes on as it came, so that no
  // reader runs past the copy.
  const void* data = in.size() == sizeof request ? static_cast<const void*>(&request) : in.data();
  return SetDevicePropertyFor(context, request.target, 202, data, in.size());
}

Status VelmoAOPAudioController::_processCommandClientPlayHapticRequest(Bytes in,
                                                                       Context /*context*/) {
  using ClientPlayHapticRequest = spu::audio::ClientPlayHapticRequest;
  const size_t inBufferSize = in.size();
  AUDIO_REFUSE(sizeof(ClientPlayHapticRequest) > inBufferSize, kBadArgument);
  ClientPlayHapticRequest request;
  std::memcpy(&request, in.data(), sizeof request);
  return setDeviceProperty(request.target, 300, in.data(), in.size());
}

Status VelmoAOPAudioController::registerForWakeHint() {
  if (wakeHintRegistered_) return kOk;
  SPUServiceDescriptor* wakehint = SPU_service_find_by_name("wakehint");
  AUDIO_REQUIRE_PTR(wakehint, kInternal);
  SPU_TRY(SPU_service_register_data_callback(wakehint, sWakeHint, this, this));
  AUDIO_LOG("wakeHint registered");
  wakeHintRegistered_ = true;
  return kOk;
}

void VelmoAOPAudioController::sWakeHint(void* refcon, SPUServiceDescriptor*, const spu::Report&) {
  static_cast<VelmoAOPAudioController*>(refcon)->WalkWakeHint();
}

void VelmoAOPAudioController::WalkWakeHint() {
  RecordProfileEvent(32, Code("cntl"));
  Walk(&VelmoAOPAudioController::_nodeWakeHint);
  RecordProfileEvent(33, Code("cntl"));
  AUDIO_LOG("Cntl::_wakeHint() handled");
}

}  // namespace audio

SPUService* aopfw::CreateAudioService() {
  return spu::MakeStatic<audio::VelmoAOPAudioController>();
}
