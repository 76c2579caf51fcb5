// Decouples the host's procedure calls from the controller's task: calls are copied into a pool
// and handed to the program manager one at a time, in arrival order, on the call manager's own
// task. A flush returns once every earlier call has been handed on. With a repeat count of 2 or
// more a call runs repeatCount + 2 times: a first run, batches of repeated runs and a last run.
#pragma once

#include <cstdint>

#include "ombrelfw/bryx/ombrelEngine/exeLoop/engine_request.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/property.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CInterruptBuffer.h"
#include "vrn/core/heap_array.h"

namespace ombrel {

class COmbrelCallManagerQ7 : public CFilter {
 public:
  static constexpr uint32_t kRepeatProperty = wire::property::kRepeat;
  static constexpr uint32_t batchSize = 8;

  COmbrelCallManagerQ7(const char* name, CObject* parent, int priority, uint32_t poolSize,
                       COmbrelProgramManagerQ7* programManager);
  ~COmbrelCallManagerQ7() override;

  /// Controller's task. Answers 0.
  int SendCall(const wire::sCBryxCmdProcedureCall* call, ProcedureCallback callback, void* context,
               uint64_t argument);
  /// Controller's task: returns once every earlier call has reached the program manager.
  int flushRequest();
  void propertyWrite(uint32_t id, uint32_t value);
  int Info() const override;

  static void myRuncProc2_Callback(uint32_t programId, uint32_t processId, uint32_t procedureId,
                                   uint64_t userData, uint32_t event, void* context, void* last);

  static inline COmbrelCallManagerQ7* instance = nullptr;

 private:
  struct CallRecord {
    wire::sCBryxCmdProcedureCall call;
    ProcedureCallback callback;
    void* context;
    uint64_t argument;
  };
  struct PipeCommand {
    enum : uint32_t { kCall = 1, kFlush = 2 };
    uint32_t command;
    uint64_t argument;
  };
  static_assert(sizeof(PipeCommand) == 16);

  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  void RunCall(CallRecord& record);
  void RunRepeated(const wire::sCBryxCmdProcedureCall& call, uint32_t repeat);
  void Post(const PipeCommand& command);

  os::OwnedMutex mutex_;
  COmbrelProgramManagerQ7* const pProgManager_;
  vrn::HeapArray<CallRecord> records_;
  CIndexPool* pReqPool_ = nullptr;
  CInterruptBuffer* pIntBuf_ = nullptr;
  os::Semaphore myIntSema_ = 0;
  os::Semaphore myDummyRepeatSema_ = 0;
  os::Semaphore myFlushSyncSmea_ = 0;
  CPipe* pPipe_ = nullptr;
  uint32_t repeatCount_ = 1;
  bool firstBatch_ = true;
};

}  // namespace ombrel
