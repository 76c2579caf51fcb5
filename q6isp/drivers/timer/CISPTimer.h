// The ISP's hardware timers. A user starts one with a period in nanoseconds, a number of
// expirations (or indefinitely, with a count of 0 or less after the start) and a callback, which
// runs in interrupt context at each expiration. CISPTimerQ8 is the current generation's form:
// a wider divisor, another encoding of the trigger source and edge, a fourth interrupt source.
// The order of the virtual functions is the contract.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

enum eTrigger : uint32_t {
  kTriggerSoftware = 0,
  kTriggerExternal = 1,
};

enum eAutoReload : uint32_t {
  kAutoReloadOff = 0,
  kAutoReloadOn = 1,
};

enum eExternalTriggerSource : uint32_t {
  kExternalTriggerSource0 = 0,
  kExternalTriggerSource1 = 0x100000,
  kExternalTriggerSource2 = 0x200000,
  kExternalTriggerSource3 = 0x300000,
  kExternalTriggerSource4 = 0x300001,  ///< Q8 only.
  kExternalTriggerSource5 = 0x300002,  ///< Q8 only.
};

enum eExternalTriggerEdge : uint32_t {
  kExternalTriggerEdge0 = 0,
  kExternalTriggerEdge1 = 1,
};

enum eTimerInterruptSource : uint32_t {
  kTimerInterrupt1 = 1,
  kTimerInterrupt16 = 16,
  kTimerInterrupt256 = 256,
  kTimerInterruptAll = 273,
  kTimerInterruptFourth = 274,  ///< Q8 only.
};

class CISPTimer : public CDeviceDriver {
 public:
  /// Called at each expiration with the expirations since Start.
  using Callback = void (*)(uint64_t expirations, void* context);
  static constexpr uint32_t kRefused = 0xFFFF'FFFF;

  CISPTimer(const char* name, CObject* parent, hal::Window registerBase, int line,
            uint32_t clockHz);
  ~CISPTimer() override;

  int Info() const override;
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }

  virtual void Clear();
  virtual void Enable(bool on);
  virtual void ModeConfig(eTrigger trigger, eAutoReload reload);
  virtual void TriggerSelect(eExternalTriggerSource source, eExternalTriggerEdge edge);
  virtual void ClockDivisorSet(uint8_t divisor);
  virtual uint32_t TickGet();
  virtual void SetTarget(uint32_t target);
  virtual void InterruptEnable(eTimerInterruptSource source);
  virtual void InterruptDisable(eTimerInterruptSource source);
  virtual void ClearInt();
  virtual void ClearAllInt();

  /// 0 when started; kRefused for a count of 0 or a timer that runs.
  uint32_t Start(uint32_t periodNs, int count, Callback callback, void* context, eTrigger trigger,
                 eExternalTriggerSource source, eExternalTriggerEdge edge);
  void Stop();

  uint32_t MinPeriodGet() const { return minPeriod; }
  uint32_t MaxPeriodGet() const { return maxPeriod; }
  bool IsStarted() const { return started != 0; }

 protected:
  /// What Stop does, in the registers and the state.
  void Halt();
  static int TimerISR(void* timer);

  uint32_t interruptLine;
  uint32_t interruptHandle = 0;
  Callback callback = nullptr;
  void* context = nullptr;
  uint32_t minPeriod;
  uint32_t maxPeriod;
  uint32_t currentPeriod = 0;
  int32_t remainingCount = 0;
  uint64_t expirationCount = 0;
  volatile uint8_t started = 0;
  uint32_t clockFrequency;
  uint32_t interruptCount = 0;
};

class CISPTimerQ8 final : public CISPTimer {
 public:
  using CISPTimer::CISPTimer;

  int Info() const override;
  void Clear() override;
  void Enable(bool on) override;
  void ModeConfig(eTrigger trigger, eAutoReload reload) override;
  void TriggerSelect(eExternalTriggerSource source, eExternalTriggerEdge edge) override;
  void ClockDivisorSet(uint8_t divisor) override;
  uint32_t TickGet() override;
  void SetTarget(uint32_t target) override;
  void InterruptEnable(eTimerInterruptSource source) override;
  void InterruptDisable(eTimerInterruptSource source) override;
  void ClearInt() override;
  void ClearAllInt() override;

 private:
  /// The Q8 interrupt-enable bits of `source`; 0 for one that it does not have.
  static uint32_t SourceBits(eTimerInterruptSource source);
};
