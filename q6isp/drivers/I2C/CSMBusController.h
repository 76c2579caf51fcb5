// One of the ISP's I2C master controllers, and the dummy bus of camera positions without one.
//
// Drivers read and write synchronously (the caller waits for the transfer), read asynchronously
// (a semaphore is signalled when the bytes are in), or stage writes one by one and fire them
// together with Trigger, optionally only if the batch fits into what is left of the vertical
// blank. Each controller has its task, SmbTask, which serves the interrupt, copies received bytes
// to the callers and wakes them. Every transfer answers an eSMBResult. The order of the virtual
// functions is the contract (CIOController's first).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ring.h"
#include "q6isp/bases/CDeviceDriver.h"
#include "rtxc/rtxc.h"

/// What a transfer answers.
enum eSMBResult : uint32_t {
  kSMBSuccess = 0,
  /// Time-out, bus error, a read longer than 127 bytes, a Wait that ran out.
  kSMBFailed = 1,
  kSMBRetriesExhausted = 2,
  /// The transmit FIFO cannot take the batch.
  kSMBFifoFull = 3,
  /// The batch does not fit into the vertical-blank time left.
  kSMBNoTime = 4,
};

/// What a staged batch updates, for the margin callback.
enum eDeviceI2CUpdateType : uint32_t {
  kI2CUpdateNoCheck = 0,
  kI2CUpdateExposure = 1,
  kI2CUpdateFrameLength = 2,
  kI2CUpdateAnalogGain = 3,
  kI2CUpdateExposureAndFrameLength = 4,
  kI2CUpdateDigitalGain = 5,
};

/// A bus's setup, from the system configurator.
struct sSMBSetupRegs {
  uint32_t speed;   ///< SCL Hz.
  uint32_t setup2;  ///< For register 0x38 (board 174 only).
  uint32_t timing;  ///< For register 0x30.
  uint32_t setup;   ///< For register 0x2C.
};
static_assert(sizeof(sSMBSetupRegs) == 16);

/// One request record of the pool.
struct sSMBRequest {
  static constexpr uint16_t kRead = 1;
  static constexpr uint16_t kWrite = 2;

  uint64_t timeCode;  ///< ISP time code when staged.
  int16_t number;
  uint16_t kind;    ///< Bit 0 set: a read.
  uint16_t device;  ///< 7-bit address.
  union {
    const uint8_t* pointer;
    uint32_t value;  ///< A quick write's.
  } subAddr;
  uint64_t subAddrLen;
  union {
    uint8_t* pointer;
    const uint8_t* source;
    uint32_t value;  ///< A quick write's.
  } data;
  uint64_t dataLen;
  SEMA completion;  ///< 0: none.
  uint8_t synchronous;
  uint8_t quick;

  bool IsRead() const { return (kind & 1) != 0; }
};
static_assert(sizeof(sSMBRequest) == 64);
static_assert(offsetof(sSMBRequest, number) == 8 && offsetof(sSMBRequest, device) == 12);
static_assert(offsetof(sSMBRequest, subAddr) == 16 && offsetof(sSMBRequest, subAddrLen) == 24);
static_assert(offsetof(sSMBRequest, data) == 32 && offsetof(sSMBRequest, dataLen) == 40);
static_assert(offsetof(sSMBRequest, completion) == 48 && offsetof(sSMBRequest, synchronous) == 56);

/// The µs left for an update of `type`, given the context that was registered with it.
using SMBVBlankMarginFn = uint32_t (*)(void* context, eDeviceI2CUpdateType type);

class CSMBusController : public CIOController {
 public:
  static constexpr uint32_t kDefaultTimeout = 0x7FFF'FFFF;  ///< Selects kDefaultTicks.
  static constexpr TICKS kDefaultTicks = 100;
  static constexpr unsigned long kMaxReadBytes = 127;
  static constexpr unsigned kPoolSize = 32;
  static constexpr PRIORITY kTaskPriority = 20;
  static constexpr size_t kStackBytes = 2048;
  static constexpr size_t kDrainBytes = 256;
  static constexpr uint8_t kMaxSubAddrLen = 4;

  /// A controller on its register block: takes its kernel objects and starts SmbTask.
  CSMBusController(const char* name, CObject* parent, hal::Window registerBase, uint32_t line,
                   PRIORITY priority);
  /// The base of buses without hardware of their own.
  CSMBusController(const char* name, CObject* parent);
  ~CSMBusController() override;

  uint64_t SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;
  int Info() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;

  uint32_t Read(unsigned short device, const unsigned char* subAddr, unsigned long subAddrLen,
                unsigned char* data, unsigned long dataLen, unsigned int timeout) override;
  uint32_t Write(unsigned short device, const unsigned char* subAddr, unsigned long subAddrLen,
                 const unsigned char* data, unsigned long dataLen, unsigned int timeout) override;
  uint32_t Write(unsigned short device, unsigned short reg, unsigned char value,
                 unsigned int timeout) override;
  uint32_t Write(unsigned short device, unsigned short reg, unsigned short value,
                 unsigned int timeout) override;
  uint32_t Write(unsigned short device, unsigned short reg, unsigned int value,
                 unsigned int timeout) override;

  virtual uint32_t ReadAsync(unsigned short device, const unsigned char* subAddr,
                             unsigned long subAddrLen, unsigned char* data, unsigned long dataLen,
                             long semaphore, unsigned int timeout);
  virtual uint32_t ReadWithPriority(unsigned short device, const unsigned char* subAddr,
                                    unsigned long subAddrLen, unsigned char* data,
                                    unsigned long dataLen, int priority, unsigned int timeout);
  virtual uint32_t WriteWithPriority(unsigned short device, const unsigned char* subAddr,
                                     unsigned long subAddrLen, const unsigned char* data,
                                     unsigned long dataLen, int priority, unsigned int timeout);
  virtual uint32_t WriteNoAck(uint8_t, uint8_t, uint8_t, uint32_t);
  /// The buffers must stay valid until Trigger has written the request.
  virtual uint32_t EnqueueWrite(unsigned short device, const unsigned char* subAddr,
                                unsigned long subAddrLen, const unsigned char* data,
                                unsigned long dataLen, unsigned int timeout);
  /// The sub-address and value travel inside the request.
  virtual uint32_t EnqueueQuickWrite(unsigned short device, uint32_t subAddr,
                                     unsigned long subAddrLen, uint32_t value,
                                     unsigned long dataLen, unsigned int timeout);
  /// Writes every staged request; the last one signals `semaphore` when done.
  virtual uint32_t Trigger(bool checkMargin, eDeviceI2CUpdateType type, long semaphore);
  /// Until the transmit FIFO has gone out, for `timeout` ticks at most.
  virtual uint32_t Wait(int timeout, unsigned int);
  virtual void RegisterVBlankMargin(SMBVBlankMarginFn callback, void* context);
  virtual bool SmbHwOK();
  virtual void SetSMBRegisters(unsigned long bus, bool);
  virtual void SetOutputClockFrequency(uint32_t hz);
  virtual bool IsDummy();

  /// The sub-address bytes, most significant first; 0xFFFFFFFF when they cannot be assembled.
  uint32_t SubAddrGet(const unsigned char* subAddr, unsigned long length) const;

  uint32_t InterruptLineGet() const { return interruptLine; }
  uint16_t ErrDetectedGet() const { return errDetected; }
  uint64_t I2cDumpAddrsGet() const { return i2cDumpAddrs; }
  uint32_t BusSpeedGet() const { return busSpeed; }
  uint32_t DivisorGet() const { return clockDivisor; }
  /// Free records of the pool.
  size_t PoolFreeGet() const { return requests != nullptr ? requests->pool.size() : 0; }

  /// The 16-bit code that SpecialFn's fourth argument must carry to raise the level to 30.
  static constexpr uint64_t kDebugEnableCode = 0x5A3C;

 protected:
  /// Staging, Trigger and the task, for the hardware controller. The caller of Stage and
  /// TriggerLocked holds the queue lock, so that a transfer stages and triggers in one hold.
  sSMBRequest* Stage(uint16_t kind, uint16_t device, const uint8_t* subAddr,
                     unsigned long subAddrLen, uint8_t* data, unsigned long dataLen,
                     bool synchronous);
  uint32_t TriggerLocked(bool checkMargin, eDeviceI2CUpdateType type, long semaphore);
  uint32_t EncodeWrite(const sSMBRequest& request);
  uint32_t EncodeRead(const sSMBRequest& request);
  void ReturnAllToPool(base::Ring<sSMBRequest*, kPoolSize>& queue, const char* word);
  uint32_t QueuedEntries() const;
  uint32_t ErrorClearValue() const { return clockDivisor | 0xF00; }
  uint32_t RunValue() const { return clockDivisor | 0x800; }

  static void SmbTaskEntry();
  void SmbTask();
  static int SmbISR(void* controller);
  /// Out of line, so that a profile shows its cost apart from the task's wait.
  [[gnu::noinline]] void CompletionProcess();
  void ErrorProcess();
  void RequestProcess(sSMBRequest& request);
  void DrainReceiveFifo();
  bool WaitDone(TICKS ticks);
  uint32_t ResetLocked();
  /// Rewrites the timing words, adjusted on the platform clock that needs it.
  void AdjustTiming();
  /// ceil((F / hz - 6) / (t28 + t24 + t20 + 3)) in single precision, unlimited.
  uint32_t DivisorFor(uint32_t hz, uint32_t timing) const;

  int32_t interruptHandle = -1;
  uint32_t interruptLine = 0;
  SEMA transferDoneSema = 0;
  SEMA errorSema = 0;
  SEMA jamSema = 0;
  TASK task = 0;
  RESOURCE busLock = 0;
  RESOURCE queueLock = 0;
  volatile uint32_t smsta = 0;
  volatile uint32_t xfsta = 0;
  volatile uint32_t errorStatus = 0;
  uint8_t drainBuffer[kDrainBytes] = {};
  volatile uint32_t result = 0;
  SEMA doneSema = 0;
  volatile uint32_t completionCount = 0;
  uint32_t processedCount = 0;
  uint32_t clockDivisor = 0;
  uint32_t busSpeed = 400'000;
  /// The request pool and both queues. Only a controller with a register base allocates them, at
  /// construction; a dummy has none, and a bridge keeps pools and queues of its own.
  struct sRequests {
    sSMBRequest records[kPoolSize] = {};
    base::Ring<sSMBRequest*, kPoolSize> pool;
    base::Ring<sSMBRequest*, kPoolSize> requestQueue;  ///< Written to the FIFO, not completed.
    base::Ring<sSMBRequest*, kPoolSize> triggerQueue;  ///< Staged for the next Trigger.
  };
  sRequests* requests = nullptr;
  uint8_t hardwareOK = 1;
  volatile uint8_t errorPending = 0;
  uint16_t errDetected = 0;
  uint64_t i2cDumpAddrs = 0;
  sSMBSetupRegs setupRegs = {};
  SMBVBlankMarginFn marginCallback = nullptr;
  void* marginContext = nullptr;
  uint8_t maxSubAddrLen = kMaxSubAddrLen;
  unsigned char* stack = nullptr;
};

/// A bus with nothing on it: reads give zeros, everything else succeeds.
class CSMBusControllerDummy final : public CSMBusController {
 public:
  CSMBusControllerDummy(const char* name, CObject* parent) : CSMBusController(name, parent) {}

  int Info() const override { return 0; }
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  uint32_t Read(unsigned short, const unsigned char*, unsigned long, unsigned char* data,
                unsigned long dataLen, unsigned int) override;
  uint32_t Write(unsigned short, const unsigned char*, unsigned long, const unsigned char*,
                 unsigned long, unsigned int) override {
    return 0;
  }
  uint32_t Write(unsigned short, unsigned short, unsigned char, unsigned int) override { return 0; }
  uint32_t Write(unsigned short, unsigned short, unsigned short, unsigned int) override {
    return 0;
  }
  uint32_t Write(unsigned short, unsigned short, unsigned int, unsigned int) override { return 0; }
  uint32_t ReadAsync(unsigned short, const unsigned char*, unsigned long, unsigned char* data,
                     unsigned long dataLen, long, unsigned int) override;
  uint32_t ReadWithPriority(unsigned short device, const unsigned char* subAddr,
                            unsigned long subAddrLen, unsigned char* data, unsigned long dataLen,
                            int, unsigned int timeout) override {
    return Read(device, subAddr, subAddrLen, data, dataLen, timeout);
  }
  uint32_t WriteWithPriority(unsigned short, const unsigned char*, unsigned long,
                             const unsigned char*, unsigned long, int, unsigned int) override {
    return 0;
  }
  uint32_t EnqueueWrite(unsigned short, const unsigned char*, unsigned long, const unsigned char*,
                        unsigned long, unsigned int) override {
    return 0;
  }
  uint32_t EnqueueQuickWrite(unsigned short, uint32_t, unsigned long, uint32_t, unsigned long,
                             unsigned int) override {
    return 0;
  }
  uint32_t Trigger(bool, eDeviceI2CUpdateType, long) override { return 0; }
  uint32_t Wait(int, unsigned int) override { return 0; }
  void RegisterVBlankMargin(SMBVBlankMarginFn, void*) override {}
  bool SmbHwOK() override { return true; }
  void SetSMBRegisters(unsigned long, bool) override {}
  void SetOutputClockFrequency(uint32_t) override {}
  bool IsDummy() override { return true; }
};
