// The Q8 ISP's shared hardware resources: which bank of each register section a user loads, which
// sections of the running hardware a user starts, the owner of each started data source, to whom
// the source-done interrupts are delivered, and the back-end power domain (its CIspHWStateQ8).
// Users are the engine server and the execution loop, at most 16.
//
// Invariants: every operation runs under the service lock; an acquisition that waits blocks on
// its user's own semaphore outside the lock and is woken by any release. The interrupt handlers
// only queue a node and signal; the service's task delivers it and clears the source's owner.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/IspEngine/CIspHWStateQ8.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFifo.h"

class CInterruptBuffer;

class CIspHwResourceServiceQ8 : public CIspHwResourceService {
 public:
  static constexpr unsigned kUsers = 16;
  static constexpr uint64_t kNoOwner = 0xFFFF'FFFF'FFFF'FFFF;
  static constexpr uint32_t kInterruptDepth = 100;
  static constexpr size_t kStackSize = 4096;
  static constexpr uint32_t kSections = q6isp::wire::kSectionCount;

  /// What a user registers: its tag, and where its wake-ups and notices go (0 or null: none).
  struct _sUserRegInfo {
    uint32_t tag;
    SEMA wakeUp;
    SEMA notification;
    CInterruptBuffer* buffer;
  };

  /// `twoBanks` clear: the hardware state keeps one bank.
  CIspHwResourceServiceQ8(const char* name, CObject* parent, int priority, bool twoBanks);
  ~CIspHwResourceServiceQ8() override;

  /// The user's index (0-15), or the index pool's failure value when all are taken.
  uint64_t RegisterOneUser(_sUserRegInfo& info);
  uint64_t UnRegisterOneUser(uint64_t index);
  /// True when one bank, the lowest free for every section, was reserved and written to `banks`.
  bool AcquireBanks(uint8_t* sections, uint32_t count, uint8_t* banks, uint32_t unused,
                    uint64_t user, bool wait, bool wakeUp);
  void ReleaseBanks(uint8_t* sections, uint32_t count, uint8_t* banks, uint32_t unused,
                    uint64_t user);
  bool AcquireSections(uint8_t* sections, uint32_t count, uint32_t unused, uint64_t user, bool wait,
                       bool wakeUp);
  void ReleaseSections(uint8_t* sections, uint32_t count, uint32_t unused, uint64_t user);
  /// Records the user as the source's owner and starts it.
  void SourceGo(uint64_t user, eDataSource source, eRegisterBank bank);
  void DataDestinationConfig(uint64_t user, eDataSource source, eDataDestination destination,
                             eRegisterBank bank);
  const uint8_t* PowerOffOneDomain(uint8_t domain, uint32_t& count);

  /// The handlers of interrupt sources 67 (front end) and 68 (back end).
  static int SourceDoneISR2Fe(void* service, uint32_t status, eQeltInterruptSource source);
  static int SourceDoneISR2Be(void* service, uint32_t status, eQeltInterruptSource source);

  CIspHWStateQ8* HWStateGet() const { return hwState_; }
  /// Waits for a delivery in progress.
  uint64_t SourceOwnerGet(eDataSource source);

 protected:
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  struct sUser {
    uint8_t registered;
    uint8_t waiting;
    uint8_t wakeUpAsked;
    uint32_t index;
    uint32_t tag;
    SEMA wait;
    SEMA wakeUp;
    SEMA notification;
    CInterruptBuffer* buffer;
  };
  /// The bank or section table entries that an acquisition reserves.
  enum class Table { kBanks, kSections };
  class Guard;

  bool Acquire(Table table, uint8_t* sections, uint32_t count, uint8_t* banks, uint64_t user,
               bool wait, bool wakeUp);
  bool TryReserve(Table table, const uint8_t* sections, uint32_t count, uint8_t* banks,
                  uint64_t user);
  void Release(Table table, const uint8_t* sections, uint32_t count, const uint8_t* banks,
               uint64_t user);
  void WakeWaiters();
  sUser* RegisteredUser(uint64_t user);
  static int QueueDone(CIspHwResourceServiceQ8* service, uint32_t buffer, uint32_t status,
                       eQeltInterruptSource source);
  void Deliver(CInterruptBuffer& buffer, uint32_t firstSource);
  void InterruptsAttach();
  void InterruptsDetach();

  CIspHWStateQ8* hwState_ = nullptr;
  CIndexPool userPool_{kUsers};
  sUser users_[kUsers] = {};
  uint64_t sourceOwner_[q6isp::wire::kDataSourceCount];
  /// Back end (source 68) first, then front end (source 67).
  CInterruptBuffer* done_[2] = {nullptr, nullptr};
  SEMA doneSignal_[2] = {0, 0};
  int interruptHandles_[2] = {0, 0};
  uint32_t callersInside_ = 0;
  CPipe* inputPipe_ = nullptr;
};
