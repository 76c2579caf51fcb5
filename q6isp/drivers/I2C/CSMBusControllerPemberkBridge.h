// An I2C master tunnelled through one of the camera PMU's serial bridges: each request becomes a
// command packet written over SPMI into the bridge's LP or HP command FIFO, and the PMU's
// interrupt lines, bound to the controller's semaphores on the SPMI controller, wake the bus task
// for completions, NACKs and errors. Read data is fetched from the read FIFO once its command
// has completed. Drivers use it as any CSMBusController: the base's signatures hold, with a
// priority (0 LP, 1 HP, anything else the default, LP) as the last word where the base has a
// time-out. B0 silicon differs in the packet encoding, the id width and a few limits.
//
// Requests flow: enqueued (trigger queue) -> sent (pending FIFO of their priority, with an id)
// -> retired by completion processing, or dropped by QueueFlush or a failed Trigger. Client
// operations hold the transaction lock; the pending FIFOs, the pool, the id counters and the
// occupancies are under the queue lock, which the bus task takes alone. Order: transaction lock,
// then queue lock.
//
// Results: 0 success; 1 bad argument, NACK or bridge error; 2 time-out after all retries; 3 the
// command FIFOs are full; 4 not enough time left in the vertical blank, or (base revision) a packet
// dropped because the LP command FIFO was not ready for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/I2C/CSMBusController.h"

class CFifo;
class CPool;
class CSpmiController;

/// A bridge's FIFO pair.
enum ePemberkSibPriority : uint32_t {
  kPemberkSibPriorityLP = 0,
  kPemberkSibPriorityHP = 1,
};

class CSMBusControllerPemberkBridge : public CSMBusController {
 public:
  static constexpr unsigned kBridges = 4;
  static constexpr unsigned kPoolRecords = 128;
  static constexpr unsigned kPendingEntries = 64;
  static constexpr unsigned kTriggerEntries = 128;
  static constexpr uint32_t kDefaultTimeoutMs = 10;
  static constexpr unsigned kAttempts = 5;
  /// Bytes. The task used 1,792 on arm64 through a bridge read and the expander and bias set-up,
  /// more than three quarters of 2,048.
  static constexpr size_t kStackBytes = 3072;

  /// A request, from enqueueing to retirement.
  struct sSMBRequest {
    static constexpr uint16_t kRead = 1;
    static constexpr uint16_t kWrite = 2;

    uint64_t timeStamp;  ///< ISP time code when enqueued.
    uint16_t operation;
    uint16_t device;  ///< 7-bit address.
    union {
      const uint8_t* pointer;
      uint32_t value;  ///< A quick write's.
    } subAddr;
    size_t subAddrLen;
    union {
      uint8_t* pointer;
      uint32_t value;  ///< A quick write's.
    } data;
    size_t dataLen;
    SEMA completion;  ///< 0: none.
    uint8_t completionFlag;
    uint8_t quick;
    uint8_t cmdId;
    ePemberkSibPriority priority;
    uint8_t fifoSize;  ///< Bytes of its packet in the command FIFO.
  };

  /// Refuses a bridge index of 4 or more, leaving an inert controller. Returns once the bus
  /// task has run its first Reset.
  CSMBusControllerPemberkBridge(const char* name, CObject* parent, uint8_t bridge,
                                uint8_t spmiIndex, PRIORITY priority);
  ~CSMBusControllerPemberkBridge() override;

  uint64_t SpecialFn(uint64_t param, uint64_t arg1, uint64_t arg2, uint64_t arg3) override;
  int Info() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  uint32_t Read(unsigned short device, const unsigned char* subAddr, unsigned long subAddrLen,
                unsigned char* data, unsigned long dataLen, unsigned int timeout) override;
  uint32_t Write(unsigned short device, const unsigned char* subAddr, unsigned long subAddrLen,
                 const unsigned char* data, unsigned long dataLen, unsigned int timeout) override;
  uint32_t Write(unsigned short device, unsigned short reg, unsigned char value,
                 unsigned int priority) override;
  uint32_t Write(unsigned short device, unsigned short reg, unsigned short value,
                 unsigned int priority) override;
  uint32_t Write(unsigned short device, unsigned short reg, unsigned int value,
                 unsigned int priority) override;
  uint32_t ReadAsync(unsigned short device, const unsigned char* subAddr, unsigned long subAddrLen,
                     unsigned char* data, unsigned long dataLen, long semaphore,
                     unsigned int priority) override;
  uint32_t ReadWithPriority(unsigned short device, const unsigned char* subAddr,
                            unsigned long subAddrLen, unsigned char* data, unsigned long dataLen,
                            int priority, unsigned int timeout) override;
  uint32_t WriteWithPriority(unsigned short device, const unsigned char* subAddr,
                             unsigned long subAddrLen, const unsigned char* data,
                             unsigned long dataLen, int priority, unsigned int timeout) override;
  uint32_t EnqueueWrite(unsigned short device, const unsigned char* subAddr,
                        unsigned long subAddrLen, const unsigned char* data, unsigned long dataLen,
                        unsigned int priority) override;
  uint32_t EnqueueQuickWrite(unsigned short device, uint32_t subAddr, unsigned long subAddrLen,
                             uint32_t value, unsigned long dataLen, unsigned int priority) override;
  uint32_t Trigger(bool inVBlank, eDeviceI2CUpdateType type, long semaphore) override;
  /// 0 when the priority's done flag was seen within `tries` reads 1 ms apart, else 1.
  uint32_t Wait(int tries, unsigned int priority) override;
  void RegisterVBlankMargin(SMBVBlankMarginFn callback, void* context) override;
  bool SmbHwOK() override;
  void SetSMBRegisters(unsigned long bridge, bool noInterrupts) override;
  void SetOutputClockFrequency(uint32_t hz) override;

  // Appended slots: what the revisions do differently.
  virtual uint32_t SendWriteOps(sSMBRequest& request);
  virtual uint32_t SendReadOps(sSMBRequest& request);
  virtual void XenProcess(ePemberkSibPriority priority);
  virtual uint32_t WarnProcess();
  virtual uint32_t ErrProcess();
  virtual uint32_t NackProcess();
  virtual uint8_t CmdFifoOccupancyGet(ePemberkSibPriority priority);
  virtual bool LpCmdFifoReady();

  // For the debug agent and tests.
  ePemberkSibPriority DefaultPriorityGet() const { return defaultPriority_; }
  size_t PendingCountGet(ePemberkSibPriority priority) const;
  size_t TriggerQueueCountGet() const;
  size_t PoolAvailableGet() const;
  uint8_t BridgeGet() const { return bridge_; }
  bool IsInert() const { return pool_ == nullptr; }

 protected:
  struct sPriorityState {
    uint8_t issued;
    uint8_t retired;
    uint8_t occupancy;  ///< Bytes sent and not yet retired.
  };

  /// The PMU register at `offset` of this bridge.
  uint16_t RegisterOf(uint8_t offset) const;
  [[nodiscard]] uint32_t ReadRegister(uint8_t offset, uint8_t* value, uint32_t bytes = 1);
  [[nodiscard]] uint32_t WriteRegister(uint8_t offset, uint8_t value);
  [[nodiscard]] uint32_t WriteShared(uint16_t reg, uint8_t value);
  /// Polls the busy register, `most` polls 1 ms apart; false when it stayed busy (logged).
  [[nodiscard]] bool AwaitIdle(unsigned most, const char* operation, uint8_t* busy);

  ePemberkSibPriority PriorityOf(unsigned long value) const;
  static const char* PriorityName(uint32_t priority);

  /// What the revisions differ in.
  struct sRevision {
    uint8_t idMask;
    /// Length fields hold the count less one, in six bits.
    bool countLessOne;
    /// The pending count at which a completion retires every pending request.
    size_t retireAllAt;
    unsigned busyPolls;
  };
  static const sRevision kBaseRevision;
  static const sRevision kB0Revision;

  // Packets.
  uint8_t Header(uint8_t id, bool completion) const;
  uint8_t LengthField(size_t count) const;
  /// Builds the packet of `request` into `packet`; its byte count.
  size_t BuildWritePacket(const sSMBRequest& request, uint8_t* packet) const;
  size_t BuildReadPacket(const sSMBRequest& request, uint8_t* packet) const;
  static uint8_t FifoSizeOf(const sSMBRequest& request);
  uint32_t RequestSubAddrGet(const sSMBRequest* request) const;
  uint32_t CmdFifoFill(const uint8_t* bytes, uint8_t length, ePemberkSibPriority priority,
                       bool checkReady);
  uint32_t ReadFifoDrain(uint8_t* buffer, uint8_t length, ePemberkSibPriority priority);
  /// The send slots' work; `dropOnNotReady` logs a packet that a failed readiness check kept off
  /// the bus as dropped, and its result stays the check's failure.
  uint32_t SendWrite(sSMBRequest& request, bool dropOnNotReady);
  uint32_t SendRead(sSMBRequest& request, bool dropOnNotReady);
  /// Drains a completed read, sets the status and signals its semaphore.
  void OneReqProcess(sSMBRequest& request);
  /// Completion processing; `throughOneReq` is B0's form.
  void Retire(ePemberkSibPriority priority, bool throughOneReq);
  uint32_t HandleNack();
  uint32_t HandleError();
  uint8_t OccupancyRead(ePemberkSibPriority priority, bool rereadFull);

  // Requests.
  /// A record for `priority`, flushing it first when its pending FIFO is full; null when all
  /// records are taken. The caller holds the queue lock.
  sSMBRequest* TakeRecord(ePemberkSibPriority priority, const char* operation);
  uint32_t EnqueueOps(bool read, uint16_t device, const uint8_t* subAddr, size_t subAddrLen,
                      uint8_t* data, size_t dataLen, ePemberkSibPriority priority);
  uint32_t ReadInternal(uint16_t device, const uint8_t* subAddr, size_t subAddrLen, uint8_t* data,
                        size_t dataLen, ePemberkSibPriority priority, uint32_t timeout);
  uint32_t WriteInternal(uint16_t device, const uint8_t* subAddr, size_t subAddrLen,
                         const uint8_t* data, size_t dataLen, ePemberkSibPriority priority,
                         uint32_t timeout);
  /// One attempt's wait: 0 completed, 1 failed, 2 timed out.
  uint32_t AwaitTransfer(uint32_t waitMs);
  void FlushReadFifo(ePemberkSibPriority priority);
  uint32_t QueueFlush(ePemberkSibPriority priority);
  void DiscardTriggerQueue();
  void ErrNackSignal(uint8_t id, ePemberkSibPriority priority);
  uint32_t SendOne(sSMBRequest& request, SEMA semaphore);

  // Trigger's steps.
  struct sBatch {
    uint32_t lpBytes;
    uint32_t hpBytes;
    uint32_t lpCount;
    uint32_t hpCount;
    sSMBRequest* last;
  };
  sBatch MeasureBatch();
  uint32_t MakeRoom(sBatch& batch);
  bool FitsMargin(bool inVBlank, const sBatch& batch, eDeviceI2CUpdateType type);
  uint32_t SendBatch(long semaphore);

  // The bus task and the interrupt lines.
  static void SmbTaskEntry();
  void SmbTaskLoop();
  void UnbindLines();
  void PrintHelp() const;

  CSpmiController* spmi_ = nullptr;
  uint8_t bridge_ = 0;
  SEMA lpDoneSema_ = 0;
  SEMA hpDoneSema_ = 0;
  SEMA errorSema_ = 0;
  SEMA warningSema_ = 0;
  SEMA nackSema_ = 0;
  RESOURCE transactionLock_ = 0;
  RESOURCE queueLock_ = 0;
  /// 0 pending, 1 completed, 2 failed.
  volatile uint32_t transferStatus_ = 0;
  SEMA syncSema_ = 0;
  sPriorityState state_[2] = {};
  ePemberkSibPriority defaultPriority_ = kPemberkSibPriorityLP;
  CPool* pool_ = nullptr;
  CFifo* pending_[2] = {};
  CFifo* triggerQueue_ = nullptr;
  const sRevision* revision_ = &kBaseRevision;
};

/// B0 silicon: six-bit ids and counts less one, no LP readiness check, 64 pending before a
/// completion retires them all, ten busy polls.
class CSMBusControllerPemberkBridgeB0 final : public CSMBusControllerPemberkBridge {
 public:
  CSMBusControllerPemberkBridgeB0(const char* name, CObject* parent, uint8_t bridge,
                                  uint8_t spmiIndex, PRIORITY priority);
  ~CSMBusControllerPemberkBridgeB0() override;

  uint32_t SendWriteOps(sSMBRequest& request) override;
  uint32_t SendReadOps(sSMBRequest& request) override;
  void XenProcess(ePemberkSibPriority priority) override;
  uint32_t ErrProcess() override;
  uint32_t NackProcess() override;
  uint8_t CmdFifoOccupancyGet(ePemberkSibPriority priority) override;
  bool LpCmdFifoReady() override { return true; }
};

static_assert(sizeof(CSMBusControllerPemberkBridge::sSMBRequest) == 72);
static_assert(offsetof(CSMBusControllerPemberkBridge::sSMBRequest, operation) == 8 &&
              offsetof(CSMBusControllerPemberkBridge::sSMBRequest, subAddr) == 16 &&
              offsetof(CSMBusControllerPemberkBridge::sSMBRequest, data) == 32 &&
              offsetof(CSMBusControllerPemberkBridge::sSMBRequest, completion) == 48 &&
              offsetof(CSMBusControllerPemberkBridge::sSMBRequest, completionFlag) == 56 &&
              offsetof(CSMBusControllerPemberkBridge::sSMBRequest, priority) == 60 &&
              offsetof(CSMBusControllerPemberkBridge::sSMBRequest, fifoSize) == 64);
