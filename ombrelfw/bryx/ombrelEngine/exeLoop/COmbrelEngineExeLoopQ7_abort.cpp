// Aborting a job's requests, and the frame-done time-out.
#include "kernel/interrupts.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/drivers/tm/CBryxTMDrv.h"
#include "ombrelfw/bryx/ombrelEngine/common/COmbrelProgramInfo.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/exe_loop_settings.h"
#include "vrn/core/CFifo.h"

namespace {
constexpr char kLogSource[] = "./bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7";
constexpr uint32_t kNoQueue = 8;
constexpr uint32_t kAbortLeftToFinish = 0, kAbortInHardware = 1;
}  // namespace

/// To the program statistics, when the program manager keeps them.
void COmbrelEngineExeLoopQ7::ReportAbort(uint32_t kind, uint32_t count) {
  abortsReported_[kind] += count == 0 ? 1 : count;
  if (COmbrelProgramInfo::instance) COmbrelProgramInfo::instance->reportAbort(kind, count);
}

void COmbrelEngineExeLoopQ7::Abort(uint32_t userId, uint32_t jobId) {
  FlushWaiting(userId, jobId);
  if (ombrel::exe_loop::settings.abortMode == 1) {
    AbortRunning(userId, jobId);
  } else {
    RaiseOnly(userId, jobId);
  }
}

void COmbrelEngineExeLoopQ7::FlushWaiting(uint32_t userId, uint32_t jobId) {
  VRN_ASSERT_TEXT(userId < limits_.maxClinetNbr, "userId < maxClinetNbr");
  VRN_ASSERT_TEXT(jobId < limits_.maxJobNbr, "jobId < maxJobNbr");
  const EngineCallback callback = GetCBFunc(userId);
  for (uint32_t priority = 0; priority < limits_.maxPriorityNbr; ++priority) {
    CFifo& fifo = *pPriorityQueue[userId + limits_.maxClinetNbr * priority];
    for (size_t n = fifo.CountGet(); n > 0; --n) {
      auto* pReq = static_cast<sOmbrelRequest*>(fifo.Get());
      if (pReq->jobId != jobId) {
        (void)fifo.Put(pReq);
        continue;
      }
      VRN_ASSERT(userId == pReq->userId);
      // The request's share of its job's schedule goes with it, so that the job can run at
      // another priority once its running requests are gone.
      RemoveScheduleInfo(*pReq);
      callback(&pReq->request, eEngineRequestAborted, nullptr);
      ReturnRecord(pReq);
      ++abortedCount;
    }
  }
  const uint32_t queueId = JobQueueOf(userId, jobId);
  VRN_ASSERT_TEXT(queueId < pJobQueue.size(), "queueId < jobQCount");
  while (auto* pReq = static_cast<sOmbrelRequest*>(pJobQueue[queueId]->Get())) {
    VRN_ASSERT(pReq->userId == userId);
    VRN_ASSERT(pReq->jobId == jobId);
    callback(&pReq->request, eEngineRequestAborted, nullptr);
    ReturnRecord(pReq);
    ++abortedCount;
  }
}

void COmbrelEngineExeLoopQ7::RaiseOnly(uint32_t userId, uint32_t jobId) {
  VRN_ASSERT_TEXT(userId < limits_.maxClinetNbr, "userId < maxClinetNbr");
  VRN_ASSERT_TEXT(jobId < limits_.maxJobNbr, "jobId < maxJobNbr");
  for (uint32_t queue = 0; queue < kQueues; ++queue) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      sOmbrelRequest& running = reqRunning[queue][slot];
      if (!SlotBusy(queue, slot) || running.userId != userId || running.jobId != jobId) continue;
      pBryxDrv->RaiseQueuePriorityForFlush(queue);
      running.flags |= sOmbrelRequest::kAborting;
    }
  }
}

void COmbrelEngineExeLoopQ7::AbortRunning(uint32_t userId, uint32_t jobId) {
  VRN_ASSERT_TEXT(userId < limits_.maxClinetNbr, "userId < maxClinetNbr");
  VRN_ASSERT_TEXT(jobId < limits_.maxJobNbr, "jobId < maxJobNbr");
  uint32_t reqMatched = 0, foundQueue = kNoQueue, slotMatched = 0;
  for (uint32_t i = 0; i < kQueues; ++i) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      const sOmbrelRequest& running = reqRunning[i][slot];
      if (!SlotBusy(i, slot) || running.userId != userId || running.jobId != jobId) continue;
      VRN_ASSERT(foundQueue == 8 || foundQueue == i);
      foundQueue = i;
      slotMatched = slot;
      ++reqMatched;
    }
  }
  TraceLine(*this, "\"\33[34mreqMatched %d foundQueue %d slotMatched %d\33[39m\"", reqMatched,
            foundQueue, slotMatched);
  if (reqMatched == 0) {
    VRN_ASSERT(foundQueue == 8);
    return;
  }
  VRN_ASSERT(foundQueue != 8);
  if (reqMatched == 1) {
    const uint32_t index = foundQueue;
    VRN_ASSERT(index < 8);
    if (SlotBusy(index, slotMatched ^ 1)) {
      pBryxDrv->RaiseQueuePriorityForFlush(index);
      reqRunning[index][slotMatched].flags |= sOmbrelRequest::kAborting;
      ReportAbort(kAbortLeftToFinish, 0);
      return;
    }
    ReportAbort(kAbortInHardware, 0);
  } else {
    ReportAbort(kAbortInHardware, 2);
  }
  AbortQueue(foundQueue, slotMatched, reqMatched, userId, jobId);
}

void COmbrelEngineExeLoopQ7::AbortQueue(uint32_t queue, uint32_t slotMatched, uint32_t reqMatched,
                                        uint32_t userId, uint32_t jobId) {
  pBryxDrv->DisableTQs();
  pBryxDrv->waitTMIdle();
  pBryxDrv->AbortTQ(queue);
  uint32_t nid = 0, tdIndex = 0;
  pBryxDrv->GetLastCommittedTDInfo(nid, tdIndex);
  if (nid == reqRunning[queue][slotMatched].nid && pBryxNeDrv->isRewindMode()) pBryxNeDrv->Reset();
  pBryxDrv->EnableTQs();
  TraceLine(*this, "\"\33[31m[ABORT] queue %d reqMatched ? %d\33[39m\"", queue, reqMatched);
  // The abort put the queue back at its normal priority: no request on it is still aborting.
  for (sOmbrelRequest& running : reqRunning[queue]) running.flags &= ~sOmbrelRequest::kAborting;
  {
    const kernel::InterruptsMasked masked;
    const uint32_t status = registers_.read32(ombrel::wire::tm::kInterruptStatus);
    DrainEvents(status);
    DrainDebugEvents(status);
    registers_.set32(ombrel::wire::tm::kInterruptStatus,
                     ombrel::wire::tm::interrupt_status::kEvents.mask() |
                         ombrel::wire::tm::interrupt_status::kDebugEvents.mask());
  }
  HandleDebugInterrupt();
  HandleInterrupt();
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    const sOmbrelRequest& running = reqRunning[queue][slot];
    if (!SlotBusy(queue, slot) || running.userId != userId || running.jobId != jobId) continue;
    {
      const kernel::InterruptsMasked masked;
      (void)pIntBuf->Put({.word0 = ombrel::wire::event_word::kCode.with(0u, 5u) |
                                   ombrel::wire::event_word::kNid.with(0u, running.nid),
                          .word1 = 0,
                          .value = 0,
                          .flag = 1});
    }
    TraceLine(*this, "\"\33[31mABORT queue %d slot %d (nid %d)\33[39m\"", queue, slot, running.nid);
    HandleInterrupt();
  }
}

void COmbrelEngineExeLoopQ7::HandleTimeout() {
  TraceLine(*this, "Timeout Interrupt trigger");
  const uint32_t resetMode = ombrel::exe_loop::settings.resetMode;
  if (resetMode == 0) return;  // Set back to 0 after the push that armed the timer.
  VRN_ASSERT_TEXT(resetMode == 1, "0");
  RunningList list{};
  sOmbrelRequest* firstPendingReq = nullptr;
  for (uint32_t queue = 0; queue < kQueues; ++queue) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      if (!SlotBusy(queue, slot)) continue;
      list[queue * kSlots + slot] = &reqRunning[queue][slot];
      if (firstPendingReq == nullptr) firstPendingReq = &reqRunning[queue][slot];
    }
  }
  // Nothing runs: the timer outlived the last completion, and there is nothing to reset.
  if (firstPendingReq == nullptr) return;
  GetCBFunc(firstPendingReq->userId)(&firstPendingReq->request, eEngineRequestReset, &list);
}
