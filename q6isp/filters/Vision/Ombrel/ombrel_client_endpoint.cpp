// Opening and closing the link to the neural engine, on the client's task: the bus endpoint, SAP 0
// and one program block for each built-in program id.
#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/filters/Vision/Ombrel/ombrel_client_link.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CDMediaBusManager.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Vision/Ombrel/ombrel_client_endpoint";
using ombrel::wire::ProgramBlock;

}  // namespace

int COmbrelClient::IpcEndpointSet(unsigned int endpoint, unsigned long readRing,
                                  unsigned int readLength, unsigned long writeRing,
                                  unsigned int writeLength, unsigned long notifierRegister,
                                  unsigned int notifierValue, unsigned int interrupt,
                                  unsigned long doorbell, unsigned int messageSize) {
  // Tested before Call, since a client built without a link has no task to answer the command.
  if (link_ == nullptr) return -1;
  EndpointCommand command{.readRing = readRing,
                          .writeRing = writeRing,
                          .notifierRegister = notifierRegister,
                          .doorbell = doorbell,
                          .endpoint = endpoint,
                          .readLength = readLength,
                          .writeLength = writeLength,
                          .notifierValue = notifierValue,
                          .interrupt = interrupt,
                          .messageSize = messageSize,
                          .status = -1};
  return Call(kCmdEndpointSet, command) == 0 ? command.status : -1;
}

int COmbrelClient::IpcEndpointUnset(unsigned int endpoint) {
  if (link_ == nullptr) return -1;
  EndpointCommand command{.endpoint = endpoint, .status = -1};
  return Call(kCmdEndpointUnset, command) == 0 ? command.status : -1;
}

// Runs in a fixed order: the bus endpoint, a check that it runs, the SAP, the link's open state,
// then the program blocks. Each failure returns -1 with the link marked closed, except for a link
// that was open already, which stays as it is.
int COmbrelClient::EndpointOpen(const EndpointCommand& command) {
  Link& link = *link_;
  if (link.open) {
    VRN_ERROR("endpoint %u is open already\n", link.endpoint);
    return -1;
  }
  const vrn::BusEndpointConfig config{
      .readRingBufferAddr = hal::Address(command.readRing),
      .readRingBufferLen = command.readLength,
      .writeRingBufferAddr = hal::Address(command.writeRing),
      .writeRingBufferLen = command.writeLength,
      .peer_doorbell = {hal::Address(command.notifierRegister), command.notifierValue},
      .interrupt = static_cast<int>(command.interrupt),
      .acknowledge = {hal::Address(command.doorbell), command.messageSize}};
  (void)link.bus->IpcEndpointSet(command.endpoint, config);
  // The bus's own answer to the set is discarded and the state decides. Starting from the unknown
  // state makes a query that writes nothing count as a failure.
  uint32_t state = CDMediaBusManager::kUnknownState;
  (void)link.bus->GetEndPointState(command.endpoint, state);
  if (state != ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_RUNNING) {
    VRN_ERROR("endpoint %u did not open (state %u)\n", command.endpoint, state);
    return -1;
  }
  (void)link.bus->RegSAP(command.endpoint, ombrel::wire::kProgramSap, &SapReceive, this);
  {
    // Set before the blocks are allocated, because AllocateProgramBlocks reads `link.endpoint` and
    // EndpointClose, which undoes a failed allocation, refuses a link that is not open.
    CScopedLock hold(link.lock);
    link.endpoint = command.endpoint;
    link.open = true;
    // Makes blocks of an earlier opening recognisable: one obtained in session 1 is refused by
    // SharedMemoryFree once the link has reopened as session 2.
    ++link.session;
  }
  if (AllocateProgramBlocks() != 0) {
    (void)EndpointClose(command.endpoint);
    return -1;
  }
  CLogger::Log("OmbrelClient: endpoint %u open, %zu program blocks\n", command.endpoint,
               kProgramBlocks);
  return 0;
}

// Stops at the first block that fails and leaves the earlier ones in place; the caller gives them
// up by closing the endpoint.
int COmbrelClient::AllocateProgramBlocks() {
  Link& link = *link_;
  for (size_t id = 0; id < kProgramBlocks; ++id) {
    vrn::BusBlock block;
    (void)link.bus->IpcSharedMemoryMalloc(link.endpoint, kProgramBlockSize, block);
    const auto bytes = vrn::ResolveHostMemory(block.address, kProgramBlockSize);
    if (!block.address || !bytes) {
      VRN_ERROR("no program block for program %zu\n", id);
      return -1;
    }
    // The zeros are written through the CPU's view, then cleaned out of its cache so that the
    // engine reads them from memory instead of stale contents.
    std::ranges::fill(*bytes, std::byte{0});
    vrn::CleanHostMemory(block.address, kProgramBlockSize);
    // Held only while one block's two entries are stored, so the address and the CPU's view of a
    // program appear together.
    CScopedLock hold(link.lock);
    link.blocks[id] = block;
    link.views[id] = base::View<ProgramBlock>(*bytes);
  }
  return 0;
}

// Callbacks come first, while the blocks are still mapped; then the SAP goes, the tables are
// emptied, and last the bus closes the endpoint.
int COmbrelClient::EndpointClose(uint32_t endpoint) {
  Link& link = *link_;
  if (!link.open || endpoint != link.endpoint) {
    VRN_ERROR("endpoint %u is not open\n", endpoint);
    return -1;
  }
  // The filters let go of the shared blocks before the bus frees them.
  RunLinkDownCallbacks();
  (void)link.bus->UnRegSAP(endpoint, ombrel::wire::kProgramSap);
  {
    // Emptied before the bus lets go of the memory, so from here on ProgramBlockOf answers null
    // instead of a block about to be freed.
    CScopedLock hold(link.lock);
    link.open = false;
    link.blocks = {};
    link.views = {};
  }
  (void)link.bus->IpcEndpointUnset(endpoint);
  CLogger::Log("OmbrelClient: endpoint %u closed\n", endpoint);
  return 0;
}

void COmbrelClient::RunLinkDownCallbacks() {
  Link& link = *link_;
  std::array<Registration, kProgramBlocks> registered;
  {
    CScopedLock hold(link.lock);
    // Copied and cleared under the lock, then called from the copy without it, so a callback may
    // use methods that take the lock. Each registration is told once, and a filter has to register
    // again after the link reopens.
    registered = link.registrations;
    link.registrations = {};
    // A request still awaiting its reply fails now rather than at its time-out.
    for (PendingRequest& request : link.pending) {
      // A request already done keeps its outcome; marking it again would turn a reply that came
      // into a failure and signal its waiter twice.
      if (!request.used || request.done) continue;
      request.done = true;
      request.replied = false;
      os::Signal(request.answered);
    }
  }
  for (const Registration& registration : registered) {
    if (registration.used && registration.down != nullptr) registration.down(registration.context);
  }
}

int COmbrelClient::SharedMemoryMalloc(uint64_t size, vrn::BusBlock& block, uint32_t& session) {
  // Cleared first, so every failure leaves the caller with a block that has no address, which
  // SharedMemoryFree refuses.
  block = {};
  if (link_ == nullptr || !link_->open) return -1;
  session = link_->session;
  (void)link_->bus->IpcSharedMemoryMalloc(link_->endpoint, size, block);
  return block.address ? 0 : -1;
}

int COmbrelClient::SharedMemoryFree(const vrn::BusBlock& block, uint32_t session) {
  // The session test matters after a reopening, when the old address and index could name a block
  // that now belongs to someone else.
  if (link_ == nullptr || !link_->open || session != link_->session || !block.address) return -1;
  return link_->bus->IpcSharedMemoryFree(link_->endpoint, block.address, block.index);
}

// The lock covers the lookup, not the use of the pointer: a caller must stop using the block when
// its link-down callback runs.
ombrel::wire::ProgramBlock* COmbrelClient::ProgramBlockOf(uint32_t program) const {
  if (link_ == nullptr || program >= kProgramBlocks) return nullptr;
  CScopedLock hold(link_->lock);
  return link_->open ? link_->views[program] : nullptr;
}

// Takes no lock itself, so the caller holds it for as long as it uses the result. The slot is
// chosen by program alone and the procedure must then match: with program 9 registered under
// procedure 2, asking for procedure 3 gives null.
COmbrelClient::Registration* COmbrelClient::Link::Find(uint32_t procedure, uint32_t program) {
  if (program >= kProgramBlocks) return nullptr;
  Registration& registration = registrations[program];
  return registration.used && registration.procedure == procedure ? &registration : nullptr;
}

// Does not check the range: the caller must pass an id below kProgramBlocks, as CompleteRequest
// does. With the link closed the address is empty.
vrn::BusBuffer COmbrelClient::Link::BlockBuffer(uint32_t program) const {
  const vrn::BusBlock& block = blocks[program];
  return {.address = block.address, .size = kProgramBlockSize, .index = block.index};
}
