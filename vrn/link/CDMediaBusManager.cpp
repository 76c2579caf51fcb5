#include "vrn/link/CDMediaBusManager.h"

#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CDMediaBusManager";
constexpr size_t kStackSize = 4096;
constexpr int kPollMilliseconds = 1;

}  // namespace

/// The arguments and results of all commands for one endpoint. The sender waits, so what they
/// refer to stays valid.
struct CDMediaBusManager::Request {
  uint32_t endPointId;
  uint32_t state = kUnknownState;
  const vrn::BusEndpointConfig* config;
  size_t size;
  vrn::BusBlock block;
  uint32_t sapId;
  vrn::SapCallback callback;
  void* context;
  std::span<const std::byte> payload;
  std::span<const vrn::BusBuffer> buffers;
};

CDMediaBusManager::CDMediaBusManager(const char* name, CObject* parent, int priority,
                                     size_t command_depth, bool initialize_rings, bool mask_handles)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/1, /*pools=*/1),
      context_{this, command_depth, initialize_rings, mask_handles} {
  std::array<os::Semaphore, maxEndpoint> new_message;
  for (uint32_t id = 0; id < maxEndpoint; ++id) {
    new_message[id] = os::AcquireSemaphore();
    VRN_ASSERT(new_message[id] != 0);
    CSignalPool::instance->Acquire();
    endPointCb[id].emplace(context_, id, new_message[id]);
  }
  Spawn(kStackSize, new_message);
  ShowCmdSendWarnMsg(false);  // Any task may call.
  Setup();
  instance = this;
}

CDMediaBusManager::~CDMediaBusManager() {
  TearDown();
  // The task must be off the rings before they go, and their interrupts off before it returns
  // their semaphores.
  Stop();
  for (auto& endpoint : endPointCb) endpoint->CloseRings();
  EndTask();
  instance = nullptr;
}

template <typename Record>
int CDMediaBusManager::Run(Command command, Record&& record) {
  const CScopedLock lock(lock_);
  return Call(command, record);
}

int CDMediaBusManager::IpcEndpointSet(uint32_t endpoint, const vrn::BusEndpointConfig& config) {
  return Run(kEndpointSet, Request{.endPointId = endpoint, .config = &config});
}

int CDMediaBusManager::IpcEndpointUnset(uint32_t endpoint) {
  return Run(kEndpointUnset, Request{.endPointId = endpoint});
}

int CDMediaBusManager::GetEndPointState(uint32_t endpoint, uint32_t& state) {
  Request request{.endPointId = endpoint};
  const int result = Run(kEndpointState, request);
  state = request.state;
  return result;
}

int CDMediaBusManager::WaitUntilEndPointState(uint32_t endpoint, eCDMediaBusEndPointState wanted) {
  uint32_t state = kUnknownState;
  while (GetEndPointState(endpoint, state) != 0 || state != wanted) os::Sleep(kPollMilliseconds);
  return 0;
}

int CDMediaBusManager::IpcSharedMemoryMalloc(uint32_t endpoint, size_t size, vrn::BusBlock& block) {
  Request request{.endPointId = endpoint, .size = size};
  const int result = Run(kMalloc, request);
  block = request.block;
  return result;
}

int CDMediaBusManager::IpcSharedMemoryFree(uint32_t endpoint, hal::Address address,
                                           uint32_t index) {
  return Run(kFree, Request{.endPointId = endpoint, .block = {.index = index, .address = address}});
}

int CDMediaBusManager::SendBufMsg(uint32_t endpoint, uint32_t sap_id,
                                  std::span<const std::byte> payload,
                                  std::span<const vrn::BusBuffer> buffers) {
  return Run(
      kSend,
      Request{.endPointId = endpoint, .sapId = sap_id, .payload = payload, .buffers = buffers});
}

int CDMediaBusManager::RegSAP(uint32_t endpoint, uint32_t sap_id, vrn::SapCallback callback,
                              void* context) {
  return Run(
      kRegisterSap,
      Request{.endPointId = endpoint, .sapId = sap_id, .callback = callback, .context = context});
}

int CDMediaBusManager::UnRegSAP(uint32_t endpoint, uint32_t sap_id) {
  return Run(kUnregisterSap, Request{.endPointId = endpoint, .sapId = sap_id});
}

int CDMediaBusManager::PropertyWrite(uint32_t id, uint32_t value) {
  return Run(kPropertyWrite, Property{id, value});
}

int CDMediaBusManager::PropertyRead(uint32_t id) { return Run(kPropertyRead, Property{id, 0}); }

int CDMediaBusManager::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  if (kind < kPropertyWrite || kind > kEndpointState) {
    CLogger::Log("CDM: Got an unknown Command %zu\n", static_cast<size_t>(kind));
    return -1;
  }
  const auto command = static_cast<Command>(kind);
  if (command == kPropertyWrite || command == kPropertyRead) {
    CmdPropertyAccess(command, vrn::RecordAt<Property>(arguments));
    return 0;
  }
  Request& request = vrn::RecordAt<Request>(arguments);
  if (request.endPointId < maxEndpoint) {
    RunOnEndpoint(command, *endPointCb[request.endPointId], request);
  } else {
    VRN_ERROR("pCmd->endPointId < maxEndpoint");
  }
  return 0;
}

void CDMediaBusManager::RunOnEndpoint(Command command, vrn::BusEndpoint& endpoint,
                                      Request& request) {
  switch (command) {
    case kEndpointSet:
      return endpoint.CmdIpcEndpointSet(*request.config);
    case kEndpointUnset:
      return endpoint.CmdIpcEndpointUnset();
    case kMalloc:
      request.block = endpoint.CmdIpcSharedMemoryMalloc(request.size);
      return;
    case kFree:
      return endpoint.CmdIpcSharedMemoryFree(request.block.address, request.block.index);
    case kSend:
      return endpoint.CmdSendBufMsg(request.sapId, request.payload, request.buffers);
    case kRegisterSap:
      return endpoint.CmdRegSAP(request.sapId, request.callback, request.context);
    case kUnregisterSap:
      return endpoint.CmdUnRegSAP(request.sapId);
    case kEndpointState:
      request.state = endpoint.state();
      return;
    case kPropertyWrite:
    case kPropertyRead:
      return;
  }
}

void CDMediaBusManager::CmdPropertyAccess(Command command, const Property& property) {
  const bool write = command == kPropertyWrite;
  CLogger::Log("CDMediaBusManager Property Operation(%s): id %d \n", write ? "W" : "R",
               property.id);
  if (write && property.id == kPingProperty && property.value != 0) PingPeers();
}

void CDMediaBusManager::PingPeers() {
  using enum vrn::BusEndpoint::PingResult;
  bool any_sent = false;
  for (auto& endpoint : endPointCb) {
    const auto result = endpoint->Ping();
    if (result == kNoTag) break;
    any_sent |= result == kSent;
  }
  if (!any_sent) VRN_ERROR("No Endpoint is running to send the Ping Message\n");
}

int CDMediaBusManager::SignalProcessor(os::Semaphore semaphore) {
  for (auto& endpoint : endPointCb) {
    if (endpoint->new_message() == semaphore) endpoint->ProcessEndpointCmd();
  }
  return 0;
}

int CDMediaBusManager::Info() const {
  int printed = CIOObject::Info();
  printed += InfoPrint("  total command acked = %d\n", static_cast<int>(context_.acked));
  printed += InfoPrint("  total command processed = %d\n", static_cast<int>(context_.processed));
  printed += InfoPrint("  total command failed = %d\n", static_cast<int>(context_.failed));
  for (const auto& endpoint : endPointCb) printed += endpoint->RingInfo(InfoOutputterGet());
  return printed;
}
