// What the filters send to the neural engine: requests 0 to 2, which wait for their replies, and
// calls, whose replies go to the registered callbacks.
#include <algorithm>
#include <array>

#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/filters/Vision/Ombrel/ombrel_client_link.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/message.h"
#include "vrn/link/CDMediaBusManager.h"
#include "vrn/link/host_memory.h"

namespace {

// Sends the engine two kinds of message over one bus link. A program request blocks its caller:
// ProgramRequest enters a pending record, sends with retries, waits on a semaphore and takes the
// record out again. A call returns once its message is handed to the bus; its answer belongs to
// the registration that RegisterProgram must have stored first. Both share the link's
// registrations, pending records, blocks and endpoint, which are read or changed under the link's
// lock, and the lock is released before anything goes to the bus.
constexpr char kLogSource[] = "q6isp/filters/Vision/Ombrel/ombrel_client_requests";
using ombrel::wire::ProgramRequest;
using ombrel::wire::sOmbrelIpcProgramMsg;

}  // namespace

int COmbrelClient::RegisterProgram(uint32_t procedure, uint32_t program, Completion done,
                                   LinkDown down, void* context) {
  // The program number indexes the registrations directly, so it is bounded before the lock is
  // taken.
  if (link_ == nullptr || program >= kProgramBlocks) return -1;
  CScopedLock hold(link_->lock);
  // One registration a program: a later one, of any procedure, takes its place.
  Registration* registration = &link_->registrations[program];
  *registration = {.used = true,
                   .procedure = procedure,
                   .program = program,
                   .done = done,
                   .down = down,
                   .context = context,
                   .awaiting = false,
                   .tag = 0};
  return 0;
}

int COmbrelClient::ProgramRequest(ombrel::wire::ProgramRequest request, uint32_t procedure,
                                  uint32_t program) {
  if (link_ == nullptr || request > ProgramRequest::kUnload || program >= kProgramBlocks) return -1;
  // Each request has its own semaphore, which is also the key that RemovePending searches by; two
  // requests for one program therefore stay apart.
  const os::OwnedSemaphore answered;
  // The record goes in before the message is sent, so that even an immediate reply finds it.
  if (AddPending(request, program, answered) != 0) return -1;
  bool sent = false;
  for (uint32_t tries = 0; tries < kMaxTries && !sent; ++tries) {
    // A false result means that the link is not open or running, or that the program has no block
    // yet; the pause gives it time to come up.
    sent = SendRequest(request, procedure, program);
    if (!sent) os::Sleep(static_cast<int>(kRetryTicks));
  }
  // An unsent request skips the wait, as no reply can come.
  const bool arrived = sent && os::Wait(answered, os::Milliseconds(kReplyTicks));
  // Runs whatever the outcome: a record left behind would keep a pending slot taken and refer to a
  // semaphore that ends with this function.
  const bool replied = RemovePending(answered);
  if (!sent || !arrived || !replied) {
    VRN_ERROR("request %u for program %u: %s\n", static_cast<unsigned>(request), program,
              !sent ? "not sent" : (!arrived ? "no reply" : "link down"));
    return -1;
  }
  return 0;
}

int COmbrelClient::AddPending(ombrel::wire::ProgramRequest request, uint32_t program,
                              os::Semaphore answered) {
  CScopedLock hold(link_->lock);
  // The table has a fixed size, so a full one refuses the request instead of waiting for a slot.
  auto free = std::ranges::find_if(link_->pending, [](const PendingRequest& p) { return !p.used; });
  if (free == link_->pending.end()) {
    VRN_ERROR("too many requests awaiting replies\n");
    return -1;
  }
  *free = {
      .used = true,
      .reply = static_cast<uint16_t>(static_cast<uint16_t>(request) + ombrel::wire::kReplyOffset),
      .program = program,
      .answered = answered,
      .replied = false,
      .done = false};
  return 0;
}

bool COmbrelClient::RemovePending(os::Semaphore answered) {
  CScopedLock hold(link_->lock);
  for (PendingRequest& request : link_->pending) {
    if (!request.used || request.answered != answered) continue;
    // A record that is done but not replied gives false, which ProgramRequest reports as "link
    // down".
    const bool replied = request.done && request.replied;
    request = {};
    // A signal that came after the wait timed out must not stay for the semaphore's next owner.
    os::Reset(answered);
    return replied;
  }
  return false;
}

bool COmbrelClient::LinkRunning() const {
  // Starts as unknown, so a query that leaves the state unset counts as not running.
  uint32_t state = CDMediaBusManager::kUnknownState;
  (void)link_->bus->GetEndPointState(link_->endpoint, state);
  return state == ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_RUNNING;
}

bool COmbrelClient::SendRequest(ombrel::wire::ProgramRequest request, uint32_t procedure,
                                uint32_t program) {
  vrn::BusBuffer block;
  uint32_t endpoint = 0;
  {
    // The block and endpoint are copied out together under the lock, so the message is built from
    // one consistent pair after the lock is released.
    CScopedLock hold(link_->lock);
    if (!link_->open || !link_->blocks[program].address) return false;
    block = link_->BlockBuffer(program);
    endpoint = link_->endpoint;
  }
  if (!LinkRunning()) return false;
  sOmbrelIpcProgramMsg message{};
  message.command = static_cast<uint16_t>(request);
  message.procedure = procedure;
  message.subPacketSize = Link::kSubPacketSize;
  message.programId = program;
  // The engine reads the context that the caller wrote, and writes the block in its reply.
  vrn::CleanHostMemory(block.address, block.size);
  const vrn::BusBuffer buffers[] = {block};
  (void)link_->bus->SendBufMsg(endpoint, ombrel::wire::kProgramSap, vrn::BytesOf(message), buffers);
  ++link_->counters.requests;
  return true;
}

int COmbrelClient::CallProcedure(unsigned int procedure, unsigned int endpoint,
                                 unsigned int program, sOmbrelIpcProgramCallParam* parameters) {
  if (link_ == nullptr || parameters == nullptr || program >= kProgramBlocks) return -1;
  // Works on a copy, so the count checked below is the one used and the message sent is the one
  // whose tag is recorded.
  const sOmbrelIpcProgramCallParam call = *parameters;
  const uint32_t count = call.bufNbr;
  if (count < 1 || count > vrn::wire::kBusMaxBuffers) {
    VRN_ERROR("call of program %u with %u buffers\n", program, count);
    return -1;
  }
  std::array<vrn::BusBuffer, vrn::wire::kBusMaxBuffers> buffers{};
  // Starts at 1 because entry 0 is the program's own block, filled in below. With a count of 3,
  // entries 1 and 2 come from the caller; with a count of 1 only the block is sent.
  for (uint32_t i = 1; i < count; ++i) {
    buffers[i] = {
        .address = hal::Address(call.address[i]), .size = call.size[i], .index = call.index[i]};
  }
  {
    CScopedLock hold(link_->lock);
    Registration* registration = link_->Find(procedure, program);
    if (!link_->open || endpoint != link_->endpoint || !link_->blocks[program].address ||
        registration == nullptr) {
      VRN_ERROR("call of program %u refused: %s\n", program,
                registration == nullptr ? "not registered" : "no link");
      return -1;
    }
    buffers[0] = link_->BlockBuffer(program);
    // Set before the message goes out, so that a quick reply finds the registration already
    // waiting for this tag.
    registration->awaiting = true;
    registration->tag = call.message.tag;
  }
  if (!LinkRunning()) {
    CScopedLock hold(link_->lock);
    // Looked up again because the lock was free in between and another registration may have taken
    // the program's place.
    if (Registration* registration = link_->Find(procedure, program))
      registration->awaiting = false;
    return -1;
  }
  // What the caller wrote goes out to memory, and nothing the cache holds of the engine's output
  // buffers is written back over them later.
  vrn::CleanHostMemory(buffers[0].address, buffers[0].size);
  for (uint32_t i = 1; i < count; ++i) {
    // The clean must come before the invalidate: the other way round, data the caller wrote but
    // the cache had not yet stored would be lost.
    vrn::CleanHostMemory(buffers[i].address, buffers[i].size);
    vrn::InvalidateHostMemory(buffers[i].address, buffers[i].size);
  }
  (void)link_->bus->SendBufMsg(endpoint, ombrel::wire::kProgramSap, vrn::BytesOf(call.message),
                               std::span(buffers).first(count));
  ++link_->counters.calls;
  return 0;
}
