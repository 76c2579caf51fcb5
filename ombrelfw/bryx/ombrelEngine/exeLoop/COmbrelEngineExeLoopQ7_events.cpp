// The task manager's interrupts, and the completion of requests from their events.
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/drivers/tm/CBryxTMDrv.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/exe_loop_settings.h"
#include "vrn/core/CFifo.h"

namespace {

constexpr char kLogSource[] = "./bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7";
namespace wire = ombrel::wire;
namespace tmr = wire::tm;
namespace ev = wire::event_word;
namespace trace = wire::trace;

}  // namespace

// Interrupt context.

void COmbrelEngineExeLoopQ7::DrainEvents(uint32_t status) {
  const auto count = tmr::event_count::kCount.as<uint32_t>(registers_.read32(tmr::kEventCount));
  VRN_ASSERT_TEXT(count <= 64, "eventCount <= 64");
  for (uint32_t i = 0; i < count; ++i) {
    (void)pIntBuf->Put(
        {.word0 = registers_.read32(tmr::kEventFifo), .word1 = status, .value = 0, .flag = 0});
  }
}

void COmbrelEngineExeLoopQ7::DrainDebugEvents(uint32_t status) {
  const auto count =
      tmr::debug_event_count::kCount.as<uint32_t>(registers_.read32(tmr::kDebugEventCount));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = registers_.read32(tmr::kDebugEventFifo);
    const uint32_t low = registers_.read32(tmr::kDebugEventFifo + 4);
    const uint32_t high = registers_.read32(tmr::kDebugEventFifo + 8);
    (void)pDbgIntBuf->Put(
        {.word0 = word, .word1 = status, .value = base::Join32(high, low), .flag = 0});
  }
}

int COmbrelEngineExeLoopQ7::EventInterrupt(void* argument) {
  auto& loop = *static_cast<COmbrelEngineExeLoopQ7*>(argument);
  const uint32_t status = loop.registers_.read32(tmr::kInterruptStatus);
  loop.DrainEvents(status);
  loop.registers_.set32(tmr::kInterruptStatus, tmr::interrupt_status::kEvents.mask());
  loop.DrainDebugEvents(status);
  os::SignalFromInterrupt(loop.myIntSema);
  return 1;
}

int COmbrelEngineExeLoopQ7::DebugInterrupt(void* argument) {
  auto& loop = *static_cast<COmbrelEngineExeLoopQ7*>(argument);
  const uint32_t status = loop.registers_.read32(tmr::kInterruptStatus);
  loop.DrainDebugEvents(status);
  loop.registers_.set32(tmr::kInterruptStatus, tmr::interrupt_status::kDebugEvents.mask());
  os::SignalFromInterrupt(loop.dbgQIntSema);
  return 1;
}

// The loop's task.

void COmbrelEngineExeLoopQ7::HandleInterrupt() {
  do {
    HostTracePoint(trace::kEngineEvent);
    const std::optional<CInterruptBuffer::Node> node = pIntBuf->Take();
    if (!node) break;
    HandleEvent(*node);
  } while (!pIntBuf->IsEmpty());
  if (isOmbrelIdle()) powerDownOmbrel();
}

bool COmbrelEngineExeLoopQ7::FindRunning(uint32_t nid, uint32_t& queue, uint32_t& slot) const {
  for (queue = 0; queue < kQueues; ++queue) {
    for (slot = 0; slot < kSlots; ++slot) {
      if (SlotBusy(queue, slot) && reqRunning[queue][slot].nid == nid) return true;
    }
  }
  return false;
}

void COmbrelEngineExeLoopQ7::HandleEvent(const CInterruptBuffer::Node& node) {
  const _sEventInfo info{.word = node.word0, .timestamp = node.value};
  TraceLine(*this, "[EventInfo] event %d nid %d tid %d irq %d aborted %d", info.code(), info.nid(),
            info.tid(), node.word1, node.flag);
  if (info.code() != ev::kLastFetched && info.code() != ev::kListDone) return;
  uint32_t foundIndex = 0, slot = 0;
  const bool found = FindRunning(info.nid(), foundIndex, slot);
  VRN_ASSERT_TEXT(found, "foundIndex < 8");
  VRN_ASSERT(slot < 2);
  if (info.code() == ev::kLastFetched) {
    reqRunning[foundIndex][slot].flags |= sOmbrelRequest::kLastTDFetched;
    return;
  }
  Complete(foundIndex, slot, node.flag != 0);
}

void COmbrelEngineExeLoopQ7::Complete(uint32_t index, uint32_t slot, bool aborted) {
  sOmbrelRequest& done = reqRunning[index][slot];
  const uint32_t other = slot ^ 1;
  if (pBryxDrv->isQueueFlushing(index)) {
    const bool otherAborting = SlotBusy(index, other) && reqRunning[index][other].isAborting();
    if (!otherAborting) {
      VRN_ASSERT_TEXT(reqRunning[index][slot].isAborting(),
                      "reqRunning[foundIndex][slot].isAborting");
      pBryxDrv->RestoreQueuePriorityFromFlush(index);
    }
  } else {
    VRN_ASSERT_TEXT(!reqRunning[index][slot].isAborting(),
                    "!reqRunning[foundIndex][slot].isAborting");
  }
  if (!done.isAborting()) TraceLine(*this, "    Found Matched Priority %d Slot %d", index, slot);
  done.flags |= sOmbrelRequest::kLastTDCompleted;
  pBryxDrv->ClearNID(index, slot, done.nid);
  VRN_ASSERT_TEXT((done.nid > 0) && (done.nid <= 64), "(nid > 0) && (nid <= 64)");
  ReturnNid(done.nid);
  RemoveScheduleInfo(done);
  if (!pDbgIntBuf->IsEmpty()) {
    TraceLine(*this, "Debug Queue not empty!");
    ProcessDebugEvents();
  }
  OmbrelDebugEvents* debugEvents = done.pDebugEvents;
  for (uint32_t code = 0; code < OmbrelDebugEvents::OMBREL_TM_EVENT_MAX; ++code) {
    done.request.eventCount[code] = debugEvents->eventCount(code);
    done.request.eventFirstTid[code] = debugEvents->firstTid(code);
  }
  GetCBFunc(done.userId)(&done.request, aborted ? eEngineRequestAborted : eEngineRequestDone,
                         nullptr);
  debugEvents->Done(done.request.printType);
  delete debugEvents;
  done.pDebugEvents = nullptr;
  VRN_ASSERT(slot < 2);
  VRN_ASSERT_TEXT(SlotBusy(index, slot), "(1 << slot) & reqRunningStatus[index]");
  reqRunningStatus[index] &= ~SlotBit(slot);
  const uint32_t userId = done.userId, jobId = done.jobId;
  PromoteJob(userId, jobId);
  DrainPriorityQueues(index, userId, jobId);
}

void COmbrelEngineExeLoopQ7::PromoteJob(uint32_t userId, uint32_t jobId) {
  CFifo& jobQueue = *pJobQueue[JobQueueOf(userId, jobId)];
  while (auto* pReq = static_cast<sOmbrelRequest*>(jobQueue.PeekByIndex(0))) {
    const uint32_t queueId = JobQueueOf(userId, jobId);
    if (scheduleInfo[queueId].priority == kNoPriority) VRN_ASSERT(scheduleInfo[queueId].count == 0);
    if (!AvailableScheduleInfo(*pReq)) return;
    auto* pReqTemp = static_cast<sOmbrelRequest*>(jobQueue.Get());
    VRN_ASSERT(pReqTemp == pReq);
    AddScheduleInfo(*pReq);
    const int result = pPriorityQueue[PriorityQueueOf(*pReq)]->Put(pReq);
    VRN_ASSERT(0 == result);
  }
}

void COmbrelEngineExeLoopQ7::DrainPriorityQueues(uint32_t finishedQueue, uint32_t userId,
                                                 uint32_t jobId) {
  for (CFifo* fifo : pPriorityQueue) {
    while (auto* pReq = static_cast<sOmbrelRequest*>(fifo->PeekByIndex(0))) {
      const uint32_t index = pReq->priority;
      VRN_ASSERT(index < 8);
      const bool related =
          index == finishedQueue || (pReq->userId == userId && pReq->jobId == jobId);
      if (reqRunningStatus[index] >= kBothSlots || !related) break;
      auto* pReqTemp = static_cast<sOmbrelRequest*>(fifo->Get());
      VRN_ASSERT(pReqTemp == pReq);
      powerUpOmbrel();
      (void)Push(pReq, index, static_cast<uint32_t>(ChooseSlot(index)));
      ReturnRecord(pReq);
    }
  }
}

bool COmbrelEngineExeLoopQ7::isOmbrelIdle() {
  for (size_t i = 0; i < pPriorityQueue.size(); ++i) {
    TraceLine(*this, "check the cache q: idx=%2d, pending_job_cnt=%ld", static_cast<int>(i),
              static_cast<long>(pPriorityQueue[i]->CountGet()));
    if (!pPriorityQueue[i]->IsEmpty()) return false;
  }
  for (uint32_t queue = 0; queue < kQueues; ++queue) {
    TraceLine(*this, "check HW slot: queue_idx=%2d, slot_status: [0]=%d, [1]=%d", queue,
              SlotBusy(queue, 0), SlotBusy(queue, 1));
    if (reqRunningStatus[queue] != 0) return false;
    const uint32_t pending = pBryxDrv->getTQCount(queue);
    TraceLine(*this, "check HW pending TD count: queue_idx=%2d, pendingTDCount=%d", queue, pending);
    if (pending != 0) return false;
  }
  TraceLine(*this, "isOmbrelIdle return true");
  return true;
}

// Debug events.

void COmbrelEngineExeLoopQ7::HandleDebugInterrupt() {
  TraceLine(*this, "Debug Queue Interrupt trigger");
  ProcessDebugEvents();
}

void COmbrelEngineExeLoopQ7::ProcessDebugEvents() {
  while (const std::optional<CInterruptBuffer::Node> node = pDbgIntBuf->Take()) {
    const _sEventInfo info{.word = node->word0, .timestamp = node->value};
    uint32_t foundIndex = 0, slot = 0;
    const bool found = FindRunning(info.nid(), foundIndex, slot);
    VRN_ASSERT_TEXT(found, "foundIndex < 8");
    VRN_ASSERT(slot < 2);
    const sOmbrelRequest& request = reqRunning[foundIndex][slot];
    VRN_ASSERT_TEXT(reqRunning[foundIndex][slot].nid == info.nid(),
                    "reqRunning[foundIndex][slot].nid == info.event.info.nid");
    TraceLine(*this, "Found Matched Priority %d Slot %d", foundIndex, slot);
    TraceLine(*this, "DebugInfo event %d nid %d tid %d irq %d", info.code(), info.nid(), info.tid(),
              node->word1);
    if (ombrel::exe_loop::settings.taskSwitchEventDisp) PrintTaskSwitch(request, foundIndex, info);
    if (request.pDebugEvents) (void)request.pDebugEvents->AddEntry(info);
  }
}

void COmbrelEngineExeLoopQ7::PrintTaskSwitch(const sOmbrelRequest& request, uint32_t queue,
                                             const _sEventInfo& info) {
  const ProgramRequestPart& client = request.request.client;
  const auto time = static_cast<long long>(info.timestamp);
  if (info.code() == ev::kTdSwitch && info.tid() != 0) {
    CLogger::Print(
        "[OMBREL_TM_EVENT_TASK_SWITCH]: tid=%3d, nid=%3d, prevTQ=%3d, progId=%3d, procId=%3d, "
        "currTQ=%d, timeStamp=%lld\n",
        info.tid(), info.nid(), info.previousQueue(), client.programId, client.procedureId, queue,
        time);
  } else if (info.code() == ev::kTdStart && info.tid() == 0) {
    CLogger::Print(
        "[OMBREL_TM_EVENT_START]:       tid=%3d, nid=%3d, progId=%3d, procId=%3d, currTQ=%d, "
        "timeStamp=%lld\n",
        info.tid(), info.nid(), client.programId, client.procedureId, queue, time);
  } else if (info.code() == ev::kTdEnd && info.tid() == request.request.tdCount - 1) {
    CLogger::Print(
        "[OMBREL_TM_EVENT_FINISH]:      tid=%3d, nid=%3d, progId=%3d, procId=%3d, currTQ=%d, "
        "timeStamp=%lld\n",
        info.tid(), info.nid(), client.programId, client.procedureId, queue, time);
  }
}
