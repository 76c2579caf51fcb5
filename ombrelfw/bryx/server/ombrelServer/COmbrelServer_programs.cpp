// What the server does for each request: the description of a built-in program, handing its ids
// out and taking them back, and running one of its procedures. Each answers false, after logging
// why, for a request that it cannot serve.
#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/bryx/server/ombrelServer/COmbrelServer.h"
#include "ombrelfw/bryx/server/ombrelServer/networks/BuiltinNetworks.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CDMediaBusManager.h"

namespace ombrel {
namespace {

namespace trace = wire::trace;
using wire::sCBryxBufferDescriptor;
using wire::sOmbrelIpcProgramCallParam;
using wire::sOmbrelProgramDescription;

constexpr char kLogSource[] = "./bryx/server/ombrelServer/COmbrelServer";

enum BuiltinId : uint32_t {
  OMBREL_NET_DERVO2_TRK_EXEMPLAR = 10,
  OMBREL_NET_DERVO2_TRK_XCORR = 11,
  OMBREL_NET_DERVO2_ATTR = 12,
};
/// The procedures of the tracking and attribute networks.
constexpr uint32_t tempMaxProcedure = 9;

/// How the networks with several procedures lay out their buffers: generic buffer 0, then
/// procedure d's `stride` buffers from stride * d + 1.
struct ProcedureBuffers {
  uint32_t id;
  uint32_t stride;
  const char* outOfRange;
};
constexpr ProcedureBuffers kProcedureBuffers[] = {
    {OMBREL_NET_DERVO2_ATTR, 2, "dervo attr procedureId is out of range %d\n"},
    {OMBREL_NET_DERVO2_TRK_EXEMPLAR, 2, "dervo trk E procedureId is out of range %d\n"},
    {OMBREL_NET_DERVO2_TRK_XCORR, 3, "dervo trk X procedureId is out of range %d\n"},
};

const ProcedureBuffers* LayoutOf(uint32_t id) {
  for (const ProcedureBuffers& layout : kProcedureBuffers) {
    if (layout.id == id) return &layout;
  }
  return nullptr;
}

uint32_t VersionOf(uint32_t id) {
  for (const networks::BuiltinNetwork& network : networks::BuiltinNetworks()) {
    if (network.id == id) return network.version;
  }
  return 0;
}

}  // namespace

const sCBryxBufferDescriptor* COmbrelServer::GenericBuffer(uint32_t id, uint32_t index) const {
  const std::span<const std::byte> generic = sections_[id].bytes[0];
  const auto* header = base::View<const wire::sCBryxCmdProgramGenericSection>(generic);
  if (header == nullptr || index >= header->totalBufferNbr) return nullptr;
  const size_t offset =
      sizeof(wire::sCBryxCmdProgramGenericSection) + index * sizeof(sCBryxBufferDescriptor);
  if (offset + sizeof(sCBryxBufferDescriptor) > generic.size()) return nullptr;
  return base::View<const sCBryxBufferDescriptor>(generic.subspan(offset));
}

bool COmbrelServer::GetProgramDescription(uint32_t id, sOmbrelProgramDescription& description) {
  HostTracePoint(trace::kDescriptionBegin, id);
  description = {};
  if (!IsServed(id)) {
    VRN_ERROR("no built-in program %d\n", id);
    return false;
  }
  const auto add = [&](uint32_t index) {
    const sCBryxBufferDescriptor* buffer = GenericBuffer(id, index);
    VRN_ASSERT(buffer != nullptr);
    VRN_ASSERT_TEXT(description.numIoBuffers < wire::maxOmbrelIpcProgCallBufNbr,
                    "pProgDesc->numIoBuffers < maxOmbrelIpcProgCallBufNbr");
    sCBryxBufferDescriptor& out = description.buffers[description.numIoBuffers];
    out = *buffer;
    out.buffer = 0;
    description.numIoBuffers = description.numIoBuffers + 1;
  };
  if (const ProcedureBuffers* layout = LayoutOf(id)) {
    // Described by the buffers of the last procedure.
    add(0);
    for (uint32_t k = 1; k <= layout->stride; ++k) add(layout->stride * tempMaxProcedure + k);
  } else {
    const auto* header =
        base::View<const wire::sCBryxCmdProgramGenericSection>(sections_[id].bytes[0]);
    VRN_ASSERT_TEXT(header->totalBufferNbr < wire::maxOmbrelIpcProgCallBufNbr,
                    "pProgDesc->numIoBuffers < maxOmbrelIpcProgCallBufNbr");
    for (uint32_t index = 0; index < header->totalBufferNbr; ++index) add(index);
  }
  description.version = VersionOf(id);
  ++counters_.description;
  HostTracePoint(trace::kDescriptionEnd, id, description.numIoBuffers);
  return true;
}

bool COmbrelServer::LoadProgram(uint32_t id, wire::sOmbrelProgramContext& context) {
  HostTracePoint(trace::kServerLoadBegin, id);
  if (!IsServed(id)) {
    VRN_ERROR("no built-in program %d\n", id);
    return false;
  }
  const ProcInfo& info = progProcInfo[id];
  VRN_ASSERT(info.progId != kInvalid && info.progId == progIn[id].mode && info.procId != kInvalid);
  context.programId = info.progId;
  context.processId = info.procId;
  ++counters_.load;
  HostTracePoint(trace::kServerLoadEnd, id, info.progId, info.procId);
  return true;
}

bool COmbrelServer::UnloadProgram(uint32_t id, wire::sOmbrelProgramContext& context) {
  HostTracePoint(trace::kServerUnloadBegin, id, context.programId, context.processId);
  if (!IsServed(id) || context.programId != progProcInfo[id].progId ||
      context.processId != progProcInfo[id].procId) {
    VRN_ERROR("no built-in program %d with program %d, process %d\n", id, context.programId.get(),
              context.processId.get());
    return false;
  }
  context.programId = kInvalid;
  context.processId = kInvalid;
  ++counters_.unload;
  HostTracePoint(trace::kServerUnloadEnd, id);
  return true;
}

uint32_t COmbrelServer::IdOfContext(const wire::sOmbrelProgramContext& context) const {
  for (uint32_t id = 0; id < maxProgramServerSupported; ++id) {
    const ProcInfo& info = progProcInfo[id];
    if (info.valid && info.progId == context.programId && info.procId == context.processId)
      return id;
  }
  return kInvalid;
}

bool COmbrelServer::AdjustpProgDesc(uint32_t id, uint32_t procedure,
                                    sOmbrelProgramDescription& description) const {
  const ProcedureBuffers* layout = LayoutOf(id);
  if (layout == nullptr) return true;  // The camera's description stands.
  if (procedure > tempMaxProcedure) {
    VRN_ERROR(layout->outOfRange, procedure);
    VRN_ERROR("procedureId <= tempMaxProcedure\n");
    return false;
  }
  description.numIoBuffers = 1 + layout->stride;
  const auto set = [&](uint32_t slot, uint32_t index) {
    const sCBryxBufferDescriptor* buffer = GenericBuffer(id, index);
    VRN_ASSERT(buffer != nullptr);
    description.buffers[slot] = *buffer;
  };
  set(0, 0);
  for (uint32_t k = 1; k <= layout->stride; ++k) set(k, layout->stride * procedure + k);
  return true;
}

bool COmbrelServer::CallProcedure(const wire::sOmbrelProgramContext& context,
                                  const sOmbrelProgramDescription& description, uint32_t procedure,
                                  CBuffer* parameter) {
  wire::sCBryxCmdProcedureCall call{};
  call.header.id = wire::CBRYX_CMD_PROCEDURE_CALL;
  call.programId = context.programId;
  call.processId = context.processId;
  call.procedureId = procedure;
  call.priority = 0;
  call.nbfOfbuffers = description.numIoBuffers;
  for (uint32_t i = 0; i < description.numIoBuffers; ++i) call.buffers[i] = description.buffers[i];
  HostTracePoint(trace::kServerCall, call.programId, call.processId, call.nbfOfbuffers);
  ++counters_.call;
  if (COmbrelProgramManagerQ7::instance->RunProc2(call, &myProcCb, this, parameter) != 0) {
    VRN_ERROR("RunProc2 refused program %d process %d procedure %d\n", call.programId.get(),
              call.processId.get(), procedure);
    return false;
  }
  return true;
}

/// On the execution loop's task.
void COmbrelServer::myProcCb(uint32_t programId, uint32_t processId, uint32_t procedureId,
                             uint64_t uuid, uint32_t event, void* context, void* callParameter) {
  auto& server = *static_cast<COmbrelServer*>(context);
  TraceLine(server, "Events Received in Server: %d %d %d %llu 0x%x\n", programId, processId,
            procedureId, static_cast<unsigned long long>(uuid), event);
  // Done or aborted: either way the camera gets its buffers back. A reset is followed by the
  // abort of every call that it caught.
  if (event != eEngineRequestDone && event != eEngineRequestAborted) return;
  server.CompleteCall(*static_cast<CBuffer*>(callParameter));
}

void COmbrelServer::CompleteCall(CBuffer& buffer) {
  auto& parameter = *base::View<sOmbrelIpcProgramCallParam>(buffer.DataGet());
  parameter.message.command =
      static_cast<uint16_t>(wire::ProgramRequest::kCall) + wire::kReplyOffset;
  vrn::BusBuffer buffers[vrn::wire::kBusMaxBuffers];
  const size_t count = std::min<size_t>(parameter.bufNbr, vrn::wire::kBusMaxBuffers);
  for (size_t i = 0; i < count; ++i)
    buffers[i] = {hal::Address(parameter.address[i]), parameter.size[i], parameter.index[i]};
  if (CDMediaBusManager::instance->SendBufMsg(wire::kProgramEndpoint, wire::kProgramSap,
                                              vrn::BytesOf(parameter.message),
                                              std::span(buffers).first(count)) != 0) {
    VRN_ERROR("reply 7 not sent\n");
  }
  buffer.Release();
  ++counters_.processed;
  TraceLine(*this, "OMBREL processCallProc+ %zu", static_cast<size_t>(counters_.processed));
}

}  // namespace ombrel
