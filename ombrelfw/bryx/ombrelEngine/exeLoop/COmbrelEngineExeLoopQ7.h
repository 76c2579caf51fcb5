// The execution loop of the engine: the only owner of the task manager. Requests wait in FIFOs by
// client and priority, or by client and job while their job runs at another priority; a request
// is pushed into the task-manager queue of its priority when that queue has a free slot, and
// completes on the loop's task when the list's done event arrives. A job runs at one priority at a
// time (`scheduleInfo`), so that its requests finish in order.
//
// Everything that changes the loop's state runs on its task; clients post commands to its pipe,
// and the interrupt handlers only fill the interrupt buffers and signal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "kernel/core/timer_call.h"
#include "ombrelfw/bryx/ombrelEngine/common/OmbrelDebugEvents.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoop.h"
#include "vrn/core/CInterruptBuffer.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/heap_array.h"
#include "vrn/marlo/handles.h"

class CBryxTMDrv;
class CBryxNEDrv;
class TunableManager;

/// The loop's record of one waiting or running request.
struct sOmbrelRequest {
  static constexpr uint32_t kLastTDFetched = 1 << 0, kLastTDCompleted = 1 << 1, kAborting = 1 << 2;

  _sEngineRequest request;
  uint32_t userId;
  uint32_t jobId;
  uint32_t priority;
  uint64_t pushTime;
  uint32_t nid;
  uint32_t flags;
  OmbrelDebugEvents* pDebugEvents;

  bool isAborting() const { return (flags & kAborting) != 0; }
};

class COmbrelEngineExeLoopQ7 final : public COmbrelEngineExeLoop {
 public:
  static constexpr uint32_t kQueues = 8, kSlots = 2;
  static constexpr uint32_t kNoPriority = 0xFFFFFFFF;
  /// The running records as a time-out hands them to the client: null for a free slot.
  using RunningList = std::array<sOmbrelRequest*, kQueues * kSlots>;

  COmbrelEngineExeLoopQ7(const char* name, CObject* parent, int priority, const Limits& limits);
  ~COmbrelEngineExeLoopQ7() override;

  int SendHWRequest(uint32_t userId, const _sEngineRequest& request, uint32_t jobId,
                    uint32_t priority) override;
  int SendAbortRequest(uint32_t userId, uint32_t jobId) override;
  void powerUpOmbrel() override;
  void powerDownOmbrel() override;
  void WaitAllIdle();
  /// After a resume: the interrupt lines, the task manager and the tunables.
  void Reset();
  /// Gives the engine's DMA channels the data-stream id `dsid`.
  void updateDSID(uint32_t dsid);

  uint32_t AbortedCount() const { return abortedCount; }
  /// Aborts by kind: 0 left to finish on a flushed queue, 1 aborted in the hardware.
  uint32_t AbortsOfKind(uint32_t kind) const { return abortsReported_[kind]; }

 protected:
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  enum Command : uint32_t { kRequest = 1, kAbort = 2, kCheckIdle = 3 };
  struct PipeCommand {
    uint32_t command;
    uint32_t reserved;
    uint64_t argument;
  };
  static_assert(sizeof(PipeCommand) == 16);
  struct ScheduleInfo {
    uint32_t priority;
    uint32_t count;
  };

  // Intake and pushing (COmbrelEngineExeLoopQ7.cpp).
  void PostCommand(Command command, uint64_t argument);
  void Intake(sOmbrelRequest* pReq);
  bool isHWReady(const sOmbrelRequest& request) const;
  int ChooseSlot(uint32_t queue);
  static constexpr uint32_t SlotBit(uint32_t slot) { return 1u << slot; }
  static constexpr uint32_t kBothSlots = 0b11;
  bool SlotBusy(uint32_t queue, uint32_t slot) const {
    return (reqRunningStatus[queue] & SlotBit(slot)) != 0;
  }
  bool Push(sOmbrelRequest* pReq, uint32_t queue, uint32_t slot);
  /// The network id of a list to push, 1 to 63; asserts when all are in use.
  uint32_t TakeNid();
  void ReturnNid(uint32_t nid);
  static uint32_t StatsRoomOf(const _sEngineRequest& request);
  void ReturnRecord(sOmbrelRequest* pReq);
  uint32_t PriorityQueueOf(const sOmbrelRequest& request) const;
  uint32_t JobQueueOf(uint32_t userId, uint32_t jobId) const;
  bool AvailableScheduleInfo(const sOmbrelRequest& request) const;
  void AddScheduleInfo(const sOmbrelRequest& request);
  void RemoveScheduleInfo(const sOmbrelRequest& request);

  // Events (COmbrelEngineExeLoopQ7_events.cpp).
  static int EventInterrupt(void* loop);
  static int DebugInterrupt(void* loop);
  void DrainEvents(uint32_t status);
  void DrainDebugEvents(uint32_t status);
  void HandleInterrupt();
  void HandleEvent(const CInterruptBuffer::Node& node);
  void Complete(uint32_t queue, uint32_t slot, bool aborted);
  void PromoteJob(uint32_t userId, uint32_t jobId);
  void DrainPriorityQueues(uint32_t finishedQueue, uint32_t userId, uint32_t jobId);
  /// What the debug-interrupt semaphore runs.
  void HandleDebugInterrupt();
  void ProcessDebugEvents();
  void PrintTaskSwitch(const sOmbrelRequest& request, uint32_t queue, const _sEventInfo& info);
  bool FindRunning(uint32_t nid, uint32_t& queue, uint32_t& slot) const;
  bool isOmbrelIdle();

  // Aborts and the frame-done time-out (COmbrelEngineExeLoopQ7_abort.cpp).
  void Abort(uint32_t userId, uint32_t jobId);
  void FlushWaiting(uint32_t userId, uint32_t jobId);
  void RaiseOnly(uint32_t userId, uint32_t jobId);
  void AbortRunning(uint32_t userId, uint32_t jobId);
  void AbortQueue(uint32_t queue, uint32_t slotMatched, uint32_t reqMatched, uint32_t userId,
                  uint32_t jobId);
  void HandleTimeout();

  void ReportAbort(uint32_t kind, uint32_t count);

  CPool* pReqPool = nullptr;
  os::OwnedMutex poolMutex_;
  vrn::HeapArray<CFifo*> pPriorityQueue;
  vrn::HeapArray<CFifo*> pJobQueue;
  vrn::HeapArray<ScheduleInfo> scheduleInfo;
  sOmbrelRequest reqRunning[kQueues][kSlots] = {};
  /// Per queue, bit s: slot s holds a pushed request.
  uint32_t reqRunningStatus[kQueues] = {};
  CIndexPool* pNidPool = nullptr;
  os::OwnedMutex nidMutex_;
  CInterruptBuffer* pIntBuf = nullptr;
  CInterruptBuffer* pDbgIntBuf = nullptr;
  int intHandler_ = 0;
  int dbgQintHandler_ = 0;
  os::Semaphore mySyncSema = 0;
  os::Semaphore myIntSema = 0;
  os::Semaphore dbgQIntSema = 0;
  os::Semaphore myTimeoutSema = 0;
  _clkblk* pFrameDoneTimer = nullptr;
  CBryxTMDrv* pBryxDrv = nullptr;
  CBryxNEDrv* pBryxNeDrv = nullptr;
  CPipe* pPipe = nullptr;
  TunableManager* pTunableManager = nullptr;
  hal::Window registers_;
  bool powered = false;
  volatile uint32_t isAllIdle = 1;
  uint32_t abortedCount = 0;
  uint32_t abortsReported_[2] = {};
};

/// Process-wide settings that the program manager's properties change.
void setAbortMode(uint32_t mode);
void setResetMode(uint32_t mode);
void setTaskSwitchEventDisp(uint32_t mode);
