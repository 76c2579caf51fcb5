/*
 * Runs a work task's handlers on the task of its core, which is fed by a pipe and a semaphore.
 * sendMsg puts the message in the queue and then posts a drain request to the pipe; the core's
 * DataProcessor answers it by emptying the message queue and then the interrupt queue into the
 * handlers. A remote-procedure request travels in the same sReq form but goes straight to
 * rpcHandler. Signals on the semaphore make SignalProcessor empty the interrupt ring instead. The
 * core uses the queues of its CWorkTask, so they are created before it and deleted after it.
 */
#include "ombrelfw/bryx/ssi/src/rtxc/CWorkTask.h"

#include <cstring>

#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/ssi/src/rtxc/CWorkThreadInfo.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/pools.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/ssi/src/rtxc/CWorkTaskCore";
constexpr char kSsiSource[] = "bryx/ssi/src/rtxc/CWorkTask";
constexpr size_t kInterruptRecords = 100;
constexpr size_t kCoreStack = 16384;
constexpr int kPipeDepth = 10;
/// Time-code ticks in a millisecond, at the 6 MHz that the engine's time code runs at.
constexpr double kTicksPerMillisecond = 6000.0;

}  // namespace

// The interrupt ring.

CEispInterruptBuffer::CEispInterruptBuffer(size_t capacity)
    : pNodeBuf_(new Node[capacity + 1]{}), slots_(capacity + 1) {
  ssi::check_abort(nullptr != pNodeBuf_, "bryx/ssi/src/common/CEispInterruptBuffer", __LINE__,
                   "NULL != pNodeBuf");
}

CEispInterruptBuffer::~CEispInterruptBuffer() { delete[] pNodeBuf_; }

// Moves only `wr_`, while Get moves only `rd_`; the ring relies on one writer and one reader.
bool CEispInterruptBuffer::Put(uint64_t value, uint32_t word) {
  // One slot always stays empty, so that equal indices can only mean an empty ring. With a
  // capacity of 100 there are 101 slots, and index 100 wraps to 0.
  const size_t next = (wr_ + 1) % slots_;
  // A full ring turns the new record away and keeps the older ones.
  if (next == rd_) return false;
  pNodeBuf_[wr_] = {value, word};
  // Moved after the record is stored, because Get takes any slot before `wr_` as filled.
  wr_ = next;
  return true;
}

bool CEispInterruptBuffer::Get(_sIntInfo& record) {
  if (rd_ == wr_) return false;
  // `reserved` has no counterpart in the ring's node and is set to zero.
  record = {.value = pNodeBuf_[rd_].value, .word = pNodeBuf_[rd_].word, .reserved = 0};
  rd_ = (rd_ + 1) % slots_;
  ++reads_;
  return true;
}

// The core.

CWorkTaskCore::CWorkTaskCore(CWorkTask* work, int priority)
    : CMultiFilter("myWork", nullptr, priority, 1, 1, 1, 1, 2, 1, 1), pWork_(work) {
  // The pipe, ring and semaphore are made before Spawn and Start, since the core's task may use
  // them once it runs.
  myPipe_ = new CPipe("DCNPipeIn", this, kPipeDepth);
  VRN_ASSERT_TEXT(nullptr != myPipe_, "__null != pWorkIn");
  mutex_ = ssi::mutexCreate();
  VRN_ASSERT_TEXT(mutex_ != ssi::mutexId_Invalid, "mutex != (VRNMUTEX) 0");
  TraceLine(*this, "%s: Start the initialization! (%p)\n", NameGet(), static_cast<void*>(this));
  pIntBuf_ = new CEispInterruptBuffer(kInterruptRecords);
  VRN_ASSERT_TEXT(nullptr != pIntBuf_, "__null != pIntBuf");
  TraceLine(*this, "%s: Created! (%p)\n", NameGet(), static_cast<void*>(this));
  VRN_ASSERT_TEXT(CSignalPool::instance->Acquire(), "signalAvail == true");
  semaProcDone_ = os::AcquireSemaphore();
  VRN_ASSERT_TEXT(semaProcDone_ != (os::Semaphore)0, "semaProcDone != (SEMA)0");
  // Hands the semaphore to the task, whose signals then arrive in SignalProcessor.
  Spawn(kCoreStack, std::span(&semaProcDone_, 1));
  Setup();
  Start();
  ChannelStart(0);
  // The binding itself happens inside the assertion's condition, so the macro has to evaluate it
  // in every build.
  VRN_ASSERT_TEXT(BindInput(0, 0, 0, myPipe_) == 0, "myPipe != 0");
  TraceLine(*this, "%s: Created! (%p)", NameGet(), static_cast<void*>(this));
  // Set last: the destructor takes nothing down unless construction came this far.
  started_ = true;
}

// Input is stopped and unbound and the task ended before the pipe and ring are deleted, because
// the task reads from both.
CWorkTaskCore::~CWorkTaskCore() {
  if (!started_) return;
  (void)ChannelStop(0, os::kForever);
  Stop();
  (void)BindInput(0, 0, 0, nullptr);
  EndTask();
  delete myPipe_;
  (void)ssi::mutexDelete(mutex_);
  delete pIntBuf_;
}

// Waits without limit when the pipe's 10 places are taken, so the caller must be able to block.
// The whole sReq is posted even though a drain uses only its type, as DataProcessor insists on the
// full size.
void CWorkTaskCore::notify() {
  const sReq request{.type = sReq::kDrain, .rpc = {}};
  (void)myPipe_->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(request)), os::kForever);
}

// Runs while the CWorkTask constructor may still be busy; `tag_` is already set, being initialised
// before the core is created. The registry is optional, and the hook follows registration.
void CWorkTaskCore::Started() {
  if (CWorkThreadInfo::pInstance != nullptr)
    (void)CWorkThreadInfo::pInstance->AddWorkThread(this, pWork_->tag_);
  (void)FilterStarted();
}

void CWorkTaskCore::Stopped() {
  if (CWorkThreadInfo::pInstance != nullptr)
    (void)CWorkThreadInfo::pInstance->DeleteCurrThread(this);
  (void)FilterStopped();
}

void CWorkTaskCore::DataProcessor(size_t input, std::span<std::byte> payload) {
  if (input != 0) return;
  VRN_ASSERT_TEXT(nullptr != payload.data(), "__null != pRequest");
  VRN_ASSERT_TEXT(payload.size() == sizeof(sReq), "size == sizeof(sReq)");
  sReq request;
  // Copied out because a span of bytes promises no alignment for an sReq.
  std::memcpy(&request, payload.data(), sizeof request);
  // A request of another type, or a remote-procedure request without the 0x3030 tag, is passed
  // over without an error.
  if (request.type == sReq::kDrain) {
    DrainQueues();
  } else if (request.type == sReq::kRpc && request.rpc.tag == _sRpcMsg::kTag) {
    const _sRpcMsg copy = request.rpc;
    _sRpcMsg reply{};
    (void)pWork_->rpcHandler(copy, reply);
  }
  // The time code is read only for the trace line.
  if (TraceEnabled(*this)) {
    // 9000 ticks, for example, print as 1.5 ms.
    TraceLine(*this, "WorkTask Core Finished One Request @ %f ms\n",
              double(IspTimeCodeGet()) / kTicksPerMillisecond);
  }
}

// Empties both queues until a receive fails, messages before interrupt records. A message queued
// by a handler during the first loop is therefore handled in the same pass.
void CWorkTaskCore::DrainQueues() {
  _sMessage message;
  uint32_t size = sizeof message;
  while (ssi::msgQRecv(pWork_->msgQ_, &message, &size) == 0) {
    pWork_->msgHandler(message, size);
    // The receive call takes the buffer's size through this variable and may change it, so the
    // full size is restored before each call.
    size = sizeof message;
  }
  ssi::debug("WL: Finished all message handler\n");
  _sIntInfo record;
  size = sizeof record;
  while (ssi::msgQRecv(pWork_->intQ_, &record, &size) == 0) {
    pWork_->intHandler(record, size);
    size = sizeof record;
  }
  ssi::debug("WL: Finished all interrupt handler\n");
}

// One signal may stand for several records, so the ring is read until it is empty. Other
// semaphores are ignored.
int CWorkTaskCore::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore != semaProcDone_) return 0;
  _sIntInfo record;
  while (pIntBuf_->Get(record)) pWork_->intHandler(record, sizeof record);
  return 0;
}

// The work task.

CWorkTask::CWorkTask(uint32_t tag, uint32_t depth, uint32_t priority)
    : tag_(tag), priority_(kPriorityBase - static_cast<int>(priority)) {
  // Holds `depth` messages of 144 bytes. Both queues must exist before the core, whose task may
  // receive a drain request as soon as it is started.
  msgQ_ = ssi::msgQCreate(kMessageWidth, depth);
  SSI_CHECK_TEXT(ssi::msgQId_Invalid != msgQ_, "msgQId_Invalid != msgQ");
  intQ_ = ssi::msgQCreate(kInterruptWidth, kInterruptDepth);
  SSI_CHECK_TEXT(ssi::msgQId_Invalid != intQ_, "msgQId_Invalid != intQ");
  sema_ = ssi::semaCreate(0);
  // A `priority` of 20 reaches the core as 180, so larger arguments give smaller framework
  // priorities.
  pCore_ = new CWorkTaskCore(this, priority_);
  SSI_CHECK_TEXT(pCore_ != nullptr, "_workloop_thread != EISP_THREAD_INVALID");
}

CWorkTask::~CWorkTask() {
  exit_ = true;
  if (sema_ != ssi::semaId_Invalid) (void)ssi::semaDelete(sema_);
  // Ends the core's task before the queues go, since DrainQueues receives from them.
  delete pCore_;
  if (msgQ_ != ssi::msgQId_Invalid) (void)ssi::msgQDelete(msgQ_);
  if (intQ_ != ssi::msgQId_Invalid) (void)ssi::msgQDelete(intQ_);
}

int CWorkTask::sendMsg(const _sMessage& message, int) {
  (void)ssi::msgQSend(msgQ_, &message, kMessageWidth);
  SSI_CHECK_TEXT(nullptr != pCore_, "NULL != pCore");
  // Notifying comes after the send: in the other order the core could drain an empty queue, and
  // the message would lie there until the next request.
  pCore_->notify();
  return 1;
}

// Sets only the status; the other words keep what the caller put there, which is zero when
// DataProcessor calls.
int CWorkTask::rpcHandler(const _sRpcMsg&, _sRpcMsg& reply) {
  reply.status = 0;
  return 1;
}

}  // namespace ombrel
