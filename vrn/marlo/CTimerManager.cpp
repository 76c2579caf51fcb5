// The timer manager on the real-time kernel, which needs no tick of it.
#include <algorithm>

#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"
#include "vrn/marlo/CPlatformTimerManager.h"
#include "vrn/marlo/port_config.h"

namespace {

// Calls a callback on a periodic timer, for a set number of iterations or without end. Start
// records the period, count and callback and then arms the timer through HWStart; each expiry
// comes back through TimerIteration, which runs the callback and stops the timer when the count is
// used up. CPlatformTimerManager supplies the hardware half with a kernel timer call and the
// kernel's timebase.
constexpr int kNoInterrupt = -1;

}  // namespace

CTimerManager::CTimerManager(const char* name, CObject* parent, uint32_t min_period_ns,
                             uint32_t max_period_ns, int interrupt, bool drives_kernel_clock)
    : CObject(name, parent),
      min_period_ns_(min_period_ns),
      max_period_ns_(max_period_ns),
      interrupt_(interrupt) {
  // When every timer qualifies, the manager constructed last holds the pointer.
  if (drives_kernel_clock || vrn::marlo::kPortConfig.every_timer_is_rtos_instance)
    rtosInstance = this;
}

CTimerManager::~CTimerManager() {
  // A manager that has been replaced as holder must not clear its successor's pointer.
  if (rtosInstance == this) rtosInstance = nullptr;
}

int CTimerManager::Start(uint32_t period_ns, int iterations, Callback callback, void* argument) {
  // A negative count passes and means no end, because TimerIteration counts down only from a
  // positive one.
  if (iterations == 0 || !callback) return -1;
  const kernel::InterruptsMasked mask;
  period_ns_ = period_ns;
  remaining_ = iterations;
  callback_ = callback;
  callback_argument_ = argument;
  iteration_ = 0;
  // The fields come first: HWStart reads period_ns_, and an expiry uses the callback and the
  // count.
  HWStart();
  started_ = true;
  return 0;
}

void CTimerManager::Stop() {
  const kernel::InterruptsMasked mask;
  if (!started_) return;
  HWStop();
  callback_ = nullptr;
  remaining_ = 0;
  started_ = false;
}

int CTimerManager::TimerIteration(void* manager) {
  CTimerManager& self = *static_cast<CTimerManager*>(manager);
  self.callback_(++self.iteration_, self.callback_argument_);
  // For a count of 3 the callback gets 1, 2 and 3, and the third call takes remaining_ from 1 to 0
  // and stops. A callback that calls Stop itself leaves 0 here, so nothing more is counted.
  if (self.remaining_ > 0 && --self.remaining_ == 0) self.Stop();
  return 1;
}

// Needs a live holder of rtosInstance, as the pointer is not checked.
uint64_t CTimerManager::RTOSCountInISRTimestamp() { return rtosInstance->CountInISRGet(); }

int CTimerManager::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  [handle = %lu]\n", static_cast<unsigned long>(interrupt_handle_));
  if (!started_) {
    printed += InfoPrint("  started = NO\n");
  } else {
    printed += remaining_ > 0
                   ? InfoPrint("  started = YES [%ld to go]\n", static_cast<long>(remaining_))
                   : InfoPrint("  started = %s\n", "YES [indefinite]");
    printed += InfoPrint("  call-back = %p\n", reinterpret_cast<void*>(callback_));
  }
  printed += InfoPrint("  max period [ns] = %ld\n", static_cast<long>(max_period_ns_));
  return printed + InfoPrint("  min period [ns] = %ld\n", static_cast<long>(min_period_ns_));
}

// The argument is cast to the base first because TimerIteration turns the void pointer back into a
// CTimerManager.
CPlatformTimerManager::CPlatformTimerManager(const char* name, CObject* parent,
                                             uint32_t min_period_ns, uint32_t max_period_ns,
                                             bool is_rtos_timer)
    : CTimerManager(name, parent, min_period_ns, max_period_ns, kNoInterrupt, is_rtos_timer),
      call_{.callback = [](void* manager) { TimerIteration(manager); },
            .argument = static_cast<CTimerManager*>(this)} {}

// Stopping has to happen here: in the base destructor HWStop would no longer reach this class, and
// call_ would be gone.
CPlatformTimerManager::~CPlatformTimerManager() { Stop(); }

// The period is cut to whole microseconds: 2,500 ns is armed as 2, and 400 ns, which divides to 0,
// as 1.
void CPlatformTimerManager::HWStart() {
  // To the kernel a period of zero means a single expiry.
  MRL_timer_call_every(&call_, base::Micros(std::max(period_ns_ / kNanosPerMicro, 1u)));
}

void CPlatformTimerManager::HWStop() { MRL_timer_cancel(&call_); }
uint64_t CPlatformTimerManager::CountGet() const { return MRL_timebase_get_time().count(); }

// A count is one microsecond, and the division drops the rest: 1,999 counts give 1 ms.
uint64_t CPlatformTimerManager::CountsToMs(uint64_t counts) const {
  return base::Micros(counts) / base::Milliseconds(1);
}
