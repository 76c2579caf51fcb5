// A list that stops committing half-way, ended through the host by ending its process: the queue is
// aborted in the engine, and the engine's core is reset only where its revision keeps kernels, the
// kernel configuration word asks it to, and the aborted list's TD was the last one it took; the
// next program's call then runs. An engine core that keeps kernels runs nothing else while it holds
// the stalled list's.
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/back_channel.h"

namespace {

using namespace ombrel_scenario;
using Event = ::ombrel::wire::ProgramEventKind;
namespace tm = ::ombrel::wire::tm;

class StalledListBase : public ProgramCalls {
 protected:
  static constexpr uint32_t kStalledPriority = 2, kNextPriority = 4, kCommitted = 2;
  static constexpr unsigned kStalledQueue = 5;  ///< Where the program manager runs priority 2.
  static constexpr uint64_t kStalledCall = 1, kNextCall = 2;

  explicit StalledListBase(uint32_t identity) : ProgramCalls(identity) {}

  /// P, whose TDs also write KeepKernel into the kernel configuration word when `keep` is set.
  uint32_t LoadP(bool keep) {
    const sCBryxCmdProgramLoad loaded = Load([&](PlacedProgram& placed) {
      if (!keep) return;
      const std::span<std::byte> tds = placed.Section(placed.load.tdSection);
      const uint32_t record[] = {td_record::kWordIndex.with(0u, tm::kKernelConfig / 4) |
                                     td_record::kWordsMinusOne.with(0u, 0),
                                 tm::kernel_config::kKeepKernel.mask()};
      // After the header and the record of the operation's range, where P writes only zeros.
      constexpr size_t kFreeRecords = kShortTdHeader + 12;
      for (uint32_t j = 0; j < p::kTds; ++j)
        std::memcpy(tds.data() + j * p::kTdStride + kFreeRecords, record, sizeof record);
    });
    EXPECT_EQ(loaded.header.status, Status::kDone);
    return loaded.mode;
  }

  bool Ended(uint64_t uuid) { return EventsOf(Events(), uuid).size() == 2; }

  /// Calls P on `program` with the list made to stop committing after kCommitted TDs, and runs
  /// until the engine has run those.
  void CallStalled(uint32_t program, uint32_t process, const Buffers& buffers) {
    TaskManager& engine = ombrel.task_manager();
    engine.StallNextList(kCommitted);
    ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, kStalledPriority,
                           kStalledCall)),
              Status::kDone);
    board.RunUntil([&] { return engine.tds_run() == kCommitted; }, 1s, "the stalled list's TDs");
  }

  /// The task manager names the last TD that it took: the stalled list's last committed one.
  void ExpectLastCommittedIsTheStalledLists() {
    TaskManager& engine = ombrel.task_manager();
    const uint32_t last = engine.Peek32(tm::kLastCommitted);
    EXPECT_EQ(tm::last_committed::kNid.in(last), engine.committed_nids()[0]);
    EXPECT_EQ(tm::last_committed::kTdIndex.in(last), kCommitted - 1);
  }
};

struct Case {
  const char* name;
  uint32_t identity;
  bool keep_kernel;  ///< The stalled program's TDs set KeepKernel.
  bool held;         ///< Whether the engine then holds the stalled list's kernel.
  uint64_t core_resets;
};

class StalledList : public StalledListBase, public testing::WithParamInterface<Case> {
 protected:
  StalledList() : StalledListBase(GetParam().identity) {}
};

// The aborted list's TD is the last that the task manager took in every case, so only the engine's
// revision and its KeepKernel bit decide the reset.
TEST_P(StalledList, IsAbortedAndTheNextProgramRuns) {
  const Case& c = GetParam();
  TaskManager& engine = ombrel.task_manager();
  const uint32_t stalled = LoadP(c.keep_kernel), next = LoadP(false);
  const uint32_t ended = CreateProcess(stalled), other = CreateProcess(next);
  const Buffers first = Place(0x21), second = Place(0x42);

  CallStalled(stalled, ended, first);
  board.RunFor(10ms);
  EXPECT_EQ(engine.tds_run(), kCommitted);
  EXPECT_EQ(engine.held_kernel().has_value(), c.held);
  ExpectLastCommittedIsTheStalledLists();

  EXPECT_EQ(Terminate(stalled, ended), Status::kDone);
  board.RunUntil([&] { return Ended(kStalledCall); }, 1s, "the stalled call's end");
  EXPECT_EQ(EventsOf(Events(), kStalledCall), (std::vector{Event::kPushed, Event::kAborted}));
  EXPECT_EQ(engine.aborts(kStalledQueue), 1u);
  EXPECT_EQ(engine.core_resets(), c.core_resets);
  EXPECT_FALSE(engine.held_kernel().has_value());

  ASSERT_EQ(Call(CallOfP(next, other, second.input, second.output, kNextPriority, kNextCall)),
            Status::kDone);
  board.RunUntil([&] { return Ended(kNextCall); }, 1s, "the next call's end");
  EXPECT_EQ(EventsOf(Events(), kNextCall), (std::vector{Event::kPushed, Event::kDone}));
  EXPECT_TRUE(OutputIsRight(second));
  EXPECT_EQ(engine.tds_run(), kCommitted + p::kTds);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, StalledList,
    testing::Values(Case{"KeepingKernels", Engine::kRewinding, true, true, 1},
                    Case{"NotToldToKeepKernels", Engine::kRewinding, false, false, 0},
                    Case{"OfARevisionThatKeepsNone", Engine::kPlain, true, false, 0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class HeldKernel : public StalledListBase {
 protected:
  HeldKernel() : StalledListBase(Engine::kRewinding) {}
};

// A call of another program that waits on another queue behind the held kernel runs once the
// abort has reset the core.
TEST_F(HeldKernel, HoldsBackAWaitingCallUntilTheAbortResetsTheCore) {
  TaskManager& engine = ombrel.task_manager();
  const uint32_t stalled = LoadP(true), next = LoadP(false);
  const uint32_t ended = CreateProcess(stalled), other = CreateProcess(next);
  const Buffers first = Place(0x21), second = Place(0x42);

  CallStalled(stalled, ended, first);
  ASSERT_EQ(Call(CallOfP(next, other, second.input, second.output, kNextPriority, kNextCall)),
            Status::kDone);
  board.RunFor(10ms);
  EXPECT_TRUE(engine.held_kernel().has_value());
  EXPECT_FALSE(Ended(kNextCall));
  ExpectLastCommittedIsTheStalledLists();

  EXPECT_EQ(Terminate(stalled, ended), Status::kDone);
  board.RunUntil([&] { return Ended(kStalledCall) && Ended(kNextCall); }, 1s, "both calls' ends");
  EXPECT_EQ(EventsOf(Events(), kStalledCall), (std::vector{Event::kPushed, Event::kAborted}));
  EXPECT_EQ(EventsOf(Events(), kNextCall), (std::vector{Event::kPushed, Event::kDone}));
  EXPECT_TRUE(OutputIsRight(second));
  EXPECT_EQ(engine.core_resets(), 1u);
  EXPECT_EQ(engine.tds_run(), kCommitted + p::kTds);
}

}  // namespace
