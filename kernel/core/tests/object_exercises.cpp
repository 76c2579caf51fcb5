// Semaphores, queues, timer calls and the small utilities.
#include <array>

#include "kernel/core/crc8.h"
#include "kernel/core/format.h"
#include "kernel/core/hash.h"
#include "kernel/core/heap.h"
#include "kernel/core/queue.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/tests/exercise_kit.h"
#include "kernel/dev/timebase.h"

namespace exercises {
namespace {

// Each exercise drives one kind of object with threads and timers of chosen priorities and delays,
// and notes what it sees; the host compares those lines exactly. The runner has the highest
// priority, so the others proceed when it sleeps or waits, which makes the order repeatable.
// Scopes matter: leaving one joins its threads and cancels its timers, so whatever a thread waits
// for must be supplied before its scope ends.
class Stopwatch {
 public:
  unsigned Milliseconds() const {
    return static_cast<unsigned>((MRL_timebase_get_time() - start_) / base::Milliseconds(1));
  }

 private:
  base::Micros start_ = MRL_timebase_get_time();
};

void SemaphoreOrder() {
  mrl_semaphore semaphore;
  MRL_semaphore_init(&semaphore);
  MRL_semaphore_signal(&semaphore);
  const MRL_status second_signal = MRL_semaphore_signal(&semaphore);
  Note("signal %x, status %x", second_signal, MRL_semaphore_status(&semaphore));
  MRL_semaphore_wait(&semaphore);
  // Two signals were sent but one was recorded, and the wait has taken it, so this try is refused.
  Note("second take %x", MRL_semaphore_try(&semaphore));
  {
    const auto waiter = [&](const char* name, uint64_t arrival) {
      return [&semaphore, name, arrival] {
        Sleep(arrival);
        MRL_semaphore_wait(&semaphore);
        Note("%s", name);
      };
    };
    // They arrive 1 ms apart in the order low, early, late, raised, at priorities 10, 20, 20 and
    // 5. A grant by arrival alone would therefore show at once.
    const Thread low("low", 10, waiter("low", 1)), early("early", 20, waiter("early", 2)),
        late("late", 20, waiter("late", 3)), raised("raised", 5, waiter("raised", 4));
    Sleep(5);
    Note("status %x", MRL_semaphore_status(&semaphore));
    // Raised while it is already waiting, from 5 to 15, so it must overtake `low` but not the two
    // at 20: early, late, raised, low.
    MRL_thread_set_attribute(raised, MRL_THRATTR_PRIORITY, 15);
    for (int signals = 0; signals < 4; ++signals) {
      MRL_semaphore_signal(&semaphore);
      // Lets the woken thread run and write its name before the next signal. There is one signal
      // for each waiter, or a join would not finish.
      Sleep(1);
    }
  }
  MRL_semaphore_uninit(&semaphore);
}

void TimedWait() {
  mrl_semaphore semaphore;
  Note("zero %x, negative %x", MRL_semaphore_wait_timeout(&semaphore, base::Micros(0)),
       MRL_semaphore_wait_timeout(&semaphore, base::Micros::max()));
  const Stopwatch clock;
  MRL_status status = MRL_semaphore_wait_timeout(&semaphore, base::Milliseconds(3));
  // The time-out comes at 3 ms. The semaphore reads as empty afterwards, so the waiter that gave
  // up has been withdrawn.
  Note("%x at %u, status %x", status, clock.Milliseconds(), MRL_semaphore_status(&semaphore));

  // Fires 2 ms after the first wait ended at 3, so the second is granted at 5 ms. With no deadline
  // left afterwards, the unused 10 ms time-out has been withdrawn too.
  const Timer signal(2, [&] { MRL_semaphore_signal(&semaphore); });
  status = MRL_semaphore_wait_timeout(&semaphore, base::Milliseconds(10));
  base::Micros deadline;
  Note("%x at %u, next deadline %x", status, clock.Milliseconds(),
       _mrl_timer_next_deadline(&deadline));
}

/// Takes every heap block that can be had, and gives them all back at the end of its scope.
class HeapHoard {
 public:
  HeapHoard() {
    // Largest first, then smaller sizes to use up the remnants. Each block's first word links to
    // the block taken before it, so the hoard needs no memory of its own.
    for (const size_t size : {4096, 512, 64, 16}) {
      while (void* const block = malloc(size)) {
        *static_cast<void**>(block) = blocks_;
        blocks_ = block;
      }
    }
  }
  ~HeapHoard() {
    while (void* const block = blocks_) {
      // The link is read before the block that holds it is freed.
      blocks_ = *static_cast<void**>(block);
      free(block);
    }
  }
  // A copy would free the same blocks a second time.
  HeapHoard(const HeapHoard&) = delete;
  HeapHoard& operator=(const HeapHoard&) = delete;

 private:
  void* blocks_ = nullptr;
};

/// A timed wait needs waiter records for the semaphore and its time-out. Without them it must
/// fail, at once, and leave no timer call behind.
void WaitWithoutMemory() {
  // Left zeroed and not initialised, which is enough for waiting.
  mrl_semaphore semaphore;
  base::Micros deadline;
  {
    const HeapHoard hoard;
    const Stopwatch clock;
    const MRL_status status = MRL_semaphore_wait_timeout(&semaphore, base::Milliseconds(3));
    Note("%x at %u, next deadline %x", status, clock.Milliseconds(),
         _mrl_timer_next_deadline(&deadline));
  }
  // The hoard is gone by now, so the same wait gets its records and runs into its time-out.
  Note("then %x", MRL_semaphore_wait_timeout(&semaphore, base::Milliseconds(1)));
}

void MultipleWait() {
  std::array<mrl_semaphore, 3> semaphores;
  auto& [a, b, c] = semaphores;
  mrl_semaphore* const list[] = {&a, &b, &c, nullptr};
  const auto take = [&] {
    mrl_semaphore* granted = nullptr;
    MRL_semaphore_wait_multiple(&granted, list);
    // The semaphores are neighbours in one array, so the difference is an index: 0 for `a`, 1 for
    // `b`, 2 for `c`.
    Note("took %td", granted - &a);
  };
  MRL_semaphore_signal(&c);
  MRL_semaphore_signal(&b);
  // `c` was signalled first, but the list's order decides: `b` (1) is taken, then `c` (2).
  take();
  take();

  // The direct waiter on `b` is overtaken, and is still there afterwards.
  const Thread direct("direct", 10, [&] {
    MRL_semaphore_wait(&b);
    Note("direct");
  });
  Sleep(1);
  const Timer signal(1, [&] { MRL_semaphore_signal(&b); });
  // Both threads now wait for `b`. The runner came later but has priority 50 against 10, so the
  // timer's signal goes to it.
  take();
  // `a` and `c` are empty again, so the granted wait left no waiter behind on them; `b` still has
  // the direct one.
  Note("status %x %x %x", MRL_semaphore_status(&a), MRL_semaphore_status(&b),
       MRL_semaphore_status(&c));
  // Releases `direct`; without it the join at the end of the scope would wait forever.
  MRL_semaphore_signal(&b);
}

/// Two consumers share bursts that a timer interrupt adds.
void InterruptFedQueue() {
  // Items count from 1, so 0 is free to mean the end.
  constexpr uint32_t kItems = 600, kBurst = 3, kEnd = 0;
  _mrl_queue queue;
  (void)MRL_queue_init(&queue, 4, sizeof(uint32_t));
  uint32_t next = 1, refused = 0, sum = 0, disordered = 0;
  {
    const auto consume = [&] {
      for (uint32_t item, previous = 0;
           MRL_queue_remove(&queue, &item) == MRL_ST_OK && item != kEnd; previous = item) {
        sum += item;
        // Each consumer sees only part of the items, but its own part must rise strictly.
        disordered += item <= previous;
      }
    };
    const Thread a("a", 20, consume), b("b", 20, consume);
    Timer feeder([&] {
      // `next` advances even when an item is refused, so a loss shows in both `refused` and the
      // sum.
      for (uint32_t i = 0; i < kBurst && next <= kItems; ++i, ++next)
        refused += MRL_queue_try_add(&queue, &next) != MRL_ST_OK;
    });
    MRL_timer_call_every(feeder, base::Micros(100));
    while (next <= kItems) Sleep(5);
    // One end mark for each consumer, since a consumer stops at the first it takes.
    MRL_queue_add(&queue, &kEnd);
    MRL_queue_add(&queue, &kEnd);
  }
  Note("sum %u, refused %u, disordered %u", sum, refused, disordered);
  MRL_queue_destroy(&queue);
}

void QueueLimits() {
  _mrl_queue queue;
  (void)MRL_queue_init(&queue, 6, sizeof(uint32_t));
  queue.read_position = queue.write_position =
      UINT32_MAX - 2;  // The positions wrap while it fills.
  uint32_t item = 0;
  while (MRL_queue_try_add(&queue, &item) == MRL_ST_OK) ++item;
  Note("holds %u, counts %u", item, MRL_queue_count(&queue));
  {
    const auto producer = [&](uint32_t value) {
      return [&queue, value] { MRL_queue_add(&queue, &value); };
    };
    // The queue is full with 0 to 5, so both producers block. `first` has the higher priority, so
    // its 6 goes in ahead of the 7.
    const Thread first("first", 20, producer(6)), second("second", 10, producer(7));
    Sleep(1);
    (void)MRL_queue_try_remove(&queue, nullptr);
    (void)MRL_queue_try_remove(&queue, nullptr);
  }
  uint32_t digits = 0;
  while (MRL_queue_try_remove(&queue, &item) == MRL_ST_OK) digits = digits * 10 + item;
  // Items 0 and 1 were discarded above, so 2 to 7 are left, and in the right order they read as
  // 234567.
  Note("then %u, empty %d", digits, _mrl_queue_is_empty(&queue));
  MRL_queue_destroy(&queue);
}

void TimerCalls() {
  const Stopwatch clock;
  const auto noting = [&](const char* name) {
    return [&clock, name] { Note("%s at %u", name, clock.Milliseconds()); };
  };
  const base::Ticks soon = armv8_timebase.Now() + base::ToTicks(base::Milliseconds(2));
  Timer first(noting("first")), second(noting("second")), overdue(noting("overdue"));
  Timer moved(1, noting("moved")), cancelled(1, noting("cancelled"));
  // Both are due at the same tick, so they must run in the order in which they were armed.
  MRL_timer_call_at_ticks(first, soon);
  MRL_timer_call_at_ticks(second, soon);
  // Arming a pending timer again replaces its deadline: it runs once, at 3 ms instead of 1.
  MRL_timer_call_after(moved, base::Milliseconds(3));
  MRL_timer_cancel(cancelled);
  // A deadline long past runs at once, ahead of those armed before it.
  MRL_timer_call_at_ticks(overdue, base::Ticks(1));
  Sleep(4);

  int runs = 0;
  _mrl_timer_call* self = nullptr;
  Timer slow([&] {
    Note("slow at %u", clock.Milliseconds());
    // The callback takes 2 ms of each 3 ms period, yet the runs come at 7, 10 and 13: the period
    // is not stretched by the work.
    Compute(2);
    if (++runs == 3) MRL_timer_cancel(self);
  });
  // `self` is set before the timer is armed, because the third run cancels the timer through it.
  MRL_timer_call_every(self = slow, base::Milliseconds(3));
  Sleep(100'000);  // Longer than the decrementer can count.
  Note("awake at %u", clock.Milliseconds());
}

void Utilities() {
  mrl_hash table;
  (void)_mrl_hash_init(&table, [](uint64_t key) { return static_cast<uint32_t>(key); });
  // Key 1 is inserted twice, and the later value must win: the lookup gives 11, not 10. Key 39 is
  // not inserted, so its lookup reports a failure.
  for (const auto [key, value] : {std::pair{1, 10}, {20, 200}, {1, 11}})
    (void)_mrl_hash_insert(&table, key, value);
  uint64_t one = 0, twenty = 0;
  (void)_mrl_hash_lookup(&table, 1, &one);
  (void)_mrl_hash_lookup(&table, 20, &twenty);
  Note("hash %d %d %x", static_cast<int>(one), static_cast<int>(twenty),
       _mrl_hash_lookup(&table, 39, &one));
  Note("crc %x", _mrl_crc8(0, "abc", 3));

  char text[8];
  // Seven characters and the terminating zero fit, giving "cut to ", while the returned length is
  // that of the whole text, 17.
  const size_t length = kernel::Format(text, "%s", "cut to the buffer");
  Note("%s %zu", text, length);
  Note("%#06x|%-4d|%llu|%hhu|%.2f|%.1e|%c", 42, -7, ~0ULL, uint8_t{200}, 3.14159, 12345.0, 'z');
}

}  // namespace

bool RunObjectExercise(Exercise exercise) {
  static constexpr std::pair<Exercise, void (*)()> kExercises[] = {
      {Exercise::kSemaphoreOrder, SemaphoreOrder},
      {Exercise::kTimedWait, TimedWait},
      {Exercise::kWaitWithoutMemory, WaitWithoutMemory},
      {Exercise::kMultipleWait, MultipleWait},
      {Exercise::kInterruptFedQueue, InterruptFedQueue},
      {Exercise::kQueueLimits, QueueLimits},
      {Exercise::kTimerCalls, TimerCalls},
      {Exercise::kUtilities, Utilities},
  };
  // False for an exercise not in the table, which lets `Run` go on to the next group.
  return RunFrom(kExercises, exercise);
}

}  // namespace exercises
