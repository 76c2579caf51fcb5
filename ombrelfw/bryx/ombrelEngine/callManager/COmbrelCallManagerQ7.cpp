#include "ombrelfw/bryx/ombrelEngine/callManager/COmbrelCallManagerQ7.h"

#include <algorithm>

#include "vrn/core/CPipe.h"
#include "vrn/os/pools.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/ombrelEngine/callManager/COmbrelCallManagerQ7";
constexpr size_t kStackSize = 14336;
constexpr uint32_t kInterruptEntries = 256;
constexpr int kPipeDepth = 10;

os::Semaphore TakeSignalledSemaphore() {
  VRN_ASSERT_TEXT(CSignalPool::instance->Acquire(), "signalAvail == true");
  return os::AcquireSemaphore();
}

}  // namespace

COmbrelCallManagerQ7::COmbrelCallManagerQ7(const char* name, CObject* parent, int priority,
                                           uint32_t poolSize,
                                           COmbrelProgramManagerQ7* programManager)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0),
      pProgManager_(programManager),
      records_(poolSize) {
  VRN_ASSERT_TEXT(nullptr == instance, "__null == instance");
  VRN_ASSERT_TEXT(mutex_ != 0, "mutex != (VRNMUTEX) 0");
  VRN_ASSERT_TEXT(nullptr != pProgManager_, "__null != pProgManager");
  pReqPool_ = new CIndexPool(poolSize);
  VRN_ASSERT_TEXT(pReqPool_ != nullptr, "pReqPool != 0");
  pIntBuf_ = new CInterruptBuffer("CallManagerIntBuf", this, kInterruptEntries);
  VRN_ASSERT_TEXT(nullptr != pIntBuf_, "__null != pIntBuf_");
  myIntSema_ = TakeSignalledSemaphore();
  VRN_ASSERT(myIntSema_ != (os::Semaphore)0);
  Spawn(kStackSize, std::span(&myIntSema_, 1));
  myDummyRepeatSema_ = TakeSignalledSemaphore();
  VRN_ASSERT_TEXT(myDummyRepeatSema_ != (os::Semaphore)0, "myDummyRepeatSema != (SEMA)0");
  myFlushSyncSmea_ = TakeSignalledSemaphore();
  VRN_ASSERT_TEXT(myFlushSyncSmea_ != (os::Semaphore)0, "myFlushSyncSmea != (SEMA)0");
  Setup();
  Start();
  pPipe_ = new CPipe("COmbrelCallManagerQ7Pipe", this, kPipeDepth);
  VRN_ASSERT_TEXT(pPipe_ != nullptr, "pPipe_ != 0");
  (void)BindInput(0, pPipe_);
  repeatCount_ = 1;
  firstBatch_ = true;
  instance = this;
}

COmbrelCallManagerQ7::~COmbrelCallManagerQ7() {
  VRN_ASSERT(instance == this);
  Stop();
  (void)BindInput(0, nullptr);
  EndTask();
  delete pPipe_;
  os::ReturnSemaphore(myDummyRepeatSema_);
  os::ReturnSemaphore(myFlushSyncSmea_);
  CSignalPool::instance->Return();
  CSignalPool::instance->Return();
  delete pIntBuf_;
  delete pReqPool_;
  instance = nullptr;
}

int COmbrelCallManagerQ7::SendCall(const wire::sCBryxCmdProcedureCall* call,
                                   ProcedureCallback callback, void* context, uint64_t argument) {
  VRN_ASSERT_TEXT(nullptr != call, "__null != call");
  size_t index = CIndexPool::invalidIndex;
  {
    CScopedLock lock(mutex_);
    index = pReqPool_->Get();
  }
  VRN_ASSERT_TEXT(index != CIndexPool::invalidIndex, "__null != pItem");
  CallRecord& record = records_[index];
  record = {};
  record.call = *call;
  record.callback = callback;
  record.context = context;
  record.argument = argument;
  Post({.command = PipeCommand::kCall, .argument = index});
  return 0;
}

int COmbrelCallManagerQ7::flushRequest() {
  Post({.command = PipeCommand::kFlush, .argument = 0});
  os::Wait(myFlushSyncSmea_);
  return 0;
}

void COmbrelCallManagerQ7::Post(const PipeCommand& command) {
  (void)pPipe_->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(command)), os::kForever);
}

void COmbrelCallManagerQ7::propertyWrite(uint32_t id, uint32_t value) {
  CScopedLock lock(mutex_);
  if (id == kRepeatProperty) {
    repeatCount_ = value;
  } else {
    VRN_ERROR("Unknown property\n");
  }
}

void COmbrelCallManagerQ7::DataProcessor(size_t, std::span<std::byte> payload) {
  VRN_ASSERT_TEXT(payload.data(), "pCmd");
  VRN_ASSERT_TEXT(payload.size() == sizeof(PipeCommand), "size == sizeof(*pCmd)");
  const PipeCommand command = *base::Load<PipeCommand>(payload);
  if (command.command == PipeCommand::kFlush) {
    os::Signal(myFlushSyncSmea_);
    return;
  }
  VRN_ASSERT_TEXT(command.command == PipeCommand::kCall, "0");
  VRN_ASSERT_TEXT(command.argument < records_.size(), "__null != pReq");
  RunCall(records_[command.argument]);
  CScopedLock lock(mutex_);
  VRN_ASSERT_TEXT(nullptr != pReqPool_, "__null != pReqPool");
  (void)pReqPool_->Return(command.argument);
}

void COmbrelCallManagerQ7::RunCall(CallRecord& record) {
  uint32_t repeat = 0;
  {
    CScopedLock lock(mutex_);
    repeat = repeatCount_;
  }
  if (record.callback != nullptr) {
    (void)pProgManager_->RunProc2(record.call, record.callback, record.context,
                                  reinterpret_cast<void*>(record.argument));
  } else if (repeat < 2) {
    (void)pProgManager_->RunProc(record.call, true, true);
  } else {
    RunRepeated(record.call, repeat);
  }
}

void COmbrelCallManagerQ7::RunRepeated(const wire::sCBryxCmdProcedureCall& call, uint32_t repeat) {
  (void)pProgManager_->RunProc(call, true, false);
  for (uint32_t done = 0; done < repeat;) {
    const uint32_t batch = std::min(batchSize, repeat - done);
    for (uint32_t i = 0; i < batch; ++i) {
      const uintptr_t last = i + 1 == batch;
      (void)pProgManager_->RunProc2(call, &myRuncProc2_Callback, this,
                                    reinterpret_cast<void*>(last));
    }
    if (firstBatch_) {
      firstBatch_ = false;
    } else {
      os::Wait(myDummyRepeatSema_);
      CLogger::Print("Waited out one batch done %u\n", done);
    }
    done += batch;
  }
  (void)pProgManager_->RunProc(call, false, true);
}

void COmbrelCallManagerQ7::myRuncProc2_Callback(uint32_t programId, uint32_t processId,
                                                uint32_t procedureId, uint64_t, uint32_t event,
                                                void* context, void* last) {
  CLogger::Print("Got an event from the OMBRELEngine : %u %u %u %u \n", programId, processId,
                 procedureId, event);
  // An aborted batch ends too: the repeated run waits for each batch but the first.
  const bool ended = event == eEngineRequestDone || event == eEngineRequestAborted;
  if (context != nullptr && ended && reinterpret_cast<uintptr_t>(last) == 1) {
    os::Signal(static_cast<COmbrelCallManagerQ7*>(context)->myDummyRepeatSema_);
    CLogger::Print("Signal one batch done : %u %u %u %u \n", programId, processId, procedureId, 1);
  }
}

int COmbrelCallManagerQ7::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == myIntSema_) {
    while (pIntBuf_->Take()) {
    }
  }
  return 0;
}

int COmbrelCallManagerQ7::Info() const {
  const int printed = CFilter::Info();
  return printed + InfoPrint("  out = %zu, avail = %zu\n", pReqPool_->InUseGet(),
                             records_.size() - pReqPool_->InUseGet());
}

}  // namespace ombrel
