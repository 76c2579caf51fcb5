// The camera's requests: intake on the media bus's task, handling on the server's, and the replies.
//
// Everything in a request is the camera's: the buffer count and ranges (which the bus has already
// held against the blocks it knows, zeros for a bad range), the sub-packet and the program block in
// buffer 0. Each is checked before use; a request that fails a check is logged and answered with
// its buffers, so that they go back to the camera and its endpoint can close.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/server/ombrelServer/COmbrelServer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CDMediaBusManager.h"

namespace ombrel {
namespace {

namespace trace = wire::trace;
using wire::ProgramBlock;
using wire::ProgramRequest;
using wire::sOmbrelIpcProgramCallParam;
using wire::sOmbrelIpcProgramMsg;

constexpr char kLogSource[] = "./bryx/server/ombrelServer/COmbrelServer";
constexpr size_t maxCmdBufSize =
    sizeof(sCDMediaBusManagerRecvBufMsg) + sOmbrelIpcProgramMsg::kMaxSize;
/// The bytes of the sub-packet that a request must hold for its fields to be read.
constexpr size_t kShortestSubPacket = offsetof(sOmbrelIpcProgramMsg, procedureIndex) + 1;
/// How long the bus's task waits for a command buffer before it drops a request, in ms.
constexpr int kIntakeWaitMs = 100;

/// The bytes of buffer 0, if the bus resolved it; empty otherwise.
std::span<std::byte> BlockOf(const sCDMediaBusManagerRecvBufMsg& record) {
  if (record.bufNbr < 1 || record.address[0] == 0 || record.size[0] == 0) return {};
  const auto bytes = hal::Resolve(hal::Address(record.address[0]), record.size[0]);
  return bytes.value_or(std::span<std::byte>{});
}

}  // namespace

int COmbrelServer::SAPServiceCallBackFunc(const sCDMediaBusManagerRecvBufMsg& record,
                                          std::span<const std::byte> subPacket, void* context) {
  HostTracePoint(trace::kServerRequest, record.sapId, record.bufNbr);
  static_cast<COmbrelServer*>(context)->ProcessSubPacket(record, subPacket);
  return 0;
}

/// On the bus's task: copies the record and the sub-packet into a command buffer for the server's.
void COmbrelServer::ProcessSubPacket(const sCDMediaBusManagerRecvBufMsg& record,
                                     std::span<const std::byte> subPacket) {
  const size_t received = std::min(subPacket.size(), sOmbrelIpcProgramMsg::kMaxSize);
  TraceLine(*this, "sapId 0x%x with nbrOfBuf %d subPacketSize %d\n", record.sapId, record.bufNbr,
            static_cast<int>(subPacket.size()));
  // The server's task may itself be waiting on this task, to send a reply: wait a bounded time
  // only, or neither could go on.
  CBuffer* const command = cmdPool_->Get(os::Milliseconds(kIntakeWaitMs));
  if (command == nullptr) {
    VRN_ERROR("no command buffer: request of %zu bytes from SAP %u dropped\n", subPacket.size(),
              record.sapId);
    return;
  }
  const std::span<std::byte> bytes = command->DataGet();
  VRN_ASSERT_TEXT(bytes.size() >= sizeof(record) + received,
                  "cmdBuf->Size() >= sizeof(*pMsg) + subPacketSize");
  std::ranges::fill(bytes, std::byte{0});
  std::memcpy(bytes.data(), &record, sizeof(record));
  std::memcpy(bytes.data() + sizeof(record), subPacket.data(), received);
  command->PayloadSet(sizeof(record) + received);
  CBuffer* const references[] = {command};
  // The pipe holds more messages than the pool has buffers, so this does not wait.
  if (pipe_->Post(vrnMsg::Buffers(NextMessageSequence(), references), os::kForever) != 0)
    VRN_ERROR("request of %zu bytes not queued\n", subPacket.size());
  command->Release();  // The pipe holds its own reference.
}

void COmbrelServer::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                    std::span<std::byte>) {
  for (CBuffer* const buffer : buffers) {
    if (buffer == nullptr) continue;
    if (input == 0) {
      Request request{};
      const std::span<const std::byte> bytes = buffer->DataGet();
      std::memcpy(&request.record, bytes.data(), sizeof(request.record));
      std::memcpy(&request.message, bytes.data() + sizeof(request.record), sizeof(request.message));
      request.received = static_cast<uint32_t>(buffer->PlaneGet().payload - sizeof(request.record));
      buffer->Release();
      ProcessRequest(request);
    } else {
      // A completion handed over by the execution loop: what the engine wrote is in memory.
      const auto& parameter = *base::View<sOmbrelIpcProgramCallParam>(buffer->DataGet());
      for (uint32_t i = 0; i < std::min<uint32_t>(parameter.bufNbr, vrn::wire::kBusMaxBuffers); ++i)
        MRL_cache_clean_invalidate(hal::Address(parameter.address[i]), parameter.size[i]);
      CompleteCall(*buffer);
    }
  }
}

void COmbrelServer::ProcessRequest(Request& request) {
  const sCDMediaBusManagerRecvBufMsg& record = request.record;
  const sOmbrelIpcProgramMsg& message = request.message;
  TraceLine(*this, "sapId 0x%x with nbrOfBuf %d size %lu %lu subPacketSize %d cmd %d\n",
            record.sapId, record.bufNbr, static_cast<unsigned long>(record.size[0]),
            static_cast<unsigned long>(record.size[1]), message.subPacketSize.get(),
            message.command.get());
  if (request.received < kShortestSubPacket || message.subPacketSize > request.received ||
      maxCmdBufSize < sizeof(record) + message.subPacketSize) {
    VRN_ERROR("maxCmdBufSize >= sizeof(*pMsg) + pCmdHdr->size: %u of %u bytes\n",
              message.subPacketSize.get(), request.received);
    return Reply(request, request.received);
  }
  const std::span<std::byte> block = BlockOf(record);
  switch (static_cast<ProgramRequest>(message.command.get())) {
    case ProgramRequest::kDescription:
      return ServeDescription(request, block);
    case ProgramRequest::kLoad:
      return ServeLoad(request, block);
    case ProgramRequest::kUnload:
      return ServeUnload(request, block);
    case ProgramRequest::kCall:
      if (!ServeCall(request, block)) {
        request.message.command = message.command + wire::kReplyOffset;
        Reply(request, wire::kCallReply);
      }
      return;
  }
  VRN_ERROR("ERROR: OmbrelSever cmd %d not expected\n", message.command.get());
  Reply(request, request.received);
}

void COmbrelServer::ServeDescription(Request& request, std::span<std::byte> block) {
  const uint32_t id = request.message.programId;
  wire::sOmbrelProgramDescription description{};
  const size_t written = std::min(block.size(), sizeof(description));
  bool done = false;
  if (request.record.bufNbr != 1 || block.empty()) {
    VRN_ERROR("pMsg->bufNbr == 1: %u, buffer 0 of %zu bytes\n", request.record.bufNbr,
              block.size());
  } else if (GetProgramDescription(id, description)) {
    const size_t needed = offsetof(wire::sOmbrelProgramDescription, buffers) +
                          description.numIoBuffers * sizeof(wire::sCBryxBufferDescriptor);
    if (block.size() < needed) {
      VRN_ERROR("description of %zu bytes does not fit buffer 0 of %zu\n", needed, block.size());
    } else {
      // The version goes only into a block that holds a whole description.
      if (written < sizeof(description)) description.version = 0;
      std::memcpy(block.data(), &description, written);
      MRL_cache_clean_invalidate(block.data(), written);
      done = true;
    }
  }
  TraceLine(*this, "GetProgramDescription rc %d %d\n", done ? 0 : -1, id);
  request.message.command = request.message.command + wire::kReplyOffset;
  Reply(request, wire::kShortReply);
}

void COmbrelServer::ServeLoad(Request& request, std::span<std::byte> block) {
  const uint32_t id = request.message.programId;
  auto* const context =
      block.size() >= sizeof(ProgramBlock) ? &base::View<ProgramBlock>(block)->context : nullptr;
  bool done = false;
  if (request.record.bufNbr != 1 || context == nullptr) {
    VRN_ERROR("pMsg->bufNbr == 1: %u, buffer 0 of %zu bytes\n", request.record.bufNbr,
              block.size());
  } else {
    wire::sOmbrelProgramContext copy = *context;
    done = LoadProgram(id, copy);
    if (!done) copy.programId = copy.processId = kInvalid;
    *context = copy;
    MRL_cache_clean_invalidate(context, sizeof(*context));
  }
  TraceLine(*this, "LoadProgram rc %d progId %d procId %d\n", done ? 0 : -1,
            done ? context->programId.get() : kInvalid, done ? context->processId.get() : kInvalid);
  request.message.command = request.message.command + wire::kReplyOffset;
  Reply(request, wire::kShortReply);
}

void COmbrelServer::ServeUnload(Request& request, std::span<std::byte> block) {
  const uint32_t id = request.message.programId;
  auto* const context =
      block.size() >= sizeof(ProgramBlock) ? &base::View<ProgramBlock>(block)->context : nullptr;
  bool done = false;
  wire::sOmbrelProgramContext copy{};
  if (request.record.bufNbr != 1 || context == nullptr) {
    VRN_ERROR("pMsg->bufNbr == 1: %u, buffer 0 of %zu bytes\n", request.record.bufNbr,
              block.size());
  } else {
    copy = *context;
    done = UnloadProgram(id, copy);
    if (done) {
      *context = copy;
      MRL_cache_clean_invalidate(context, sizeof(*context));
    }
  }
  TraceLine(*this, "UnloadProgram rc %d progId %d procId %d\n", done ? 0 : -1, copy.programId.get(),
            copy.processId.get());
  request.message.command = request.message.command + wire::kReplyOffset;
  Reply(request, wire::kShortReply);
}

bool COmbrelServer::ServeCall(const Request& request, std::span<std::byte> block) {
  const sCDMediaBusManagerRecvBufMsg& record = request.record;
  if (record.bufNbr < 1 || block.size() < sizeof(ProgramBlock)) {
    VRN_ERROR("pMsg->bufNbr >= 1: %u, buffer 0 of %zu bytes\n", record.bufNbr, block.size());
    return false;
  }
  MRL_cache_clean_invalidate(block.data(), sizeof(ProgramBlock));
  const ProgramBlock& shared = *base::View<ProgramBlock>(block);
  wire::sOmbrelProgramDescription description = shared.description;
  const wire::sOmbrelProgramContext context = shared.context;
  const uint32_t id = IdOfContext(context);
  if (id == kInvalid) {
    VRN_ERROR("no built-in program %d with process %d\n", context.programId.get(),
              context.processId.get());
    return false;
  }
  const uint32_t procedure = request.message.procedureIndex;
  if (!AdjustpProgDesc(id, procedure, description)) return false;
  if (!BindIoBuffers(record, description)) return false;
  CBuffer* const parameter = TakeCallParameter(request);
  if (parameter == nullptr) return false;
  TraceLine(*this, "[ipc] callProc %llu", static_cast<unsigned long long>(IspTimeCodeGet()));
  if (!CallProcedure(context, description, procedure, parameter)) {
    parameter->Release();
    return false;
  }
  return true;
}

bool COmbrelServer::BindIoBuffers(const sCDMediaBusManagerRecvBufMsg& record,
                                  wire::sOmbrelProgramDescription& description) {
  const uint32_t ioBuffers = description.numIoBuffers;
  if (ioBuffers > kMaxIoBuffers || record.bufNbr != 1 + ioBuffers) {
    VRN_ERROR("pMsg->bufNbr == 1 + progDesc.numIoBuffers: %u, %u\n", record.bufNbr, ioBuffers);
    return false;
  }
  for (uint32_t i = 0; i < ioBuffers; ++i) {
    // The engine takes 32-bit addresses, and writes as much as the descriptor says.
    wire::sCBryxBufferDescriptor& buffer = description.buffers[i];
    const uint64_t address = record.address[i + 1];
    if (address == 0 || address > UINT32_MAX || buffer.size > record.size[i + 1]) {
      VRN_ERROR("I/O buffer %u unresolved or short: %u of %llu bytes\n", i, buffer.size.get(),
                static_cast<unsigned long long>(record.size[i + 1]));
      return false;
    }
    buffer.buffer = static_cast<uint32_t>(address);
  }
  return true;
}

CBuffer* COmbrelServer::TakeCallParameter(const Request& request) {
  // The pool bounds the calls in flight. Waiting here for a completion would stop the requests
  // that the bus hands over meanwhile.
  CBuffer* const parameter = callParaPool_->Get(os::kNoWait);
  if (parameter == nullptr) {
    VRN_ERROR("no call parameter: %zu calls in flight\n", callParaPool_->BufferTotGet());
    return nullptr;
  }
  const sCDMediaBusManagerRecvBufMsg& record = request.record;
  auto& call = *base::View<sOmbrelIpcProgramCallParam>(parameter->DataGet());
  call = {};
  call.bufNbr = record.bufNbr;
  for (size_t i = 0; i < vrn::wire::kBusMaxBuffers; ++i) {
    call.address[i] = record.address[i];
    call.size[i] = record.size[i];
    call.index[i] = record.index[i];
  }
  call.message = request.message;
  return parameter;
}

/// Sends the sub-packet's first `length` bytes back with every buffer of the request.
void COmbrelServer::Reply(const Request& request, size_t length) {
  const sCDMediaBusManagerRecvBufMsg& record = request.record;
  vrn::BusBuffer buffers[vrn::wire::kBusMaxBuffers];
  const size_t count = std::min<size_t>(record.bufNbr, vrn::wire::kBusMaxBuffers);
  for (size_t i = 0; i < count; ++i) buffers[i] = record.Buffer(i);
  const auto payload =
      vrn::BytesOf(request.message).first(std::min(length, sizeof(request.message)));
  if (CDMediaBusManager::instance->SendBufMsg(record.endpoint, record.sapId, payload,
                                              std::span(buffers).first(count)) != 0) {
    VRN_ERROR("reply %d not sent\n", request.message.command.get());
  }
}

}  // namespace ombrel
