// The service "aop-audio": the one owner of the always-on audio graph. At init the board's set-up
// builds the graph and the controller initialises every node on the "audio" run loop; afterwards it
// is the way of the host and of the other services into the graph: node attach, detach and query,
// node properties and registers, client power requests, controller properties and the
// voice-trigger data callback, endpoint news and the wake hint, which it passes to every node.
//
// Nodes in the zombie state, which the loader's debug word asks for, are skipped by every walk
// and refused by every device access; the service itself goes on answering.
#pragma once

#include "zizov/SPU/service/spu.h"
#include "zizov/audio/core/DataClient.h"
#include "zizov/audio/core/NodeBase.h"

namespace audio {

namespace controller_property {
inline constexpr uint32_t kIdentifier = 100, kNodeCount = 101, kClientManagerCount = 102,
                          kVersion = 103, kBuild = 104, kDeviceName = 105, kReserved107 = 107,
                          kClientManagers = 108, kReserved110 = 110;
}

class VelmoAOPAudioController final : public SPUService, public AudioGraphProvider {
 public:
  VelmoAOPAudioController();

  // The graph's view of the controller.
  NodeList& nodes() override { return mNodes; }
  NodeList& clientManagers() override { return mClientManagers; }
  Status registerForWakeHint() override;
  SPUServiceDescriptor* serviceDescriptor() override { return descriptor(); }
  SPUEndpoint* hostEndpoint() override { return endpoint(); }

  virtual Status getDeviceProperty(FourCC nodeId, uint32_t property, void* out, size_t* inoutSize);
  virtual Status setDeviceProperty(FourCC nodeId, uint32_t property, const void* data, size_t size);
  virtual Status readRegister(FourCC nodeId, size_t addressSize, const void* address,
                              size_t dataSize, void* out);
  virtual Status writeRegister(FourCC nodeId, size_t addressSize, const void* address,
                               size_t dataSize, const void* data);

 protected:
  Status init(RunLoop& loop) override;
  Status probe(RunLoop&, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                            uint32_t value) override;

 private:
  /// Tells every node of the endpoint's event, then lets the service base attach, detach or
  /// report the power change.
  void endpointNotificationCallback(SPUEndpoint& endpoint, spu::EndpointEvent kind, uint32_t value);
  friend class ControllerCommands;

  Status GetControllerProperty(uint32_t id, void* out, size_t* inoutSize);
  Status SetControllerProperty(uint32_t id, const void* data, size_t size, Context context);
  /// A device-property write as a peer asks it: no property that holds code may be written.
  Status SetDevicePropertyFor(Context context, FourCC nodeId, uint32_t property, const void* data,
                              size_t size);
  Status _processCommandSignalPollet(Bytes in);
  Status _processCommandClientPowerRequest(Bytes in, Context context);
  Status _processCommandClientPlayHapticRequest(Bytes in, Context context);
  struct NotificationArguments {
    SPUEndpoint* endpoint;
    uint32_t type;
    uint32_t first;
    uint32_t second;
  };
  void Walk(Status (VelmoAOPAudioController::*step)(VelmoAOPAudioNodeBase&));
  Status _nodeZombify(VelmoAOPAudioNodeBase& node);
  Status _nodeInit(VelmoAOPAudioNodeBase& node);
  Status _nodeStart(VelmoAOPAudioNodeBase& node);
  Status _nodeReady(VelmoAOPAudioNodeBase& node);
  Status _nodeNotificationCallback(VelmoAOPAudioNodeBase& node);
  Status _nodeWakeHint(VelmoAOPAudioNodeBase& node);
  static void sWakeHint(void* refcon, SPUServiceDescriptor* service, const spu::Report& report);
  void WalkWakeHint();

  RunLoop* mWorkLoop = nullptr;
  FixedNodeVector<VelmoAOPAudioNodeBase, 32> mNodes;
  FixedNodeVector<VelmoAOPAudioNodeBase, 8> mClientManagers;
  const NotificationArguments* notification_ = nullptr;  ///< During the notification walk.
  bool wakeHintRegistered_ = false;
  uint32_t debugWord_ = 0;
  StaticPropertyTable<16> table_;
  char version_[5] = "14.5";
  char build_[59] = "VelmoAOPAudioFirmware-14.5~802 built: Apr  3 2020 03:52:24";
  char deviceName_[16] = "lumet12";
};

}  // namespace audio
