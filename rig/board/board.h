// A simulated board: a bus, a virtual clock with its events, and the cores that run on it.
//
// Everything happens on one thread, in an order that depends on the seed alone. A scenario runs on
// the ordinary stack and lets time pass in RunFor and RunUntil; models and hosts act from register
// accesses and events, and never wait.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.h"
#include "base/time.h"
#include "rig/board/bus.h"
#include "rig/board/failure.h"
#include "rig/board/time.h"

namespace rig {

enum class CoreKind { kNative, kEmulated };

struct Options {
  CoreKind core_kind = CoreKind::kNative;
  uint64_t seed = 1;
  /// Print log lines as they come.
  bool echo_log = false;
  /// Where the board adds its log when it goes, if anywhere: a seed's runs compare these files.
  std::string log_path;
  /// An emulated core waits for a debugger before its first instruction.
  bool gdb = false;
  /// The run fails if an image computes this long, in real processor time, without a register
  /// access or a relax(): it would never let virtual time pass.
  Duration watchdog = 30s;
  /// Where the image files are, if not in this tree's build.
  std::string image_folder;
  /// The system counter's value at time zero.
  base::Ticks counter_start;
};

/// What the board needs of a core.
class Runner {
 public:
  virtual bool CanRun() const = 0;
  /// Runs until it cannot, or until Board::Spend says that its turn is over.
  virtual void Run() = 0;
  /// What it is doing or waiting for, for the report of a failure.
  virtual std::string Describe() = 0;

 protected:
  ~Runner() = default;
};

class Board {
 public:
  using Action = std::function<void()>;
  /// Orders events by time, and those of one time as the seed has it: nothing may rely on the
  /// order of events that fall on one time, and each seed tries another.
  using EventId = std::pair<Time, uint64_t>;

  explicit Board(Options options = {});
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const Options& options() const { return options_; }
  Bus& bus() { return bus_; }

  // Time.

  Time now() const { return now_; }
  /// While an event fires, its own time: a core's last access may have run past it, and a model
  /// that stamps what the event did (a chip's interrupt at its sample clock) stamps this time.
  /// `now()` otherwise.
  Time EventTime() const { return firing_.value_or(now_); }
  /// The 24 MHz system counter.
  base::Ticks Counter() const { return CounterAt(now_); }
  base::Ticks CounterAt(Time time) const;
  /// When the counter first reads `count`.
  Time TimeOf(base::Ticks count) const;

  /// For an action that may have to be called off, or whose owner may go first, use a Timer.
  EventId At(Time time, Action action);
  EventId After(Duration delay, Action action) { return At(now_ + delay, std::move(action)); }
  void Cancel(EventId event) { events_.erase(event); }
  /// How many events have been scheduled since the board was made, cancelled ones included.
  uint64_t EventsMade() const { return events_made_; }

  /// `nominal`, give or take a quarter, as the seed has it. For latencies, not for clocks.
  Duration Jitter(Duration nominal);
  std::mt19937_64& random() { return random_; }

  // Running. Each of these throws a Failure, with a report, if the run fails meanwhile.

  void RunFor(Duration span);
  /// Fails the run if `done` does not hold within `limit`; `what` names what was awaited. `done` is
  /// asked after every event and at least every 50 us while a core runs.
  void RunUntil(base::FunctionRef<bool()> done, Duration limit, std::string_view what);
  /// Answers whether `done` came to hold within `limit`.
  [[nodiscard]] bool TryRunUntil(base::FunctionRef<bool()> done, Duration limit);

  // The log and the report.

  /// Keeps one line of a firmware's or a host's output, stamped with the time.
  void Log(std::string_view source, std::string_view text);
  const std::vector<std::string>& log() const { return log_; }
  bool LogContains(std::string_view text) const;

  /// What `reporter` answers is added to the report of any failure.
  void AddReporter(std::function<std::string()> reporter);

  /// `check` runs when a scenario has ended well, and fails the run if what it checks does not
  /// hold. It is `owner`'s, which drops it before it goes.
  void AtEnd(const void* owner, std::function<void()> check) {
    end_checks_[owner] = std::move(check);
  }
  void DropEndCheck(const void* owner) { end_checks_.erase(owner); }
  void RunEndChecks();

  // For cores.

  void Attach(Runner& runner) { runners_.push_back(&runner); }
  void Detach(Runner& runner) { std::erase(runners_, &runner); }
  /// Lets `cost` pass for the running core and answers whether its turn is over.
  [[nodiscard]] bool Spend(Duration cost) { return (now_ += cost) >= turn_end_; }
  Duration RestOfTurn() const { return turn_end_ - now_; }
  /// Ends the running core's turn at its next access.
  void EndTurn() { turn_end_ = now_; }

 private:
  bool RunTo(Time deadline, base::FunctionRef<bool()> done);
  void Step(Time deadline);
  bool FireDueEvent();
  Runner* NextRunner();
  size_t RunnableCount() const;
  [[noreturn]] void FailWithReport(std::string_view reason);

  Options options_;
  Bus bus_;
  std::mt19937_64 random_;
  /// Ranks the events of one time, apart from `random_`, which the models draw on.
  std::mt19937_64 event_order_;

  Time now_{};
  Time turn_end_{};
  std::optional<Time> firing_;
  std::map<EventId, Action> events_;
  uint64_t events_made_ = 0;

  std::vector<Runner*> runners_;
  size_t last_runner_ = 0;
  bool running_ = false;

  std::vector<std::string> log_;
  std::vector<std::function<std::string()>> reporters_;
  std::map<const void*, std::function<void()>> end_checks_;
};

}  // namespace rig
