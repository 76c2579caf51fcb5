/*
 * Moves virtual time on by alternating due events with single turns of cores, until a condition
 * holds or a deadline comes. RunFor, TryRunUntil and RunUntil share the loop in RunTo, which fires
 * what is due before Step hands a core its turn. Cores advance now_ through Spend and stop at
 * turn_end_, which Step sets and At pulls in. A Failure thrown inside the loop leaves it with a
 * report attached.
 */
#include "rig/board/board.h"

#include <algorithm>
#include <cstdio>

#include "base/scope_exit.h"

namespace rig {
namespace {

/// How long a core runs before the scenario gets a look, alone and beside other busy cores.
constexpr Duration kTurn = 50us;
constexpr Duration kSharedTurn = 2us;

constexpr size_t kReportedLogLines = 25;

// An event's key: a rank drawn from the seed in the high bits, above the count of events made, so
// that events of one time fire in an order of the seed's, and each key stays unique.
constexpr unsigned kEventSerialBits = 40;
constexpr uint64_t kEventSerialMask = (uint64_t{1} << kEventSerialBits) - 1;

// The counter makes 3 ticks in 125 ns.
using TickDuration = std::chrono::duration<int64_t, std::ratio<1, base::kCounterHz>>;
// A count of 2^63 or more would turn negative in TickDuration's signed 64 bits, so TimeOf clamps
// to this.
constexpr uint64_t kFarthestTicks = TickDuration(std::chrono::years(10)).count();

}  // namespace

// The complement gives event_order_ a stream of its own: scheduling one more event does not shift
// what models draw from random_.
Board::Board(Options options)
    : options_(std::move(options)), random_(options_.seed), event_order_(~options_.seed) {}

Board::~Board() {
  if (options_.log_path.empty()) return;
  std::FILE* const file = std::fopen(options_.log_path.c_str(), "a");
  if (file == nullptr) return;
  for (const std::string& line : log_) std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

base::Ticks Board::CounterAt(Time time) const {
  return options_.counter_start + base::Ticks(std::chrono::floor<TickDuration>(time).count());
}

// Rounds up where CounterAt rounds down, so that the counter has reached `count` at the answer.
// With Time in nanoseconds, one tick past the start is 41.67 ns: the answer is 42, while at 41 the
// counter has not moved yet.
Time Board::TimeOf(base::Ticks count) const {
  if (count <= options_.counter_start) return Time::zero();
  const uint64_t ticks = std::min((count - options_.counter_start).count(), kFarthestTicks);
  return std::chrono::ceil<Time>(TickDuration(ticks));
}

Board::EventId Board::At(Time time, Action action) {
  // The shifts clear the low 40 bits and leave a rank of 24; equal ranks fall back on the serial.
  const uint64_t rank = event_order_() >> kEventSerialBits << kEventSerialBits;
  const EventId event{time, rank | (events_made_++ & kEventSerialMask)};
  events_.emplace(event, std::move(action));
  // An event that falls inside the current turn cuts it short, or the core would run on past it.
  turn_end_ = std::min(turn_end_, time);
  return event;
}

Duration Board::Jitter(Duration nominal) {
  // For 100 the spread is 50 and the answer 75 to 125. The + 1 below includes the top and keeps
  // the divisor above zero.
  const uint64_t spread = nominal.count() / 2;
  return nominal - nominal / 4 + Duration(random_() % (spread + 1));
}

void Board::RunFor(Duration span) {
  RunTo(now_ + span, [] { return false; });
}

bool Board::TryRunUntil(base::FunctionRef<bool()> done, Duration limit) {
  return RunTo(now_ + limit, done);
}

void Board::RunUntil(base::FunctionRef<bool()> done, Duration limit, std::string_view what) {
  if (TryRunUntil(done, limit)) return;
  // With no event left and all cores asleep, Step jumps to the deadline, so a deadlock arrives
  // here as a missed deadline too.
  const bool stuck = events_.empty() && RunnableCount() == 0;
  const std::string reason =
      stuck ? "deadlock: nothing can run" : "missed a deadline of " + ToString(limit);
  FailWithReport(reason + ", waiting for " + std::string(what));
}

bool Board::RunTo(Time deadline, base::FunctionRef<bool()> done) {
  // Checked before the ScopeExit exists, so a refused nested call leaves the outer run's flag set.
  if (running_) Fail("only the scenario may let time pass, not a model or an event");
  running_ = true;
  const base::ScopeExit finished([this] { running_ = false; });
  try {
    while (!done()) {
      if (FireDueEvent()) continue;
      // Reached only when nothing is due: events at the deadline itself still fire, and `done` is
      // asked once more after them.
      if (now_ >= deadline) return false;
      Step(deadline);
    }
    return true;
  } catch (const Failure& failure) {
    FailWithReport(failure.what());
  }
}

bool Board::FireDueEvent() {
  if (events_.empty() || events_.begin()->first.first > now_) return false;
  // Taken out of the map first, so the action may schedule events or cancel its own without
  // destroying itself while it runs.
  const auto event = events_.extract(events_.begin());
  firing_ = event.key().first;
  const base::ScopeExit fired([this] { firing_.reset(); });
  event.mapped()();
  return true;
}

/// Gives one core a turn or, if all are asleep, skips to the next event.
void Board::Step(Time deadline) {
  const Time next = events_.empty() ? deadline : std::min(deadline, events_.begin()->first.first);
  if (Runner* const runner = NextRunner()) {
    turn_end_ = std::min(next, now_ + (RunnableCount() > 1 ? kSharedTurn : kTurn));
    runner->Run();
  } else {
    now_ = next;
  }
}

Runner* Board::NextRunner() {
  // The search starts after the core served last, which makes turns go round; >= also covers a
  // list that Detach has shortened.
  for (size_t tried = 0; tried < runners_.size(); ++tried) {
    if (++last_runner_ >= runners_.size()) last_runner_ = 0;
    if (runners_[last_runner_]->CanRun()) return runners_[last_runner_];
  }
  return nullptr;
}

size_t Board::RunnableCount() const { return std::ranges::count_if(runners_, &Runner::CanRun); }

void Board::Log(std::string_view source, std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  std::string& line = log_.emplace_back(Format("[%11.6f] ", InSeconds(now_)));
  line.append(source).append(": ").append(text);
  if (options_.echo_log) std::puts(line.c_str());
}

bool Board::LogContains(std::string_view text) const {
  return std::ranges::any_of(log_, [&](const std::string& line) { return line.contains(text); });
}

void Board::AddReporter(std::function<std::string()> reporter) {
  reporters_.push_back(std::move(reporter));
}

void Board::RunEndChecks() {
  for (const auto& [owner, check] : end_checks_) check();
}

void Board::FailWithReport(std::string_view reason) {
  std::string report(reason);
  report += Format("\nat %s of virtual time, seed %lu\n", ToString(now_).c_str(), options_.seed);
  for (const auto& reporter : reporters_) report += reporter();
  for (Runner* const runner : runners_) report += runner->Describe();
  if (!log_.empty() && !options_.echo_log) {
    report += "the log ends:\n";
    const size_t shown = std::min(log_.size(), kReportedLogLines);
    for (const std::string& line : std::span(log_).last(shown)) report += "  " + line + "\n";
  }
  throw Failure(report);
}

}  // namespace rig
