// Run loops, on which all work of the hub runs, and their plain event sources.
//
// Sources may be signalled from any context. Actions run on the loop's thread, one at a time, with
// the loop's gate closed: `kernel::GateGuard gate(loop);` excludes them.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/time.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/workloop.h"

class RunLoop;

namespace spu {

/// A member function as an event action. If it returns bool, true has it run again at once.
template <auto kMember, typename Object>
bool ActionOf(void* object) {
  if constexpr (std::is_void_v<std::invoke_result_t<decltype(kMember), Object*>>) {
    (static_cast<Object*>(object)->*kMember)();
    return false;
  } else {
    return (static_cast<Object*>(object)->*kMember)();
  }
}

/// A timer or interrupt callback that signals the RunLoopEventSource given as its argument.
void SignalSource(void* source);

}  // namespace spu

class RunLoopEventSource : public mrl_event_source {
 public:
  constexpr RunLoopEventSource() = default;
  RunLoopEventSource(const RunLoopEventSource&) = delete;
  RunLoopEventSource& operator=(const RunLoopEventSource&) = delete;

  /// Leaves the source enabled and not pending. It must not be attached.
  void init(mrl_event_action action, void* refcon);
  /// `source.init<&MyService::OnEvent>(this);`
  template <auto kMember, typename Object>
  void init(Object* object) {
    init(spu::ActionOf<kMember, Object>, object);
  }

  void attach(RunLoop& loop);
  /// A signal to a disabled source is kept: its action runs once it is enabled again.
  void signal();
  void enable();
  void disable() { enabled = false; }
  void clearPending() { pending = false; }
};

/// Hands its callback the source too.
class CallbackEventSource : public RunLoopEventSource {
 public:
  using Callback = void (*)(void* user_data, CallbackEventSource& source);

  void init(Callback callback, void* user_data);

 private:
  void Call() { callback_(user_data_, *this); }

  Callback callback_ = nullptr;
  void* user_data_ = nullptr;
};

/// Signalled by a timer with a stored interval.
class TimerEventSource : public RunLoopEventSource {
 public:
  constexpr TimerEventSource() = default;

  /// Takes effect at the next start.
  void setInterval(base::Micros interval, bool repeat = false) {
    interval_ = interval;
    repeat_ = repeat;
  }
  base::Micros interval() const { return interval_; }
  bool armed() const { return MRL_timer_is_armed(&call_); }

  /// Enables and arms it; an interval of 0 fires at once.
  void start();
  /// Cancels the timer, but keeps a signal that is pending.
  void disable();
  void stop();

 private:
  _mrl_timer_call call_{.callback = spu::SignalSource,
                        .argument = static_cast<RunLoopEventSource*>(this)};
  base::Micros interval_{};
  bool repeat_ = false;
};

/// Signalled by a timer that is given its time when it is armed.
class TimeoutEventSource : public RunLoopEventSource {
 public:
  constexpr TimeoutEventSource() = default;

  /// Every `period` if that is not 0, else once after `delay`.
  void arm(base::Micros delay, base::Micros period = {});
  /// Keeps a signal that is pending.
  void cancel() { MRL_timer_cancel(&call_); }
  bool armed() const { return MRL_timer_is_armed(&call_); }

 private:
  _mrl_timer_call call_{.callback = spu::SignalSource,
                        .argument = static_cast<RunLoopEventSource*>(this)};
};

class RunLoop : public mrl_workloop {
 public:
  constexpr RunLoop() = default;

  /// A null `stack` comes from the heap. With a size of 0 the loop has no thread of its own, and
  /// becomes the caller's current loop.
  static RunLoop* create(const char* name, void* stack, size_t stack_size, unsigned priority);
  void init(const char* name, void* stack, size_t stack_size, unsigned priority);

  /// The loop that the calling thread runs, or null.
  static RunLoop* current();
  void makeCurrent();

  void addEventSource(RunLoopEventSource& source);
  void removeEventSource(RunLoopEventSource& source);

  void runUntil(const bool& done);
  void run();

  /// From now on the processor stops if the loop is stuck for a whole period of the pulse.
  void addToPulse();
  /// For work that takes longer than a period. The pulse stays paused, also after a resume.
  static void pausePulse();
  static void resumePulse();

 private:
  static void initPulse();

  RunLoop* next_ = nullptr;
};
