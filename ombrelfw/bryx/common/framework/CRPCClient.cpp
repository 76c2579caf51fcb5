// Construction, the callers' operations and the properties of the back channel.
#include "ombrelfw/bryx/common/framework/CRPCClient.h"

#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/timer_call.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/wire/property.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/os/pools.h"

namespace {

namespace property = ombrel::wire::property;

constexpr char kLogSource[] = "./bryx/common/framework/CRPCClient";

constexpr size_t kStackSize = 4096;
constexpr int kRequestPipeDepth = 100, kNotificationPipeDepth = 10;
constexpr uint32_t kCmdBufTag = 0x52504343;  // 'RPCC'
constexpr uint32_t kShareTag = 0x4D495343;   // 'MISC'
constexpr uint32_t kMaxFlushPeriodMs = 29;

// Takes a signal from the pool before the semaphore. Whoever releases such a semaphore must give
// back both, as the destructor does for cmdSemaT2H and traceFlushSema.
os::Semaphore SignalledSemaphore() {
  VRN_ASSERT_TEXT(CSignalPool::instance->Acquire() == true, "signalAvail == true");
  return os::AcquireSemaphore();
}

}  // namespace

CRPCClient::CRPCClient(const char* name, CObject* parent, int priority, CChannelManager* t2hchIOMan,
                       size_t chT2H, void*)
    : CFilter(name, parent, priority, 2, 1, 0), t2hchIOMan_(t2hchIOMan), chT2H_(chT2H) {
  VRN_ASSERT_TEXT(nullptr == instance, "__null == instance");
  VRN_ASSERT_TEXT(mutex != (os::Mutex)0, "mutex != (VRNMUTEX)0");
  pCmdBuf =
      CSharedMemory::instance->Malloc(kCmdBuffers * ombrel::wire::kBackChannelBuffer, kCmdBufTag);
  VRN_ASSERT_TEXT(pCmdBuf, "pCmdBuf != __null");
  cmdBuffers_ = hal::ResolveAs<std::byte>(pCmdBuf);
  // A record in flight holds a slot of the ring until it is acknowledged, and the trace share may
  // hold one more: buffers beyond that would find the ring full.
  const size_t slots = t2hchIOMan_ ? t2hchIOMan_->Size(chT2H_) : 0;
  // A ring of 8 slots, for example, allows at most 7 buffers, however large kCmdBuffers is.
  const size_t usable = slots > 1 ? std::min(kCmdBuffers, slots - 1) : kCmdBuffers;
  for (size_t i = 0; i < usable; ++i)
    VRN_ASSERT_TEXT(pCmdBufPool.Put(cmdBuffers_ + i * ombrel::wire::kBackChannelBuffer) == 0,
                    "pCmdBufPool");
  VRN_ASSERT_TEXT(pCmdBufCachePool.AvailableGet() == kCacheElements, "pCmdBufCachePool");
  cmdSemaT2H = SignalledSemaphore();
  VRN_ASSERT_TEXT(cmdSemaT2H != (os::Semaphore)0, "cmdSemaT2H != (SEMA)0");
  // This semaphore, pcSema and resetSema are what callers sleep on until their request is
  // answered; they are not among the task's wake-up sources, so they need no signal from the pool.
  fileSema = os::AcquireSemaphore();
  VRN_ASSERT_TEXT(fileSema != (os::Semaphore)0, "fileSema != (SEMA)0");
  pcSema = os::AcquireSemaphore();
  VRN_ASSERT_TEXT(pcSema != (os::Semaphore)0, "pcSema != (SEMA)0");
  resetSema = os::AcquireSemaphore();
  VRN_ASSERT(resetSema != (os::Semaphore)0);
  VRN_ASSERT_TEXT(resetMutex != (os::Mutex)0, "resetMutex != (VRNMUTEX)0");
  traceFlushTimer = CTimerPool::instance->Acquire();
  VRN_ASSERT_TEXT(traceFlushTimer != nullptr, "traceFlushTimer != __null");
  traceFlushSema = SignalledSemaphore();
  VRN_ASSERT_TEXT(traceFlushSema != (os::Semaphore)0, "traceFlushSema != (SEMA)0");
  // When the timer expires, the kernel callback signals traceFlushSema, one of the two semaphores
  // handed to the task. The argument is therefore the kernel's semaphore object and not the pool's
  // handle.
  traceFlushTimer->callback = _mrl_semaphore_signal_callback;
  traceFlushTimer->argument = vrn::marlo::SemaphoreOf(traceFlushSema);
  traceBufferControl = new TraceBufferControl;
  VRN_ASSERT(traceBufferControl);
  traceBufferShare = CSharedMemory::instance->Malloc(sizeof(ombrel::wire::TraceBatch), kShareTag);
  VRN_ASSERT(traceBufferShare);
  share_ = hal::ResolveAs<ombrel::wire::TraceBatch>(traceBufferShare);
  firmwareHoldsShare_ = true;

  // Both semaphores must exist by now, because Spawn receives them as the task's wait list.
  const os::Semaphore waits[] = {cmdSemaT2H, traceFlushSema};
  Spawn(kStackSize, waits);
  Setup();
  Start();
  VRN_ASSERT_TEXT(t2hchIOMan_ != nullptr, "t2hchIOMan != 0");
  t2hHandle_ = t2hchIOMan_->RegisterByIndex(chT2H_, cmdSemaT2H);
  VRN_ASSERT_TEXT(t2hHandle_ != nullptr, "chT2H != 0");
  // Input 0 takes the callers' requests and holds up to 100; input 1 is a separate, shorter pipe
  // of 10 for notifications.
  pPipe = new CPipe("CRPCClientPipe", this, kRequestPipeDepth);
  VRN_ASSERT_TEXT(pPipe != nullptr, "pPipe != 0");
  BindInput(0, pPipe);
  pPipeForNotification = new CPipe("CRPCClientPipe", this, kNotificationPipeDepth);
  VRN_ASSERT_TEXT(pPipeForNotification != nullptr, "pPipeForNotification != 0");
  BindInput(1, pPipeForNotification);
  // -1 means that no power control value has been written yet; PropertyWrite replaces it with 0 or
  // 1.
  powerControlNorm_ = -1;
  // Published last, so code that tests instance for null does not find the client before its pipes
  // are bound.
  instance = this;
}

CRPCClient::~CRPCClient() {
  // Cleared first, so that new callers see no client, and then the task is ended before the
  // buffers, pipes and semaphores that it uses are released.
  instance = nullptr;
  EndTask();
  t2hchIOMan_->Unregister(t2hHandle_);
  CSharedMemory::instance->Free(pCmdBuf);
  (void)eventMap.ReportDirty();
  while (void* element = pCmdBufCacheQ.Get()) (void)pCmdBufCachePool.Return(element);
  delete pPipe;
  delete pPipeForNotification;
  // The timer is cancelled before traceFlushSema goes back to its pool; a later expiry would
  // signal a semaphore that might already have another owner.
  MRL_timer_cancel(traceFlushTimer);
  CTimerPool::instance->Return(traceFlushTimer);
  delete traceBufferControl;
  CSharedMemory::instance->Free(traceBufferShare);
  for (const os::Semaphore semaphore : {fileSema, pcSema, resetSema})
    os::ReturnSemaphore(semaphore);
  // These two came from SignalledSemaphore, so a pool signal is returned along with each.
  for (const os::Semaphore semaphore : {cmdSemaT2H, traceFlushSema}) {
    os::ReturnSemaphore(semaphore);
    os::ReturnSignal();
  }
}

// Queues a request on input 0. With kNoWait a full pipe costs the request, which is dropped with a
// warning; with any other wait a failed post is an assertion failure.
void CRPCClient::PostRequest(const Request& request, os::Timeout wait) {
  const int rc = pPipe->Post(vrnMsg::Data(NextMessageSequence(), base::BytesOf(request)), wait);
  if (rc != 0 && wait == os::kNoWait) {
    VRN_WARNING("%s: KTrace lost", NameGet());
    return;
  }
  VRN_ASSERT(rc == 0);
}

// Returns once the event is queued, without waiting for it to be handled. The caller's semaphore
// travels in the request.
int CRPCClient::ProgramEvent(uint32_t programId, uint32_t processId, uint32_t procedureId,
                             uint64_t uuid, uint32_t event, os::Semaphore semaphore) {
  Request request{.kind = kProgramEvent, .word = 0, .semaphore = semaphore};
  request.event = {.uuid = uuid,
                   .programId = programId,
                   .processId = processId,
                   .procedureId = procedureId,
                   .value = event,
                   .argument = 0};
  PostRequest(request, os::kForever);
  return 0;
}

// Works like ProgramEvent, but posts a different kind and carries an argument, which ProgramEvent
// sets to 0.
int CRPCClient::DbgEvent(uint32_t programId, uint32_t processId, uint32_t procedureId,
                         uint32_t value, uint64_t uuid, uint32_t argument,
                         os::Semaphore semaphore) {
  Request request{.kind = kDebugEvent, .word = 0, .semaphore = semaphore};
  request.event = {.uuid = uuid,
                   .programId = programId,
                   .processId = processId,
                   .procedureId = procedureId,
                   .value = value,
                   .argument = argument};
  PostRequest(request, os::kForever);
  return 0;
}

void CRPCClient::signalResetNotification(bool start, bool end, const uint16_t* ids) {
  // Held across the wait: resetSema is shared, and with two notifications pending one caller could
  // wake on the other's signal.
  CScopedLock lock(resetMutex);
  TraceLine(*this, "sending reset notification to driver");
  Request request{
      .kind = kResetNotification,
      .word = (start ? ombrel::wire::ResetNotification::kStart : 0u) |
              (end ? ombrel::wire::ResetNotification::kEnd : 0u),
      .semaphore = resetSema,
  };
  // A caller that passes ids must supply kMaxIds entries, since all of them are read; a null
  // pointer fills the request with kNoId.
  for (size_t i = 0; i < ombrel::wire::ResetNotification::kMaxIds; ++i)
    request.ids[i] = ids ? ids[i] : ombrel::wire::ResetNotification::kNoId;
  PostRequest(request, os::kForever);
  os::Wait(resetSema);
}

// Common path of the three file operations. With a semaphore from the caller it returns as soon as
// the request is queued; with 0 it blocks until the client's own fileSema is signalled.
int CRPCClient::PostFile(const FileRequest& file, os::Semaphore semaphore) {
  VRN_ASSERT(file.name);
  VRN_ASSERT_TEXT(file.nameLen <= kMaxNameLen, "nameLen <= maxNameLen");
  Request request{.kind = kFileOperation, .word = 0, .semaphore = semaphore};
  request.file = file;
  if (semaphore != 0) {
    PostRequest(request, os::kForever);
    return 0;
  }
  // One blocking operation runs at a time, since they all share fileSema. Requests with their own
  // semaphore skip this lock.
  CScopedLock lock(mutex);
  request.semaphore = fileSema;
  PostRequest(request, os::kForever);
  os::Wait(fileSema);
  return 0;
}

namespace {
// Keeps the low 32 bits, so a buffer handed to FileRead or FileWrite must have an address that
// fits in them.
uint32_t DeviceAddressOf(const void* data) {
  return static_cast<uint32_t>(hal::AddressOf(data).value());
}
}  // namespace

// The answer arrives through fileLen. In the blocking form it can be read on return; with a
// semaphore, the variable must stay alive and unread until the signal.
int CRPCClient::FileInfo(const char* name, uint32_t nameLen, uint32_t* fileLen,
                         os::Semaphore semaphore) {
  VRN_ASSERT_TEXT(fileLen, "fileLen");
  return PostFile({.operation = ombrel::wire::FileOperation::kInformation,
                   .nameLen = nameLen,
                   .name = name,
                   .dataAddress = 0,
                   .dataLength = 0,
                   .word328 = 0,
                   .word332 = 0,
                   .result = fileLen},
                  semaphore);
}

// word328 and word332 change their meaning with the operation: a read puts the offset and the size
// there, a write the length and the append value. The buffer must outlive the request when a
// semaphore is passed.
int CRPCClient::FileRead(const char* name, uint32_t nameLen, void* buffer, uint32_t size,
                         uint32_t offset, os::Semaphore semaphore) {
  VRN_ASSERT_TEXT(buffer, "data");
  return PostFile({.operation = ombrel::wire::FileOperation::kRead,
                   .nameLen = nameLen,
                   .name = name,
                   .dataAddress = DeviceAddressOf(buffer),
                   .dataLength = size,
                   .word328 = offset,
                   .word332 = size,
                   .result = nullptr},
                  semaphore);
}

int CRPCClient::FileWrite(const char* name, uint32_t nameLen, const void* data, uint32_t length,
                          uint32_t append, os::Semaphore semaphore) {
  VRN_ASSERT_TEXT(data, "data");
  return PostFile({.operation = ombrel::wire::FileOperation::kWrite,
                   .nameLen = nameLen,
                   .name = name,
                   .dataAddress = DeviceAddressOf(data),
                   .dataLength = length,
                   .word328 = length,
                   .word332 = append,
                   .result = nullptr},
                  semaphore);
}

// Returns 0 for an id that it knows, even if the value is ignored, and -1 for any other id.
int CRPCClient::PropertyWrite(uint32_t id, uint32_t value) {
  switch (id) {
    case property::kPowerControl: {
      // Any nonzero value counts as on, so 5 is sent and recorded as 1. The record is updated
      // after the wait, once the request has been answered.
      const uint32_t norm = value != 0 ? 1 : 0;
      PostRequest({.kind = kPowerControl, .word = norm, .semaphore = pcSema}, os::kForever);
      os::Wait(pcSema);
      powerControlNorm_ = static_cast<int32_t>(norm);
      return 0;
    }
    case property::kTraceMask:
      traceMask_ = value;
      return 0;
    case property::kFlushPeriod:
      TraceLine(*this, "OMBREL_PROPERTY_PRCDAEMON_KTRACE_FLUSH_TIME %d", value);
      // 29 is accepted, while 30 leaves the earlier period in force.
      if (value <= kMaxFlushPeriodMs) flushPeriod_ = value;
      return 0;
    case property::kUnreadByte:
      // 1 selects 0xFF and 0 selects 0; another value, such as 2, leaves the byte as it was.
      if (value == 1) unreadByte_ = 0xFF;
      if (value == 0) unreadByte_ = 0;
      return 0;
    default:
      return -1;
  }
}

// Appends the client's pool, cache and trace figures to the base class's report and returns the
// sum of the print results.
int CRPCClient::Info() const {
  int printed = CFilter::Info();
  printed += InfoPrint("  records in flight = %zu, cached = %zu, free buffers = %zu\n",
                       eventMap.InUse(), pCmdBufCacheQ.CountGet(), pCmdBufPool.CountGet());
  return printed + InfoPrint("  trace mask = %#llx, flush period = %u ms\n",
                             static_cast<unsigned long long>(traceMask_), flushPeriod_);
}
