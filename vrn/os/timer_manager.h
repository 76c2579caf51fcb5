// An interval timer that either ticks the kernel's clock or calls a client. Periods are in
// nanoseconds. Each port defines the members and derives its CPlatformTimerManager from it.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CTimerManager : public CObject {
 public:
  /// Runs in interrupt context: it must neither block nor log. `iteration` counts from 1.
  using Callback = void (*)(unsigned long iteration, void* argument);
  static constexpr int kIndefinite = -1;
  static constexpr uint32_t kNanosPerMicro = 1'000;
  static constexpr uint32_t kNanosPerSecond = 1'000'000'000;

  ~CTimerManager() override;

  /// Calls `callback` once a period, `iterations` times. 0, or -1 when refused.
  [[nodiscard]] int Start(uint32_t period_ns, int iterations, Callback callback, void* argument);
  /// Starts the kernel's tick with the period of PeriodSet().
  int Start();
  void Stop();
  /// Only while stopped. 0, or -1 when refused.
  int PeriodSet(uint32_t period_ns);
  bool IsStarted() const { return started_; }
  int Info() const override;

  virtual void HWReset() = 0;
  virtual void HWStart() = 0;
  virtual void HWStop() = 0;
  virtual void HWClearIRQ() = 0;
  virtual uint64_t CountInISRGet() const = 0;
  virtual uint64_t CountGet() const = 0;
  virtual uint64_t CountsToMs(uint64_t counts) const = 0;

  static uint64_t RTOSCountInISRTimestamp();

  /// The timer that drives the kernel's clock.
  static inline CTimerManager* rtosInstance = nullptr;

 protected:
  CTimerManager(const char* name, CObject* parent, uint32_t min_period_ns, uint32_t max_period_ns,
                int interrupt, bool drives_kernel_clock);

  /// The interrupt handlers of the kernel's timer and of a client's.
  static int ServiceRoutine(void* manager);
  static int TimerIteration(void* manager);

  const uint32_t min_period_ns_;
  const uint32_t max_period_ns_;
  uint32_t period_ns_ = 0;
  const int interrupt_;
  int interrupt_handle_ = 0;
  int remaining_ = 0;
  unsigned long iteration_ = 0;
  Callback callback_ = nullptr;
  void* callback_argument_ = nullptr;
  bool started_ = false;
};
