// What the neural engine sends back. The bus's task only copies a message into a buffer of the
// client's pool; the client's task completes the request or the call that awaits it, and drops
// what nothing awaits.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/filters/Vision/Ombrel/ombrel_client_link.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Vision/Ombrel/ombrel_client_replies";
using ombrel::wire::sOmbrelIpcProgramMsg;

/// The camera's networks: only their replies 7 reach a callback.
constexpr uint32_t kFirstNetwork = 9, kLastNetwork = 13;
constexpr uint16_t kReplyDescription = 4, kReplyUnload = 6, kReplyCall = 7;

}  // namespace

sOmbrelIpcProgramMsg OmbrelReceived::Message() const {
  sOmbrelIpcProgramMsg message{};
  std::memcpy(&message, subPacket, std::min<size_t>(length, sizeof message));
  return message;
}

int COmbrelClient::SapReceive(const sCDMediaBusManagerRecvBufMsg& record,
                              std::span<const std::byte> payload, void* context) {
  auto& client = *static_cast<COmbrelClient*>(context);
  Link& link = *client.link_;
  if (payload.size() > sOmbrelIpcProgramMsg::kMaxSize) {
    ++link.counters.dropped;
    VRN_LOG_AT(client.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "sub-packet of %zu bytes dropped\n", payload.size());
    return 0;
  }
  CBuffer* const buffer = link.pool->Get(os::kNoWait);
  if (buffer == nullptr) {
    ++link.counters.dropped;
    VRN_LOG_AT(client.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "no receive buffer: message of %zu bytes dropped\n", payload.size());
    return 0;
  }
  auto& received = *base::View<OmbrelReceived>(buffer->DataGet());
  received.record = record;
  received.length = static_cast<uint32_t>(payload.size());
  std::ranges::fill(received.subPacket, std::byte{0});
  std::ranges::copy(payload, received.subPacket);
  buffer->PayloadSet(sizeof(OmbrelReceived));
  CBuffer* const references[] = {buffer};
  // The pipe holds more messages than the pool has buffers, so this does not wait.
  if (link.pipe->Post(vrnMsg::Buffers(client.NextMessageSequence(), references), os::kNoWait) != 0)
    VRN_LOG_AT(client.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "message of %zu bytes not queued\n", payload.size());
  buffer->Release();
  return 0;
}

void COmbrelClient::BufferProcessor(size_t, std::span<CBuffer*> buffers, std::span<std::byte>) {
  for (CBuffer* const buffer : buffers) {
    if (buffer == nullptr) continue;
    // Handled where the bus's task put it: the buffer goes back once nothing reads it any more.
    const OmbrelReceived* received =
        base::View<OmbrelReceived>(std::span<const std::byte>(buffer->DataGet()));
    if (received != nullptr) Dispatch(*received);
    buffer->Release();
  }
}

void COmbrelClient::Dispatch(const OmbrelReceived& received) {
  ++link_->counters.replies;
  const sOmbrelIpcProgramMsg message = received.Message();
  if (received.length < ombrel::wire::kShortReply) return Drop("short sub-packet", message);
  const uint16_t command = message.command;
  if (command >= kReplyDescription && command <= kReplyUnload)
    return CompleteRequest(received, message);
  if (command == kReplyCall) return CompleteCall(received, message);
  Drop("unexpected command", message);
}

void COmbrelClient::CompleteRequest(const OmbrelReceived& received,
                                    const sOmbrelIpcProgramMsg& message) {
  const uint32_t program = message.programId;
  CScopedLock hold(link_->lock);
  auto awaiting = std::ranges::find_if(link_->pending, [&](const PendingRequest& p) {
    return p.used && !p.done && p.reply == message.command && p.program == program;
  });
  const vrn::BusBuffer block =
      program < kProgramBlocks ? link_->BlockBuffer(program) : vrn::BusBuffer{};
  const bool ownBlock = received.record.bufNbr >= 1 && block.address &&
                        received.record.address[0] == block.address.value();
  if (awaiting == link_->pending.end() || !ownBlock) {
    return Drop(ownBlock ? "unawaited reply" : "reply without its program block", message);
  }
  // The engine wrote the description or the context into the block.
  vrn::InvalidateHostMemory(block.address, block.size);
  awaiting->done = true;
  awaiting->replied = true;
  os::Signal(awaiting->answered);
}

void COmbrelClient::CompleteCall(const OmbrelReceived& received,
                                 const sOmbrelIpcProgramMsg& message) {
  const uint32_t program = message.programId;
  if (program < kFirstNetwork || program > kLastNetwork) return Drop("not a network", message);
  Completion done = nullptr;
  void* context = nullptr;
  {
    CScopedLock hold(link_->lock);
    Registration* registration = link_->Find(message.procedure, program);
    if (registration == nullptr || !registration->awaiting || registration->tag != message.tag) {
      return Drop(registration == nullptr ? "unregistered" : "unawaited call", message);
    }
    registration->awaiting = false;
    done = registration->done;
    context = registration->context;
  }
  // The client reads none of the engine's outputs: the caller invalidates what it reads of them,
  // as the call cleaned and invalidated every buffer before it went out.
  sOmbrelIpcProgramCallParam block;
  const uint32_t count = std::min<uint32_t>(received.record.bufNbr, vrn::wire::kBusMaxBuffers);
  block.bufNbr = count;
  block.reserved = 0;
  for (uint32_t i = 0; i < vrn::wire::kBusMaxBuffers; ++i) {
    const bool given = i < count;
    block.address[i] = given ? received.record.address[i] : 0;
    block.size[i] = given ? received.record.size[i] : 0;
    block.index[i] = given ? received.record.index[i] : 0;
  }
  block.message = message;
  ++link_->counters.completions;
  if (done != nullptr) done(&block, received.length, context);
}

void COmbrelClient::Drop(const char* why, const sOmbrelIpcProgramMsg& message) {
  ++link_->counters.dropped;
  VRN_ERROR("reply %u for program %u tag %#x dropped: %s\n", message.command.get(),
            message.programId.get(), message.tag.get(), why);
}
