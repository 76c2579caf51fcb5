// The statistics filter on statistics pipe 0 of board 174. The scenario plays the capture filter
// and the consumers through the harness's steps, and stands in for the pipe's computation: it
// writes a window's result registers as the pipe would for the scene, then raises the pipe's
// interrupts. Expectations are worked out by hand from the window rules and the scene.
#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kPipe0 = 0x20000;  // In bank 0.
constexpr uint64_t Word(uint32_t word) { return kPipe0 + 4 * uint64_t{word}; }
/// AE/AWB window w: start and end corners, control.
constexpr uint32_t kAEStart = 4365, kAEEnd = 4373, kAEControl = 4357;
/// Result groups of AE/AWB window w: R, G, B sums and counts of the four pixel filters.
constexpr uint32_t kAERed = 4736, kAEGreen = 4768, kAEBlue = 4800, kAECount = 4832;

constexpr uint64_t Rect(uint64_t x, uint64_t y, uint64_t w, uint64_t h) {
  return x | y << 16 | w << 32 | h << 48;
}
constexpr uint64_t kEnable = 1, kAF = 2 << 8;

enum State : uint64_t { kInitialized = 1, kStopped = 2, kReady = 3, kProcessing = 4 };

/// The flat scene: RGGB, R = 200 left of x = 960 and 600 right of it, G = 400, B = 100; the pipe
/// sums each channel over the 2 x 2 cells of a window (G the mean of Gr and Gb).
struct WindowSums {
  uint32_t red, green, blue, count;
};
WindowSums FlatScene(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  (void)y;
  const uint32_t cellsLeft = x < 960 ? (std::min(x + width, 960u) - x) / 2 : 0;
  const uint32_t cellsRight = width / 2 - cellsLeft;
  const uint32_t rows = height / 2;
  return {(200 * cellsLeft + 600 * cellsRight) * rows, 400 * (width / 2) * rows,
          100 * (width / 2) * rows, (width / 2) * rows};
}

class FEStat : public drv_test::DriverScenario {
 protected:
  void SetUp() override {
    Boot();
    camera.configuration().OnBlockReset([this](uint32_t bits) { resets.push_back(bits); });
    ASSERT_EQ(Step("fsnew", 0), 0u);
    Step("fsinsize", 1920, 1080);
  }
  uint32_t Register(uint64_t offset) {
    return static_cast<uint32_t>(camera.configuration().Peek(offset, 4));
  }
  void Result(uint32_t group, uint32_t window, uint32_t filter, uint32_t value) {
    camera.configuration().Poke(Word(group + 4 * window + filter), 4, value);
  }
  /// What the pipe writes for AE window `w` over `rect`, in pixel filter 0.
  void WindowResults(uint32_t w, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const WindowSums sums = FlatScene(x, y, width, height);
    Result(kAERed, w, 0, sums.red);
    Result(kAEGreen, w, 0, sums.green);
    Result(kAEBlue, w, 0, sums.blue);
    Result(kAECount, w, 0, sums.count);
  }
  void Raise(unsigned source, uint32_t bits) {
    camera.configuration().Raise(source, bits);
    board.RunFor(2ms);
  }
  /// The pipe's completions of a frame with AE windows 0 and 1 and no AF window: the window
  /// events, the DMA of the window records, of histogram 0 and of the colour histogram (both on
  /// after the pipe's reset), and the pipe's done.
  void CompleteFrame() {
    Raise(37, 1u << 16 | 1u << 17);
    Raise(33, 1u << 30);
    Raise(35, 1u << 24 | 1u << 26);
    Raise(56, 1u << 13);
  }
  size_t Count(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  std::vector<uint32_t> resets;
};

TEST_F(FEStat, WindowsAreProgrammedInEngineCoordinatesAndRecordedInTheHeader) {
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
  EXPECT_EQ(Register(Word(kAEStart + 0)), 0u);
  EXPECT_EQ(Register(Word(kAEEnd + 0)), 0x0438'0780u);
  EXPECT_EQ(Register(Word(kAEStart + 1)), 0x021C'03C0u);
  EXPECT_EQ(Register(Word(kAEEnd + 1)), 0x0438'0780u);
  EXPECT_NE(Register(Word(kAEControl + 1)) & 1u << 31, 0u);
  // A window reaching past the frame is cut to it; the read-back answers what was programmed.
  Step("fswin", 2, Rect(1800, 1000, 400, 400), kEnable);
  EXPECT_EQ(Step("fswinget", 2, 0), Rect(1800, 1000, 120, 80));
  // The AF window rules: x at least 12, y at least 4.
  Step("fswin", 0, Rect(0, 0, 100, 100), kEnable | kAF);
  EXPECT_EQ(Step("fswinget", 0, 2), Rect(12, 4, 100, 100));
}

TEST_F(FEStat, AFlatFrameGivesItsWindowSumsToTheExposureAndWhiteBalanceOutputs) {
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
  ASSERT_EQ(Step("fsstart"), 0u);
  EXPECT_EQ(Step("fsstate"), kReady);
  for (uint64_t frame = 1; frame <= 3; ++frame) {
    WindowResults(0, 0, 0, 1920, 1080);
    WindowResults(1, 960, 540, 960, 540);
    ASSERT_EQ(Step("fsframe", frame, 0, 1), 0u);
    board.RunFor(5ms);
    EXPECT_EQ(Step("fsstate"), kProcessing);
    // AE, AWB and all-done expected; AF, LTM and HR not.
    EXPECT_EQ(Step("fsmasks") >> 32, 0x23u);
    CompleteFrame();
    EXPECT_EQ(Step("fsstate"), kReady) << "frame " << frame;
    EXPECT_EQ(Step("fsdrain", 0), 1u);
    EXPECT_EQ(Step("fsdrain", 1), 0u);
    EXPECT_EQ(Step("fsdrain", 2), 1u);
  }
  EXPECT_EQ(Step("fsword", 0, 4), 0x0780'0438u);
  EXPECT_EQ(Step("fsword", 0, 8), 0x03C0'021Cu);
  EXPECT_EQ(Step("fsword", 0, 132) & 0xFFFF, 0x0101u);
  EXPECT_EQ(Step("fsword", 0, 164) & 0xFF, 1u);
  const uint64_t misc = Step("fsword", 0, 992);
  const uint64_t enables = Step("fsword", 0, 172);
  const uint64_t hist1 = Step("fsword", 0, 180) & 0xFFFF;
  const uint64_t hist0B = Step("fsword", 0, 1096) & 0xFFFF;
  const uint64_t H = ((enables & 0xFFFF) != 0 ? 16384 : 0) + ((enables >> 16) != 0 ? 3072 : 0) +
                     (hist0B != 0 ? 3072 : 0) + (hist1 != 0 ? 4096 : 0);
  const uint64_t slot0 = misc + 4736 + H, slot1 = slot0 + 96;
  EXPECT_EQ(Step("fsword", 0, slot0), 207'360'000u);
  EXPECT_EQ(Step("fsword", 0, slot0 + 16), 207'360'000u);
  EXPECT_EQ(Step("fsword", 0, slot0 + 32), 51'840'000u);
  EXPECT_EQ(Step("fsword", 0, slot0 + 48), 518'400u);
  EXPECT_EQ(Step("fsword", 0, slot1), 77'760'000u);
  EXPECT_EQ(Step("fsword", 0, slot1 + 16), 51'840'000u);
  EXPECT_EQ(Step("fsword", 0, slot1 + 32), 12'960'000u);
  EXPECT_EQ(Step("fsword", 0, slot1 + 48), 129'600u);

  // The filter's task asked for 6,144 bytes and, on the real processor, kept a quarter unused.
  Step("fsstop");
  const std::string list = debug.Info("TaskPool");
  const std::optional<task_stacks::Task> task = task_stacks::Find(list, "FEStat0");
  ASSERT_TRUE(task.has_value()) << list;
  EXPECT_EQ(task->asked, 6144u);
  if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used << " used";
  RecordProperty("FEStat0_stack_used", std::to_string(task->used));
}

TEST_F(FEStat, EachFrameMarksItsEnginesStatisticsDMAsRealTime) {
  camera.configuration().OnGo(5, [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  const uint64_t before = Step("fsrtdma", ~uint64_t{0});
  // A streamed frame, then one fed again from memory: both are real-time.
  for (const uint64_t options : {1u, 1u | 2u}) {
    Step("fsframe", 1, 0, options);
    board.RunFor(5ms);
    CompleteFrame();
    ASSERT_EQ(Step("fsstate"), kReady);
  }
  ASSERT_EQ(Step("fsrtdma", ~uint64_t{0}), before + 10);
  constexpr uint64_t kEngine0[] = {10, 22, 23, 25, 24};
  for (uint64_t i = 0; i < 10; ++i) {
    // Channel 0, real-time, flags 0.
    EXPECT_EQ(Step("fsrtdma", before + i), kEngine0[i % 5] | uint64_t{1} << 32) << i;
  }
}

TEST_F(FEStat, TheIBLCGainFollowsTheISPGainAndSaturatesIntoTheCompensationGain) {
  constexpr uint64_t kIBLCGain = kPipe0 + 0xC50 + 4 * 5;
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  struct Case {
    uint64_t isp, iblc, compensation;
  };
  // ISP gain 1.0: (256 << 4) * 0.8858132 + 0.5 = 3628. ISP gain 5000 / 256: 70,865 is beyond
  // 65,535, the ratio (70,865 << 8) / 65,535 = 276 scales the compensation gain 256.
  for (const Case c : {Case{256, 3628, 256}, Case{5000, 65535, 276}}) {
    Step("fsframe", 1, 0, 1 | c.isp << 16 | uint64_t{256} << 32);
    board.RunFor(5ms);
    for (uint64_t channel = 0; channel < 4; ++channel) {
      EXPECT_EQ(Register(kIBLCGain + 4 * channel), c.iblc) << c.isp << " " << channel;
    }
    CompleteFrame();
    ASSERT_EQ(Step("fsstate"), kReady);
    EXPECT_EQ(Step("fsdrain", 0), 1u);
    EXPECT_EQ(Step("fsmetaword", 0, 22), c.compensation) << c.isp;
  }
}

TEST_F(FEStat, FaceWindowsThatAreOffWithoutAFaceAreNotAwaited) {
  // AE window 2 is also the first face AWB window, which is switched off without a face.
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fswin", 2, Rect(0, 0, 960, 540), kEnable);
  Step("fsstart");
  Step("fsframe", 1, 0, 1);
  board.RunFor(5ms);
  Raise(37, 1u << 16);
  Raise(33, 1u << 30);
  Raise(35, 1u << 24 | 1u << 26);
  Raise(56, 1u << 13);
  EXPECT_EQ(Step("fsstate"), kReady);
  EXPECT_EQ(Step("fsdrain", 0), 1u);
}

TEST_F(FEStat, AFrameFromMemoryStartsThePipesSourceAndStopsItAtTheEnd) {
  std::vector<uint32_t> gos;
  camera.configuration().OnGo(
      5, [&](const rig::camera::ConfigurationBlock::LatchedGo& go) { gos.push_back(go.primary); });
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  Step("fsframe", 1, 0, 1 | 2);
  board.RunFor(5ms);
  // Destinations 546 and 548: bits 11 and 13 of the go word's field, which starts at 535.
  ASSERT_EQ(gos, std::vector<uint32_t>{1u << 11 | 1u << 13});
  CompleteFrame();
  EXPECT_EQ(Step("fsstate"), kReady);
  EXPECT_EQ(gos, (std::vector<uint32_t>{1u << 11 | 1u << 13, 0}));
  EXPECT_EQ(Step("fsmeta") >> 8 & 0xFF, 2u);
}

TEST_F(FEStat, TheRawPixelOutputTakesATargetForItsFrameAndGivesItBack) {
  // After a reset the raw output source is 7: a quarter-size output into a buffer of pool 1.
  constexpr uint64_t kOutDMA = 0x90BF0;
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  Step("fsframe", 1, 0, 1);
  board.RunFor(5ms);
  EXPECT_EQ(Step("fsmeta") >> 16, 1u);
  EXPECT_NE(Register(kOutDMA), 0u);
  CompleteFrame();
  EXPECT_EQ(Step("fsstate"), kReady);
  EXPECT_EQ(Step("fsmeta") >> 16, 2u);
}

TEST_F(FEStat, AStopThatTimesOutResetsThePipeAndSetsTheFilterUpAgain) {
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  Step("fsframe", 1, 0, 1);
  board.RunFor(5ms);
  ASSERT_EQ(Step("fsstate"), kProcessing);
  // The frame's DMA done never comes.
  Raise(37, 1u << 16);
  const auto before = board.now();
  Step("fsstop");
  // The time-out counts 250 ticks of 1 ms from the stop.
  EXPECT_GE(board.now() - before, 249ms);
  EXPECT_LT(board.now() - before, 260ms);
  EXPECT_NE(log().find("FEStat0: FEStat HW timeout, forcing stop 6 fc 1"), std::string::npos);
  EXPECT_EQ(resets, std::vector<uint32_t>{1u << 13});
  // The block-reset word of the host interface, 0x2_2BAE_4300, is left clear.
  EXPECT_EQ(camera.processor().host_interface().Read(0x300, 4) & 1u << 13, 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Step("fsstate"), kInitialized);
}

TEST_F(FEStat, AStopTimeOutWithTwoFramesInFlightIsAnsweredToo) {
  Step("fsbank", 1);
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  Step("fsframe", 1, 0, 1);
  Step("fsframe", 2, 1, 1);
  board.RunFor(5ms);
  ASSERT_EQ(Step("fsstate"), 5u);  // ProcessingNext.
  Step("fsstop");
  // Only the first frame was counted: the second is counted once it becomes the current one.
  EXPECT_NE(log().find("FEStat0: FEStat HW timeout, forcing stop 7 fc 1"), std::string::npos);
  board.RunFor(1ms);
  EXPECT_EQ(Step("fsstate"), kInitialized);
  // Both frames' metadata came back.
  EXPECT_EQ(Step("fsmeta") & 0xFF, 4u);
}

TEST_F(FEStat, AMessageWithoutFrameBuffersReleasesWhatItCarries) {
  Step("fsstart");
  const uint64_t before = Step("fsbare") & 0xFF;
  board.RunFor(5ms);
  EXPECT_EQ(Step("fsmeta") & 0xFF, before);
}

TEST_F(FEStat, CommandsKeptWhileStreamingNeverExhaustTheEntriesAndAreFlushedAtStop) {
  Step("fsstart");
  Step("fsflood", 120, 0);
  // 96 entries, of which 8 stay free: the parked commands past 88 push out the oldest.
  EXPECT_EQ(Count("parked command 2 dropped"), 120u - 88u);
  Step("fsstop");
  EXPECT_EQ(Step("fsstate"), kStopped);
  // All entries are back: 96 commands that wait for the next frame find one each.
  Step("fsstart");
  Step("fsframe", 1, 0, 1);
  board.RunFor(5ms);
  Step("fsflood", 96, 1);
  EXPECT_EQ(Count("no command entry left"), 0u);
  Step("fsflood", 1, 1);
  EXPECT_EQ(Count("FEStat0: no command entry left, command 2 dropped"), 1u);
}

TEST_F(FEStat, ABlackLevelOfAnUnusableBitDepthIsRefused) {
  constexpr uint64_t kBLCGain0 = kPipe0 + 0x250 + 4 * 5;
  // 10 bits, white 1023, black 64: white16 = 65535, 2^32 / (65535 - 4096 + 1) = 69905.
  Step("fsblc", 0, 256, 1023 | 64u << 16 | uint64_t{10} << 32);
  EXPECT_EQ(Register(kBLCGain0), (69905u * 256) >> 16);
  Step("fsblc", 0, 256, 1023 | uint64_t{20} << 32);
  EXPECT_NE(log().find("FEStat0: BLC bit depth 20 refused"), std::string::npos);
  EXPECT_EQ(Register(kBLCGain0), (69905u * 256) >> 16);
}

}  // namespace
