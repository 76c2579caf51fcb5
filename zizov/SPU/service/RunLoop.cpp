// Run loops over the kernel's work loops, the calling thread's current loop, and the pulse that
// stops the processor when a watched loop is stuck.
#include "zizov/SPU/service/RunLoop.h"

#include <new>

#include "base/wire.h"
#include "kernel/core/pulse.h"
#include "kernel/core/thread_key.h"
#include "zizov/SPU/service/log.h"

namespace {

constexpr base::Micros kPulsePeriod = base::Milliseconds(100);

constinit mrl_once current_key_once{};
constinit mrl_thread_key current_key = 0;
constinit mrl_pulse pulse{};

void CreateKeyAndPulse() {
  SPU_ASSERT(_mrl_thread_key_create(&current_key) == 0);
  MRL_pulse_init(&pulse, kPulsePeriod);
}

mrl_thread_key CurrentKey() {
  _mrl_once(&current_key_once, CreateKeyAndPulse);
  return current_key;
}

}  // namespace

namespace spu {

void SignalSource(void* source) { static_cast<RunLoopEventSource*>(source)->signal(); }

}  // namespace spu

// Sources.

void RunLoopEventSource::init(mrl_event_action function, void* refcon) {
  SPU_ASSERT(workloop == nullptr);
  action = function;
  argument = refcon;
  priority = kDefaultPriority;
  pending = false;
  enabled = true;
}

void RunLoopEventSource::attach(RunLoop& loop) { loop.addEventSource(*this); }

void RunLoopEventSource::signal() {
  // The kernel forgets a signal to a disabled source; this one keeps it for the enable.
  if (!enabled) {
    pending = true;
    return;
  }
  _mrl_event_source_signal(this);
}

void RunLoopEventSource::enable() { MRL_event_source_set_enabled(this, true); }

void CallbackEventSource::init(Callback callback, void* user_data) {
  callback_ = callback;
  user_data_ = user_data;
  RunLoopEventSource::init<&CallbackEventSource::Call>(this);
}

void TimerEventSource::start() {
  enable();
  if (repeat_ && interval_ != base::Micros{}) {
    MRL_timer_call_every(&call_, interval_);
  } else {
    MRL_timer_call_after(&call_, interval_);
  }
}

void TimerEventSource::disable() {
  RunLoopEventSource::disable();
  MRL_timer_cancel(&call_);
}

void TimerEventSource::stop() {
  disable();
  clearPending();
}

void TimeoutEventSource::arm(base::Micros delay, base::Micros period) {
  if (period != base::Micros{}) {
    MRL_timer_call_every(&call_, period);
  } else {
    MRL_timer_call_after(&call_, delay);
  }
}

// Loops.

RunLoop* RunLoop::create(const char* name, void* stack, size_t stack_size, unsigned priority) {
  auto* loop = new RunLoop;
  loop->init(name, stack, stack_size, priority);
  return loop;
}

void RunLoop::init(const char* name, void* stack, size_t stack_size, unsigned priority) {
  SPU_ASSERT_KERNEL(MRL_workloop_create(this, name, stack, stack_size, priority));
  if (stack_size == 0) makeCurrent();
}

RunLoop* RunLoop::current() { return static_cast<RunLoop*>(_mrl_thread_getspecific(CurrentKey())); }

void RunLoop::makeCurrent() { _mrl_thread_setspecific(CurrentKey(), this); }

void RunLoop::addEventSource(RunLoopEventSource& source) {
  SPU_ASSERT_KERNEL(MRL_workloop_add_event_source(this, &source));
}

void RunLoop::removeEventSource(RunLoopEventSource& source) {
  kernel::GateGuard gate(*this);
  MRL_workloop_remove_event_source(this, &source);
  source.workloop = nullptr;
}

void RunLoop::runUntil(const bool& done) {
  RunLoop* const previous = current();
  makeCurrent();
  while (!base::ReadOnce(done)) _mrl_workloop_run(this, /*once=*/true);
  _mrl_thread_setspecific(CurrentKey(), previous);
}

void RunLoop::run() {
  makeCurrent();
  _mrl_workloop_run(this);
}

void RunLoop::addToPulse() {
  CurrentKey();
  auto* client = new (std::nothrow) mrl_pulse_client;
  if (client == nullptr) return;
  SPU_ASSERT_KERNEL(MRL_pulse_add_client(&pulse, client, this));
}

void RunLoop::pausePulse() {
  CurrentKey();
  kernel::LockGuard guard(pulse.lock);
  _mrl_pulse_stop_once(&pulse);
}

void RunLoop::resumePulse() {
  CurrentKey();
  kernel::LockGuard guard(pulse.lock);
}
