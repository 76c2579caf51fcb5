// Interval timers over an interrupt line. The period changes only while the timer is stopped.
#include "base/arithmetic.h"
#include "rtxc/rtxc.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"
#include "vrn/os/timer_manager.h"
#include "vrn/rtxc/rtxc_port.h"

CTimerManager::CTimerManager(const char* name, CObject* parent, uint32_t min_period_ns,
                             uint32_t max_period_ns, int interrupt, bool drives_kernel_clock)
    : CObject(name, parent),
      min_period_ns_(min_period_ns),
      max_period_ns_(max_period_ns),
      interrupt_(interrupt) {
  interrupt_handle_ = CISRManager::instance->Register(
      interrupt, drives_kernel_clock ? ServiceRoutine : TimerIteration, this);
  if (!drives_kernel_clock) return;
  rtxc_logger_timestamp_register(RTOSCountInISRTimestamp);
  rtxc_logger_timestamp_within_isr_register(RTOSCountInISRTimestamp);
  rtosInstance = this;
}

/// The platform class has stopped the timer: its hardware is out of reach from here.
CTimerManager::~CTimerManager() {
  if (CISRManager::instance) CISRManager::instance->Unregister(interrupt_handle_);
  if (rtosInstance != this) return;
  rtxc_logger_timestamp_register(nullptr);
  rtxc_logger_timestamp_within_isr_register(nullptr);
  rtosInstance = nullptr;
}

int CTimerManager::PeriodSet(uint32_t period_ns) {
  if (started_ || period_ns < min_period_ns_ || period_ns > max_period_ns_) return -1;
  period_ns_ = period_ns;
  HWReset();
  if (rtosInstance == this) {
    rtxc_timer_ticks_per_second_set(base::DivideOrZero(kNanosPerSecond, period_ns));
  }
  return 0;
}

int CTimerManager::Start(uint32_t period_ns, int iterations, Callback callback, void* argument) {
  if (iterations == 0 || rtosInstance == this || PeriodSet(period_ns) != 0) return -1;
  remaining_ = iterations;
  iteration_ = 0;
  callback_ = callback;
  callback_argument_ = argument;
  return Start();
}

int CTimerManager::Start() {
  // A short timer could otherwise run out before it counts as started.
  const os::InterruptsMasked masked;
  if (started_ || period_ns_ == 0) return -1;
  CISRManager::instance->Unmask(interrupt_);
  HWStart();
  started_ = true;
  return 0;
}

void CTimerManager::Stop() {
  const os::InterruptsMasked masked;
  if (!started_) return;
  HWStop();
  CISRManager::instance->Mask(interrupt_);
  callback_ = nullptr;
  remaining_ = 0;
  started_ = false;
}

int CTimerManager::ServiceRoutine(void* manager) {
  static_cast<CTimerManager*>(manager)->HWClearIRQ();
  KS_ISRtick();
  return 1;
}

int CTimerManager::TimerIteration(void* manager) {
  CTimerManager& timer = *static_cast<CTimerManager*>(manager);
  timer.HWClearIRQ();
  ++timer.iteration_;
  if (timer.callback_) timer.callback_(timer.iteration_, timer.callback_argument_);
  if (timer.remaining_ > 0 && --timer.remaining_ == 0) timer.Stop();
  return 1;
}

uint64_t CTimerManager::RTOSCountInISRTimestamp() { return rtosInstance->CountInISRGet(); }

int CTimerManager::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  RTOS timer = %s\n", rtosInstance == this ? "YES" : "NO");
  printed += InfoPrint("  Interrupt line = %lu [handle = %lu]\n", long{interrupt_},
                       long{interrupt_handle_});
  if (!started_) {
    printed += InfoPrint("  started = NO\n");
  } else if (remaining_ != kIndefinite && callback_) {
    printed += InfoPrint("  started = YES [%ld to go]\n", long{remaining_});
  } else {
    printed += InfoPrint("  started = %s\n", "YES [indefinite]");
  }
  if (callback_) printed += InfoPrint("  call-back = %p\n", reinterpret_cast<void*>(callback_));
  printed += InfoPrint("  max period [ns] = %ld\n", long{max_period_ns_});
  printed += InfoPrint("  min period [ns] = %ld\n", long{min_period_ns_});
  return printed + InfoPrint("  cur period [ns] = %ld\n", long{period_ns_});
}
