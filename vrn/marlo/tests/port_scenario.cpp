// The framework on the real-time kernel, on the neural engine's board and on the video encoder's.
#include <algorithm>
#include <string>
#include <utility>

#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"
#include "vrn/marlo/tests/wire/probe.h"

namespace {

using namespace std::chrono_literals;
using kernel::wire::ExternalInterrupt;
using marlo_probe::Job;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

// Boots the probe image on one of two boards and judges the port by the text the image logs. The
// test parameter picks the memory map and the image file, the boot argument the probe's job. A
// test then waits for a known line, or lets board time pass, and matches the log against what that
// board should print.
class Port : public rig::Scenario, public testing::WithParamInterface<std::string> {
 protected:
  static bool IsNeuralEngine() { return GetParam() == "ombrel"; }
  static std::string ByBoard(const char* neural_engine, const char* encoder) {
    return IsNeuralEngine() ? neural_engine : encoder;
  }

  void Boot(Job job) {
    image.host().settings().boot_arguments = {std::to_underlying(job)};
    image.Boot();
  }
  // Suits jobs that get as far as the closing line. Shutdown, abort and crash do not, and suspend
  // gets there after a resume, so their tests call Boot() and wait for something else.
  std::string LogOf(Job job) {
    Boot(job);
    image.host().AwaitLog(marlo_probe::kDone);
    return image.host().log().text();
  }

  /// Raises every source once: the masked line and the stray doorbell must not get through.
  void ExpectOnlyEnabledInterrupts() {
    for (const int line : {marlo_probe::kEnabledLine, marlo_probe::kMaskedLine}) {
      image.wrapper().SetLevel(ExternalInterrupt(line), true);
    }
    board.RunUntil(
        [&] {
          return image.wrapper().TimesTaken(ExternalInterrupt(marlo_probe::kEnabledLine)) > 0;
        },
        1s, "the line");
    // The probe's handler counts but does not quiet the line, so the level is dropped here. It may
    // be taken several times before that, so the pattern below accepts any count but zero.
    image.wrapper().SetLevel(ExternalInterrupt(marlo_probe::kEnabledLine), false);
    image.host().RingDoorBell(marlo_probe::kStrayDoorbell);
    image.host().RingDoorBell(marlo_probe::kOwnDoorbell);
    board.RunFor(5ms);
    // Anchored to the end of the log, so the last totals are judged: the masked line must stay at
    // 0 although its level is still up, and the doorbell must count exactly once.
    EXPECT_THAT(image.host().log().text(), ContainsRegex("interrupts [1-9][0-9]* 0 1\n$"));
    EXPECT_FALSE(image.host_interface().interrupt().level());
  }

  rig::MarloBoard image{
      board, IsNeuralEngine() ? vrn::wire::kNeuralEngineBoard : vrn::wire::kVideoEncoderBoard,
      "marlo_probe_" + GetParam()};
};

TEST_P(Port, BootsAndRunsTasksInTheImagesOwnUnits) {
  const std::string log = LogOf(Job::kTasks);
  EXPECT_EQ(image.host().requirements().extra_heap_size, IsNeuralEngine() ? 0 : 12 << 20);
  // Every string is looked for on its own, so their order is not checked. The same queue time-out
  // of 500 lasts 500000 us where a unit is a millisecond and 500 us where it is a microsecond.
  for (const std::string& line : {
           ByBoard("Application : ombrelfw [release]", "Application : cendro2 [release]"),
           ByBoard("Pelor", "kiwan64"),
           ByBoard("page wiring: enabled\nmmu logger : enabled",
                   "page wiring: disabled\nmmu logger : disabled"),
           std::string("Marlo Version: 1.0.0"),
           ByBoard("MAIN: priority 15, stack 16384", "MAIN: priority 20, stack 4096"),
           std::string("reserved name 0\nheap kept 0\n"),
           ByBoard("unknown task 1 after 2400 ms", "unknown task 1 after 0 ms"),
           "count 2, watcher 20003, 8000000f after " + ByBoard("500000 us", "500 us"),
           std::string("exchanged = 300"),
           std::string("| TASKTERMINATOR"),
       }) {
    EXPECT_THAT(log, HasSubstr(line));
  }
}

// As from a read-only memory: the initialised data is loaded at the end of the text, nothing is
// loaded where it runs, and what the loader leaves unwritten holds garbage. The platform's copy and
// its clearing make the start all the same, page tables included.
TEST_P(Port, StartsFromDataCopiedOutOfTheTextArm64Only) {
  const rig::ElfFile& file = image.core().file();
  // The section's offset in the loaded image, moved to the file's own base. With a base of 0 and
  // an image loaded at 0xB0000000, a section at 0xB0100000 gives 0x100000.
  const uint64_t data =
      file.base() + (image.core().Section("__data").address - image.core().image().load_address);
  const auto segment = std::ranges::find(file.segments(), data, &Elf64_Phdr::p_vaddr);
  ASSERT_NE(segment, file.segments().end());
  EXPECT_LT(segment->p_paddr, data);
  EXPECT_EQ(segment->p_paddr, file.Symbol("__data_copy")->address);

  // Must come before the boot. If the start did not clear its zeroed data, the second start word
  // would print as a5a5a5a5.
  image.loader().PoisonUnloaded(std::byte{0xA5});
  const std::string log = LogOf(Job::kTasks);
  EXPECT_THAT(log, HasSubstr("start words 5eed0da7 0\n"));
  EXPECT_THAT(log, HasSubstr("Marlo Version: 1.0.0"));
  EXPECT_THAT(log, HasSubstr("exchanged = 300"));
}

// With three iterations of 2 ms, one has expired when the probe looks after 3 ms, so 2 are to go.
// The third comes at 6 ms and leaves the timer stopped without a call to stop it.
TEST_P(Port, ACountedTimerStopsByItself) {
  const std::string log = LogOf(Job::kTimers);
  EXPECT_THAT(log, HasSubstr("no iterations -1"));
  EXPECT_THAT(log, HasSubstr("started = YES [2 to go]"));
  EXPECT_THAT(log, HasSubstr("expired at 2 4 6, started 0"));
}

TEST_P(Port, JobsRunInOrder) {
  // A null job is reported and does not keep the second from running. The job given to a task
  // without slots completes with -1, and no line says that it ran.
  EXPECT_THAT(LogOf(Job::kJobs),
              ContainsRegex("first runs\nfirst of 1 done: 0\n.*JobTask Got Null Job\n+"
                            "second runs\nsecond of 2 done: 0\nunlucky of 3 done: -1\n"));
}

TEST_P(Port, HostMemoryAndTheLargeHeap) {
  const std::string log = LogOf(Job::kMemory);
  // The released block is out of reach on the board with page wiring and still resolves on the one
  // without.
  EXPECT_THAT(log, HasSubstr("reachable 1, after its release " + ByBoard("0", "1")));
  EXPECT_THAT(log, HasSubstr("exhausted 1, reusable 1"));
  if (IsNeuralEngine()) EXPECT_THAT(log, HasSubstr("on a line 1"));
}

TEST_P(Port, InterruptsReachTheirHandlers) {
  LogOf(Job::kInterrupts);
  ExpectOnlyEnabledInterrupts();
}

TEST_P(Port, ResumesWithTheSameLinesEnabled) {
  Boot(Job::kSuspend);
  image.PowerOffWhenStopped();
  // Had Suspend() returned early, the closing line would have followed some 5 ms later. After 50
  // ms the hook's line must still be the last.
  board.RunFor(50ms);
  EXPECT_THAT(image.host().log().text(), testing::EndsWith("hook 0\n"));
  image.Resume();
  image.host().AwaitLog(marlo_probe::kDone);
  EXPECT_THAT(image.host().log().text(), HasSubstr("hook 0\nhook 1\n"));
  ExpectOnlyEnabledInterrupts();
}

TEST_P(Port, ShutdownIsFinal) {
  Boot(Job::kShutdown);
  board.RunUntil([&] { return image.host().stopped(); }, 1s, "the shutdown");
  board.RunFor(50ms);
  // The probe prints this line when a job returns, so its absence shows that Shutdown() did not.
  EXPECT_THAT(image.host().log().text(), Not(HasSubstr(marlo_probe::kDone)));
}

TEST_P(Port, AnAbortIsAnnouncedOnTheTerminal) {
  image.core().ExpectStop();
  Boot(Job::kAbort);
  image.host().AwaitLog("Exception:  Error getting exception frame");
}

TEST_P(Port, AFaultPrintsItsRegistersArm64Only) {
  image.core().ExpectStop();
  Boot(Job::kCrash);
  image.host().AwaitLog("  lr    0x");
  // The job writes to address 0, hence the fault address of sixteen zeros.
  EXPECT_THAT(image.host().log().text(),
              ContainsRegex("Exception:  Thread 0x[0-9a-f]+ \\(MAIN\\)\n\n\tCall stack:\n(  "
                            "0x[0-9A-F]{8,}\n)+\n\tRegisters:\n"
                            ".*  far   0x0{16}  esr   0x[0-9A-F]{16}\n\n"));
  // Every pair line, in order and nothing between them, up to the link register's.
  const std::string value = "0x[0-9A-F]{16}";
  std::string pairs;
  for (const char* line :
       {"  x0    V  x1    V\n", "  x2    V  x3    V\n", "  x4    V  x5    V\n",
        "  x6    V  x7    V\n", "  x8    V  x9    V\n", "  x10   V  x11   V\n",
        "  x12   V  x13   V\n", "  x14   V  x15   V\n", "  x16   V  x17   V\n",
        "  x18   V  x19   V\n", "  x20   V  x21   V\n", "  x22   V  x23   V\n",
        "  x24   V  x25   V\n", "  x26   V  x27   V\n", "  x28   V  x29   V\n"}) {
    // Each V becomes the pattern of a value and other characters are kept, so the column spacing
    // is checked too.
    for (const char* c = line; *c != '\0'; ++c) pairs += *c == 'V' ? value : std::string(1, *c);
  }
  EXPECT_THAT(image.host().log().text(),
              ContainsRegex("esr   " + value + "\n\n" + pairs + "  lr    0x"));
}

INSTANTIATE_TEST_SUITE_P(Marlo, Port, testing::Values("ombrel", "cendro"),
                         [](const auto& info) { return info.param; });

}  // namespace
