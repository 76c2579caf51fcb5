// The frame-history and flow doubles on their bench, outside the graph: frames come at their
// cadence of virtual time, a full pipe refuses them, the stream ends at its count or its stop; the
// flow checks what it is routed, answers each frame with a carrier whose references sit in the
// slots asked for, and, holding, lets its input fill; every buffer comes back.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using namespace std::chrono_literals;
using graph_test::FlowCount;
using graph_test::FrameCount;

// Drives the bench steps of "rgdmake" and its siblings and unpacks their answers; virtual time
// passes in RunFor, so a result that a task produces is read only after a further run.
class GraphDoubles : public graph_test::GraphScenario {
 protected:
  // The rate goes in the low 32 bits and the frame count in the high 32, as the step unpacks them.
  // A failed ASSERT here leaves only this helper, not the calling test.
  void Start(uint32_t fps, uint32_t count) {
    const uint64_t word = graph_test::stream_word::kOption.of(0x19) |
                          graph_test::stream_word::kFrameKind.of(2) |
                          graph_test::stream_word::kSyncGroupSize.of(2) |
                          graph_test::stream_word::kLiveSemaphore.mask();
    ASSERT_EQ(Step("rgdstart", fps | uint64_t{count} << 32, word), 0u);
  }
  uint64_t Posted() { return Frames(kChannel, FrameCount::kPosted); }
  uint64_t Refused() { return Frames(kChannel, FrameCount::kRefused); }
  // "rgdroute" and "rgdcarr" each answer two 32-bit counts in one word: frames routed below frames
  // refused, and carriers below references.
  uint32_t Low(uint64_t word) { return static_cast<uint32_t>(word); }
  uint32_t High(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

  // Must equal the channel that the bench steps bind, since the frame counts are kept per channel.
  static constexpr uint64_t kChannel = 1;
  // One bit for each of the five conditions that "rgdfull" answers.
  static constexpr uint64_t kAllBack = 0x1F;
};

TEST_F(GraphDoubles, FramesComeAtTheirCadenceAndAFullPipeRefusesThem) {
  Boot();
  ASSERT_EQ(Step("rgdmake"), 0u);
  Start(25, 10);
  board.RunFor(100ms);
  EXPECT_EQ(Posted(), 2u) << "at 40 and 80 ms";
  // Now at 220 ms: the frames of 120 and 160 ms fill the pipe, so the next finds no room.
  board.RunFor(120ms);
  EXPECT_EQ(Posted(), 4u) << "the pipe holds four";
  EXPECT_EQ(Refused(), 1u) << "the fifth, at 200 ms";
  // An answer of exactly 4 also says that the high word is zero: the flow's input refused none.
  EXPECT_EQ(Step("rgdroute", 4), 4u);
  // Lets the flow's task work through its input before its counters are read.
  board.RunFor(10ms);
  EXPECT_EQ(Step("rgdflow", static_cast<uint64_t>(FlowCount::kFrames)), 4u);
  EXPECT_EQ(Step("rgdflow", static_cast<uint64_t>(FlowCount::kFramesAsSent)), 4u);
  const uint64_t carriers = Step("rgdcarr");
  EXPECT_EQ(Low(carriers), 4u);
  EXPECT_EQ(High(carriers), 12u) << "slots 0, 2 and 7 of each";
  // Far past the tenth frame's time of 400 ms. Nothing drains the pipe meanwhile, so some of these
  // frames are refused, and only the sum with the posted ones is fixed.
  board.RunFor(400ms);
  (void)Step("rgdroute", 10);
  board.RunFor(10ms);
  (void)Step("rgdcarr");
  EXPECT_EQ(Posted() + Refused(), 10u) << "ten frames, then the stream ends";
  board.RunFor(200ms);
  EXPECT_EQ(Posted() + Refused(), 10u);
  EXPECT_EQ(Frames(kChannel, FrameCount::kStarved), 0u);
  EXPECT_EQ(Frames(kChannel, FrameCount::kSemaphoreSignalled), 0u);
  EXPECT_EQ(Step("rgdfull"), kAllBack);
}

TEST_F(GraphDoubles, AStopEndsTheFramesAndAHeldFlowLetsItsInputFill) {
  Boot();
  ASSERT_EQ(Step("rgdmake"), 0u);
  ASSERT_EQ(Step("rgdhold", 1), 0u);
  Start(50, 100);
  board.RunFor(90ms);
  EXPECT_EQ(Posted(), 4u) << "at 20, 40, 60 and 80 ms";
  const uint64_t first = Step("rgdroute", 4);
  board.RunFor(10ms);
  EXPECT_EQ(Low(first), 4u);
  board.RunFor(60ms);
  // Frames of 100, 120 and 140 ms wait here. The flow keeps one of the first four and three stay
  // in its pipe, so one more fits and two are refused.
  const uint64_t second = Step("rgdroute", 4);
  EXPECT_EQ(Low(second), 1u) << "the flow holds one frame and its pipe four";
  EXPECT_EQ(High(second), 2u);
  ASSERT_EQ(Step("rgdstop"), 0u);
  const uint64_t stopped = Posted() + Refused();
  board.RunFor(100ms);
  EXPECT_EQ(Posted() + Refused(), stopped) << "no frame after the stop";
  ASSERT_EQ(Step("rgdhold", 0), 0u);
  board.RunFor(10ms);
  // Four from the first routing and one from the second; the refused two never reached the flow.
  EXPECT_EQ(Step("rgdflow", static_cast<uint64_t>(FlowCount::kFrames)), 5u);
  EXPECT_EQ(Step("rgdflow", static_cast<uint64_t>(FlowCount::kFramesAsSent)), 5u);
  (void)Step("rgdroute", 10);
  // The carrier pipe holds four, fewer than the five frames answered, so it is drained twice with
  // a run between.
  board.RunFor(10ms);
  (void)Step("rgdcarr");
  board.RunFor(10ms);
  (void)Step("rgdcarr");
  EXPECT_EQ(Step("rgdfull"), kAllBack);
}

TEST_F(GraphDoubles, Arm64OnlyTheDoublesTasksKeepAQuarterOfTheirStacks) {
  Boot();
  ASSERT_EQ(Step("rgdmake"), 0u);
  Start(50, 8);
  board.RunFor(100ms);
  (void)Step("rgdroute", 8);
  board.RunFor(100ms);
  (void)Step("rgdroute", 8);
  board.RunFor(10ms);
  (void)Step("rgdcarr");
  const std::string listing = debug.Info("TaskPool");
  // Each size is what the task is expected to have asked for, in bytes.
  for (const auto& [name, size] :
       {std::pair{"RgdChronel", 4096u}, std::pair{"RgdChronelClock", 2048u},
        std::pair{"RgdVFlow", 4096u}}) {
    const std::optional<task_stacks::Task> task = task_stacks::Find(listing, name);
    // Must stop the test when a task is missing, because the lines below dereference it.
    ASSERT_TRUE(task.has_value()) << name;
    EXPECT_EQ(task->asked, size) << name;
    std::printf("%-16s asked %5u, used %5zu\n", name, size, task->used);
    EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << name;
  }
}

}  // namespace
