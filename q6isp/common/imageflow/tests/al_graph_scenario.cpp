// Algorithm control as the graph builds, binds and starts it: channel 0 set up in the channel
// controller's order (sensor, hardware, Init to Bind) and started by the graph, the frame history's
// double posting its frames on "ChronelOut" and the flows' doubles taking what algorithm control
// routes and answering with a carrier a frame. Expected values are the scenario's own settings and
// the controller's pipe depth.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using namespace std::chrono_literals;
using graph_test::FlowCount;
using graph_test::FlowField;
using graph_test::FrameCount;
using graph_test::doubles::Op;
using graph_test::doubles::Target;

constexpr uint64_t kChannel = 0, kOtherChannel = 2;
constexpr uint32_t kFrames = 75, kFramesPerSecond = 25;
constexpr auto kFramePeriod = 40ms;
/// The channel controller's depth D, that of "AlgoOutVFlow".
constexpr uint64_t kFlowPipeDepth = 3;
/// Slots 0, 2 and 7 of each carrier hold a reference.
constexpr uint16_t kCarrierSlots = 1u << 0 | 1u << 2 | 1u << 7;
/// The frames: a live semaphore, option bits and a frame kind that must not reach the flow.
constexpr graph_test::doubles::FrameStream kStream{
    .option = 0x19, .frameKind = 2, .syncGroupSize = 2, .captureMode = 3, .liveSemaphore = 1};
constexpr uint16_t kRawWidth = 2592, kRawHeight = 1944;
constexpr uint8_t kRawFormat = 3;

class AlgoControlInGraph : public graph_test::GraphScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("gbgstart"), 0u) << "the graph's filters run their tasks";
    SetFrameSize(kChannel, kRawWidth, kRawHeight, kRawFormat);
    SetStream(kChannel, kFramesPerSecond, kFrames, kStream);
    SetFlow(kCarrierSlots, false);
  }
  /// The channel controller's set-up of the channel, in its order.
  void SetUpChannel() {
    ASSERT_EQ(Step("gasensor", kChannel), 0u);
    ASSERT_EQ(Step("gasethw", kChannel), 0u);
    for (const char* step : {"gainit", "gawaithw", "gamotion", "gasetup", "gabind"}) {
      ASSERT_EQ(Step(step, kChannel), 0u) << step;
    }
  }
  void StartChannel() { ASSERT_EQ(Step("gbstart", kChannel), 0u); }
  /// Until the last frame of the stream has been posted and routed.
  void RunThroughTheStream() { board.RunFor(kFrames * kFramePeriod + 300ms); }

  uint64_t AtFlow(Target flow, FlowCount which) { return FlowFrames(flow, kChannel, which); }
  uint64_t Sent(FrameCount which) { return Frames(kChannel, which); }
  uint64_t Video(FlowField field) { return FlowSetup(Target::kVideoFlow, kChannel, field); }
  uint64_t Still(FlowField field) { return FlowSetup(Target::kStillFlow, kChannel, field); }
  uint64_t BothFlows(Op op) {
    return Calls(Target::kVideoFlow, op, kChannel) | Calls(Target::kStillFlow, op, kChannel) << 32;
  }
  static constexpr uint64_t kOnceEach = 1 | uint64_t{1} << 32;
};

TEST_F(AlgoControlInGraph, RoutesEveryFrameToTheVideoFlowAndGivesEveryBufferBack) {
  SetUpChannel();
  StartChannel();
  RunThroughTheStream();
  EXPECT_EQ(Sent(FrameCount::kPosted), kFrames);
  EXPECT_EQ(Sent(FrameCount::kRefused) + Sent(FrameCount::kStarved), 0u);
  EXPECT_EQ(AtFlow(Target::kVideoFlow, FlowCount::kFrames), kFrames);
  EXPECT_EQ(AtFlow(Target::kVideoFlow, FlowCount::kFramesAsSent), kFrames)
      << "buffers 0-2 as sent, 3-13 empty; number, size, bank and capture mode alone copied";
  EXPECT_EQ(AtFlow(Target::kVideoFlow, FlowCount::kCarriersPosted), kFrames);
  EXPECT_EQ(AtFlow(Target::kStillFlow, FlowCount::kFrames), 0u) << "frames go to the video flow";
  EXPECT_EQ(Step("algdrops", kChannel), 0u);
  EXPECT_EQ(Sent(FrameCount::kSemaphoreSignalled), 0u) << "the frame's semaphore is not ours";
  EXPECT_EQ(Step("algpools", kChannel), 1u) << "metadata, hue maps and carriers all back";
  EXPECT_TRUE(DoublesBuffersBack()) << "every reference the carriers held was released";
  EXPECT_EQ(Step("gbstop", kChannel), 0u);
}

TEST_F(AlgoControlInGraph, CountsADropForEachFrameTheHeldFlowCannotTakeAndStillReleasesIt) {
  SetUpChannel();
  const std::string pipe = debug.Info("FlowAlgoOutVFlow00");
  const size_t at = pipe.find("pool messages = ");
  ASSERT_NE(at, std::string::npos) << pipe;
  uint64_t depth = 0;
  std::from_chars(pipe.data() + at + 16, pipe.data() + pipe.size(), depth);
  ASSERT_EQ(depth, kFlowPipeDepth);

  SetFlow(kCarrierSlots, true);
  StartChannel();
  RunThroughTheStream();
  // The flow holds its first frame; the pipe takes D more; every later frame is dropped.
  EXPECT_EQ(Step("algdrops", kChannel), kFrames - kFlowPipeDepth - 1);
  EXPECT_EQ(Sent(FrameCount::kPosted), kFrames);
  EXPECT_EQ(Sent(FrameCount::kStarved), 0u) << "each dropped frame's buffers came back at once";

  SetFlow(kCarrierSlots, false);
  board.RunFor(300ms);
  // The frame history's double remembers only its latest frames, so what the flow took so late is
  // counted, not compared.
  EXPECT_EQ(AtFlow(Target::kVideoFlow, FlowCount::kFrames), kFlowPipeDepth + 1);
  EXPECT_EQ(Step("algpools", kChannel), 1u);
  EXPECT_TRUE(DoublesBuffersBack());
  EXPECT_EQ(Step("algreset", kChannel), 0u);
  EXPECT_EQ(Step("algdrops", kChannel), 0u) << "Reset clears the channel's drop count";
  EXPECT_EQ(Step("gbstop", kChannel), 0u);
}

TEST_F(AlgoControlInGraph, SetsBothFlowsUpAtTheChannelsStartAndStopsThemAtItsStop) {
  constexpr uint64_t kX = 16, kY = 8, kWidth = 2560, kHeight = 1920;
  SetUpChannel();
  ASSERT_EQ(Step("algcrop", kChannel, kX | kY << 16, kWidth | kHeight << 16), 0u);
  const uint64_t indices = Step("alindex");
  StartChannel();
  EXPECT_EQ(BothFlows(Op::kSetupFlow), kOnceEach);
  EXPECT_EQ(BothFlows(Op::kStartFlow), kOnceEach);
  EXPECT_EQ(Step("algorder", kChannel), 1u)
      << "set up and started by algorithm control's channel start, before the flows' own";
  for (const auto& [field, expected] : std::initializer_list<std::pair<FlowField, uint64_t>>{
           {FlowField::kPplMode, 3},
           {FlowField::kDstEn, 0},
           {FlowField::kMpMode, 0},
           {FlowField::kPassCount, 1},
           {FlowField::kStreamCount, 0},
           {FlowField::kInputX, kX},
           {FlowField::kInputY, kY},
           {FlowField::kInputWidth, kWidth},
           {FlowField::kInputHeight, kHeight},
           {FlowField::kFrameSemaphore, 0},
           {FlowField::kStartPassIndex, 0},
       }) {
    EXPECT_EQ(Video(field), expected) << static_cast<int>(field);
    EXPECT_EQ(Still(field), expected) << static_cast<int>(field);
  }
  EXPECT_EQ(Step("algclien", kChannel), 1u) << "the channel's engine client, FlowIspEngClient00";
  EXPECT_EQ(Step("alindex"), indices + 1) << "one request index of the engine's pool";
  EXPECT_EQ(Video(FlowField::kStartRequestSlot), Still(FlowField::kStartRequestSlot));
  EXPECT_EQ(BothFlows(Op::kUpdateInputConfig), 0u) << "nothing before the first frame";

  board.RunFor(5 * kFramePeriod);
  EXPECT_GE(AtFlow(Target::kVideoFlow, FlowCount::kFrames), 2u);
  EXPECT_EQ(BothFlows(Op::kUpdateInputConfig), kOnceEach) << "at the first frame alone";
  EXPECT_EQ(Video(FlowField::kUpdateWidth), kRawWidth);
  EXPECT_EQ(Video(FlowField::kUpdateHeight), kRawHeight);
  EXPECT_EQ(Video(FlowField::kUpdateFormat), kRawFormat);
  EXPECT_EQ(Still(FlowField::kUpdateFormat), kRawFormat);

  EXPECT_EQ(Step("gbstop", kChannel), 0u);
  EXPECT_EQ(BothFlows(Op::kStopFlow), kOnceEach);
  EXPECT_EQ(BothFlows(Op::kExitFlow), kOnceEach);
  EXPECT_EQ(Step("alindex"), indices) << "the request index is back";
}

TEST_F(AlgoControlInGraph, CopiesTheRawInputToTheScalerWhenItsOutputZeroIsEnabled) {
  constexpr uint64_t kFormat = 0x12, kWidth = 1920, kHeight = 1080;
  SetUpChannel();
  ASSERT_EQ(Step("algscale", kChannel, kWidth | kHeight << 16, kFormat), 0u);
  StartChannel();
  for (const auto& [field, expected] : std::initializer_list<std::pair<FlowField, uint64_t>>{
           {FlowField::kPplMode, 5},
           {FlowField::kDstEn, 0x200},
           {FlowField::kStreamCount, 1},
           {FlowField::kStream0Format, kFormat},
           {FlowField::kStream0Width, kWidth},
           {FlowField::kStream0Height, kHeight},
       }) {
    EXPECT_EQ(Video(field), expected) << static_cast<int>(field);
    EXPECT_EQ(Still(field), expected) << static_cast<int>(field);
  }
  EXPECT_EQ(Step("gbstop", kChannel), 0u);
}

TEST_F(AlgoControlInGraph, AChannelSetUpAgainGetsBlockDriversOnItsNewEngineClient) {
  SetUpChannel();
  EXPECT_EQ(Step("algshado", kChannel), 1u);
  // The controller's tear-down half: the channel's engine client goes with its set-up.
  for (const char* step : {"gbunbind", "gbtear", "gatearhw", "gadeinit"}) {
    ASSERT_EQ(Step(step, kChannel), 0u) << step;
  }
  // Channel 2 set up in between takes the memory that channel 0's old client had.
  ASSERT_EQ(Step("gaup", kOtherChannel), 0u);
  SetUpChannel();
  EXPECT_EQ(Step("algshado", kChannel), 1u) << "no driver left on the old client's shadow";
  EXPECT_EQ(Step("algshado", kOtherChannel), 1u);
  StartChannel();
  board.RunFor(5 * kFramePeriod);
  EXPECT_GE(AtFlow(Target::kVideoFlow, FlowCount::kFramesAsSent), 4u);
  EXPECT_EQ(Step("gbstop", kChannel), 0u);
}

// The channel has a defect-pixel filter, so its settings are computed on the task each frame.
TEST_F(AlgoControlInGraph, RoutingKeepsAQuarterOfItsStackUnusedArm64Only) {
  SetUpChannel();
  StartChannel();
  board.RunFor(10 * kFramePeriod);
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), "AlgoCtrl");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 5120u);
  std::printf("AlgoCtrl asked %zu, used %zu\n", task->asked, task->used);
  EXPECT_GT(task->used, 0u);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
  EXPECT_EQ(Step("gbstop", kChannel), 0u);
}

}  // namespace
