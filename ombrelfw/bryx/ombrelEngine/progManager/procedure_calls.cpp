// Calls of loaded programs: each becomes an engine request in one of its process's TD slots, and
// its completion frees the slot and goes to the host or to the caller. A call that breaks a rule is
// refused before a slot is taken or a buffer is touched.
#include <cstring>

#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/manager_trace.h"
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7";

using namespace wire;

/// By the call's priority, 0 to 7.
constexpr uint32_t priorityMapping[] = {7, 6, 5, 4, 3, 2, 1, 0};
/// The programs of the requests that ran when the engine was reset, none for a free slot.
std::array<uint16_t, wire::ResetNotification::kMaxIds> ResetProgramIds(const void* extra) {
  const auto& running = *static_cast<const COmbrelEngineExeLoopQ7::RunningList*>(extra);
  std::array<uint16_t, wire::ResetNotification::kMaxIds> ids;
  ids.fill(wire::ResetNotification::kNoId);
  for (size_t i = 0; i < running.size() && i < ids.size(); ++i) {
    if (running[i] != nullptr) ids[i] = static_cast<uint16_t>(running[i]->request.client.programId);
  }
  return ids;
}

/// The engine events whose first TD is reported as a debug event.
constexpr uint32_t kReportedEvents[] = {10, 11, 12};
enum Count : uint32_t { kCalled = 4, kCompleted = 6 };

template <typename... Arguments>
void Trace(int level, const char* format, Arguments... arguments) {
  ManagerTrace(level, format, arguments...);
}

#define PM_ERROR(...) CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, __VA_ARGS__)

}  // namespace

int COmbrelProgramManagerQ7::RunProc(const sCBryxCmdProcedureCall& call, bool first, bool last) {
  HostTracePoint(trace::kRunProcBegin, call.programId, call.processId);
  if ((switches_ & kSave) != 0) {
    if (lastSavedCall_ == nullptr) lastSavedCall_ = new sCBryxCmdProcedureCall;
    *lastSavedCall_ = call;
    ZeroOutputs(call);
  }
  _sEngineRequest request{};
  if (!RunProcInternal(call, request)) {
    if (last) ReportRefused(call);
    return -1;
  }
  request.printType = printType_;
  request.client.flags =
      (first ? ProgramRequestPart::kReportStart : 0) | (last ? ProgramRequestPart::kReportEnd : 0);
  // Mapped only where the completion unmaps it: a call that reports its end.
  if (last) MapStatsBuffer(call, request);
  const int result = Submit(request, call.priority);
  info_.printCommandInfo(CBRYX_CMD_PROCEDURE_CALL, std::as_bytes(std::span(&call, 1)));
  HostTracePoint(trace::kRunProcEnd, call.programId, call.processId);
  return result;
}

int COmbrelProgramManagerQ7::RunProc2(const sCBryxCmdProcedureCall& call,
                                      ProcedureCallback callback, void* context,
                                      void* callParameter) {
  HostTracePoint(trace::kRunProc2Begin, call.programId, call.processId);
  _sEngineRequest request{};
  if (!RunProcInternal(call, request)) return -1;
  request.printType = printType_;
  request.client.mode = ProgramRequestPart::kToCaller;
  request.client.mode_value = 1;
  request.client.callback = callback;
  request.client.context = context;
  request.client.call_parameter = callParameter;
  const int result = Submit(request, call.priority);
  HostTracePoint(trace::kRunProc2End, call.programId, call.processId);
  return result;
}

/// Builds the request and takes its TD slot; false, with nothing taken, for a call that breaks a
/// rule.
bool COmbrelProgramManagerQ7::RunProcInternal(const sCBryxCmdProcedureCall& call,
                                              _sEngineRequest& request) {
  CScopedLock lock(mutex_);
  ProgramEntry* entry = UsedProgram(call.programId);
  ProcessEntry* process = entry != nullptr ? GetProcInfo(call.processId, call.programId) : nullptr;
  if (process == nullptr || process->state != eProcessState_running) return false;
  const COmbrelProgramQ7& program = *entry->pProgram;
  if (call.nbfOfbuffers > maxOmbrelIpcProgCallBufNbr) return false;
  if (verify_ &&
      !CProgramVerifier::verifyProcedure(program.program(), program.sections().generic, call)) {
    PM_ERROR("verifyProcedure failed\n");
    return false;
  }
  if (call.procedureId >= program.procNbr()) {
    PM_ERROR("call->procedureId < pProg->pProgram->procNbr\n");
    return false;
  }
  const uint32_t operation = program.operationIndexOf(call.procedureId);
  if (operation >= program.operationNbr()) {
    PM_ERROR("opId < pProg->pProgram->operationNbr\n");
    return false;
  }
  const auto type = program.getProcedureCallType(call.procedureId);
  if (!type) return false;
  if (*type == ProcedureItem::kDirect &&
      (operation != 0 || call.nbfOfbuffers >= ProgramRequestPart::kMaxDirect)) {
    PM_ERROR("opId should be zero\n");
    return false;
  }
  if ((switches_ & kBypass) != 0 && *type != ProcedureItem::kEngine) {
    PM_ERROR("bypass mode only works for type0\n");
    return false;
  }
  if (call.priority >= std::size(priorityMapping)) return false;
  const sCBryxCmdProgramOperationProperty& op = program.operation(operation);
  const auto first = program.tdProperty(op.ombrel.firstTd);
  if (!first || !BindBars(call, program, operation, request)) return false;
  // The host's table is read where it lies: a head TD that has grown since the process copied it
  // would have the engine read past the copy.
  if (*type == ProcedureItem::kEngine && first->len > process->tdCopySize) {
    PM_ERROR("head TD of %u bytes, its copy %u\n", first->len.get(), process->tdCopySize);
    return false;
  }
  TraceFirstOutput(call);

  const size_t slot = process->pTdPool->Get();
  if (slot == CIndexPool::invalidIndex) {
    PM_ERROR("No resource for new Procedure call.\n");
    return false;
  }
  info_.reportProcedure(kCalled);
  request.id = static_cast<uint32_t>(slot);
  request.owner = this;
  request.tdAddr =
      process->tdBase + process->tdCopySize * (operation + program.operationNbr() * slot);
  request.tdRegionSize = program.program().tdSection.size;
  request.tdCount = op.ombrel.lastTd - op.ombrel.firstTd + 1;
  request.tdSize = *type == ProcedureItem::kDirect ? process->tdCopySize : first->len.get();
  ProgramRequestPart& part = request.client;
  part.uuid = call.uuid;
  part.programId = call.programId;
  part.processId = call.processId;
  part.procedureId = call.procedureId;
  part.enginePriority = priorityMapping[call.priority];
  part.completion = &OmbrelCallBack;
  for (ProgramRequestPart::DirectBinding& binding : part.direct) binding = {~0u, ~0u};
  if (*type == ProcedureItem::kDirect) {
    for (uint32_t i = 0; i < call.nbfOfbuffers; ++i)
      part.direct[i] = {call.buffers[i].bufIdx, call.buffers[i].buffer};
  }
  return true;
}

/// Each BAR of the operation takes the last call buffer of its index, else the TD or the kernel
/// section. False when one stays unbound.
bool COmbrelProgramManagerQ7::BindBars(const sCBryxCmdProcedureCall& call,
                                       const COmbrelProgramQ7& program, uint32_t operation,
                                       _sEngineRequest& request) {
  const sCBryxCmdProgramOperationOMBRELProperty& op = program.operation(operation).ombrel;
  const sCBryxCmdProgramLoad& load = program.program();
  const uint32_t buffers = std::min<uint32_t>(call.nbfOfbuffers, maxOmbrelIpcProgCallBufNbr);
  for (uint32_t k = 0; k < std::min<uint32_t>(op.barCount, maxBarsPerOperation); ++k) {
    const BarBinding& binding = op.bars[k];
    if (binding.barIndex >= _sEngineRequest::kBars) {
      PM_ERROR("barIndex < 8\n");
      return false;
    }
    bool found = false;
    for (uint32_t i = 0; i < buffers; ++i) {
      const sCBryxBufferDescriptor& buffer = call.buffers[i];
      if (buffer.bufIdx != binding.bufIdx) continue;
      // The engine reads and writes a BAR's memory on the host's word: only what the host shares.
      if (!vrn::kLinkParameters.host_window.Contains(hal::Address(buffer.buffer), buffer.size)) {
        PM_ERROR("buffer %d is outside the host memory (addr:0x%x, size:0x%x)\n", i,
                 buffer.buffer.get(), buffer.size.get());
        return false;
      }
      request.bar[binding.barIndex] = buffer.buffer;
      found = true;
    }
    if (!found) {
      // A BAR that names both sections takes the TD section.
      const bool kernel = load.kernelSection.bufIdx == binding.bufIdx;
      const bool td = load.tdSection.bufIdx == binding.bufIdx;
      if (kernel) {
        Trace(debugLevel_, "BarIndex %d is for Kernel", binding.barIndex.get());
        request.bar[binding.barIndex] = load.kernelSection.buffer;
      }
      if (td) {
        Trace(debugLevel_, "BarIndex %d is for TD", binding.barIndex.get());
        request.bar[binding.barIndex] = load.tdSection.buffer;
      }
      found = kernel || td;
    }
    if (!found) {
      LogUnboundBar(call, op, load, k);
      PM_ERROR("found == 1\n");
      return false;
    }
    Trace(debugLevel_, "Bar[%d] has bufIndex %d with value 0x%x", binding.barIndex.get(),
          binding.bufIdx.get(), request.bar[binding.barIndex]);
  }
  return true;
}

/// What the host needs to see why a BAR of the operation found no buffer.
void COmbrelProgramManagerQ7::LogUnboundBar(const sCBryxCmdProcedureCall& call,
                                            const sCBryxCmdProgramOperationOMBRELProperty& op,
                                            const sCBryxCmdProgramLoad& load, uint32_t k) const {
  const uint32_t bars = std::min<uint32_t>(op.barCount, maxBarsPerOperation);
  const uint32_t buffers = std::min<uint32_t>(call.nbfOfbuffers, maxOmbrelIpcProgCallBufNbr);
  PM_ERROR("Error! The bufIdx in the operation doesn't exist\n");
  PM_ERROR("Total OP bar=%d, curr=%d, bufIdx=%d\n", op.barCount.get(), k, op.bars[k].bufIdx.get());
  PM_ERROR("Operation buffer, total=%d:\n", bars);
  for (uint32_t j = 0; j < bars; ++j)
    PM_ERROR("[%d] bufIdx=%d, barIdx=%d\n", j, op.bars[j].bufIdx.get(), op.bars[j].barIndex.get());
  PM_ERROR("Procedure Call buffer, total=%d:\n", buffers);
  for (uint32_t i = 0; i < buffers; ++i)
    PM_ERROR("[%d] bufIdx=%d\n", i, call.buffers[i].bufIdx.get());
  PM_ERROR("Kernel section: bufIdx=%d\n", load.kernelSection.bufIdx.get());
  PM_ERROR("TD section:     bufIdx=%d\n", load.tdSection.bufIdx.get());
}

void COmbrelProgramManagerQ7::TraceFirstOutput(const sCBryxCmdProcedureCall& call) const {
  const uint32_t buffers = std::min<uint32_t>(call.nbfOfbuffers, maxOmbrelIpcProgCallBufNbr);
  for (uint32_t i = 0; i < buffers; ++i) {
    const sCBryxBufferDescriptor& buffer = call.buffers[i];
    if (buffer.type != kOutputBuffer) continue;
    Trace(debugLevel_, "Found an output here 0x%x with size %d for bufIndex %d",
          buffer.buffer.get(), buffer.size.get(), buffer.bufIdx.get());
    return;
  }
}

/// Maps the statistics buffer and writes its header; logs and goes on when it cannot.
void COmbrelProgramManagerQ7::MapStatsBuffer(const sCBryxCmdProcedureCall& call,
                                             _sEngineRequest& request) {
  const sCBryxBufferDescriptor& stats = call.statsBuffer;
  if (!stats.valid() || stats.buffer == 0 || stats.size == 0) return;
  const hal::Address address(stats.buffer);
  if (stats.size < kStatsMinimum) {
    PM_ERROR(
        "stats buffer size is not enough: size=%d, statsData=%d, statsDescrptor=%d, "
        "statsDataDbgEvent=%d\n",
        stats.size.get(), 28, 8, 12);
    return;
  }
  // Only host memory: the firmware's own must not be written on the host's word.
  if (!vrn::InHostWindow(address, stats.size) ||
      CMMU::instance->WireShared(address, stats.size, 0, __LINE__) != 0) {
    if (debugLevel_ >= vrn::kErrorLevel)
      PM_ERROR("[Fail] Map StatsBuffer (addr:0x%x, size:0x%x)\n", stats.buffer.get(),
               stats.size.get());
    return;
  }
  const auto bytes = vrn::ResolveHostMemory(address, stats.size);
  if (!bytes) {
    (void)CMMU::instance->UnwireShared(address, stats.size, 0, __LINE__);
    return;
  }
  request.client.stats_buffer = address;
  request.client.stats_size = stats.size;
  const StatsData header{.format = StatsData::kFormat,
                         .programId = call.programId,
                         .processId = call.processId,
                         .procedureId = call.procedureId,
                         .uuid = call.uuid,
                         .descriptors = 1};
  const StatsDescriptor descriptor{.offset = kStatsEventArea, .size = stats.size - kStatsEventArea};
  const _sCOmbrelStatsDataDbgEvent events{.totalSpace = (stats.size - kStatsMinimum) /
                                                        sizeof(StatsDbgEventEntry)};
  (void)base::Store(*bytes, header);
  (void)base::Store(*bytes, descriptor, sizeof header);
  Trace(debugLevel_, "debug event buffer: offset=%d, size=%d", descriptor.offset.get(),
        descriptor.size.get());
  (void)base::Store(*bytes, events, kStatsEventArea);
  request.pStatsBuf = base::View<_sCOmbrelStatsDataDbgEvent>(*bytes, kStatsEventArea);
}

/// With the save switch: clears each output buffer that lies in host memory.
void COmbrelProgramManagerQ7::ZeroOutputs(const sCBryxCmdProcedureCall& call) {
  const uint32_t buffers = std::min<uint32_t>(call.nbfOfbuffers, maxOmbrelIpcProgCallBufNbr);
  for (uint32_t i = 0; i < buffers; ++i) {
    const sCBryxBufferDescriptor& buffer = call.buffers[i];
    if (buffer.type != kOutputBuffer) continue;
    const hal::Address address(buffer.buffer);
    if (!vrn::InHostWindow(address, buffer.size)) continue;
    if (CMMU::instance->WireShared(address, buffer.size, 0, __LINE__) != 0) continue;
    if (const auto bytes = vrn::ResolveHostMemory(address, buffer.size))
      std::memset(bytes->data(), 0, bytes->size());
    (void)CMMU::instance->UnwireShared(address, buffer.size, 0, __LINE__);
  }
}

int COmbrelProgramManagerQ7::Submit(_sEngineRequest& request, uint32_t priority) {
  if ((switches_ & kBypass) == 0) {
    // There is no graph engine: requests take the bypass route all the same.
  }
  (void)client_->Request(request, request.client.processId, priorityMapping[priority]);
  return 0;
}

/// A refused host call is reported as aborted, so that the host hears of every call it made.
void COmbrelProgramManagerQ7::ReportRefused(const sCBryxCmdProcedureCall& call) {
  if (CRPCClient::instance == nullptr) return;
  (void)CRPCClient::instance->ProgramEvent(call.programId, call.processId, call.procedureId,
                                           call.uuid, eEngineRequestAborted);
}

void COmbrelProgramManagerQ7::OmbrelCallBack(_sEngineRequest* request,
                                             eEngineRequestCallBackEvent event, void* extra) {
  VRN_ASSERT(instance != nullptr && request != nullptr);
  instance->Complete(*request, event, extra);
}

void COmbrelProgramManagerQ7::Complete(_sEngineRequest& request, eEngineRequestCallBackEvent event,
                                       void* extra) {
  HostTracePoint(trace::kCompletionBegin, request.client.programId, request.client.processId,
                 event);
  const ProgramRequestPart& part = request.client;
  {
    CScopedLock lock(mutex_);
    ProcessEntry* process = GetProcInfo(part.processId, part.programId);
    VRN_ASSERT(process != nullptr && request.id < maxProcTdSection);
    if (event == eEngineRequestDone || event == eEngineRequestAborted)
      (void)process->pTdPool->Return(request.id);
    if (event == eEngineRequestDone && (switches_ & kSave) != 0 && lastSavedCall_ != nullptr)
      COmbrelProgramQ7::SaveProcedureCall(*lastSavedCall_);
    if (event == eEngineRequestReset) VRN_ASSERT(extra != nullptr);
  }
  if (part.mode == ProgramRequestPart::kToCaller) {
    // An aborted call is reported too: the caller holds resources for it until it hears.
    if (part.callback != nullptr)
      part.callback(part.programId, part.processId, part.procedureId, part.uuid, event,
                    part.context, part.call_parameter);
    // The hang concerns the whole engine, whoever's call ran first: the host still resets it.
    if (event == eEngineRequestReset && CRPCClient::instance != nullptr)
      CRPCClient::instance->signalResetNotification(true, true, ResetProgramIds(extra).data());
  } else if (CRPCClient::instance != nullptr) {
    ReportToHost(request, event, extra);
  } else if (part.stats_buffer && (event == eEngineRequestDone || event == eEngineRequestAborted)) {
    (void)CMMU::instance->UnwireShared(part.stats_buffer, part.stats_size, 0, __LINE__);
  }
  if (event == eEngineRequestDone) info_.reportProcedure(kCompleted);
  HostTracePoint(trace::kCompletionEnd, part.programId, part.processId, event);
}

void COmbrelProgramManagerQ7::ReportToHost(_sEngineRequest& request,
                                           eEngineRequestCallBackEvent event, void* extra) {
  const ProgramRequestPart& part = request.client;
  CRPCClient& rpc = *CRPCClient::instance;
  const bool reports_end = (part.flags & ProgramRequestPart::kReportEnd) != 0;
  if (event == eEngineRequestPushed && (part.flags & ProgramRequestPart::kReportStart) != 0) {
    (void)rpc.ProgramEvent(part.programId, part.processId, part.procedureId, part.uuid, 0);
  } else if ((event == eEngineRequestDone || event == eEngineRequestAborted) && reports_end) {
    if (part.stats_buffer &&
        CMMU::instance->UnwireShared(part.stats_buffer, part.stats_size, 0, __LINE__) != 0 &&
        debugLevel_ >= vrn::kErrorLevel) {
      PM_ERROR("[Fail] Unmap StatsBuffer (addr:0x%x, size:0x%x)\n",
               static_cast<uint32_t>(part.stats_buffer.value()), part.stats_size);
    }
    for (const uint32_t k : kReportedEvents) {
      if (request.eventCount[k] != 0)
        (void)rpc.DbgEvent(part.programId, part.processId, part.procedureId,
                           request.eventFirstTid[k], part.uuid, k);
    }
    (void)rpc.ProgramEvent(part.programId, part.processId, part.procedureId, part.uuid, event);
  } else if (event == eEngineRequestReset) {
    rpc.signalResetNotification(true, true, ResetProgramIds(extra).data());
  }
}

}  // namespace ombrel
