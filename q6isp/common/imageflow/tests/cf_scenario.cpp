// The video flow on its own in the graph test image (cf_fixture.h): a channel's set-up with its
// seven DMA managers, the frames of pipeline mode 3 that run nothing on the engine, the direct copy
// of mode 5 with its two DMAs, the frame queue's drops, completions of other flows, the properties
// and the stop that returns everything. Expected values are worked out here from the rules.
#include <array>
#include <chrono>
#include <cstdint>

#include "q6isp/common/imageflow/tests/cf_fixture.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/filters/Flow/flow_records.h"

namespace {

using namespace std::chrono_literals;
using namespace flow_test;

constexpr uint64_t kNone = 0xFFFF'FFFF;
constexpr uint64_t kBackEndScaler = 1u << 9;
/// Output 0's slots: stream 0, frame buffer 2, stream 1, colour, raw, raw side, RSCL, Bayer.
constexpr uint64_t kSlotStream0 = 1u << 0, kSlotHost = 1u << 1, kSlotRaw = 1u << 4;
constexpr uint64_t kRawIsTheFrames = 1u << 8, kHostIsTheFrames = 1u << 9, kCopied = 1u << 10;

class VideoFlow : public graph_test::GraphScenario {
 protected:
  void SetUp() override { Boot(); }
  uint64_t Info(uint64_t field) { return Step("cfinfo", field); }
  /// A set-up and a start of channel 0; the set-up's free DMA managers.
  uint64_t SetUpAndStart(uint64_t mode, uint64_t dstEn, uint64_t streams) {
    const uint64_t setup = Step("cfsetup", mode, dstEn, streams);
    EXPECT_EQ(setup & 0xFF, 0u);
    EXPECT_EQ(Step("cfstart", 0), 0u);
    return setup >> 8;
  }
  /// The engine takes each go of `source` and never reports it done: the test completes the runs
  /// itself through the flow's loop-back ("cfack").
  void HoldGos(unsigned source) {
    camera.configuration().OnGo(source, [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
  }
  /// Completes the oldest job in flight as the engine would.
  void CompleteOldest() {
    ASSERT_NE(Info(cf_field::kPplInfoQ), 0u) << "a job in flight";
    EXPECT_EQ(Step("cfack", Step("cfword", 0)), 0u);
    board.RunFor(2ms);
  }
  void Frames(uint64_t first, uint64_t count, uint64_t kind = 0) {
    for (uint64_t n = first; n < first + count; ++n) {
      EXPECT_EQ(Step("cfframe", n, kind, 0), 1u) << "frame " << n;
      board.RunFor(1ms);
    }
    board.RunFor(5ms);
  }
};

TEST_F(VideoFlow, ModeThreeSendsEachFramesHostMetaDataAndRawWithoutAnEngineRun) {
  const uint64_t slotsBefore = Info(cf_field::kClientSlotsFree);
  EXPECT_EQ(SetUpAndStart(flow_pipeline::kNoEngineRun, 0, 0), 7u);
  EXPECT_EQ(Info(cf_field::kClientSlotsFree), slotsBefore - 7);
  EXPECT_EQ(Info(cf_field::kState), 3u);
  EXPECT_EQ(Info(cf_field::kDataSrc), 5u);
  Frames(0, 3);
  for (uint64_t n = 0; n < 3; ++n) {
    const uint64_t out = Step("cfout0");
    ASSERT_NE(out, kNone) << "frame " << n;
    // Only the host metadata and the raw frame: the to-sink streams are none.
    EXPECT_EQ(out & 0xFF, kSlotHost | kSlotRaw) << "frame " << n;
    EXPECT_EQ(out & (kRawIsTheFrames | kHostIsTheFrames), kRawIsTheFrames | kHostIsTheFrames);
    EXPECT_EQ(out >> 16 & 0xFFFF, n);
    const uint64_t carrier = Step("cfout1");
    ASSERT_NE(carrier, kNone);
    EXPECT_EQ(carrier & 0xFF, 0u) << "not dropped";
    EXPECT_EQ(carrier >> 8 & 0xFFFFFFFF, n);
  }
  EXPECT_EQ(Step("cfout0"), kNone);
  EXPECT_EQ(Info(cf_field::kSeqNum), 3u);
  EXPECT_EQ(Info(cf_field::kPending), 0u);
  EXPECT_EQ(Info(cf_field::kDone), 3u);
  EXPECT_EQ(Info(cf_field::kJobRecords), 0u);
  EXPECT_EQ(Info(cf_field::kDmaMgrQ), 7u);
  // The stop and the exit give the managers back to the engine client.
  EXPECT_EQ(Step("cfstop"), 0u);
  EXPECT_EQ(Info(cf_field::kState), 2u);
  EXPECT_EQ(Step("cfexit"), 0u);
  EXPECT_EQ(Info(cf_field::kState), 1u);
  EXPECT_EQ(Info(cf_field::kDmaMgrQ), 0u);
  EXPECT_EQ(Info(cf_field::kClientSlotsFree), slotsBefore);
}

TEST_F(VideoFlow, ModeFiveCopiesTheRawInputToStreamZeroThroughTheDirectPath) {
  SetUpAndStart(flow_pipeline::kDirectCopy, kBackEndScaler, 1);
  EXPECT_EQ(Info(cf_field::kDataSrc), 0x21u);
  // The engine's direct path copies each frame, and its done comes back through the callback.
  for (uint64_t n = 7; n < 10; ++n) {
    ASSERT_EQ(Step("cfframe", n, 0, 0), 1u);
    board.RunFor(20ms);
    const uint64_t out = Step("cfout0");
    ASSERT_NE(out, kNone) << "frame " << n;
    EXPECT_EQ(out & 0xFF, kSlotStream0 | kSlotHost | kSlotRaw);
    EXPECT_EQ(out & kRawIsTheFrames, kRawIsTheFrames);
    EXPECT_EQ(out & kCopied, kCopied) << "stream 0 holds the raw frame's bytes";
    EXPECT_EQ(out >> 16 & 0xFFFF, n);
    EXPECT_EQ(out >> 32, uint64_t{kWidth} | uint64_t{kHeight} << 16);
    EXPECT_NE(Step("cfout1"), kNone);
  }
  EXPECT_EQ(Info(cf_field::kPending), 0u);
  EXPECT_EQ(Info(cf_field::kDone), 3u);
  EXPECT_EQ(Info(cf_field::kJobRecords), 0u);
  EXPECT_EQ(Info(cf_field::kDmaMgrQ), 7u);
  EXPECT_EQ(Step("cfstop"), 0u);
  EXPECT_EQ(Step("cfexit"), 0u);
}

/// A DMA as "cfdma" answers it, from the input's or the stream's geometry (both 64 × 8, format 4).
constexpr uint64_t Programmed(uint64_t width = kWidth, uint64_t height = kHeight) {
  return 1 | width << 8 | height << 24 | uint64_t{kRawFormat} << 40 | uint64_t{kRawPack} << 48;
}

/// The DMAs that each pipeline mode's set-up programs for a frame of one back-end scaler stream,
/// read from the engine client's DMA managers while the run is pending.
TEST_F(VideoFlow, EachPipelineModeProgramsItsOwnDmasForTheFirstJob) {
  struct Dma {
    uint32_t id;
    uint64_t answer;
  };
  struct Mode {
    uint64_t mode;
    uint64_t dataSrc;
    std::array<Dma, 3> dmas;
  };
  constexpr uint64_t kNoSource = 0xFF;
  // Raw to YUV: the sensor input feeds the scaler, which writes stream 0 through 0xB7.
  // YUV to YUV: 0xA6 reads the input frame. Replay: 0xB0 reads the replayed frame. Sensor copy:
  // the sensor-interface DMA of the source (6 + 0x12) with the scaler pair.
  constexpr Mode kModes[] = {
      {flow_pipeline::kRawToYuv, 5, {{{0xB7, Programmed()}, {0xA6, kNone}, {0xB0, kNone}}}},
      {flow_pipeline::kYuvToYuv,
       0x21,
       {{{0xA6, Programmed()}, {0xB7, Programmed()}, {0xB0, kNone}}}},
      {flow_pipeline::kYuvReplay,
       kNoSource,
       {{{0xB0, Programmed()}, {0xB7, Programmed()}, {0xA6, kNone}}}},
      {flow_pipeline::kSensorCopy,
       6,
       {{{0x18, Programmed()}, {0xB7, Programmed()}, {0xA6, kNone}}}},
  };
  for (const unsigned source : {5u, 6u, 0x21u}) HoldGos(source);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "mode " << m.mode);
    SetUpAndStart(m.mode, kBackEndScaler, 1);
    EXPECT_EQ(Info(cf_field::kDataSrc), m.dataSrc);
    ASSERT_EQ(Step("cfframe", m.mode, 0, 0), 1u);
    ASSERT_EQ(Info(cf_field::kPplInfoQ), 1u) << "the job is in flight";
    for (const Dma& dma : m.dmas) {
      const uint64_t answer = Step("cfdma", dma.id);
      // A DMA that the job does not use may exist switched off from an earlier set-up.
      if (dma.answer == kNone) {
        EXPECT_TRUE(answer == kNone || (answer & 0xFF) == 0) << std::hex << "dma " << dma.id;
      } else {
        EXPECT_EQ(answer, dma.answer) << std::hex << "dma " << dma.id;
      }
    }
    CompleteOldest();
    EXPECT_NE(Step("cfout0"), kNone);
    EXPECT_NE(Step("cfout1"), kNone);
    EXPECT_EQ(Step("cfstop"), 0u);
    EXPECT_EQ(Step("cfexit"), 0u);
  }
}

/// The pyramid's levels hand their lines on through each DMA's frame companion: 224 for the
/// level-0 copy, then 112, 56 and 28 for levels 0 to 2, with bit 2 the flow id's bit 0.
TEST_F(VideoFlow, PyramidLevelsTellTheirFrameCompanionsTheLineCount) {
  constexpr uint64_t kEnable = 1, kThreeLevels = 3u << 16, kLevel0Copy = 1u << 24;
  constexpr uint64_t kInput = 640 | 480u << 16;
  constexpr auto kLines = [](uint64_t word) { return word >> 3 & 0x3FFF; };
  HoldGos(5);
  SetUpAndStart(flow_pipeline::kRawToYuv, kBackEndScaler, 1);
  ASSERT_EQ(Step("cfpyr", kEnable | kThreeLevels | kLevel0Copy, kInput), 0u);
  ASSERT_EQ(Step("cfframe", 0, 0, 0), 1u);
  ASSERT_EQ(Info(cf_field::kPplInfoQ), 1u) << "the job is in flight";
  const uint64_t oddFlow = (Info(cf_field::kFlowId) & 1) << 2;
  struct Level {
    uint32_t dma;
    uint64_t lines;
  };
  for (const Level& level :
       {Level{0xC7, 224}, Level{0xCA, 112}, Level{0xCD, 112}, Level{0xD0, 56}, Level{0xD6, 28}}) {
    const uint64_t answer = Step("cfcmpn", level.dma);
    ASSERT_NE(answer, kNone) << std::hex << "dma " << level.dma;
    EXPECT_EQ(kLines(answer), level.lines) << std::hex << "dma " << level.dma;
    EXPECT_EQ(answer & 0x7, oddFlow) << std::hex << "dma " << level.dma;
  }
  CompleteOldest();
  EXPECT_EQ(Step("cfstop"), 0u);
  EXPECT_EQ(Step("cfexit"), 0u);
}

/// Mode 2 takes stream 0 from pool slot 2, which this channel never bound: the frame waits for a
/// buffer while the raw frame's own pool can still supply more, and nothing runs.
TEST_F(VideoFlow, ModeTwoWaitsForItsBypassStreamBuffer) {
  SetUpAndStart(flow_pipeline::kRawToYuvSlots25, kBackEndScaler, 1);
  EXPECT_EQ(Info(cf_field::kDataSrc), 5u);
  ASSERT_EQ(Step("cfframe", 0, 0, 0), 1u);
  board.RunFor(5ms);
  EXPECT_EQ(Info(cf_field::kInFrameQ), 1u);
  EXPECT_EQ(Info(cf_field::kPplInfoQ), 0u);
  EXPECT_EQ(Info(cf_field::kPending), 0u);
  EXPECT_EQ(Info(cf_field::kOppMissed), 1u);
  EXPECT_EQ(Info(cf_field::kFrameDropped), 0u);
  EXPECT_EQ(Info(cf_field::kDmaMgrQ), 7u);
  EXPECT_EQ(Step("cfstop"), 0u);
  EXPECT_EQ(Info(cf_field::kInFrameQ), 0u);
  EXPECT_EQ(Info(cf_field::kJobRecords), 0u);
  EXPECT_EQ(Step("cfexit"), 0u);
}

TEST_F(VideoFlow, AnEighthQueuedFrameDropsTheOldestAndTellsAlgorithmControl) {
  // Set up but not started: nothing is prepared, every frame waits in the queue.
  EXPECT_EQ(Step("cfsetup", flow_pipeline::kNoEngineRun, 0, 0) & 0xFF, 0u);
  Frames(0, 9);
  EXPECT_EQ(Info(cf_field::kInFrameQ), 7u);
  EXPECT_EQ(Info(cf_field::kFrameDropped), 2u);
  EXPECT_EQ(Info(cf_field::kLastDropped), 1u);
  for (uint64_t n = 0; n < 2; ++n) {
    const uint64_t carrier = Step("cfout1");
    ASSERT_NE(carrier, kNone);
    EXPECT_EQ(carrier & 0xFF, 1u) << "dropped";
    EXPECT_EQ(carrier >> 8 & 0xFFFFFFFF, n);
    EXPECT_EQ(carrier >> 40, 0u) << "a dropped frame's carrier holds no buffer";
  }
  // A stop with no run pending drops every queued frame.
  EXPECT_EQ(Step("cfstop"), 0u);
  EXPECT_EQ(Info(cf_field::kInFrameQ), 0u);
  EXPECT_EQ(Info(cf_field::kJobRecords), 0u);
}

TEST_F(VideoFlow, AFrameArrivingWithNoJobRecordLeftIsDroppedAndTheQueuedOnesGoOn) {
  HoldGos(5);
  EXPECT_EQ(Step("cfsetup", flow_pipeline::kRawToYuv, kBackEndScaler, 1) & 0xFF, 0u);
  // First passes of two: they are no frame's last job, so the complete-frame limit never drops
  // them and the queue alone bounds what waits.
  EXPECT_EQ(Step("cfmpass", 1, 2 | 1 << 8, 0), 0u);
  EXPECT_EQ(Step("cfstart", 0), 0u);
  // Three runs start and stay pending; the frames after them wait with their job records, and
  // the channel's eight records are gone before its queue of eight is full.
  constexpr uint64_t kBurst = 10, kRecords = 8, kRuns = 3;
  Frames(0, kBurst);
  EXPECT_EQ(Info(cf_field::kJobRecords), kRecords);
  EXPECT_EQ(Info(cf_field::kPending), kRuns);
  EXPECT_EQ(Info(cf_field::kInFrameQ), kRecords - kRuns) << "arrivals without a record stay out";
  EXPECT_EQ(Info(cf_field::kLastDropped), 1u);
  // The arriving frames were dropped, not the oldest queued ones, and algorithm control heard.
  for (uint64_t n = kRecords; n < kBurst; ++n) {
    const uint64_t carrier = Step("cfout1");
    ASSERT_NE(carrier, kNone) << "frame " << n;
    EXPECT_EQ(carrier & 0xFF, 1u) << "frame " << n << " dropped";
    EXPECT_EQ(carrier >> 8 & 0xFFFFFFFF, n);
  }
  // Each completion hands the oldest pass on and prepares the next queued one.
  for (uint64_t n = 0; n < kRecords; ++n) {
    CompleteOldest();
    const uint64_t carrier = Step("cfout1");
    ASSERT_NE(carrier, kNone) << "frame " << n;
    EXPECT_EQ(carrier & 0xFF, 0u) << "frame " << n;
    EXPECT_EQ(carrier >> 8 & 0xFFFFFFFF, n);
  }
  EXPECT_EQ(Step("cfout1"), kNone);
  EXPECT_EQ(Info(cf_field::kPending), 0u);
  EXPECT_EQ(Info(cf_field::kJobRecords), 0u);
  EXPECT_EQ(Info(cf_field::kDmaMgrQ), 7u);
  EXPECT_EQ(Step("cfstop"), 0u);
  EXPECT_EQ(Step("cfexit"), 0u);
}

TEST_F(VideoFlow, ASetUpWithFewerThanSevenDmaManagersFailsAndGivesBackThoseItTook) {
  const uint64_t free = Info(cf_field::kClientSlotsFree);
  ASSERT_GE(free, 7u);
  EXPECT_EQ(Step("cfhog", free - 5), free - 5) << "five cells left for the flow";
  EXPECT_EQ(Step("cfsetup", flow_pipeline::kNoEngineRun, 0, 0) >> 8, 0u);
  EXPECT_EQ(Info(cf_field::kState), 1u) << "not set up";
  EXPECT_EQ(Info(cf_field::kClientSlotsFree), 5u) << "the five it took are back";
  EXPECT_EQ(Step("cfhog", 0), 0u);
  // With the cells back, a set-up takes its seven; a second one gives those back first.
  EXPECT_EQ(Step("cfsetup", flow_pipeline::kNoEngineRun, 0, 0) >> 8, 7u);
  EXPECT_EQ(Step("cfsetup", flow_pipeline::kNoEngineRun, 0, 0) >> 8, 7u);
  EXPECT_EQ(Info(cf_field::kClientSlotsFree), free - 7);
  EXPECT_EQ(Step("cfexit"), 0u);
  EXPECT_EQ(Info(cf_field::kClientSlotsFree), free);
}

TEST_F(VideoFlow, AJobWordOfAnotherFlowIsNotConsumed) {
  EXPECT_EQ(Info(cf_field::kFlowId), 0u);
  EXPECT_EQ(Step("cfcallbk", flow_job::Make(1, 0, 5, 0, 0)), 1u);
  EXPECT_EQ(Step("cfcallbk", flow_job::Make(0, 0, 5, 0, 0)), 0u);
}

TEST_F(VideoFlow, PropertyTwoThousandSetsTheCategoryLevels) {
  const uint64_t dma = Step("cflevel", CFlowBase::kCategoryDma);
  EXPECT_EQ(Step("cfprop", 0x2000, 0x20A), 0u);
  EXPECT_EQ(Step("cflevel", CFlowBase::kCategoryCommand), 10u);
  EXPECT_EQ(Step("cflevel", CFlowBase::kCategoryDma), dma);
  EXPECT_EQ(Step("cfprop", 0x2100, 0x81E), 0u);
  EXPECT_EQ(Step("cflevel", CFlowBase::kCategoryDrop), 0x1Eu);
  EXPECT_EQ(Step("cfprop", 0x2000, 0x0C), 0u);
  EXPECT_EQ(Step("cflevel", CFlowBase::kCategoryCommand), 0x0Cu);
}

}  // namespace
