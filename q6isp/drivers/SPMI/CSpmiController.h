// An SPMI master of the ISP: register reads and writes on the slaves of one bus, as batches of
// requests that are queued whole and answered through the response queue, plus the slaves'
// interrupt lines bound to semaphores. One transaction runs at a time (the transaction lock); the
// list lock guards the pool of request slots and the list of requests in flight between the
// callers and the controller's task, which alone drains the response and fault queues. The
// hardware generation (CSpmiControllerQ7.h) supplies the registers and queues.
//
// Results: 0 success; 1 a parameter, allocation, queueing or decoding failure; 2 a time-out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/SPMI/CSpmiRecords.h"

class CSpmiController : public CIOController {
 public:
  static constexpr size_t kRequestSlots = 64;
  static constexpr unsigned kSemaphoresPerLine = 4;
  static constexpr int kTaskStack = 2048;
  static constexpr unsigned kWriteTimeoutMs = 10;

  CSpmiController(const char* name, CObject* parent, uint64_t configuration_address = 0,
                  uint64_t register_address = 0, int line = 0, int priority = 0);
  ~CSpmiController() override;

  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override;
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool standby) override;

  // The bus controller's five slots. All answer 0 on success; `slave` is the SPMI slave id, the
  // address goes most significant byte first and the last argument is the time-out in ms. The
  // value forms write a 16-bit register, the value most significant byte first.
  uint32_t Read(unsigned short slave, const unsigned char* address, unsigned long address_length,
                unsigned char* data, unsigned long data_length, unsigned int timeout_ms) override;
  uint32_t Write(unsigned short slave, const unsigned char* address, unsigned long address_length,
                 const unsigned char* data, unsigned long data_length,
                 unsigned int timeout_ms) override;
  uint32_t Write(unsigned short slave, unsigned short reg, unsigned char value,
                 unsigned int timeout_ms) override;
  uint32_t Write(unsigned short slave, unsigned short reg, unsigned short value,
                 unsigned int timeout_ms) override;
  uint32_t Write(unsigned short slave, unsigned short reg, unsigned int value,
                 unsigned int timeout_ms) override;
  /// The value forms with the 10 ms time-out.
  uint32_t Write8(uint8_t slave, uint16_t reg, uint8_t value) {
    return Write(slave, reg, static_cast<unsigned char>(value), kWriteTimeoutMs);
  }
  uint32_t Write16(uint8_t slave, uint16_t reg, uint16_t value) {
    return Write(slave, reg, static_cast<unsigned short>(value), kWriteTimeoutMs);
  }
  uint32_t Write32(uint8_t slave, uint16_t reg, uint32_t value) {
    return Write(slave, reg, static_cast<unsigned int>(value), kWriteTimeoutMs);
  }
  virtual int PollWait(uint32_t tries) = 0;
  virtual uint32_t IRQGetVector() = 0;
  virtual int IRQEnableVector(uint32_t vector, int enable) = 0;
  virtual void IRQClearVector(uint32_t vector) = 0;
  virtual int RequestEnqueue(CSpmiRequest* slot) = 0;
  virtual int ResponseDequeue(CSpmiResponse* response) = 0;
  virtual int FaultDequeue(CSpmiFault* fault) = 0;
  virtual int DrainFaultQueue(bool process) = 0;
  virtual void ShowQueueStatus() = 0;
  virtual bool SpmiHwOK() { return hwOK_; }
  virtual int ConfigAndBaseAddressSet(uint64_t configuration_address,
                                      uint64_t register_address) = 0;
  virtual void ExternalInterruptEnable(uint32_t group, bool specific) = 0;
  virtual void ExternalInterruptDisable(uint32_t group, bool specific) = 0;
  /// 0, or 1 when the line already has four semaphores.
  virtual int ExternalInterruptSemaRegister(uint8_t owner, uint32_t line,
                                            os::Semaphore semaphore) = 0;
  /// 0, or 1 when the semaphore was not bound.
  virtual int ExternalInterruptSemaUnregister(uint32_t line, os::Semaphore semaphore) = 0;
  virtual void SetClockPause(uint8_t slave, uint32_t value) = 0;
  /// Microseconds.
  virtual uint64_t IsrTimeGet() const { return isrTime_; }
  virtual int Suspend() { return 0; }

  [[nodiscard]] int ReadInternal(bool flag, os::Semaphore semaphore, uint32_t timeout_ms,
                                 uint8_t slave, const uint8_t* address, size_t address_length,
                                 uint8_t* destination, size_t length, bool auto_increment);
  [[nodiscard]] int WriteInternal(bool flag, os::Semaphore semaphore, uint32_t timeout_ms,
                                  uint8_t slave, const uint8_t* address, size_t address_length,
                                  const uint8_t* data, size_t length, bool auto_increment);
  [[nodiscard]] int RequestProcess(CSpmiRequest** slots, size_t count, uint32_t timeout_ms);

  uint32_t faultCount() const { return m_faultCount; }
  size_t freeSlots() const { return poolCount_; }
  os::Semaphore doneSemaphore() const { return done_; }

 protected:
  /// One slave interrupt line: its owner and up to four semaphores, 0-terminated.
  struct sExternalInterrupt {
    uint8_t owner;
    os::Semaphore semaphores[kSemaphoresPerLine + 1];
  };

  [[nodiscard]] int ResponseProcess(CSpmiResponse* response);
  [[nodiscard]] int FaultProcess(const CSpmiFault* fault);
  /// Gives every listed request back to the pool; the caller holds the list lock.
  void ReleaseListed();
  int SemaRegister(uint8_t owner, uint32_t line, os::Semaphore semaphore);
  int SemaUnregister(uint32_t line, os::Semaphore semaphore);
  void ClearExternalInterrupts();

  // Pool and list, under listLock_.
  [[nodiscard]] CSpmiRequest* PoolTake();
  void PoolGive(CSpmiRequest* request);
  [[nodiscard]] bool ListPut(CSpmiRequest* request);

  uint8_t masterNumber_ = 0;
  bool mapped_ = false;
  sExternalInterrupt externalInterrupts_[256] = {};
  uint32_t lastVector_ = 0;
  uint64_t configurationAddress_ = 0;
  uint64_t registerAddress_ = 0;
  bool interruptMode_ = true;
  int handler_ = 0;
  int line_ = 0;
  os::Semaphore response_ = 0;
  os::Semaphore fault_ = 0;
  uint8_t lastFaultSource_ = 0xFF;
  os::Task task_ = 0;
  os::Mutex transactionLock_ = 0;
  os::Mutex queueLock_ = 0;
  os::Semaphore done_ = 0;
  bool hwOK_ = false;
  uint32_t m_faultCount = 0;
  CSpmiRequest** pool_ = nullptr;
  size_t poolCount_ = 0;
  CSpmiRequest** list_ = nullptr;
  size_t listCount_ = 0;
  os::Mutex listLock_ = 0;
  CSpmiResponse response_record_;
  CSpmiFault fault_record_;
  uint64_t spmiDumpAddrs_ = 0;
  uint64_t isrTime_ = 0;

 private:
  enum class Chooser : uint8_t { kRead, kWrite };
  struct Plan {
    eSpmiCommand command;
    size_t chunk;
  };
  [[nodiscard]] int Transaction(Chooser direction, bool flag, os::Semaphore semaphore,
                                uint32_t timeout_ms, uint8_t slave, const uint8_t* address,
                                size_t address_length, uint8_t* destination, const uint8_t* data,
                                size_t length, bool auto_increment);
  void ReportTimedOut(CSpmiRequest** slots, size_t count, int tries);
  static int SpmiISR(void* controller);
  static void SpmiTask();
  void TaskLoop();
  void DrainResponses();
};
