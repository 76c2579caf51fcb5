// The task-manager driver: pushes a TD list into a queue slot, keeps each queue at its normal or
// its flush priority, aborts a queue, and decodes a TD into the register image it would write.
// Only the execution loop's task calls it, so it takes no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ombrelfw/bryx/drivers/FE/CDeviceDriver.h"
#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "vrn/os/os.h"

struct _mrl_timer_call;

class CBryxTMDrv final : public CDeviceDriver {
 public:
  using Header = ombrel::wire::ombrel_TD_HEADER_t;
  using Bars = std::array<uint32_t, 8>;

  static constexpr uint32_t kQueues = 8;
  static constexpr uint32_t queuePriority[kQueues] = {1, 2, 3, 4, 5, 6, 30, 31};
  static constexpr uint32_t flushQueuePriority = 15;
  /// AddTDList's answer for a list whose head TD the hardware cannot take.
  static constexpr int kRefused = -1;

  CBryxTMDrv(const char* name, CObject* parent, hal::Window registers);
  ~CBryxTMDrv() override;

  int Info() const override;
  int Reset() override;
  int Standby(bool) override { return 1; }

  /// 0, or kRefused for a head TD above 1,024 bytes. With `timerCall`, arms it to signal `sema`
  /// two seconds on.
  int AddTDList(uint32_t addr, uint32_t tdRegionSize, uint32_t size, uint32_t count,
                uint32_t queueId, const Bars& bar, uint32_t slot, os::Semaphore sema,
                _mrl_timer_call* timerCall, bool singleStep);
  uint32_t getTQCount(uint32_t queueId) const;
  void waitTMIdle() const;
  void DisableTQs();
  void EnableTQs();
  void AbortTQ(uint32_t queueId);
  void GetLastCommittedTDInfo(uint32_t& nid, uint32_t& tdIndex) const;
  int ClearNID(uint32_t queueId, uint32_t slot, uint32_t nid);
  int RaiseQueuePriorityForFlush(uint32_t queueId);
  bool isQueueFlushing(uint32_t queueId) const;
  int RestoreQueuePriorityFromFlush(uint32_t queueId);
  /// 1; 0 when a record's data words run past the TD's end.
  static int ParseTD(const void* pTD, size_t tdSize, uint32_t* pOutAne, Header* pOutTd, int flag);

  static inline CBryxTMDrv* pInstance = nullptr;

 private:
  hal::Window Queue(uint32_t queueId) const;
  uint32_t CheckedPriority(uint32_t queueId) const;
  void WritePriority(uint32_t queueId, uint32_t priority);
  void ProgramSlot(uint32_t queueId, uint32_t slot, uint32_t network, const Bars& bar,
                   uint32_t size_word, uint32_t addr);
};

/// The engine core: its reset, and whether it keeps its kernel over an abort.
class CBryxNEDrv final : public CDeviceDriver {
 public:
  CBryxNEDrv(const char* name, CObject* parent, hal::Window registers);

  int Reset() override;
  int Standby(bool) override { return 1; }
  int isRewindMode();

 private:
  hal::Window core_;
  uint32_t revision_;
};
