// Construction, request intake, scheduling and pushing.
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"

#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/common/misc/tunable/TunableManager.h"
#include "ombrelfw/bryx/drivers/td/CBryxTDDrv.h"
#include "ombrelfw/bryx/drivers/tm/CBryxTMDrv.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/exe_loop_settings.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/mmu.h"

namespace {

// Takes requests from client tasks, queues them and pushes them into one of two slots per priority
// of the task manager. A client's call copies the request into a pool record and posts its pointer
// through the pipe; on the loop's task, DataProcessor passes it to Intake, which pushes it at once
// or parks it in a priority or job FIFO. Push copies the record into reqRunning, where it stays
// while the hardware works on it. scheduleInfo counts the requests of a job that are running or
// parked by priority, and has to be raised before a push, since a refused push lowers it again.
// Pool and network ids have mutexes of their own; the queues and slots rely on being touched by
// the loop's task alone.
constexpr char kLogSource[] = "./bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7";

namespace trace = ombrel::wire::trace;

constexpr size_t kStackSize = 8192;
constexpr int kPipeDepth = 10;
constexpr uint32_t kNids = 63;
constexpr uint32_t kEventBufferDepth = 256, kDebugBufferDepth = 4096;
constexpr int kIdlePollMs = 2;

// Takes a signal from the pool before the semaphore itself, and asserts if none is left.
os::Semaphore SignalledSemaphore() {
  VRN_ASSERT_TEXT(CSignalPool::instance->Acquire() == true, "signalAvail == true");
  const os::Semaphore semaphore = os::AcquireSemaphore();
  return semaphore;
}

}  // namespace

namespace ombrel::exe_loop {
constinit Settings settings;
}  // namespace ombrel::exe_loop

void setAbortMode(uint32_t mode) { ombrel::exe_loop::settings.abortMode = mode; }
// Read by Push each time, so a change takes effect with the next list pushed and leaves running
// ones as they are.
void setResetMode(uint32_t mode) { ombrel::exe_loop::settings.resetMode = mode; }
void setTaskSwitchEventDisp(uint32_t mode) {
  ombrel::exe_loop::settings.taskSwitchEventDisp = mode;
}

COmbrelEngineExeLoop* COmbrelEngineExeLoop::CreateOmbrelEngine(const char* name, CObject* parent,
                                                               int priority, void*) {
  // One loop at a time: the base destructor clears mInstance, after which another can be created.
  VRN_ASSERT_TEXT(mInstance == nullptr, "mInstance == __null");
  // These limits are the very maxima that the base constructor accepts; raising one trips an
  // assertion there.
  mInstance = new COmbrelEngineExeLoopQ7(name, parent, priority,
                                         {.maxPriorityNbr = 8,
                                          .maxJobNbr = 512,
                                          .maxClinetNbr = 2,
                                          .avgQueueDepth = 32,
                                          .maxUserRequest = 512});
  return mInstance;
}

// With 8 priorities, 512 jobs and 2 clients this makes 16 priority FIFOs and 1024 job FIFOs, each
// 32 deep.
COmbrelEngineExeLoopQ7::COmbrelEngineExeLoopQ7(const char* name, CObject* parent, int priority,
                                               const Limits& limits)
    : COmbrelEngineExeLoop(name, parent, priority, limits),
      pPriorityQueue(limits.maxPriorityNbr * limits.maxClinetNbr),
      pJobQueue(limits.maxJobNbr * limits.maxClinetNbr),
      scheduleInfo(limits.maxJobNbr * limits.maxClinetNbr) {
  pReqPool = new CPool(static_cast<int>(limits.maxUserRequest), sizeof(sOmbrelRequest), 8);
  VRN_ASSERT_TEXT(pReqPool, "pReqPool");
  VRN_ASSERT_TEXT(poolMutex_ != (os::Mutex)0, "poolMutex != (VRNMUTEX)0");
  for (CFifo*& fifo : pPriorityQueue) {
    fifo = new CFifo(limits.avgQueueDepth);
    VRN_ASSERT_TEXT(fifo, "pPriorityQueue[i]");
  }
  for (CFifo*& fifo : pJobQueue) {
    fifo = new CFifo(limits.avgQueueDepth);
    VRN_ASSERT_TEXT(fifo, "pJobQueue[i] != 0");
  }
  pNidPool = new CIndexPool(kNids);
  VRN_ASSERT(pNidPool);
  VRN_ASSERT_TEXT(nidMutex_ != (os::Mutex)0, "nidMutex != (VRNMUTEX)0");
  pIntBuf = new CInterruptBuffer("EventBuf", this, kEventBufferDepth);
  VRN_ASSERT(pIntBuf);
  pDbgIntBuf = new CInterruptBuffer("DbgEventBuf", this, kDebugBufferDepth);
  VRN_ASSERT(pDbgIntBuf);

  // Mapped before the drivers are made, as both are given this window.
  registers_ = hal::Window(CMMU::instance->MapDevice(
      hal::BusAddress(ombrel::wire::kTaskManagerBase), ombrel::wire::kTaskManagerWindow));
  // The handler is registered before its line is unmasked, so that no interrupt arrives without
  // one. The debug line below follows the same order.
  intHandler_ = CISRManager::instance->Register(ombrel::exe_loop::kEventLine, EventInterrupt, this);
  VRN_ASSERT_TEXT(intHandler_, "intHandler");
  CISRManager::instance->Unmask(ombrel::exe_loop::kEventLine);
  dbgQintHandler_ =
      CISRManager::instance->Register(ombrel::exe_loop::kDebugLine, DebugInterrupt, this);
  VRN_ASSERT_TEXT(dbgQintHandler_, "dbgQintHandler");
  CISRManager::instance->Unmask(ombrel::exe_loop::kDebugLine);

  mySyncSema = SignalledSemaphore();
  VRN_ASSERT_TEXT(mySyncSema != (os::Semaphore)0, "mySyncSema != (SEMA)0");
  isAllIdle = 1;
  myIntSema = SignalledSemaphore();
  VRN_ASSERT_TEXT(myIntSema != (os::Semaphore)0, "myIntSema != (SEMA)0");
  dbgQIntSema = SignalledSemaphore();
  VRN_ASSERT_TEXT(dbgQIntSema != (os::Semaphore)0, "dbgQIntSema != (SEMA)0");
  myTimeoutSema = SignalledSemaphore();
  VRN_ASSERT_TEXT(myTimeoutSema != (os::Semaphore)0, "myTimeoutSema != (SEMA)0");

  // mySyncSema is left out on purpose: the caller of WaitAllIdle waits on it, not the loop's task.
  const os::Semaphore waits[] = {myIntSema, dbgQIntSema, myTimeoutSema};
  Spawn(kStackSize, waits);
  Setup();
  Start();

  pFrameDoneTimer = CTimerPool::instance->Acquire();
  VRN_ASSERT_TEXT(pFrameDoneTimer != nullptr, "pFrameDoneTimer != 0");
  pBryxDrv = new CBryxTMDrv("BryxTMDrv", this, registers_);
  VRN_ASSERT_TEXT(nullptr != pBryxDrv, "__null != pBryxDrv");
  pBryxNeDrv = new CBryxNEDrv("BryxNEDrv", this, registers_);
  VRN_ASSERT_TEXT(nullptr != pBryxNeDrv, "__null != pBryxNeDrv");
  pPipe = new CPipe("COmbrelEngineExeLoopQ7Pipe", this, kPipeDepth);
  VRN_ASSERT_TEXT(pPipe != nullptr, "pPipe != 0");
  // From here on, messages posted to the pipe reach DataProcessor.
  BindInput(0, pPipe);
  // The engine counts as powered from the start, so the first powerUpOmbrel does not call PowerUp;
  // this is why TurnOnDPE is called directly below.
  powered = true;
  pTunableManager = TunableManager::Create(OmbrelVersionGet(), this);
  if (CPowerControlService::instance) CPowerControlService::instance->TurnOnDPE();
  // Priority 0 is a real priority, so an unused job has to be marked with kNoPriority rather than
  // zero.
  for (ScheduleInfo& info : scheduleInfo) info = {.priority = kNoPriority, .count = 0};
}

COmbrelEngineExeLoopQ7::~COmbrelEngineExeLoopQ7() {
  // The task goes first, because it uses the drivers, FIFOs and pools that are freed next.
  EndTask();
  delete pBryxDrv;
  delete pBryxNeDrv;
  CISRManager::instance->Mask(ombrel::exe_loop::kEventLine);
  for (CFifo* fifo : pPriorityQueue) delete fifo;
  for (CFifo* fifo : pJobQueue) delete fifo;
  delete pNidPool;
  CISRManager::instance->Unregister(intHandler_);
  CISRManager::instance->Unregister(dbgQintHandler_);
  delete pIntBuf;
  delete pDbgIntBuf;
  delete pPipe;
  delete pReqPool;
  powered = false;
  // The loop may be destroyed only when idle; WaitAllIdle gets a caller to that point.
  VRN_ASSERT(isAllIdle == true);
  MRL_timer_cancel(pFrameDoneTimer);
  CTimerPool::instance->Return(pFrameDoneTimer);
  os::ReturnSemaphore(mySyncSema);
  os::ReturnSignal();
  delete pTunableManager;
}

// Clients.

void COmbrelEngineExeLoopQ7::PostCommand(Command command, uint64_t argument) {
  // The argument is a pointer or a packed pair, depending on the command. Posting waits without
  // limit when the pipe is full, so a client can block here but its command is not dropped.
  const PipeCommand message{.command = command, .reserved = 0, .argument = argument};
  const int rc =
      pPipe->Post(vrnMsg::Data(NextMessageSequence(), base::BytesOf(message)), os::kForever);
  VRN_ASSERT(rc == 0);
}

int COmbrelEngineExeLoopQ7::SendHWRequest(uint32_t userId, const _sEngineRequest& request,
                                          uint32_t jobId, uint32_t priority) {
  HostTracePoint(trace::kHwRequestBegin);
  sOmbrelRequest* pItem;
  {
    // Covers the pool access only. Holding the mutex across PostCommand could deadlock: with a
    // full pipe the client would wait for the loop, while the loop needs the same mutex in
    // ReturnRecord.
    CScopedLock lock(poolMutex_);
    pItem = static_cast<sOmbrelRequest*>(pReqPool->Get());
  }
  if (pItem == nullptr) VRN_ERROR("Allocate user request fail\n");
  VRN_ASSERT(pItem);
  *pItem = {.request = request,
            .userId = userId,
            .jobId = jobId,
            .priority = priority,
            .pushTime = 0,
            .nid = 0,
            .flags = 0,
            .pDebugEvents = nullptr};
  // The record now belongs to the loop's task, which returns it to the pool; the client must not
  // touch it again. The 0 returned below means handed over, not run.
  PostCommand(kRequest, reinterpret_cast<uintptr_t>(pItem));
  HostTracePoint(trace::kHwRequestEnd);
  return 0;
}

int COmbrelEngineExeLoopQ7::SendAbortRequest(uint32_t userId, uint32_t jobId) {
  HostTracePoint(trace::kAbortRequestBegin);
  // Job in the upper half, client in the lower: job 5 of client 1 becomes 0x5'0000'0001. The job
  // id is widened before the shift, which would otherwise push it out of 32 bits.
  PostCommand(kAbort, uint64_t{jobId} << 32 | userId);
  HostTracePoint(trace::kAbortRequestEnd);
  return 0;
}

// Polls by asking the loop's task, so it must not be called on that task, which could then never
// answer. Callers share mySyncSema, so only one may wait at a time.
void COmbrelEngineExeLoopQ7::WaitAllIdle() {
  for (;;) {
    uint32_t answer = 0;
    PostCommand(kCheckIdle, reinterpret_cast<uintptr_t>(&answer));
    // The loop writes into `answer` on this stack frame, so the function may not leave before the
    // signal.
    os::Wait(mySyncSema);
    if (answer == 1) return;
    os::Sleep(kIdlePollMs);
  }
}

// The lines are unmasked first, then the task manager is reset and the tunables are set again.
void COmbrelEngineExeLoopQ7::Reset() {
  CISRManager::instance->Unmask(ombrel::exe_loop::kEventLine);
  CISRManager::instance->Unmask(ombrel::exe_loop::kDebugLine);
  pBryxDrv->Reset();
  pTunableManager->Reset();
}

void COmbrelEngineExeLoopQ7::updateDSID(uint32_t dsid) {
  // The manager is created near the end of the constructor; until then the pointer is null and the
  // id is ignored.
  if (pTunableManager) pTunableManager->DSIDSet(dsid, dsid, dsid);
}

// The task.

void COmbrelEngineExeLoopQ7::DataProcessor(size_t, std::span<std::byte> payload) {
  PipeCommand message{};
  VRN_ASSERT(payload.size() >= sizeof message);
  // Copied out because the payload is plain bytes with no promise of alignment for a PipeCommand.
  std::memcpy(&message, payload.data(), sizeof message);
  switch (message.command) {
    case kRequest:
      return Intake(reinterpret_cast<sOmbrelRequest*>(static_cast<uintptr_t>(message.argument)));
    case kAbort:
      return Abort(static_cast<uint32_t>(message.argument),
                   static_cast<uint32_t>(message.argument >> 32));
    case kCheckIdle:
      *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(message.argument)) = isAllIdle;
      // Signalled after the answer is stored, since the waiter reads it as soon as it wakes.
      os::Signal(mySyncSema);
      return;
    default:
      VRN_ASSERT(0);
  }
}

int COmbrelEngineExeLoopQ7::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == dbgQIntSema) {
    HandleDebugInterrupt();
  } else if (semaphore == myTimeoutSema) {
    HandleTimeout();
  } else if (semaphore == myIntSema) {
    HandleInterrupt();
  }
  return 0;
}

// Queues and their bookkeeping.

uint32_t COmbrelEngineExeLoopQ7::PriorityQueueOf(const sOmbrelRequest& request) const {
  // Client 1 at priority 3 gets queue 1 + 2 * 3 = 7; the highest, client 1 at priority 7, is 15 of
  // 16.
  return request.userId + limits_.maxClinetNbr * request.priority;
}

uint32_t COmbrelEngineExeLoopQ7::JobQueueOf(uint32_t userId, uint32_t jobId) const {
  // Client 1 with job 5 gets 1 + 2 * 5 = 11; job 511 gives 1023, the last of the 1024 queues. The
  // same index selects the job's entry in scheduleInfo.
  return userId + limits_.maxClinetNbr * jobId;
}

// A job can take the request if nothing of it is scheduled, or if what is scheduled has the same
// priority.
bool COmbrelEngineExeLoopQ7::AvailableScheduleInfo(const sOmbrelRequest& request) const {
  const uint32_t queueId = JobQueueOf(request.userId, request.jobId);
  const ScheduleInfo& info = scheduleInfo[queueId];
  TraceLine(*this, "AvailableScheduleInfo: %d[userId %d jobId %d priority %d] priority %d count %d",
            queueId, request.userId, request.jobId, request.priority, info.priority, info.count);
  return info.priority == kNoPriority || info.priority == request.priority;
}

// Counts a request when it is pushed or put into a priority FIFO, not when it goes to a job FIFO.
// Two requests at priority 3 take an idle job to {3, 1} and then {3, 2}; only after two removals
// may the job use another priority.
void COmbrelEngineExeLoopQ7::AddScheduleInfo(const sOmbrelRequest& request) {
  const uint32_t queueId = JobQueueOf(request.userId, request.jobId);
  ScheduleInfo& info = scheduleInfo[queueId];
  if (info.priority == kNoPriority) {
    VRN_ASSERT(scheduleInfo[queueId].count == 0);
    info = {.priority = request.priority, .count = 1};
  } else {
    VRN_ASSERT_TEXT(scheduleInfo[queueId].priority == request.priority,
                    "scheduleInfo[queueId].priority == pReq->priority");
    ++info.count;
  }
  TraceLine(*this, "AddScheduleInfo: %d[userId %d jobId %d priority %d] count %d", queueId,
            request.userId, request.jobId, request.priority, info.count);
}

void COmbrelEngineExeLoopQ7::RemoveScheduleInfo(const sOmbrelRequest& request) {
  const uint32_t queueId = JobQueueOf(request.userId, request.jobId);
  ScheduleInfo& info = scheduleInfo[queueId];
  VRN_ASSERT(scheduleInfo[queueId].priority != (uint32_t(-1)));
  VRN_ASSERT(scheduleInfo[queueId].count);
  // The last request to leave frees the job for any priority; a leftover priority would keep
  // others out for good.
  if (--info.count == 0) info.priority = kNoPriority;
  TraceLine(*this, "RemoveScheduleInfo: %d[userId %d jobId %d priority %d] count %d", queueId,
            request.userId, request.jobId, request.priority, info.count);
}

bool COmbrelEngineExeLoopQ7::isHWReady(const sOmbrelRequest& request) const {
  // Requests already waiting go first: pushing past a FIFO that is not empty would let a newcomer
  // overtake them.
  if (!pPriorityQueue[PriorityQueueOf(request)]->IsEmpty()) {
    TraceLine(*this, "[isHWReady] priority queue is full!");
    return false;
  }
  if (!pJobQueue[JobQueueOf(request.userId, request.jobId)]->IsEmpty()) {
    TraceLine(*this, "[isHWReady] job queue is full!");
    return false;
  }
  // Both bits set is 0b11, so there is no slot left at this priority.
  if (reqRunningStatus[request.priority] >= kBothSlots) {
    TraceLine(*this, "[isHWReady] no free slot!");
    return false;
  }
  if (!AvailableScheduleInfo(request)) {
    TraceLine(*this, "[isHWReady] schedule info is not available!");
    return false;
  }
  TraceLine(*this, "[isHWReady] ready!");
  return true;
}

// Works on the two status bits: 0b00 and 0b10 give slot 0, 0b01 gives slot 1, and 0b11 gives -1.
int COmbrelEngineExeLoopQ7::ChooseSlot(uint32_t queue) {
  // The first free slot.
  switch (reqRunningStatus[queue]) {
    case 0:
    case SlotBit(1):
      return 0;
    case SlotBit(0):
      return 1;
    default:
      return -1;
  }
}

void COmbrelEngineExeLoopQ7::ReturnRecord(sOmbrelRequest* pReq) {
  // Client tasks take records from the same pool in SendHWRequest.
  CScopedLock lock(poolMutex_);
  pReqPool->Return(pReq);
}

// Ends in one of three ways: pushed now, parked by priority, or parked by job. The loop owns the
// record meanwhile, and only the first way gives it back to the pool here.
void COmbrelEngineExeLoopQ7::Intake(sOmbrelRequest* pReq) {
  VRN_ASSERT(pReq);
  const uint32_t queueId = PriorityQueueOf(*pReq);
  VRN_ASSERT_TEXT(queueId < pPriorityQueue.size(), "queueId < priorityQCount");
  TraceLine(*this, "%s [userId %d jobId %d priority %d] queueId %d", "ExeLoop Request Received",
            pReq->userId, pReq->jobId, pReq->priority, queueId);
  HostTracePoint(trace::kRequestIntake, pReq->priority, queueId);
  VRN_ASSERT(pReq->priority < 8);
  if (isHWReady(*pReq)) {
    TraceLine(*this, "\"\33[31mExecuted the Server Request\33[39m\"");
    const int slot = ChooseSlot(pReq->priority);
    VRN_ASSERT(slot != -1);
    TraceLine(*this, "Priority %d Slot %d", pReq->priority, slot);
    // Power comes before Push, which touches the hardware. The schedule entry comes before it as
    // well, because a refused push calls RemoveScheduleInfo, which asserts a count above zero.
    powerUpOmbrel();
    AddScheduleInfo(*pReq);
    (void)Push(pReq, pReq->priority, static_cast<uint32_t>(slot));
    // Right whether the push succeeded or not: by now the request has been copied into reqRunning
    // or reported as aborted.
    ReturnRecord(pReq);
    return;
  }
  CFifo& jobQueue = *pJobQueue[JobQueueOf(pReq->userId, pReq->jobId)];
  int result;
  // While a job runs at priority 3, its request at priority 5 goes to the job FIFO. A later one at
  // priority 3 must follow it there although its priority fits, or it would overtake the first.
  if (AvailableScheduleInfo(*pReq) && jobQueue.IsEmpty()) {
    TraceLine(*this, "\"\33[31mCached the Server Request to Priority queue\33[39m\"");
    AddScheduleInfo(*pReq);
    result = pPriorityQueue[queueId]->Put(pReq);
  } else {
    TraceLine(*this, "\"\33[31mCached the Server Request to Job queue\33[39m\"");
    result = jobQueue.Put(pReq);
  }
  // A full FIFO ends in this assertion; each holds 32 requests.
  VRN_ASSERT(0 == result);
}

uint32_t COmbrelEngineExeLoopQ7::TakeNid() {
  size_t index;
  {
    CScopedLock lock(nidMutex_);
    index = pNidPool->Get();
  }
  VRN_ASSERT_TEXT(index != CIndexPool::invalidIndex, "nid != CIndexPool::invalidIndex");
  // The pool counts from 0 and ids from 1, so index 0 becomes id 1 and index 62 becomes 63.
  // ReturnNid takes the 1 off again.
  return static_cast<uint32_t>(index + 1);
}

void COmbrelEngineExeLoopQ7::ReturnNid(uint32_t nid) {
  CScopedLock lock(nidMutex_);
  (void)pNidPool->Return(nid - 1);
}

// Runs with the request already counted in scheduleInfo. On success the request lives on in
// reqRunning[queue][slot]; on refusal it is finished here. In both cases `pReq` itself stays with
// the caller.
bool COmbrelEngineExeLoopQ7::Push(sOmbrelRequest* pReq, uint32_t queue, uint32_t slot) {
  VRN_ASSERT(pReq);
  VRN_ASSERT_TEXT(queue < 8, "priority < 8");
  VRN_ASSERT(slot < 2);
  const uint32_t nid = TakeNid();
  _sEngineRequest& request = pReq->request;
  // Only the head TD is resolved, tdSize bytes of it, which is what AssignNID writes to.
  const auto td = hal::Resolve(hal::Address(request.tdAddr), request.tdSize);
  VRN_ASSERT_TEXT(td, "rc");
  // The id has to be in the TD before AddTDList hands the list to the hardware.
  VRN_ASSERT_TEXT(CBryxTDDrv::AssignNID(td->data(), request.tdSize, nid), "rc");
  auto* debugEvents = new OmbrelDebugEvents(nid, request.tdCount, request.printType,
                                            request.pStatsBuf, StatsRoomOf(request));
  const auto& settings = ombrel::exe_loop::settings;
  const CBryxTMDrv::Bars bars = std::to_array(request.bar);
  // With resetMode at 0 no frame-done timer is passed along.
  const int rc = pBryxDrv->AddTDList(request.tdAddr, request.tdRegionSize, request.tdSize,
                                     request.tdCount, queue, bars, slot, myTimeoutSema,
                                     settings.resetMode != 0 ? pFrameDoneTimer : nullptr, false);
  if (rc != 0) {
    // The hardware cannot take this list: the request ends as aborted, without a slot.
    VRN_ERROR("TD list refused: head TD of %u bytes", request.tdSize);
    // Takes back what was done for this request: the debug events, the id and the schedule count.
    // The client is told last, while `request` is still valid, because the caller returns the
    // record only after Push.
    delete debugEvents;
    ReturnNid(nid);
    RemoveScheduleInfo(*pReq);
    GetCBFunc(pReq->userId)(&request, eEngineRequestAborted, nullptr);
    return false;
  }
  VRN_ASSERT_TEXT((pReq->flags & sOmbrelRequest::kLastTDCompleted) == 0,
                  "pReq->isLastTDCompleted == 0");
  VRN_ASSERT_TEXT((pReq->flags & sOmbrelRequest::kLastTDFetched) == 0,
                  "pReq->isLastTDFetched == 0");
  VRN_ASSERT_TEXT(!pReq->isAborting(), "pReq->isAborting == 0");
  pReq->flags = 0;
  pReq->nid = nid;
  pReq->pDebugEvents = debugEvents;
  pReq->pushTime = IspTimeCodeGet();
  // Marks the slot as taken, so that ChooseSlot and isHWReady pass it over from now on.
  reqRunningStatus[queue] |= SlotBit(slot);
  sOmbrelRequest& running = reqRunning[queue][slot];
  running = *pReq;
  // The callback gets the copy in reqRunning, because the pool record goes back to the pool after
  // Push and may be reused by another request.
  GetCBFunc(running.userId)(&running.request, eEngineRequestPushed, nullptr);
  return true;
}

/// The entries for which the client's statistics buffer has room, whatever its header says.
uint32_t COmbrelEngineExeLoopQ7::StatsRoomOf(const _sEngineRequest& request) {
  const uint32_t size = request.client.stats_size;
  // A size below the minimum would wrap around in the unsigned subtraction below and yield a huge
  // room, so it counts as none.
  if (request.pStatsBuf == nullptr || size < ombrel::wire::kStatsMinimum) return 0;
  // Rounded down: a buffer with space for two and a half entries has room for 2. The size comes
  // from the request's own copy, which the buffer's contents do not affect.
  return static_cast<uint32_t>((size - ombrel::wire::kStatsMinimum) /
                               sizeof(ombrel::wire::StatsDbgEventEntry));
}

// Power.

void COmbrelEngineExeLoopQ7::powerUpOmbrel() {
  // Set before the early return, so the loop counts as busy even without a power service or with
  // the engine already on.
  isAllIdle = 0;
  CPowerControlService* const power = CPowerControlService::instance;
  if (power == nullptr || powered) return;
  // A result other than 0 means success. After a failure `powered` stays false and the next call
  // tries again.
  if (power->PowerUp() != 0) {
    powered = true;
    // Loaded again after each power-up and before TurnOnDPE.
    pTunableManager->ReloadTunables();
    power->TurnOnDPE();
  }
}

void COmbrelEngineExeLoopQ7::powerDownOmbrel() {
  isAllIdle = 1;
  CPowerControlService* const power = CPowerControlService::instance;
  if (power == nullptr || !powered) return;
  // If the power-down fails, `powered` stays true and the next powerUpOmbrel skips the power-up
  // and the reload of the tunables.
  if (power->PowerDown() != 0) powered = false;
}
