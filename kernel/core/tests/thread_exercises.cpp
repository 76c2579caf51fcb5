// Threads, the scheduler and locks.
#include <array>

#include "hal/cpu.h"
#include "kernel/core/lock.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/tests/exercise_kit.h"
#include "kernel/core/thread_key.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"

namespace exercises {
namespace {

void Creation() {
  alignas(16) static std::byte stack[kStackSize];
  const auto refused = [](void* base, size_t size, unsigned priority) {
    return MRL_thread_create("bad", [](void*) {}, nullptr, base, size, priority) == nullptr;
  };
  Note("refused %d%d%d%d%d%d", refused(nullptr, kStackSize, 0), refused(nullptr, kStackSize, 63),
       refused(stack + 8, 1024, 10), refused(stack, 1000, 10), refused(nullptr, 0, 10),
       refused(nullptr, size_t{1} << 30, 10));

  const Thread equal("equal", kRunnerPriority, [] { Note("equal runs"); });
  Note("equal created");
  const Thread higher("higher", kRunnerPriority + 1, [] { Note("higher runs"); });
  Note("higher created");

  const Thread lower("lower", 10,
                     [] { Note("lower runs at %u", Attribute(nullptr, MRL_THRATTR_PRIORITY)); });
  uintptr_t value;
  Note("attributes %x %x %x %x", MRL_thread_set_attribute(lower, MRL_THRATTR_PRIORITY, 63),
       MRL_thread_set_attribute(lower, MRL_THRATTR_MODE, 3),
       MRL_thread_set_attribute(lower, MRL_THRATTR_USES_FP, 1),
       MRL_thread_get_attribute(lower, MRL_THRATTR_STACK_BASE, &value));
  MRL_thread_set_attribute(lower, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);
  MRL_thread_set_attribute(lower, MRL_THRATTR_PRIORITY, 60);
  Sleep(1);
  Note("resuming");
  MRL_thread_set_attribute(lower, MRL_THRATTR_STATE, MRL_THRSTATE_RUNNABLE);
  Note("resumed");
}

void PriorityInversion() {
  mrl_lock lock;
  const Thread low("low", 10, [&] {
    MRL_lock_lock(&lock);
    Note("low locks");
    Compute(3);
    Note("low at %u", Attribute(nullptr, MRL_THRATTR_CURRENT_PRIORITY));
    MRL_lock_unlock(&lock);
    Note("low at %u", Attribute(nullptr, MRL_THRATTR_CURRENT_PRIORITY));
  });
  const Thread middle("middle", 20, [] {
    Sleep(2);
    Note("middle runs");
  });
  const Thread high("high", 30, [&] {
    Sleep(1);
    Note("high asks");
    const kernel::LockGuard guard(lock);
    Note("high owns");
  });
}

void LockHandOff() {
  mrl_lock lock;
  MRL_lock_lock(&lock);
  Note("again %x", MRL_lock_lock(&lock));
  const auto contender = [&](const char* name, uint64_t arrival) {
    return [&lock, name, arrival] {
      Sleep(arrival);
      if (arrival == 1) Note("stranger's unlock %x", MRL_lock_unlock(&lock));
      const kernel::LockGuard guard(lock);
      Note("%s", name);
    };
  };
  const Thread first("first", 20, contender("first", 1));
  const Thread urgent("urgent", 30, contender("urgent", 2));
  const Thread last("last", 20, contender("last", 3));
  Sleep(4);
  MRL_lock_unlock(&lock);
  Note("handed over %d, try %x", MRL_lock_owner(&lock) == urgent, MRL_lock_try(&lock));
}

/// A raise reaches the owner, also in the queue of a semaphore, but not the owner's owner.
void InheritanceDepth() {
  mrl_lock inner, outer;
  mrl_semaphore go;
  const Thread bystander("bystander", 15, [&] {
    MRL_semaphore_wait(&go);
    Note("bystander");
  });
  const Thread a("a", 10, [&] {
    const kernel::LockGuard guard(inner);
    MRL_semaphore_wait(&go);
    Note("a");
  });
  const Thread b("b", 20, [&] {
    Sleep(1);
    const kernel::LockGuard guard(outer), nested(inner);
  });
  const Thread c("c", 30, [&] {
    Sleep(2);
    const kernel::LockGuard guard(outer);
    Note("c");
  });
  Sleep(3);
  Note("a at %u, b at %u", Attribute(a, MRL_THRATTR_CURRENT_PRIORITY),
       Attribute(b, MRL_THRATTR_CURRENT_PRIORITY));
  MRL_semaphore_signal(&go);
  Sleep(1);
  MRL_semaphore_signal(&go);
}

void Join() {
  const Thread worker("worker", 10, [] {
    Sleep(2);
    Note("worker returns");
  });
  uint32_t id = MRL_thread_get_id_from_thread_pointer(worker);
  const mrl_thread_exit_callback on_exit{[](uint32_t ended, void* expected) {
                                           Note("reclaimed %d",
                                                ended == *static_cast<uint32_t*>(expected));
                                         },
                                         &id};
  MRL_thread_set_attribute(worker, MRL_THRATTR_EXIT_CALLBACK,
                           reinterpret_cast<uintptr_t>(&on_exit));
  {
    const Thread second("second", 20, [&] { Note("second joiner %x", MRL_thread_join(worker)); });
    Note("joined %x", MRL_thread_join(worker));
  }
  Note("again %x, self %x", MRL_thread_join(worker), MRL_thread_join(__mrl_current_thread));

  // Many that end at once, above and below the terminator, all through its queue of one.
  static constinit int ended = 0;
  std::array<_mrl_thread*, 12> crowd;
  {
    const kernel::SchedulerPause pause;
    for (unsigned i = 0; i < crowd.size(); ++i) {
      crowd[i] = MRL_thread_create(
          "crowd", [](void*) { ++ended; }, nullptr, nullptr, kStackSize, 5 * i + 5);
    }
  }
  for (_mrl_thread* thread : crowd) MRL_thread_join(thread);
  Note("%d ended", std::exchange(ended, 0));
}

void TimeSlicing() {
  const char* running = nullptr;
  base::Micros start;
  const auto hog = [&](const char* name, uint64_t arrival, uint64_t until) {
    return [&, name, arrival, until] {
      Sleep(arrival);
      for (uint64_t now; (now = (MRL_timebase_get_time() - start) / base::Milliseconds(1)) < until;
           hal::relax()) {
        if (std::exchange(running, name) == name) continue;
        Note("%s at %llu", name,
             static_cast<unsigned long long>((MRL_timebase_get_time() - start) /
                                             base::Milliseconds(1)));
      }
    };
  };
  _mrl_scheduler_init_quantum(0, base::Milliseconds(4));
  {
    start = MRL_timebase_get_time();
    const Thread a("a", 10, hog("a", 0, 14)), b("b", 10, hog("b", 0, 14));
  }
  {
    start = MRL_timebase_get_time();
    const Thread alone("alone", 10, hog("alone", 0, 10)), late("late", 10, hog("late", 0, 10));
    MRL_thread_set_attribute(late, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);
    const Timer wake(
        6, [&] { MRL_thread_set_attribute(late, MRL_THRATTR_STATE, MRL_THRSTATE_RUNNABLE); });
    Sleep(11);
  }
  {
    start = MRL_timebase_get_time();
    const Thread fifo("fifo", 10, hog("fifo", 0, 6)), next("next", 10, hog("next", 0, 7));
    MRL_thread_set_attribute(fifo, MRL_THRATTR_MODE, MRL_THRMODE_FIFO);
  }
  _mrl_scheduler_init_quantum(0, base::Micros(0));
}

void Parking() {
  uint32_t word = 0;
  Note("nobody %x", _mrl_thread_wakeup_all(&word));
  MRL_thread_set_wait_object(&word);
  Note("early %x", _mrl_thread_wakeup_all(&word));
  MRL_thread_park();

  const auto waiter = [&](const char* name) {
    return [&word, name] {
      kernel::ParkUntil(&word, [&] { return word >= 1; });
      Note("%s at %u", name, Attribute(nullptr, MRL_THRATTR_PRIORITY));
      kernel::ParkUntil(&word, [&] { return word >= 2; });
    };
  };
  const Thread low("low", 10, waiter("low")), high("high", 20, waiter("high"));
  Sleep(1);
  word = 1;
  _mrl_thread_wakeup_all(&word);
  MRL_thread_boost_until_idle(low);
  Note("low is back at %u, state %u", Attribute(low, MRL_THRATTR_PRIORITY),
       Attribute(low, MRL_THRATTR_STATE));

  const Thread peer("peer", kRunnerPriority, [] { Note("peer"); });
  MRL_thread_yield();
  Note("yielded");
  word = 2;
  _mrl_thread_wakeup_all(&word);
}

void DeferredSwitches() {
  mrl_semaphore wake;
  const Thread urgent("urgent", 60, [&] {
    for (int round = 0; round < 3; ++round) {
      MRL_semaphore_wait(&wake);
      Note("urgent");
    }
  });
  {
    const kernel::SchedulerPause outer;
    {
      const kernel::SchedulerPause inner;
      MRL_semaphore_signal(&wake);
    }
    Note("still paused");
  }
  Note("resumed");
  {
    const kernel::InterruptsMasked mask;
    MRL_semaphore_signal(&wake);
    Note("still masked");
  }
  _mrl_dev_spin_delay(base::Micros(5));
  Note("unmasked");
  const Timer interrupt(1, [&] {
    MRL_semaphore_signal(&wake);
    Note("handler ends");
  });
  Compute(2);
  Note("computed");
}

void KeysAndOnce() {
  mrl_thread_key key = 0, last = 0;
  while (_mrl_thread_key_create(&key) == 0) last = key;
  Note("last key %u, beyond %x", last, _mrl_thread_key_valid(last + 1));

  static constinit mrl_once once;
  const auto user = [&](const char* name) {
    return [name, last] {
      _mrl_once(&once, [] {
        Sleep(1);
        Note("once");
      });
      const bool empty = _mrl_thread_getspecific(last) == nullptr;
      _mrl_thread_setspecific(last, const_cast<char*>(name));
      Sleep(1);
      Note("%s found %s", static_cast<const char*>(_mrl_thread_getspecific(last)),
           empty ? "nothing" : "a value");
    };
  };
  const Thread a("a", 20, user("a")), b("b", 10, user("b"));
}

/// For the statistics: 20 ms of work, 3 ms of it with interrupts masked, by a thread that stays.
void AccountedWork() {
  MRL_thread_create(
      "worker",
      [](void*) {
        Compute(10);
        Sleep(5);
        Compute(7);
        if (const kernel::InterruptsMasked mask; true) Compute(3);
        MRL_thread_set_attribute(nullptr, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);
      },
      nullptr, nullptr, kStackSize, 10);
  const Timer handler(12, [] { Compute(2); });
  Sleep(30);
}

void LockInInterrupt() {
  mrl_lock lock;
  const Timer handler(1, [&] { MRL_lock_lock(&lock); });
  Sleep(2);
}

void BlockWhileMasked() {
  const kernel::InterruptsMasked mask;
  Sleep(1);
}

}  // namespace

bool RunThreadExercise(Exercise exercise) {
  static constexpr std::pair<Exercise, void (*)()> kExercises[] = {
      {Exercise::kCreation, Creation},
      {Exercise::kPriorityInversion, PriorityInversion},
      {Exercise::kLockHandOff, LockHandOff},
      {Exercise::kInheritanceDepth, InheritanceDepth},
      {Exercise::kJoin, Join},
      {Exercise::kTimeSlicing, TimeSlicing},
      {Exercise::kParking, Parking},
      {Exercise::kDeferredSwitches, DeferredSwitches},
      {Exercise::kKeysAndOnce, KeysAndOnce},
      {Exercise::kAccountedWork, AccountedWork},
      {Exercise::kLockInInterrupt, LockInInterrupt},
      {Exercise::kBlockWhileMasked, BlockWhileMasked},
      {Exercise::kEntryReturnsUnattended, [] { Thread("orphan", 60, [] {}); }},
  };
  return RunFrom(kExercises, exercise);
}

}  // namespace exercises
