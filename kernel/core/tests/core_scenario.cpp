// Threads and their objects, from the host: each exercise's events in their exact order.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/core/tests/wire/exercises.h"
#include "kernel/core/wire/statistics.h"
#include "kernel/tests/test_board.h"

namespace {

using namespace std::chrono_literals;
using exercises::Exercise;
using testing::AllOf;
using testing::Ge;
using testing::HasSubstr;
using testing::Le;
using testing::MatchesRegex;

// Boots a kernel image on a test board, sends it exercises by number and compares the journal that
// they leave in the target's memory with the expected lines. Exercises that end well share one
// boot and are also checked for heap bytes they kept; those that stop the system get a boot each
// and are judged by their crash log. The last test compares the figures of the statistics channels
// with a known amount of work.
struct Case {
  const char* name;
  Exercise exercise;
  std::vector<std::string> events;
  // For exercises that do not give back all they allocate, such as the hash table in Utilities;
  // the heap check is skipped for them.
  bool keeps_memory = false;
};

// Eight-digit and 2000x values are status codes in hexadecimal, as the exercises print them. Other
// figures follow from the exercise: the fed queue's sum is 1 + 2 + ... + 600 = 600 * 601 / 2 =
// 180300. The table's order is the order of running, on one kernel.
const Case kCases[] = {
    {"Creation",
     Exercise::kCreation,
     {"refused 111111", "equal created", "higher runs", "higher created",
      "attributes 80000001 80000001 8000000b 80000001", "equal runs", "resuming",
      "lower runs at 60", "resumed"}},
    {"PriorityInversion",
     Exercise::kPriorityInversion,
     {"low locks", "high asks", "low at 30", "high owns", "middle runs", "low at 10"}},
    {"LockHandOff",
     Exercise::kLockHandOff,
     {"again 20002", "stranger's unlock 80000006", "handed over 1, try 80000006", "urgent", "first",
      "last"}},
    {"InheritanceDepth", Exercise::kInheritanceDepth, {"a at 20, b at 30", "a", "c", "bystander"}},
    {"SemaphoreOrder",
     Exercise::kSemaphoreOrder,
     {"signal 20001, status 20003", "second take 80000006", "status 20004", "early", "late",
      "raised", "low"}},
    {"TimedWait",
     Exercise::kTimedWait,
     {"zero 8000000f, negative 80000001", "8000000f at 3, status 20001",
      "0 at 5, next deadline 80000010"}},
    {"MultipleWait",
     Exercise::kMultipleWait,
     {"took 1", "took 2", "took 1", "status 20001 20004 20001", "direct"}},
    {"InterruptFedQueue", Exercise::kInterruptFedQueue, {"sum 180300, refused 0, disordered 0"}},
    {"QueueLimits", Exercise::kQueueLimits, {"holds 6, counts 6", "then 234567, empty 1"}},
    {"TimerCalls",
     Exercise::kTimerCalls,
     {"overdue at 0", "first at 2", "second at 2", "moved at 3", "slow at 7", "slow at 10",
      "slow at 13", "awake at 100004"}},
    {"Join",
     Exercise::kJoin,
     {"second joiner 8000000d", "worker returns", "reclaimed 1", "joined 0",
      "again 0, self 80000001", "12 ended"}},
    {"TimeSlicing",
     Exercise::kTimeSlicing,
     {"a at 0", "b at 4", "a at 8", "b at 12", "alone at 0", "late at 8", "fifo at 0",
      "next at 6"}},
    {"Parking",
     Exercise::kParking,
     {"nobody 20001", "early 0", "low at 62", "low is back at 10, state 2", "peer", "yielded",
      "high at 20"}},
    {"DeferredSwitches",
     Exercise::kDeferredSwitches,
     {"still paused", "urgent", "resumed", "still masked", "urgent", "unmasked", "handler ends",
      "urgent", "computed"}},
    {"WorkLoopOrder",
     Exercise::kWorkLoopOrder,
     {"disabled 80000007, twice 8000000d", "eager", "plain", "eager", "eager", "urgent", "plain",
      "gone"}},
    {"WorkLoopGate",
     Exercise::kWorkLoopGate,
     {"waiting", "inner", "outer", "nesting 2", "1 run of 2 ms", "gated 0"}},
    {"ReadyMadeSources",
     Exercise::kReadyMadeSources,
     {"post 0", "post 0", "post 8000000e", "item x", "item y", "timer"}},
    {"Pulse",
     Exercise::kPulse,
     {"own loop 1", "excused", "excused", "stopped before 0, 1", "own loop 1"},
     /*keeps_memory=*/true},
    {"KeysAndOnce",
     Exercise::kKeysAndOnce,
     {"last key 15, beyond 80000012", "once", "a found nothing", "b found nothing"}},
    {"Utilities",
     Exercise::kUtilities,
     {"hash 11 200 8000000c", "crc 5f", "cut to  17",
      "0x002a|-7  |18446744073709551615|200|3.14|1.2e+04|z"},
     /*keeps_memory=*/true},
};

class CoreScenario : public rig::Scenario {
 protected:
  std::vector<std::string> Journal() {
    const rig::Extent journal = image.core().Symbol(exercises::kJournalSymbol);
    // Built from a C string, so the text ends at the journal's terminating zero and not at the end
    // of the buffer. `getline` drops the last newline, so no empty line follows the last event.
    std::istringstream text(reinterpret_cast<const char*>(
        board.bus().Bytes(journal.address, exercises::kJournalSize).data()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  rig::CrashLog CrashOf(Exercise exercise) {
    image.Boot();
    // The stop has to be announced before the exercise is sent, because the exercise itself brings
    // it about. Booting anew lets one test call this several times in spite of the crash before.
    image.core().ExpectStop();
    image.Send(exercise);
    return image.host().crash_log().AwaitCrash();
  }

  ktest::TestBoard image{board, ktest::Config::kAop};
};

TEST_F(CoreScenario, EventsComeInOrderAndTheHeapIsGivenBack) {
  image.Boot();
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    // TimerCalls sleeps for 100 seconds of the kernel's time, hence the long limit. `kept` is free
    // heap before minus free heap after; it is unsigned, so an exercise that freed more than it
    // took would fail the check as well.
    const uint64_t kept = image.Run(each.exercise, 0, 200s);
    EXPECT_EQ(Journal(), each.events);
    if (!each.keeps_memory) EXPECT_EQ(kept, 0);
  }
}

TEST_F(CoreScenario, AWaitThatCannotHaveItsWaiterRecordsFails) {
  image.Boot();
  // Needs its own boot: `Run` skips the preallocation for this exercise, and records left in the
  // pool by earlier ones would let the wait succeed in getting them.
  image.Run(Exercise::kWaitWithoutMemory);
  // The first line shows a failure after 0 ms with no timer call pending. The second shows an
  // ordinary time-out once the heap has been given back.
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"80000005 at 0, next deadline 80000010", "then 8000000f"}));
}

TEST_F(CoreScenario, MisuseStopsTheSystemWithItsReason) {
  EXPECT_THAT(CrashOf(Exercise::kLockInInterrupt).message(), MatchesRegex("ThLock:0x[0-9a-f]+"));
  EXPECT_THAT(CrashOf(Exercise::kBlockWhileMasked).message(), MatchesRegex("ThIntr:[0-9]+,1,0,1"));
  // This exercise runs without a terminator, so the returning thread cannot be handed over and
  // `ThreadReturned` aborts with its id.
  EXPECT_THAT(CrashOf(Exercise::kEntryReturnsUnattended).message(), MatchesRegex("ThEx:[0-9]+"));
}

TEST_F(CoreScenario, AStuckWorkLoopIsFoundInTheThreadDump) {
  const rig::CrashLog log = CrashOf(Exercise::kStuckWorkLoop);
  EXPECT_THAT(log.message(), MatchesRegex("No pulse on 0x[0-9a-f]+"));

  std::map<std::string, rig::CrashLog::Thread> threads;
  // Keyed by name; `emplace` keeps the first of two threads with the same name, and `at` below
  // throws, failing the test, when a thread is not in the dump.
  for (const auto& thread : log.threads()) threads.emplace(thread.name, thread);
  EXPECT_TRUE(threads.at("watched").is_current);
  const rig::CrashLog::Thread& main = threads.at("main");
  // 50 is `kRunnerPriority`, which `Run` gives to the main thread before each exercise.
  EXPECT_EQ(main.record.base_priority, 50);
  EXPECT_EQ(main.record.state, 2);
  EXPECT_THAT(image.core().FormatBacktrace(main.backtrace), HasSubstr("MRL_thread_sleep"));
}

TEST_F(CoreScenario, TimeIsChargedToWhoeverSpentIt) {
  namespace channel = kernel::wire::statistics;
  image.Boot();
  // The interrupt row has been counting since before the exercise, so its earlier value is
  // subtracted below.
  const uint64_t irq_before = image.host().reports().Refresh()[channel::kThreadTime]["IRQ"].value;
  image.Run(Exercise::kAccountedWork);
  const rig::Report report = image.host().reports().Refresh();

  const auto about = [](uint64_t microseconds) {
    // The margin is one-sided: for 3'000 microseconds of work it accepts 3'000 to 3'400. Overhead
    // may add a little, but a charge below the work done means that time was lost or given to
    // someone else.
    return AllOf(Ge(microseconds), Le(microseconds + 400));
  };
  EXPECT_THAT(report[channel::kThreadTime]["worker"].value, about(20'000));
  EXPECT_THAT(report[channel::kMaskedTime]["worker"].value, about(3'000));
  EXPECT_THAT(report[channel::kThreadTime]["IRQ"].value - irq_before, about(2'000));
  EXPECT_EQ(report[channel::kTotalStack]["worker"].value, 4096);
  EXPECT_EQ(report[channel::kTotalStack]["IRQ"].value, 4096);
  if (emulated()) EXPECT_THAT(report[channel::kUsedStack]["worker"].value, AllOf(Ge(32), Le(2048)));
}

}  // namespace
