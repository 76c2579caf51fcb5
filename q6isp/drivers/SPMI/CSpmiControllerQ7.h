// The ISP's SPMI block behind CSpmiController: its register and configuration windows, the
// hardware request, response and fault queues, the vector enable and status words and the slaves'
// external interrupt enables. Q8, the generation in use, always drives master 0, owns the queue
// lock and the pool of 64 request slots, and finds its bus from its interrupt line.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"

class CSpmiControllerQ7 : public CSpmiController {
 public:
  CSpmiControllerQ7(const char* name, CObject* parent, uint8_t master, uint64_t configuration,
                    uint64_t registers, int line, int priority);
  ~CSpmiControllerQ7() override;

  int DbgLevelSet(int level) override;
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  int PollWait(uint32_t tries) override;
  uint32_t IRQGetVector() override;
  int IRQEnableVector(uint32_t vector, int enable) override;
  void IRQClearVector(uint32_t vector) override;
  int RequestEnqueue(CSpmiRequest* slot) override;
  int ResponseDequeue(CSpmiResponse* response) override;
  int FaultDequeue(CSpmiFault* fault) override;
  int DrainFaultQueue(bool process) override;
  void ShowQueueStatus() override;
  bool SpmiHwOK() override { return hwOK_; }
  int ConfigAndBaseAddressSet(uint64_t configuration, uint64_t registers) override;
  void ExternalInterruptEnable(uint32_t group, bool specific) override;
  void ExternalInterruptDisable(uint32_t group, bool specific) override;
  int ExternalInterruptSemaRegister(uint8_t owner, uint32_t line, os::Semaphore semaphore) override;
  int ExternalInterruptSemaUnregister(uint32_t line, os::Semaphore semaphore) override;
  void SetClockPause(uint8_t slave, uint32_t value) override;
  int Suspend() override;

  /// One access, refused and logged until the registers are mapped; inline for the interrupt.
  void RegWrite(hal::Window block, uint32_t offset, uint32_t value) {
    if (!mapped_) return LogUnmapped("RegWrite", block, offset, value);
    block.write32(offset, value);
  }
  uint32_t RegRead(hal::Window block, uint32_t offset) {
    if (!mapped_) {
      LogUnmapped("RegRead", block, offset, 0);
      return 0;
    }
    return block.read32(offset);
  }

 protected:
  static constexpr uint8_t kNoInstance = 0xFF;

  void LogUnmapped(const char* operation, hal::Window block, uint32_t offset, uint32_t value) const;

  /// Steps 1-6 of mapping, with the generation's configuration word and name.
  int Map(uint64_t configuration, uint64_t registers, uint32_t first_config_word,
          const char* generation);
  /// The per-master register at `offset`.
  uint32_t MasterOffset(uint32_t offset) const { return masterNumber_ * 0x100u + offset; }
  hal::Window block() const { return hal::Window(hal::Address(registerAddress_)); }
  hal::Window config() const { return hal::Window(hal::Address(configurationAddress_)); }

  CSpmiRequest* requests_ = nullptr;
  uint8_t commonEnableCount_ = 0;
  /// Bit k: interrupt enable word k was last written non-zero. Only this controller writes them,
  /// so a word whose bit is clear enables nothing, and its status needs no look.
  uint16_t enabledWords_ = 0;
  /// The interrupt enable words as written, for the same reason: the interrupt reads only the
  /// status words. While a word is being written it holds the old bits and the new.
  uint32_t enables_[q6isp::wire::spmi::kVectorWords] = {};
  uint8_t instanceIndex_ = 0;
  uint8_t configWordIndex_ = 0;
};

class CSpmiControllerQ8 final : public CSpmiControllerQ7 {
 public:
  CSpmiControllerQ8(const char* name, CObject* parent, uint64_t configuration, uint64_t registers,
                    int line, int priority);
  ~CSpmiControllerQ8() override = default;

  int ConfigAndBaseAddressSet(uint64_t configuration, uint64_t registers) override;
};
