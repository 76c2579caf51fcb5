// The loops that the benchmarks time. Each does its operation `repeats` times.
#include <array>

#include "kernel/arch/power.h"
#include "kernel/core/event_sources.h"
#include "kernel/core/heap.h"
#include "kernel/core/tests/exercise_kit.h"
#include "kernel/endpoints/mbi.h"

namespace exercises {
namespace {

constexpr size_t kCrowd = 128;

template <typename Operation>
void Repeat(uint32_t repeats, Operation operation) {
  while (repeats-- > 0) operation();
}

void SignalAndWait(uint32_t repeats) {
  mrl_semaphore semaphore;
  Repeat(repeats, [&] {
    MRL_semaphore_signal(&semaphore);
    MRL_semaphore_wait(&semaphore);
  });
}

void LockAndUnlock(uint32_t repeats) {
  mrl_lock lock;
  Repeat(repeats, [&] { const kernel::LockGuard guard(lock); });
}

void QueueAddAndTake(uint32_t repeats) {
  std::array<std::byte, 16> item{};
  _mrl_queue queue;
  (void)MRL_queue_init(&queue, 8, sizeof item);
  Repeat(repeats, [&] {
    (void)MRL_queue_try_add(&queue, &item);
    (void)MRL_queue_try_remove(&queue, &item);
  });
  MRL_queue_destroy(&queue);
}

void SemaphoreRoundTrip(uint32_t repeats) {
  mrl_semaphore ping, pong;
  const Thread peer("peer", kRunnerPriority, [&] {
    Repeat(repeats, [&] {
      MRL_semaphore_wait(&ping);
      MRL_semaphore_signal(&pong);
    });
  });
  Repeat(repeats, [&] {
    MRL_semaphore_signal(&ping);
    MRL_semaphore_wait(&pong);
  });
}

void Yield(uint32_t repeats) {
  const Thread peer("peer", kRunnerPriority, [&] { Repeat(repeats / 2, MRL_thread_yield); });
  Repeat(repeats / 2, MRL_thread_yield);
}

void InterruptToWorkLoop(uint32_t repeats) {
  mrl_workloop loop;
  mrl_timer_source timed;
  (void)MRL_workloop_create(&loop, "local", nullptr, 0, 0);
  MRL_timer_source_init(&timed, [](void*) { return false; }, nullptr);
  MRL_workloop_add_event_source(&loop, &timed.source);
  Repeat(repeats, [&] {
    MRL_timer_call_after(&timed.call, base::Micros(10));
    _mrl_workloop_run(&loop, true);
  });
  MRL_semaphore_uninit(&loop.semaphore);
}

/// Every request walks past 128 holes that are too small.
void FragmentedMalloc(uint32_t repeats) {
  std::array<void*, 2 * kCrowd> blocks;
  for (void*& block : blocks) block = malloc(64);
  for (size_t i = 0; i < blocks.size(); i += 2) free(blocks[i]);
  Repeat(repeats, [] {
    void* volatile block = malloc(256);
    free(block);
  });
  for (size_t i = 1; i < blocks.size(); i += 2) free(blocks[i]);
}

/// Every insert walks past 128 earlier calls.
void TimerInsert(uint32_t repeats) {
  static constinit std::array<_mrl_timer_call, kCrowd + 1> calls;
  for (_mrl_timer_call& call : calls) MRL_timer_call_after(&call, base::Seconds(1000));
  Repeat(repeats, [] { MRL_timer_call_after(&calls.back(), base::Seconds(2000)); });
  for (_mrl_timer_call& call : calls) MRL_timer_cancel(&call);
}

/// 128 threads pass one lock around, so every release finds the 127 others waiting.
void ContendedRelease(uint32_t repeats) {
  static constinit mrl_lock lock;
  static constinit uint32_t releases_left;
  const auto contend = [](void*) {
    for (;;) {
      const kernel::LockGuard guard(lock);
      if (releases_left == 0) return;
      --releases_left;
    }
  };
  releases_left = repeats;
  std::array<_mrl_thread*, kCrowd> threads;
  {
    const kernel::LockGuard guard(lock);
    for (_mrl_thread*& thread : threads)
      thread = MRL_thread_create("crowd", contend, nullptr, nullptr, 1024, 10);
    Sleep(1);
  }
  for (_mrl_thread* thread : threads) MRL_thread_join(thread);
}

/// With no hold left, every sleep passes through idle and all power callbacks.
void IdleRoundTrip(uint32_t repeats) {
  _mrl_power_hold_update(false);
  Repeat(repeats, [] { Sleep(1); });
  _mrl_power_hold_update(true);
}

void CountBursts(uint32_t) {
  const auto count = [](void*, uint64_t message) {
    static constinit uint32_t received = 0;
    if (++received % kBurstLength == 0)
      MRL_mbi_endpoint_send_msg(kBurstEndpoint, message, base::Micros(0));
    return true;
  };
  MRL_mbi_endpoint_attach(kBurstEndpoint, count, nullptr);
}

}  // namespace

bool RunWorkload(Exercise exercise, uint32_t repeats) {
  static constexpr std::pair<Exercise, void (*)(uint32_t)> kWorkloads[] = {
      {Exercise::kSignalAndWait, SignalAndWait},
      {Exercise::kLockAndUnlock, LockAndUnlock},
      {Exercise::kQueueAddAndTake, QueueAddAndTake},
      {Exercise::kSemaphoreRoundTrip, SemaphoreRoundTrip},
      {Exercise::kYield, Yield},
      {Exercise::kInterruptToWorkLoop, InterruptToWorkLoop},
      {Exercise::kFragmentedMalloc, FragmentedMalloc},
      {Exercise::kTimerInsert, TimerInsert},
      {Exercise::kContendedRelease, ContendedRelease},
      {Exercise::kIdleRoundTrip, IdleRoundTrip},
      {Exercise::kCountBursts, CountBursts},
  };
  return RunFrom(kWorkloads, exercise, repeats);
}

}  // namespace exercises
