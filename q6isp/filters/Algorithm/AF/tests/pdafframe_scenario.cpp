// Frames through the phase-detection filter's intake, channel 0 on the focus image: which frames
// are processed, which are released untouched, and what a processed frame sends besides its
// result (the focus rectangle on the second output, the overlay of its focus rectangles).
#include <string>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

constexpr uint64_t kPosted = uint64_t{1} << 63;
/// Logging: frame lines and the per-frame "OUT" line.
constexpr uint32_t kFrameAndOutLines = 1 << 1 | 1 << 4;
constexpr uint64_t kFocusDisplay = 1;
constexpr uint64_t kMaster = uint64_t{1} << 32;

/// A master camera's frame; flash sequence 1 is a frame without flash.
uint64_t Scene(uint64_t lens, uint64_t lux, uint64_t flashSequence = 1) {
  return lens | lux << 16 | kMaster | flashSequence << 40;
}

class PDAFFrameTest : public focus_test::FocusScenario {
 protected:
  /// Channel 0 configured with descriptor 0 (photo), its results and inputs bound, the recorded
  /// ROIs on; the result of the configuration taken.
  void Start() {
    Boot();
    ASSERT_NE(Step("mkfocus", 1) & focus_test::made::kPDAF, 0u);
    ASSERT_EQ(Step("pdafbind", 0), 0u);
    ASSERT_EQ(Step("pdafin"), 0u);
    ASSERT_EQ(Step("pdafprop", 0x783, kFrameAndOutLines, 0), 0u);
    ASSERT_EQ(Step("pdafprop", 0x786, 1, 0), 0u);
    ASSERT_EQ(Step("pdafcfg", 0, 0, 1), 1u);
    ASSERT_NE(Step("pdafres", 0) & kPosted, 0u);
  }
  uint64_t Nodes() { return Step("pdafdisp", kFocusDisplay) & 0xFFFFFFFF; }
};

TEST_F(PDAFFrameTest, AFrameWithoutAFEWindowsIsDroppedButStillReported) {
  Start();
  EXPECT_EQ(Nodes(), 1u) << "the configuration's result drew its focus rectangles";
  ASSERT_EQ(Step("pdafmeta", 7, Scene(123, 250), 0), 0u);
  ASSERT_EQ(Step("pdafpost", 0, 0b00111, 0), 0u);  // metadata and the first pair
  host.AwaitLog("PDAF:CH0 DMARECV    #00000007 (skip, empty dmas)\n");
  // Dropped: the frame's own number and lens position, the channel's last output for the rest.
  host.AwaitLog("PDAF:CH0 OUT #0000007 DROPPED  123 > ");
  const uint64_t result = Step("pdafres", 0);
  ASSERT_NE(result & kPosted, 0u) << "a dropped frame still posts the channel's output";
  EXPECT_EQ(result & 0xFF, 1u) << "NO_DATA";
  EXPECT_NE(Step("pdafrect") & kPosted, 0u) << "and its focus rectangle";
  EXPECT_EQ(Nodes(), 2u) << "and the overlay of its focus rectangles";
  EXPECT_EQ(Step("pdafres", 0), 0u);
}

TEST_F(PDAFFrameTest, TheMastersFlashSuspendsTheChannelAndAnUnknownSequenceIsNoFlash) {
  Start();
  struct Case {
    uint64_t sequence, status, position;
  };
  // Preflash (0, 2, 4) and strobe (6) suspend the channel: it reports N/A at 9999. Without flash
  // (1, 3, 5, and any value beyond 6) it runs and reports its own output.
  const Case cases[] = {{0, 0, 9999}, {1, 1, 0},    {6, 0, 9999},
                        {7, 1, 0},    {4, 0, 9999}, {200, 1, 0}};
  uint64_t frame = 20;
  for (const Case& c : cases) {
    ASSERT_EQ(Step("pdafmeta", ++frame, Scene(123, 250, c.sequence), 0), 0u);
    ASSERT_EQ(Step("pdafpost", 0, 0b00111, 0), 0u);
    const uint64_t result = Step("pdafres", 0);
    ASSERT_NE(result & kPosted, 0u) << c.sequence;
    EXPECT_EQ(result & 0xFF, c.status) << c.sequence;
    EXPECT_EQ(result >> 8 & 0xFFFF, c.position) << c.sequence;
  }
}

TEST_F(PDAFFrameTest, TheLensServiceGivesTheLensWhereItsMoveHadGotAtTheFrame) {
  Start();
  ASSERT_EQ(Step("pdafmeta", 30, Scene(123, 250), 0), 0u);
  ASSERT_EQ(Step("pdafpost", 0, 0b00111, 0), 0u);
  host.AwaitLog("*WARNING*: PDAF noise model not found for channel 0\n");
  EXPECT_EQ(log().find("LENSSERV"), std::string::npos) << "no move recorded yet";

  // From 40 to 80 over 200 us, begun 100 us before the frame: half way, at 60.
  ASSERT_EQ(Step("pdafnoise", 0), 0u);
  ASSERT_EQ(Step("pdafmeta", 31, Scene(123, 250), 0), 0u);
  ASSERT_EQ(Step("pdaflens", 40 | 80 << 16, 100, 200 | uint64_t{1} << 32), 0u);
  ASSERT_EQ(Step("pdafpost", 0, 0b00111, 0), 0u);
  host.AwaitLog("PDAF:CH0 DMARECV    #00000031 (skip, empty dmas)\n");
  const std::string& text = log();
  const size_t line = text.find("PDAF:CH0 LENSSERV   #00000031 RVS: ");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_NE(text.find(" valid: 1 pos: 60\n", line), std::string::npos) << text.substr(line);
  EXPECT_EQ(text.find("noise model not found", line), std::string::npos) << "the model was set";
}

TEST_F(PDAFFrameTest, FramesMissingTheirSlotsAreReleasedUnprocessed) {
  Start();
  ASSERT_EQ(Step("pdafmeta", 8, Scene(90, 100), 0), 0u);
  struct Case {
    uint64_t port, slots, metadataSlot;
    const char* what;
  };
  const Case cases[] = {
      {0, 0b00110, 0, "port 0 without its metadata"},
      {0, 0b01011, 0, "port 0 without a whole pair"},
      {1, 0b00001, 0, "port 1 without AFE data"},
      {2, 0b00001, 2, "port 2 without its metadata"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Step("pdafpost", c.port, c.slots, c.metadataSlot), 0u) << c.what;
    // The normal form of the "OUT" line, with the channel's output, not the frame's.
    host.AwaitLog("PDAF:CH0 OUT #0000000 NO_DATA ");
    EXPECT_EQ(Step("pdafres", 0), 0u) << c.what;
    EXPECT_EQ(Step("pdafrect"), 0u) << c.what;
  }
  EXPECT_EQ(log().find("#0000008"), std::string::npos) << "no frame was taken";
  EXPECT_EQ(Nodes(), 1u);
}

TEST_F(PDAFFrameTest, ARecentFaceOfTheChannelIsFetchedWithEveryFrame) {
  Start();
  ASSERT_EQ(Step("pdafface", 0, 400 | 300 << 16 | uint64_t{200} << 32 | uint64_t{200} << 48), 0u);
  for (uint64_t frame = 1; frame <= 3; ++frame) {
    ASSERT_EQ(Step("pdafmeta", frame, Scene(60, 100), 0), 0u);
    ASSERT_EQ(Step("pdafpost", 0, 0b00111, 0), 0u);
    ASSERT_NE(Step("pdafres", 0) & kPosted, 0u) << frame;
  }
  EXPECT_EQ(Nodes(), 4u);
}

}  // namespace
