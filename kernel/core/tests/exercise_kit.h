// What the exercises are written with: a journal, and threads and timers that run a lambda.
// Exercises start at priority 50, above all their threads, which therefore run once they wait.
#pragma once

#include <cstdint>
#include <utility>

#include "kernel/core/tests/wire/exercises.h"
#include "kernel/core/thread.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/device.h"

namespace exercises {

inline constexpr unsigned kRunnerPriority = 50;
inline constexpr size_t kStackSize = 4096;

/// Adds a line to the journal, from any context.
[[gnu::format(printf, 1, 2)]] void Note(const char* format, ...);

inline void Sleep(uint64_t milliseconds) { MRL_thread_sleep(base::Milliseconds(milliseconds)); }
inline void Compute(uint64_t milliseconds) {
  _mrl_dev_spin_delay(base::Milliseconds(milliseconds));
}

inline unsigned Attribute(_mrl_thread* thread, mrl_thread_attribute id) {
  uintptr_t value = 0;
  MRL_thread_get_attribute(thread, id, &value);
  return static_cast<unsigned>(value);
}

/// Joined at the end of its scope.
template <typename Body>
class Thread {
 public:
  Thread(const char* name, unsigned priority, Body body)
      : body_(body),
        thread_(MRL_thread_create(
            name, [](void* self) { static_cast<Thread*>(self)->body_(); }, this, nullptr,
            kStackSize, priority)) {}
  ~Thread() { MRL_thread_join(thread_); }
  operator _mrl_thread*() const { return thread_; }

 private:
  Body body_;
  _mrl_thread* thread_;
};

/// Cancelled at the end of its scope.
template <typename Body>
class Timer {
 public:
  explicit Timer(Body body) : body_(body) {}
  Timer(uint64_t milliseconds, Body body) : body_(body) {
    MRL_timer_call_after(&call_, base::Milliseconds(milliseconds));
  }
  ~Timer() { MRL_timer_cancel(&call_); }
  operator _mrl_timer_call*() { return &call_; }

 private:
  Body body_;
  _mrl_timer_call call_{.callback = [](void* self) { static_cast<Timer*>(self)->body_(); },
                        .argument = this};
};

/// Runs one exercise, without time slicing, and answers the heap bytes that it kept.
uint64_t Run(uint8_t exercise, uint64_t repeats);

bool RunFrom(const auto& table, Exercise exercise, auto... arguments) {
  for (const auto& [listed, run] : table) {
    if (listed != exercise) continue;
    run(arguments...);
    return true;
  }
  return false;
}

// Each answers false for an exercise that is not its own.
bool RunThreadExercise(Exercise exercise);
bool RunObjectExercise(Exercise exercise);
bool RunWorkLoopExercise(Exercise exercise);
bool RunWorkload(Exercise exercise, uint32_t repeats);

}  // namespace exercises
