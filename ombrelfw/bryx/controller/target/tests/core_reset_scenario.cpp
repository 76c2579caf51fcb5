// A list that stops committing half-way, ended through the host by ending its process: the queue is
// aborted in the engine, and the engine's core is reset where it keeps kernels and the aborted
// list's TD was the last one it took; the next program's call then runs. An engine core that keeps
// kernels runs nothing else while it holds the stalled list's.
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/back_channel.h"

namespace {

using namespace ombrel_scenario;
using Event = ::ombrel::wire::ProgramEventKind;
namespace tm = ::ombrel::wire::tm;

struct Case {
  const char* name;
  uint32_t identity;
  bool keep_kernel;  ///< The stalled program's TDs set KeepKernel.
  uint64_t core_resets;
};

class StalledList : public ProgramCalls, public testing::WithParamInterface<Case> {
 protected:
  static constexpr uint32_t kStalledPriority = 2, kNextPriority = 4, kCommitted = 2;
  static constexpr uint64_t kStalledCall = 1, kNextCall = 2;

  StalledList() : ProgramCalls(GetParam().identity) {}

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
};

TEST_P(StalledList, IsAbortedAndTheNextProgramRuns) {
  const Case& c = GetParam();
  TaskManager& engine = ombrel.task_manager();
  const uint32_t stalled = LoadP(c.keep_kernel), next = LoadP(false);
  const uint32_t ended = CreateProcess(stalled), other = CreateProcess(next);
  const Buffers first = Place(0x21), second = Place(0x42);

  engine.StallNextList(kCommitted);
  ASSERT_EQ(
      Call(CallOfP(stalled, ended, first.input, first.output, kStalledPriority, kStalledCall)),
      Status::kDone);
  board.RunUntil([&] { return engine.tds_run() == kCommitted; }, 1s, "the stalled list's TDs");
  ASSERT_EQ(Call(CallOfP(next, other, second.input, second.output, kNextPriority, kNextCall)),
            Status::kDone);
  board.RunFor(10ms);
  const bool held = c.core_resets != 0;
  EXPECT_EQ(engine.held_kernel().has_value(), held);
  EXPECT_EQ(Ended(kNextCall), !held);
  // The task manager names the last TD that it took: the stalled list's second, or else the next
  // call's last.
  const uint32_t last = engine.Peek32(tm::kLastCommitted);
  EXPECT_EQ(tm::last_committed::kNid.in(last), engine.committed_nids()[held ? 0 : 1]);
  EXPECT_EQ(tm::last_committed::kTdIndex.in(last), held ? kCommitted - 1 : p::kTds - 1);

  EXPECT_EQ(Terminate(stalled, ended), Status::kDone);
  board.RunUntil([&] { return Ended(kStalledCall) && Ended(kNextCall); }, 1s, "both calls' ends");
  EXPECT_EQ(EventsOf(Events(), kStalledCall), (std::vector{Event::kPushed, Event::kAborted}));
  EXPECT_EQ(EventsOf(Events(), kNextCall), (std::vector{Event::kPushed, Event::kDone}));
  EXPECT_TRUE(OutputIsRight(second));
  EXPECT_EQ(engine.core_resets(), c.core_resets);
  EXPECT_FALSE(engine.held_kernel().has_value());
  EXPECT_EQ(engine.tds_run(), kCommitted + p::kTds);
}

INSTANTIATE_TEST_SUITE_P(Engines, StalledList,
                         testing::Values(Case{"KeepingKernels", Engine::kRewinding, true, 1},
                                         Case{"NotToldToKeepKernels", Engine::kRewinding, false, 0},
                                         Case{"OfARevisionThatKeepsNone", Engine::kPlain, true, 0}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
