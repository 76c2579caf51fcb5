// The video flow on its own in the graph test image (cf_fixture.h): a channel's set-up with its
// seven DMA managers, the frames of pipeline mode 3 that run nothing on the engine, the direct copy
// of mode 5 with its two DMAs, the frame queue's drops, completions of other flows, the properties
// and the stop that returns everything. Expected values are worked out here from the rules.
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
