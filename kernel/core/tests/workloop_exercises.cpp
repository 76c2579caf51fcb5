// Work loops, their sources and the pulse. A loop's own thread never ends, so most of these run a
// loop on the calling thread.
#include <new>

#include "kernel/core/event_sources.h"
#include "kernel/core/pulse.h"
#include "kernel/core/tests/exercise_kit.h"

namespace exercises {
namespace {

struct LocalLoop : mrl_workloop {
  LocalLoop() { (void)MRL_workloop_create(this, "local", nullptr, 0, 0); }
  ~LocalLoop() { MRL_semaphore_uninit(&semaphore); }
  void RunOnce() { _mrl_workloop_run(this, true); }
};

template <typename Action>
class Source : public mrl_event_source {
 public:
  Source(mrl_workloop& loop, uint8_t urgency, Action body)
      : mrl_event_source{.action = [](void* self) { return static_cast<Source*>(self)->body_(); },
                         .argument = this,
                         .priority = urgency},
        body_(body) {
    MRL_workloop_add_event_source(&loop, this);
  }
  MRL_status Signal() { return _mrl_event_source_signal(this); }

 private:
  Action body_;
};

constexpr uint8_t kUsual = mrl_event_source::kDefaultPriority;

auto Noting(const char* name) {
  return [name] {
    Note("%s", name);
    return false;
  };
}

void WorkLoopOrder() {
  LocalLoop loop;
  int runs = 0;
  mrl_event_source* urgent_source = nullptr;
  Source eager(loop, kUsual, [&] {
    Note("eager");
    if (urgent_source) _mrl_event_source_signal(urgent_source);
    return ++runs < 2;
  });
  Source plain(loop, kUsual, Noting("plain")), disabled(loop, kUsual, Noting("disabled"));
  MRL_event_source_set_enabled(&disabled, false);
  Note("disabled %x, twice %x", disabled.Signal(), MRL_workloop_add_event_source(&loop, &plain));
  plain.Signal();
  eager.Signal();
  loop.RunOnce();

  Source urgent(loop, kUsual + 5, Noting("urgent"));
  urgent_source = &urgent;
  auto* const doomed = new mrl_event_source{.action = [](void* self) {
    auto* const source = static_cast<mrl_event_source*>(self);
    MRL_workloop_remove_event_source(source->workloop, source);
    delete source;
    Note("gone");
    return true;
  }};
  doomed->argument = doomed;
  _mrl_event_source_signal(doomed);
  MRL_workloop_add_event_source(&loop, doomed);
  MRL_event_source_set_enabled(&disabled, true);
  plain.Signal();
  eager.Signal();
  loop.RunOnce();
}

void WorkLoopGate() {
  LocalLoop loop;
  Source inner(loop, kUsual, Noting("inner"));
  Source outer(loop, kUsual, [&] {
    inner.Signal();
    loop.RunOnce();
    Compute(2);
    Note("outer");
    return false;
  });
  const mrl_event_source_accounting* const accounting = _mrl_event_source_extra(&outer);

  const Thread other("other", 10, [&] {
    const auto signal = [](void* source) {
      return _mrl_event_source_signal(static_cast<mrl_event_source*>(source));
    };
    Note("gated %x",
         _mrl_workloop_run_gated(&loop, signal, static_cast<mrl_event_source*>(&outer)));
  });
  {
    const kernel::GateGuard once(loop), twice(loop);
    Sleep(1);
    Note("waiting");
    loop.RunOnce();
    Note("nesting %u", loop.gate.count);
  }
  Note("%u run of %u ms", accounting->run_count,
       static_cast<unsigned>(base::ToMicros(accounting->total_run_time) / base::Milliseconds(1)));
  delete accounting;
}

void ReadyMadeSources() {
  LocalLoop loop;
  mrl_queue_source queued;
  (void)MRL_queue_source_init(
      &queued, 2, 1, [](void*, void* item) { Note("item %c", *static_cast<char*>(item)); },
      nullptr);
  mrl_timer_source timed;
  MRL_timer_source_init(&timed, [](void*) { return Noting("timer")(); }, nullptr);
  MRL_workloop_add_event_source(&loop, &queued.source);
  MRL_workloop_add_event_source(&loop, &timed.source);

  MRL_timer_call_after(&timed.call, base::Milliseconds(2));
  const Timer interrupt(1, [&] {
    for (const char* item : {"x", "y", "z"}) Note("post %x", MRL_queue_source_post(&queued, item));
  });
  loop.RunOnce();
  loop.RunOnce();
  MRL_queue_source_destroy(&queued);
}

/// A loop on a thread of its own, which computes for three periods of its pulse.
void StallWatchedLoop(mrl_pulse::Excuse excuse) {
  static constinit mrl_workloop loop;
  static constinit mrl_pulse pulse;
  static constinit mrl_pulse_client client;
  static constinit mrl_event_source stall{.action = [](void*) {
    Note("own loop %d", MRL_workloop_current() == &loop);
    Compute(30);
    return false;
  }};
  (void)MRL_workloop_create(&loop, "watched", nullptr, kStackSize, 10);
  MRL_workloop_add_event_source(&loop, &stall);
  MRL_pulse_init(&pulse, base::Milliseconds(10), excuse);
  MRL_pulse_add_client(&pulse, &client, &loop);
  Sleep(55);
  _mrl_event_source_signal(&stall);
  Sleep(60);

  const bool first = _mrl_pulse_stop_once(&pulse);
  Note("stopped before %d, %d", first, _mrl_pulse_stop_once(&pulse));
  _mrl_event_source_signal(&stall);
  Sleep(60);
}

void Pulse() {
  StallWatchedLoop([](mrl_pulse*, mrl_workloop*) {
    Note("excused");
    return true;
  });
}

}  // namespace

bool RunWorkLoopExercise(Exercise exercise) {
  static constexpr std::pair<Exercise, void (*)()> kExercises[] = {
      {Exercise::kWorkLoopOrder, WorkLoopOrder},
      {Exercise::kWorkLoopGate, WorkLoopGate},
      {Exercise::kReadyMadeSources, ReadyMadeSources},
      {Exercise::kPulse, Pulse},
      {Exercise::kStuckWorkLoop, [] { StallWatchedLoop(nullptr); }},
  };
  return RunFrom(kExercises, exercise);
}

}  // namespace exercises
