// The statistics filter on statistics pipe 0 of board 174. The scenario plays the capture filter
// and the consumers through the harness's steps. The flat scene runs through the statistics
// pipe's model; the other cases raise the pipe's interrupts themselves, to place each
// completion. Expectations are worked out by hand from the window rules and the scene.
#include <chrono>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/cores/generic_timer.h"
#include "rig/devices/camera/configuration_jobs.h"
#include "rig/devices/camera/statistics_pipes.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kPipe0 = 0x20000;  // In bank 0.
constexpr uint64_t Word(uint32_t word) { return kPipe0 + 4 * uint64_t{word}; }
/// AE/AWB window w: start and end corners, control.
constexpr uint32_t kAEStart = 4365, kAEEnd = 4373, kAEControl = 4357;
/// AF window w: start and end corners.
constexpr uint32_t kAfStart = 4404, kAfEnd = 4420;
/// A corner word: x low, y high.
constexpr uint32_t Corner(uint32_t x, uint32_t y) { return x | y << 16; }
constexpr uint64_t Rect(uint64_t x, uint64_t y, uint64_t w, uint64_t h) {
  return x | y << 16 | w << 32 | h << 48;
}
constexpr uint64_t kEnable = 1, kAF = 2 << 8;

enum State : uint64_t { kOff = 0, kInitialized = 1, kStopped = 2, kReady = 3, kProcessing = 4 };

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
  /// A streamed frame with AE windows 0 and 1 and the AF windows of `afBits`, completed by the
  /// pipe's events; its statistics go out on output 0.
  void StreamedFrame(uint64_t frame, uint32_t afBits) {
    Step("fsframe", frame, 0, 1);
    board.RunFor(5ms);
    CompleteFrame();
    Raise(39, afBits);
    ASSERT_EQ(Step("fsstate"), kReady);
    ASSERT_EQ(Step("fsdrain", 0), 1u);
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
  // The statistics pipe computes the windows of each frame that source 5 reads from memory.
  rig::camera::ConfigurationJobs jobs{board, camera.banks()};
  camera.statistics().FeedFromInputDmas(jobs, 10ms);
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
  ASSERT_EQ(Step("fsstart"), 0u);
  EXPECT_EQ(Step("fsstate"), kReady);
  // Control byte A, fed from memory, the scene, the capture filter's two semaphores.
  constexpr uint64_t kFlatFrame = 1 | 2 | 4 | 16;
  for (uint64_t frame = 1; frame <= 10; ++frame) {
    ASSERT_EQ(Step("fsframe", frame, 0, kFlatFrame), 0u);
    // 30 frames a second.
    board.RunFor(33333us);
    EXPECT_EQ(Step("fsstate"), kReady) << "frame " << frame;
    // The first semaphore says the frame was taken; the second is for frames without a
    // statistics buffer.
    EXPECT_EQ(Step("fssem"), 1u) << "frame " << frame;
    EXPECT_EQ(Step("fsdrain", 0), 1u);
    EXPECT_EQ(Step("fsdrain", 1), 0u);
    EXPECT_EQ(Step("fsdrain", 2), 1u);
  }
  // Each frame started source 5 towards destinations 546 and 548 (bits 11 and 13 of the go
  // word's field, which starts at 535) and stopped it at its end; the pipe read the frame
  // through the raw input DMA.
  ASSERT_EQ(jobs.runs().size(), 20u);
  for (size_t i = 0; i < jobs.runs().size(); ++i) {
    EXPECT_EQ(jobs.runs()[i].go.source, 5u);
    EXPECT_EQ(jobs.runs()[i].go.primary, i % 2 == 0 ? 1u << 11 | 1u << 13 : 0u) << i;
  }
  EXPECT_EQ(camera.statistics().frames(0), 10u);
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

TEST_F(FEStat, WindowsMoveIntoAnActiveCropAndScaleByThePreScale) {
  // Crop (100, 60, 1280 x 720) of the 1920 x 1080 input, both pre-scales 0.5: the engine's frame
  // is 640 x 360.
  Step("fscrop", Rect(100, 60, 1280, 720));
  ASSERT_EQ(Step("fsprescale", 0x8000, 0x8000), 0u);
  struct Case {
    uint64_t rect;
    uint32_t x0, y0, x1, y1;  // Programmed corners.
    uint64_t readBack;
  };
  // Into the crop (x - 100, y - 60), then halved; the AE/AWB corner fields hold multiples of 4.
  // A window past the crop ends at its edge; one left of it and above it starts at its corner.
  // The read-back scales the programmed corners back and adds the crop's origin.
  const Case cases[] = {
      {Rect(300, 200, 800, 400), 100, 68, 500, 268, Rect(300, 196, 800, 400)},
      {Rect(1000, 600, 1000, 600), 448, 268, 640, 360, Rect(996, 596, 384, 184)},
      {Rect(0, 0, 200, 100), 0, 0, 48, 20, Rect(100, 60, 96, 40)},
  };
  for (uint32_t w = 0; w < 3; ++w) {
    Step("fswin", w, cases[w].rect, kEnable);
    EXPECT_EQ(Register(Word(kAEStart + w)), Corner(cases[w].x0, cases[w].y0)) << w;
    EXPECT_EQ(Register(Word(kAEEnd + w)), Corner(cases[w].x1, cases[w].y1)) << w;
    EXPECT_EQ(Step("fswinget", w, 0), cases[w].readBack) << w;
  }
  // An AF window: at (100, 70) in the engine's frame, 400 x 200; y aligned down to 68.
  Step("fswin", 3, Rect(300, 200, 800, 400), kEnable | kAF);
  EXPECT_EQ(Register(Word(kAfStart + 3)), Corner(100, 68));
  EXPECT_EQ(Register(Word(kAfEnd + 3)), Corner(500, 268));
  // Near the crop's right and bottom edges the AF margins hold: 24 and 8 inside the sizes, 12
  // and 58 from the edges. (1200, 700, 400, 100) lies at (1100, 640, 180, 80) in the crop: xs 550,
  // ys 320, ws 92 cut to 640 - 548 - 24 = 68, hs 40 cut to 360 - 320 - 8 = 32; x 548, y 320, then
  // y limited to (360 - 32 - 58) & ~3 = 268.
  Step("fswin", 4, Rect(1200, 700, 400, 100), kEnable | kAF);
  EXPECT_EQ(Register(Word(kAfStart + 4)), Corner(548, 268));
  EXPECT_EQ(Register(Word(kAfEnd + 4)), Corner(548 + 68, 268 + 32));
}

TEST_F(FEStat, TheFloatingAFWindowFollowsItsWindowAndIsRecordedEachFrame) {
  constexpr uint64_t kFloatingIndex = 256, kFloatingSize = 260;
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
  Step("fswin", 5, Rect(200, 100, 400, 300), kEnable | kAF);
  Step("fsstart");
  uint64_t frame = 0;
  const auto runFrame = [&] { StreamedFrame(++frame, 1u << 5); };
  // The lowest bit of the mask names the window; its rectangle is what the engine holds.
  Step("fsfloat", 1u << 5 | 1u << 9);
  runFrame();
  EXPECT_EQ(Step("fsword", 0, kFloatingIndex), 5u);
  EXPECT_EQ(Step("fsword", 0, kFloatingSize), 400u << 16 | 300);
  EXPECT_EQ(Register(Word(kAfStart + 5)), Corner(200, 100));
  EXPECT_EQ(Register(Word(kAfEnd + 5)), Corner(600, 400));
  // Moving that window moves the floating one with it.
  Step("fswin", 5, Rect(800, 500, 200, 100), kEnable | kAF);
  runFrame();
  EXPECT_EQ(Step("fsword", 0, kFloatingSize), 200u << 16 | 100);
  EXPECT_EQ(Register(Word(kAfStart + 5)), Corner(800, 500));
  EXPECT_EQ(Register(Word(kAfEnd + 5)), Corner(1000, 600));
  // A zero mask: no floating window from the next frame on.
  Step("fsfloat", 0);
  runFrame();
  EXPECT_EQ(Step("fsword", 0, kFloatingIndex), 0xFFFF'FFFFu);
  EXPECT_EQ(Step("fsword", 0, kFloatingSize), 0u);
}

TEST_F(FEStat, WithoutAFaceTheFaceAFWindowKeepsItsHomeRectangle) {
  constexpr uint64_t kFaceIndex = 250, kFaceSize = 252, kFaceRegion = 272, kFaceWindow = 276,
                     kFaceWindowSize = 280;
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
  Step("fswin", 7, Rect(400, 300, 200, 200), kEnable | kAF);
  Step("fsface", 7, 4096);
  Step("fsstart");
  uint64_t frame = 0;
  const auto runFrame = [&] { StreamedFrame(++frame, 1u << 7); };
  // No region-of-interest service gives a face: the window stays at its home rectangle, the
  // face fields are 0 and the window's own position is recorded.
  runFrame();
  EXPECT_EQ(Step("fsword", 0, kFaceIndex) & 0xFFFF, 7u);
  EXPECT_EQ(Step("fsword", 0, kFaceSize), 0u);
  EXPECT_EQ(Step("fsword", 0, kFaceRegion), 0u);
  EXPECT_EQ(Step("fsword", 0, kFaceWindow), Corner(400, 300));
  EXPECT_EQ(Step("fsword", 0, kFaceWindowSize), 0u);
  EXPECT_EQ(Register(Word(kAfStart + 7)), Corner(400, 300));
  EXPECT_EQ(Register(Word(kAfEnd + 7)), Corner(600, 500));
  // Moving the window moves its home, which each frame programs again.
  Step("fswin", 7, Rect(1000, 600, 300, 100), kEnable | kAF);
  runFrame();
  EXPECT_EQ(Step("fsword", 0, kFaceWindow), Corner(1000, 600));
  EXPECT_EQ(Register(Word(kAfStart + 7)), Corner(1000, 600));
  EXPECT_EQ(Register(Word(kAfEnd + 7)), Corner(1300, 700));
  // No face window: index 65535 and the fields cleared.
  Step("fsface", 65535, 4096);
  runFrame();
  EXPECT_EQ(Step("fsword", 0, kFaceIndex) & 0xFFFF, 65535u);
  EXPECT_EQ(Step("fsword", 0, kFaceWindow), 0u);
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
    EXPECT_EQ(Step("fsmgain", 0), c.compensation) << c.isp;
  }
}

TEST_F(FEStat, TheSensorsTuningChoosesTheStatisticsDecimation) {
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  // The IMX314's tuning halves the width in its configuration 4 only.
  struct Case {
    uint64_t configuration, shifts;
  };
  uint64_t frame = 0;
  for (const Case c : {Case{4, 0x0001}, Case{4, 0x0001}, Case{3, 0x0000}}) {
    Step("fssensor", 0x314, c.configuration);
    Step("fsframe", ++frame, 0, 1);
    board.RunFor(5ms);
    CompleteFrame();
    ASSERT_EQ(Step("fsstate"), kReady);
    ASSERT_EQ(Step("fsdrain", 0), 1u);
    // Header bytes 182 and 183: the horizontal and vertical shift of the frame.
    EXPECT_EQ(Step("fsword", 0, 180) >> 16, c.shifts) << frame;
  }
}

TEST_F(FEStat, AFrameInTwoPartsCompletesAtItsSecondPart) {
  constexpr uint64_t kTwoParts = 8;
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  Step("fsframe", 1, 0, 1 | kTwoParts);
  board.RunFor(5ms);
  CompleteFrame();
  EXPECT_EQ(Step("fsstate"), kProcessing);
  EXPECT_EQ(Step("fsdrain", 0), 1u) << "the first part's statistics go out";
  CompleteFrame();
  EXPECT_EQ(Step("fsstate"), kReady);
  // A frame in one part again completes at once.
  Step("fsframe", 2, 0, 1);
  board.RunFor(5ms);
  CompleteFrame();
  EXPECT_EQ(Step("fsstate"), kReady);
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
  // Destination 546 then takes the output of channel 0's front-end processor, input 9, in place
  // of the memory input 4 that routing source 5 chose.
  constexpr uint64_t kStatisticsInputA = 0x4E4;
  EXPECT_EQ(Register(kStatisticsInputA), 9u);
  CompleteFrame();
  EXPECT_EQ(Step("fsstate"), kReady);
  EXPECT_EQ(gos, (std::vector<uint32_t>{1u << 11 | 1u << 13, 0}));
  EXPECT_EQ(Step("fsmeta") >> 8 & 0xFF, 2u);
}

TEST_F(FEStat, AFrameWithoutAStatisticsBufferIsStillRoutedAndSignalled) {
  // The phase-detection control word of pipe 0 in bank 0; bit 0 bypasses the block.
  constexpr uint64_t kPdpControl = kPipe0 + 0x90;
  Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
  Step("fsstart");
  ASSERT_EQ(Step("fsholdstats", 1), 3u);
  camera.banks().bank(0).Poke32(kPdpControl, 0);
  // Streamed, with the capture filter's two semaphores.
  Step("fsframe", 1, 0, 16);
  board.RunFor(5ms);
  // Skipped, and programmed as far as it goes: both semaphores, the phase-detection block
  // bypassed without a sensor description, the statistics input selected.
  EXPECT_EQ(Step("fssem"), 3u);
  EXPECT_EQ(camera.banks().bank(0).Peek32(kPdpControl) & 1u, 1u);
  EXPECT_EQ(Register(0x4E4), 9u);
  Step("fsholdstats", 0);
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

/// The completion set-up: AE windows 0 and 1, AWB window 4, AF windows 0 and 1, histogram 0 off;
/// the statistics pipe's model computes each frame that source 5 reads from memory.
class FEStatCompletion : public FEStat {
 protected:
  static constexpr uint64_t kAWB = 1 << 8;
  static constexpr uint64_t kFlatFrame = 1 | 2 | 4;  // Control byte A, fed from memory, the scene.

  void SetUp() override {
    FEStat::SetUp();
    // The block reset also reaches the pipes' model, as the board wires it.
    camera.configuration().OnBlockReset([this](uint32_t bits) {
      resets.push_back(bits);
      if ((bits & 1u << 13) != 0) camera.statistics().BlockReset(0);
    });
    camera.statistics().FeedFromInputDmas(jobs, 10ms);
  }
  void SetUpWindows() {
    Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
    Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
    Step("fswin", 4, Rect(0, 0, 960, 540), kEnable | kAWB);
    Step("fswin", 0, Rect(100, 100, 400, 400), kEnable | kAF);
    Step("fswin", 1, Rect(600, 100, 400, 400), kEnable | kAF);
    Step("fscomp", 5, 0);
  }

  /// The flat scene as the sensor delivers it: RGGB, R = 200 left of x = 960 and 600 right of
  /// it, Gr = Gb = 400, B = 100.
  static rig::camera::StatisticsPipes::Frame FlatFrame() {
    rig::camera::StatisticsPipes::Frame frame{.width = 1920, .height = 1080};
    frame.samples.resize(size_t{frame.width} * frame.height);
    for (uint32_t y = 0; y < frame.height; ++y) {
      for (uint32_t x = 0; x < frame.width; ++x) {
        const bool red = y % 2 == 0 && x % 2 == 0, blue = y % 2 == 1 && x % 2 == 1;
        frame.samples[size_t{y} * frame.width + x] = red ? (x < 960 ? 200 : 600) : blue ? 100 : 400;
      }
    }
    return frame;
  }

  rig::camera::ConfigurationJobs jobs{board, camera.banks()};
};

TEST_F(FEStatCompletion, AStopThatTimesOutResetsThePipeAndSetsTheFilterUpAgain) {
  SetUpWindows();
  ASSERT_EQ(Step("fsstart"), 0u);
  // A frame completes through the model: AE, AWB and AF statistics, one message each.
  ASSERT_EQ(Step("fsframe", 1, 0, kFlatFrame), 0u);
  board.RunFor(33ms);
  ASSERT_EQ(Step("fsstate"), kReady);
  for (const uint64_t output : {0u, 1u, 2u}) EXPECT_EQ(Step("fsdrain", output), 1u) << output;
  // The next frame's DMA done never comes.
  camera.statistics().SuppressOnce(0, rig::camera::StatisticsPipes::Status::kDma, 30);
  ASSERT_EQ(Step("fsframe", 2, 0, kFlatFrame), 0u);
  board.RunFor(33ms);
  ASSERT_EQ(Step("fsstate"), kProcessing);
  const auto before = board.now();
  Step("fsstop");
  // The time-out counts 250 ticks of 1 ms from the stop.
  EXPECT_GE(board.now() - before, 249ms);
  EXPECT_LT(board.now() - before, 260ms);
  EXPECT_NE(log().find("FEStat0: FEStat HW timeout, forcing stop 6 fc 2"), std::string::npos);
  // Bit 13 of the block-reset word, 0x2_2BAE_4300, pulsed and was left clear.
  EXPECT_EQ(resets, std::vector<uint32_t>{1u << 13});
  EXPECT_EQ(camera.processor().host_interface().Read(0x300, 4) & 1u << 13, 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Step("fsstate"), kInitialized);
  // The frame's AF statistics had come from the pipe's registers; its AE and AWB statistics,
  // which wait for the DMA, never went out.
  EXPECT_EQ(Step("fsdrain", 0), 0u);
  EXPECT_EQ(Step("fsdrain", 1), 1u);
  EXPECT_EQ(Step("fsdrain", 2), 0u);
}

TEST_F(FEStatCompletion, AStopTimeOutWithTwoFramesInFlightIsAnsweredToo) {
  Step("fsbank", 1);
  SetUpWindows();
  Step("fsstart");
  // Streamed frames, which the sensor's source brings to the pipe: the first runs from bank 0
  // without its DMA done, the second is programmed into bank 1 meanwhile.
  camera.statistics().SuppressOnce(0, rig::camera::StatisticsPipes::Status::kDma, 30);
  Step("fsframe", 1, 0, 1);
  camera.statistics().Run(0, 0, FlatFrame(), 10ms);
  Step("fsframe", 2, 1, 1);
  board.RunFor(20ms);
  ASSERT_EQ(Step("fsstate"), 5u);  // ProcessingNext.
  Step("fsstop");
  // Only the first frame was counted: the second is counted once it becomes the current one.
  EXPECT_NE(log().find("FEStat0: FEStat HW timeout, forcing stop 7 fc 1"), std::string::npos);
  board.RunFor(1ms);
  EXPECT_EQ(Step("fsstate"), kInitialized);
  // Both frames' metadata came back.
  EXPECT_EQ(Step("fsmeta") & 0xFF, 4u);
}

/// A stop whose frame's last statistics event, the withheld DMA done, lands on a chosen kernel
/// tick after the stop. The kernel's ticks come from the processor's timer, each reloaded by its
/// interrupt; the stop's time-out ends on the 250th tick after it was armed.
class FEStatStopRace : public FEStatCompletion {
 protected:
  void StopWithLastEventOnTick(int eventTick) {
    SetUpWindows();
    ASSERT_EQ(Step("fsstart"), 0u);
    ASSERT_EQ(Step("fsframe", 1, 0, kFlatFrame), 0u);
    board.RunFor(33ms);
    for (const uint64_t output : {0u, 1u, 2u}) ASSERT_EQ(Step("fsdrain", output), 1u) << output;
    camera.statistics().SuppressOnce(0, rig::camera::StatisticsPipes::Status::kDma, 30);
    ASSERT_EQ(Step("fsframe", 2, 0, kFlatFrame), 0u);
    board.RunFor(33ms);
    ASSERT_EQ(Step("fsstate"), kProcessing);
    // Stop just after a tick, so that the time-out is armed before the next one.
    board.RunFor(NextTick() + 100us - board.now());
    follow = [this, eventTick](int ticks) {
      const rig::Time next = NextTick();
      if (ticks + 1 == eventTick) {
        eventAt = next;
        board.At(next, [this] { camera.configuration().Raise(33, 1u << 30); });
        return;
      }
      board.At(next + 100us, [this, ticks] { follow(ticks + 1); });
    };
    follow(0);
    Step("fsstop");
    board.RunFor(1ms);
  }
  rig::Time NextTick() {
    auto& tick = camera.core().physical_timer();
    return board.TimeOf(base::Ticks(tick.Read(rig::GenericTimer::Register::kCompare)));
  }

  std::function<void(int)> follow;
  rig::Time eventAt{};
};

TEST_F(FEStatStopRace, AStopTimeOutThatLandsWithTheLastStatisticsEventEndsTheStopOnce) {
  StopWithLastEventOnTick(250);
  ASSERT_NE(eventAt, rig::Time{});
  // Both semaphores were signalled before the filter ran. The frame's event ends the stop; the
  // timer's expiry, still signalled once the stop is answered, reaches no handler: no time-out
  // is reported, neither the pipe nor the filter's settings are reset, and the filter stays
  // Stopped. As in every stop during a frame, its AE and AWB statistics are not sent.
  EXPECT_EQ(log().find("FEStat HW timeout"), std::string::npos);
  EXPECT_TRUE(resets.empty());
  EXPECT_EQ(Step("fsstate"), kStopped);
  EXPECT_EQ(Step("fsdrain", 0), 0u);
  EXPECT_EQ(Step("fsdrain", 2), 0u);
  // The expiry does not carry over: the next stop during a frame waits its full 250 ms.
  ASSERT_EQ(Step("fsstart"), 0u);
  ASSERT_EQ(Step("fsframe", 3, 0, 1), 0u);
  board.RunFor(5ms);
  ASSERT_EQ(Step("fsstate"), kProcessing);
  const rig::Time stop = board.now();
  Step("fsstop");
  EXPECT_GE(board.now() - stop, 249ms);
  EXPECT_NE(log().find("FEStat0: FEStat HW timeout, forcing stop 6 fc 1"), std::string::npos);
  board.RunFor(1ms);
  EXPECT_EQ(Step("fsstate"), kInitialized);
}

TEST_F(FEStatStopRace, TheLastStatisticsEventOneTickAfterTheTimeOutComesTooLate) {
  StopWithLastEventOnTick(251);
  EXPECT_NE(log().find("FEStat0: FEStat HW timeout, forcing stop 6 fc 2"), std::string::npos);
  EXPECT_EQ(resets, std::vector<uint32_t>{1u << 13});
  EXPECT_EQ(Step("fsstate"), kInitialized);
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

TEST_F(FEStat, InBankModeOneACommandReachesBothBanks) {
  // AE window 6's corners, y in the high half, in bank 0 or 1 of the pipe.
  const auto corners = [&](unsigned bank) {
    rig::Storage& registers = camera.banks().bank(bank);
    return std::pair{registers.Read(Word(kAEStart + 6), 4), registers.Read(Word(kAEEnd + 6), 4)};
  };
  const std::pair<uint64_t, uint64_t> kSmall{0x0020'0040u, 0x0060'00C0u};
  const std::pair<uint64_t, uint64_t> kQuarter{0x021C'03C0u, 0x0438'0780u};
  Step("fsbank", 1);
  // While stopped a command runs at once, once in each bank.
  Step("fswin", 6, Rect(64, 32, 128, 64), kEnable);
  EXPECT_EQ(corners(0), kSmall);
  EXPECT_EQ(corners(1), kSmall);
  // While streaming it waits for the next frame, runs in that frame's bank, and runs again in
  // the other bank when the frame after it starts.
  Step("fsstart");
  Step("fswin", 6, Rect(960, 540, 960, 540), kEnable);
  EXPECT_EQ(corners(0), kSmall);
  Step("fsframe", 1, 0, 1);
  board.RunFor(5ms);
  EXPECT_EQ(corners(0), kQuarter);
  EXPECT_EQ(corners(1), kSmall);
  Step("fsframe", 2, 1, 1);
  board.RunFor(5ms);
  EXPECT_EQ(corners(1), kQuarter);
}

TEST_F(FEStat, CommandsRefusedWhileTornDownAreAnsweredAndGiveBackTheirEntries) {
  ASSERT_EQ(Step("fssetup", 0), 0u);
  ASSERT_EQ(Step("fsstate"), kOff);
  // More refused commands than there are entries; a gamma table is answered all the same, and
  // the filter still takes commands.
  Step("fsflood", 120, 1);
  EXPECT_EQ(Step("fsgamma", 16), 0u);
  ASSERT_EQ(Step("fssetup", 1), 0u);
  EXPECT_EQ(Step("fsstate"), kInitialized);
  // Every entry is free again: 96 commands that wait for the next frame find one each.
  Step("fsstart");
  Step("fsflood", 96, 1);
  EXPECT_EQ(Count("no command entry left"), 0u);
}

TEST_F(FEStat, AGammaTableSetWhileStreamingIsAnsweredAtOnceAndReachesThePipeAtTheNextFrame) {
  // The pipe's gamma port: the table is written entry by entry through the data word.
  constexpr uint64_t kGammaIndex = Word(4138), kGammaData = Word(4139);
  rig::Storage& bank0 = camera.banks().bank(0);
  bank0.Poke32(kGammaIndex, 0xFFFF);
  Step("fsstart");
  ASSERT_EQ(Step("fsstate"), kReady);
  // No frame comes: the answer does not wait for one, and nothing reaches the pipe yet.
  EXPECT_EQ(Step("fsgamma", 257, 1000), 0u);
  EXPECT_EQ(bank0.Peek32(kGammaIndex), 0xFFFFu);
  // A second table, queued behind the first before any frame, is the one that stays.
  EXPECT_EQ(Step("fsgamma", 257, 2000), 0u);
  Step("fsframe", 1, 0, 1);
  board.RunFor(5ms);
  EXPECT_EQ(bank0.Peek32(kGammaIndex), 0u);
  EXPECT_EQ(bank0.Peek32(kGammaData), 2000u + 256);
}

TEST_F(FEStat, AColourHistogramCaptureIsAnsweredAtOnceAndFilledByTheNextFrame) {
  constexpr uint64_t kCapture = uint64_t{1} << 32, kUntouched = 0xA5A5A5A5u;
  Step("fsstart");
  // No frame comes: the answer does not wait for one.
  EXPECT_EQ(Step("fshist", kCapture), 0u);
  EXPECT_EQ(Step("fshist", 0), kUntouched);
  StreamedFrame(1, 0);
  size_t written = 0;
  for (uint64_t word = 0; word < 16384 / 4; ++word) written += Step("fshist", word) != kUntouched;
  EXPECT_GT(written, 0u);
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
