// The frame history in the tone and shading image: the harness plays the capture filter on
// "ICOut" and algorithm control on "ChronelOut". Depths and their shared pool, the live frames
// with what fell out of the history, the best recent frame, capture requests by index and by
// time, and the drop count; judged by the frame numbers each image carries and the time stamps
// of the stored frames' host metadata.
#include <cstdint>
#include <string>
#include <vector>

#include "q6isp/filters/Chronel/chronel_records.h"
#include "q6isp/tests/tone_shading/cx_rig.h"
#include "q6isp/tests/tone_shading/tone_shading_fixture.h"

namespace {

namespace flag = chronel_test::frame_flag;

// Drives the frame history by named harness steps and checks the numbers they answer. The
// fixture's helpers pack a step's arguments into 64-bit words and unpack its answer, so these
// layouts have to agree with the steps' own. A scenario usually sets a depth, plays frames in with
// Frame, takes them off the output with Take, and then asks for a capture or reads the counters.
// Live frames and still passes leave by the same output, so the live ones are taken off before a
// capture's images are collected. Stored frames are told apart by time stamp, which here is 100
// times the frame number unless one is given.
int32_t ResultOf(uint64_t answer) { return static_cast<int32_t>(answer >> 32); }
uint32_t ValueOf(uint64_t answer) { return static_cast<uint32_t>(answer); }

// The command code sits in the low eight bits and the channel above it, so channel 1 adds 0x100.
constexpr uint64_t Cmd(eChronelCmd code, uint64_t ch = 0) {
  return static_cast<uint64_t>(code) | ch << 8;
}

struct Out {
  bool present;
  uint32_t image;   ///< The frame number its image carries.
  int64_t evicted;  ///< That of the attached evicted image, -1 none.
  uint8_t option;
};
Out Decode(uint64_t answer) {
  // Bit 63 tells whether a frame came, bits 48 to 55 hold its option, bits 32 to 47 the evicted
  // frame and the low word the image. The evicted number travels one higher, so that 0 can mean
  // none: a field of 0 gives -1, and a field of 1 gives frame 0.
  return {.present = (answer >> 63) != 0,
          .image = static_cast<uint32_t>(answer),
          .evicted = static_cast<int64_t>((answer >> 32) & 0xFFFF) - 1,
          .option = static_cast<uint8_t>(answer >> 48)};
}

class FrameHistory : public tone_test::ToneShadingScenario {
 protected:
  FrameHistory() { Boot(); }

  void Frame(uint32_t number, uint64_t flags, uint32_t focus = 0, uint32_t stamp = 0) {
    // Focus goes into the low word and the stamp into the high one. A failed ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_EQ(Step("cxframe", number, flags, uint64_t{stamp} << 32 | focus), 0u)
        << "frame " << number;
  }
  // An answer without a frame is a normal result, with present false. Scenarios that expect none
  // pass a shorter wait.
  Out Take(uint64_t waitMs = 50) { return Decode(Step("cxout", waitMs)); }
  int32_t Depth(uint16_t depth, uint16_t scheme, uint64_t ch = 0) {
    return ResultOf(Step("cxcmd", Cmd(eChronelCmd::DepthSet, ch), depth, scheme));
  }
  // One word answers all four counters: stored frames in bits 0 to 15, drops in 16 to 31, free
  // entries in 32 to 47 and the depth in 48 to 63.
  uint32_t Stored(uint64_t ch = 0) { return static_cast<uint32_t>(Step("cxstat", ch) & 0xFFFF); }
  uint32_t DepthOf(uint64_t ch = 0) { return static_cast<uint32_t>(Step("cxstat", ch) >> 48); }
  uint32_t FreeEntries() { return static_cast<uint32_t>((Step("cxstat", 0) >> 32) & 0xFFFF); }
  uint32_t Dropped() { return static_cast<uint32_t>((Step("cxstat", 0) >> 16) & 0xFFFF); }
  // Answers a time stamp, not a frame number: 100 means that frame 1 is at the head.
  uint32_t Oldest() { return ValueOf(Step("cxcmd", Cmd(eChronelCmd::PTSRangeGet), 0)); }
  /// The still passes' images of one capture request, in order.
  std::vector<uint32_t> Capture(uint64_t packed, uint64_t time = 0) {
    // The result is kept in last_, since the method itself returns the images.
    last_ = ResultOf(Step("cxcmd", Cmd(eChronelCmd::SnapShot), packed, time));
    std::vector<uint32_t> images;
    // Collects until a wait runs out, so a live frame still in the output would be counted as one
    // of the capture's images. That is why callers empty the output first.
    for (Out out = Take(); out.present; out = Take()) images.push_back(out.image);
    return images;
  }
  static uint64_t Indexed(std::initializer_list<uint64_t> indices, bool retain = false) {
    // Bit 0 keeps the frames in the history, bit 1 selects by index, the count starts at bit 4 and
    // the indices follow from bit 8, four bits each. {2, 3, 3} packs to 0x33232. An index above 15
    // would spill into its neighbour.
    uint64_t packed = (retain ? 1 : 0) | 2 | uint64_t{indices.size()} << 4;
    size_t i = 0;
    for (const uint64_t index : indices) packed |= index << (8 + 4 * i++);
    return packed;
  }
  static uint64_t Selected(uint64_t type, uint64_t count, bool retain) {
    // Bit 1 stays clear, which sets this form apart from Indexed. Type 1 selects by time and type
    // 2 takes the newest; type 1 with a count of 3, retained, packs to 0x35.
    return (retain ? 1 : 0) | type << 2 | count << 4;
  }

  // The result of the latest Capture: 0 when it was accepted, 1 when the history was empty.
  int32_t last_ = 0;
};

TEST_F(FrameHistory, DepthsAreForcedForSchemeZeroAndRefusedPastTheSharedPool) {
  EXPECT_EQ(Depth(3, 0), 0);
  EXPECT_EQ(DepthOf(), 1u);
  EXPECT_NE(log().find(
                "XH depth 3 replacement scheme 0, not supported combination, change XH depth to 1"),
            std::string::npos)
      << log();
  EXPECT_EQ(Depth(17, 2), 1) << "above the maximum depth";
  EXPECT_EQ(DepthOf(), 1u) << "the depth is kept";
  EXPECT_EQ(Depth(16, 2), 0);
  EXPECT_EQ(Depth(1, 2, 1), 1) << "channel 0 claims the whole pool";
  EXPECT_EQ(DepthOf(1), 0u);
  // A new depth replaces the channel's earlier claim. Going from 16 to 12 frees four entries,
  // which channel 1 can then have; 5 would make 17 of 16 and is refused.
  EXPECT_EQ(Depth(12, 2), 0);
  EXPECT_EQ(Depth(4, 2, 1), 0);
  EXPECT_EQ(Depth(5, 2, 1), 1);
}

TEST_F(FrameHistory, WithoutADepthEveryFrameGoesOnInOrderAndNothingIsStored) {
  // All six go in before one is taken out, which the output's depth of 16 allows.
  for (uint32_t n = 0; n < 6; ++n) Frame(n, flag::kStore);
  for (uint32_t n = 0; n < 6; ++n) {
    const Out out = Take();
    ASSERT_TRUE(out.present);
    EXPECT_EQ(out.image, n);
    EXPECT_EQ(out.evicted, n) << "with the history off, its own history image travels in slot 5";
  }
  EXPECT_FALSE(Take(5).present);
  EXPECT_EQ(Stored(), 0u);
  EXPECT_EQ(Step("cxsink"), 6u) << "each frame's host metadata goes to the sink";
}

TEST_F(FrameHistory, AFourthFrameEvictsTheOldestAndCarriesIt) {
  ASSERT_EQ(Depth(3, 2), 0);
  ASSERT_EQ(
      ResultOf(Step("cxcmd", Cmd(eChronelCmd::PropertyWrite), chronel_property::kAttachEvicted, 1)),
      0);
  EXPECT_EQ(
      ValueOf(Step("cxcmd", Cmd(eChronelCmd::PropertyRead), chronel_property::kAttachEvicted)), 1u);
  // Frames 0 to 2 fill the three places and evict nothing; frame 3 pushes out frame 0 and carries
  // its image.
  for (uint32_t n = 0; n < 4; ++n) Frame(n, flag::kStore);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Take().evicted, -1) << n;
  const Out fourth = Take();
  EXPECT_EQ(fourth.image, 3u);
  EXPECT_EQ(fourth.evicted, 0);
  EXPECT_EQ(Stored(), 3u);
  EXPECT_EQ(Oldest(), 100u) << "frame 1 heads the history";
  // The shared pool's 16 entries less the three stored. With frame 0's entry not given back it
  // would be 12.
  EXPECT_EQ(FreeEntries(), 13u);
}

TEST_F(FrameHistory, TheOneDeepHistoryKeepsTheSharperFrameUntilItIsTooOld) {
  ASSERT_EQ(Depth(1, 1), 0);
  Frame(0, flag::kStore);
  Frame(1, flag::kStore);
  EXPECT_EQ(Oldest(), 100u) << "below 10 ms the newest always wins";
  // Long exposures at 30 frames a second: the stored frame's 1,000 against 800 weighs 1.0, 0.95,
  // 0.95, 0.85, 0.85 and then 0.75, after six comparisons (k = 6 × 3,840 / 7,680 = 3).
  Frame(10, flag::kStore | flag::kLongExposure, 1000);
  for (uint32_t n = 11; n <= 15; ++n) {
    Frame(n, flag::kStore | flag::kLongExposure, 800);
    EXPECT_EQ(Oldest(), 1000u) << "frame " << n;
  }
  // At this sixth comparison the stored frame weighs 1,000 × 0.75 = 750 and loses to 800; at the
  // fifth, 1,000 × 0.85 = 850 still won.
  Frame(16, flag::kStore | flag::kLongExposure, 800);
  EXPECT_EQ(Oldest(), 1600u);
}

TEST_F(FrameHistory, EqualIndicesOfACaptureNameTheSameFrame) {
  ASSERT_EQ(Depth(4, 2), 0);
  for (uint32_t n = 20; n < 24; ++n) Frame(n, flag::kStore);
  while (Take(5).present) {
  }
  // Indices count from the oldest frame, so index 2 of 20 to 23 is frame 22.
  EXPECT_EQ(Capture(Indexed({2, 2})), (std::vector<uint32_t>{22, 22}));
  EXPECT_EQ(last_, 0);
  // Without the retain bit, a capture also removes the frames older than the one it takes: 20 and
  // 21 leave with 22.
  EXPECT_EQ(Stored(), 1u) << "frame 23 stays";

  for (uint32_t n = 30; n < 34; ++n) Frame(n, flag::kStore);
  while (Take(5).present) {
  }
  // The history is 30-33 (33 evicted 23): index 2 takes out 30-32, then 33 is captured in place
  // for the entry that the next one repeats, and taken out by that one.
  EXPECT_EQ(Capture(Indexed({2, 3, 3})), (std::vector<uint32_t>{32, 33, 33}));
  EXPECT_EQ(Stored(), 0u);
  EXPECT_EQ(FreeEntries(), 16u) << "every captured entry came back";
}

TEST_F(FrameHistory, ACaptureByTimeTakesTheNearestFrameAndTheLaterOnATie) {
  ASSERT_EQ(Depth(3, 1), 0);
  for (uint32_t n = 1; n <= 3; ++n) Frame(n, flag::kStore);
  while (Take(5).present) {
  }
  // The stamps are 100, 200 and 300. 240 lies 40 from frame 2 and 60 from frame 3; 250 lies 50
  // from both, and the later wins; 400 is past the newest and gets that one. Retaining leaves the
  // same history for the next request.
  EXPECT_EQ(Capture(Selected(1, 1, true), 240), (std::vector<uint32_t>{2}));
  EXPECT_EQ(Capture(Selected(1, 1, true), 250), (std::vector<uint32_t>{3}));
  EXPECT_EQ(Capture(Selected(1, 1, true), 400), (std::vector<uint32_t>{3}));
  EXPECT_EQ(Capture(Selected(1, 3, true), 100), (std::vector<uint32_t>{1, 2, 3}))
      << "a window that would start before the head starts at it";
  EXPECT_EQ(Stored(), 3u) << "kept in place";
}

TEST_F(FrameHistory, ACaptureNowFrameEmptiesTheHistoryAndLeavesAsOneStillPass) {
  ASSERT_EQ(Depth(2, 2), 0);
  Frame(0, flag::kStore);
  Frame(1, flag::kStore);
  Frame(2, flag::kStore | flag::kCaptureNow);
  // Frames 0 and 1 went out live before the capture, so they come off the output ahead of the
  // still.
  EXPECT_EQ(Take().image, 0u);
  EXPECT_EQ(Take().image, 1u);
  const Out still = Take();
  ASSERT_TRUE(still.present);
  EXPECT_EQ(still.image, 2u);
  EXPECT_EQ(Step("cxlast", 0), 0x2001u) << "one pass, a second-pass still";
  EXPECT_EQ(Step("cxlast", 4), 1u) << "with the frame's host metadata";
  EXPECT_EQ(still.option, 0x10) << "not retained (no host-metadata pass follows), no hue map";
  EXPECT_FALSE(Take(5).present);
  EXPECT_EQ(Stored(), 0u) << "the capture superseded the history";
  EXPECT_EQ(FreeEntries(), 16u) << "the capture's entry came back after its pass";

  ASSERT_EQ(ResultOf(Step("cxcmd", Cmd(eChronelCmd::PropertyWrite),
                          chronel_property::kSecondPassEnable, 0)),
            0);
  ASSERT_EQ(ResultOf(Step("cxcmd", Cmd(eChronelCmd::CaptureConfig), 1)), 0);
  Frame(3, flag::kStore | flag::kCaptureNow);
  ASSERT_EQ(Take().image, 3u);
  // The low bits still count one pass. With the second pass disabled, the 0x2000 of the earlier
  // still is gone.
  EXPECT_EQ(Step("cxlast", 0), 0x10001u) << "one plain pass, marked as capture mode 1";
}

TEST_F(FrameHistory, TenGeneralProcessingSessionsAtMostAndOnlyValidOnesStop) {
  for (uint32_t slot = 0; slot < 10; ++slot) {
    const uint64_t started = Step("cxcmd", Cmd(eChronelCmd::GeneralProcessSessionStart), slot % 3);
    EXPECT_EQ(ResultOf(started), 0);
    EXPECT_EQ(ValueOf(started), slot);
  }
  const uint64_t eleventh = Step("cxcmd", Cmd(eChronelCmd::GeneralProcessSessionStart), 0);
  EXPECT_EQ(ResultOf(eleventh), -1);
  EXPECT_EQ(ValueOf(eleventh), 0xffffu);
  EXPECT_NE(log().find("Maximum general process sessions reached!"), std::string::npos);

  const uint64_t invalid = Step("cxcmd", Cmd(eChronelCmd::GeneralProcessSessionStop), 12);
  EXPECT_EQ(ResultOf(invalid), -1);
  // Session 12 was never handed out, so nothing is closed and the count stays at ten. Stopping
  // session 4 below leaves nine, and the next start gets number 4 again.
  EXPECT_EQ(ValueOf(invalid), 10u) << "the open sessions are still answered";
  EXPECT_NE(log().find("Invalid session ID!"), std::string::npos);
  const uint64_t stopped = Step("cxcmd", Cmd(eChronelCmd::GeneralProcessSessionStop), 4);
  EXPECT_EQ(ResultOf(stopped), 0);
  EXPECT_EQ(ValueOf(stopped), 9u);
  EXPECT_EQ(ValueOf(Step("cxcmd", Cmd(eChronelCmd::GeneralProcessSessionStart), 1)), 4u)
      << "the first free slot";
}

TEST_F(FrameHistory, APairGoesOutTogetherOnTheMastersOutputOnceBothArrived) {
  constexpr uint64_t kPair = uint64_t{chronel_test::kPairChannel} << flag::kChannelShift;
  // The mask has one bit for each channel: 0b11 joins channels 0 and 1, with channel 0 as the
  // master.
  ASSERT_EQ(ResultOf(Step("cxcmd", Cmd(eChronelCmd::MultiCamSessionsCreate), 0b11)), 0);
  Frame(10, flag::kStore | flag::kPaired);
  EXPECT_FALSE(Take(5).present) << "the master's frame waits for its partner";
  Frame(10, flag::kPaired | kPair);
  EXPECT_EQ(Take().image, 10u);
  EXPECT_EQ(Step("cxlast", 2), 10u);
  EXPECT_EQ(Take().image, 10u) << "the partner follows on the master's output";
  EXPECT_FALSE(Take(5).present);

  // A newer unpaired frame replaces the waiting one, which is dropped: 11 waits, 10 finds none.
  Frame(20, flag::kStore | flag::kPaired);
  Frame(21, flag::kStore | flag::kPaired);
  // The partner's frame 20 comes after 21 has taken the waiting place, so the tags differ and
  // nothing goes out. The partner's 21 then completes the pair.
  Frame(20, flag::kPaired | kPair);
  EXPECT_FALSE(Take(5).present);
  Frame(21, flag::kPaired | kPair);
  EXPECT_EQ(Take().image, 21u);
  EXPECT_EQ(Take().image, 21u);
  EXPECT_FALSE(Take(5).present);
  EXPECT_EQ(FreeEntries(), 16u);
}

TEST_F(FrameHistory, AGroupCaptureTakesTheMastersFrameAndItsPartnersWithTheSameTag) {
  constexpr uint64_t kPair = uint64_t{chronel_test::kPairChannel} << flag::kChannelShift;
  ASSERT_EQ(ResultOf(Step("cxcmd", Cmd(eChronelCmd::MultiCamSessionsCreate), 0b11)), 0);
  ASSERT_EQ(Depth(3, 2), 0);
  ASSERT_EQ(Depth(3, 2, chronel_test::kPairChannel), 0);
  // Sent for the partner's channel, whose frames below carry no kStore; the count of 3 further
  // down confirms that they are stored.
  ASSERT_EQ(
      ResultOf(Step("cxcmd", Cmd(eChronelCmd::EnqueueFrameEnable, chronel_test::kPairChannel), 1)),
      0);
  for (uint32_t tag = 1; tag <= 3; ++tag) {
    Frame(tag, flag::kStore | flag::kPaired);
    Frame(tag, flag::kPaired | kPair);
  }
  while (Take(5).present) {
  }
  EXPECT_EQ(Stored(0), 3u);
  EXPECT_EQ(Stored(chronel_test::kPairChannel), 3u) << "the partner stores its frames too";
  // The newest frame of the group: the master's pass first, then its partner's.
  const uint64_t group = uint64_t{1} << 40 | uint64_t{0b11} << 41;
  EXPECT_EQ(Capture(group | Selected(2, 1, false), 0), (std::vector<uint32_t>{3, 3}));
  EXPECT_EQ(last_, 0);
  // Taking the newest frame without retaining empties the queue, as the two older frames go with
  // it.
  EXPECT_EQ(Stored(0), 0u);
  EXPECT_EQ(Stored(chronel_test::kPairChannel), 0u) << "the partner's queue follows the master's";
  EXPECT_EQ(FreeEntries(), 16u);
}

TEST_F(FrameHistory, ABracketingTuningServesOneBracketOfItsCount) {
  ASSERT_EQ(Depth(1, 2), 0) << "a bracket is captured only with a history";
  ASSERT_EQ(ResultOf(Step("cxcmd", Cmd(eChronelCmd::BracketingTuningSet), 3, 0)), 0);
  // One frame more than the tuning's count of three. Frames 0 to 2 answer their place in the
  // bracket, and the fourth answers 0 because the tuning is used up.
  for (uint32_t n = 0; n < 4; ++n) {
    Frame(n, flag::kBracketed);
    ASSERT_TRUE(Take().present) << n;
    EXPECT_EQ(Step("cxlast", 5), n < 3 ? n : 0u) << "bracket " << n;
  }
}

TEST_F(FrameHistory, ACaptureWithoutAFreeEntryGoesOnLiveAndUnstored) {
  ASSERT_EQ(Depth(16, 2), 0);
  // Sixteen stored frames use up the pool, so the capture further down finds no entry to take.
  for (uint32_t n = 0; n < 16; ++n) Frame(n, flag::kStore);
  while (Take(5).present) {
  }
  ASSERT_EQ(FreeEntries(), 0u);
  // A kept capture state holds the history through the next capture-tagged frame.
  const uint64_t keep = uint64_t{1} << 47;
  // Retained, so the newest frame is captured in place and gives no entry back to the pool.
  EXPECT_EQ(Capture(keep | Selected(2, 1, true)), (std::vector<uint32_t>{15}));
  Frame(16, flag::kStore | flag::kCaptureNow);
  const Out out = Take();
  ASSERT_TRUE(out.present);
  EXPECT_EQ(out.image, 16u);
  EXPECT_EQ(Step("cxlast", 0), 0u) << "a live frame, no still pass";
  EXPECT_FALSE(Take(5).present);
  // The frame was neither stored nor put in the place of an older one.
  EXPECT_EQ(Stored(), 16u);
  EXPECT_EQ(FreeEntries(), 0u);
}

TEST_F(FrameHistory, ACaptureOfAnEmptyHistoryIsRefusedAndChangesNothing) {
  // No depth was set, so the history is empty. Both ways of selecting are tried, and both answer 1
  // with no image.
  EXPECT_TRUE(Capture(Selected(2, 1, false)).empty());
  EXPECT_EQ(last_, 1);
  EXPECT_TRUE(Capture(Indexed({0})).empty());
  EXPECT_EQ(last_, 1);
  EXPECT_EQ(DepthOf(), 0u);
  EXPECT_EQ(FreeEntries(), 16u);
}

TEST_F(FrameHistory, AFullOutputDropsAndCountsButTheStartIsExemptFromTheReport) {
  for (uint32_t n = 1; n <= 20; ++n) Frame(n, 0);
  // Nothing is taken off while the 20 frames go in, so 16 fit and 4 are dropped.
  EXPECT_EQ(Dropped(), 4u) << "\"ChronelOut\" holds 16";
  EXPECT_EQ(log().find("frames dropped over last 256 frames"), std::string::npos);
  uint32_t taken = 0;
  while (Take(5).present) ++taken;
  EXPECT_EQ(taken, 16u);
}

TEST_F(FrameHistory, AChannelStopEmptiesTheHistoryAndLeavesDepthZero) {
  ASSERT_EQ(Depth(4, 2), 0);
  for (uint32_t n = 0; n < 4; ++n) Frame(n, flag::kStore);
  ASSERT_EQ(Stored(), 4u);
  // This code belongs to the harness and not to the filter, so it is sent without Cmd; its channel
  // bits are 0, which means channel 0.
  ASSERT_EQ(ResultOf(Step("cxcmd", chronel_test::kChannelStop)), 0);
  EXPECT_EQ(Stored(), 0u);
  EXPECT_EQ(DepthOf(), 0u);
  EXPECT_EQ(FreeEntries(), 16u);
  ASSERT_EQ(ResultOf(Step("cxcmd", chronel_test::kChannelStart)), 0);
}

}  // namespace

TEST_F(FrameHistory, ASifrImageWithoutItsConsumerStaysWithTheLiveFrame) {
  // No consumer is bound to the SIFR output here: the image is not taken out of the frame.
  Frame(7, flag::kSifrOutput);
  const Out out = Take();
  ASSERT_TRUE(out.present);
  EXPECT_EQ(out.image, 7u);
  // The harness numbers a SIFR image 1,000 above its frame, so frame 7 answers 1,007.
  EXPECT_EQ(Step("cxlast", 6), 1'007u) << "the SIFR image travels in slot 8";
}

TEST_F(FrameHistory, AHeldRecordLendsItsColourAndToneButNotItsExposureToLaterPasses) {
  ASSERT_EQ(Depth(3, 2), 0);
  Frame(0, flag::kStore);
  Frame(1, flag::kStore | flag::kLongExposure);
  for (int n = 0; n < 2; ++n) ASSERT_TRUE(Take().present);
  // Both frames in place, bracketing mode 15: the first (the hold index) is held and its record
  // replaces the second pass's colour and tone.
  const uint64_t request = Indexed({0, 1}, true) | uint64_t{1} << 48;
  // Sent directly and not through Capture, which would take both passes at once: "cxlast" speaks
  // of the frame taken last, so it has to be read between the two.
  ASSERT_EQ(ResultOf(Step("cxcmd", Cmd(eChronelCmd::SnapShot), request, 0)), 0);
  const Out first = Take();
  ASSERT_TRUE(first.present);
  EXPECT_EQ(Step("cxlast", 7), 5'000u);
  const Out second = Take();
  ASSERT_TRUE(second.present);
  EXPECT_EQ(second.image, 1u);
  // Frame 1 was played with a long exposure and frame 0 without. An answer of 5,000 here would
  // mean that the held record had replaced the exposure as well.
  EXPECT_EQ(Step("cxlast", 7), 20'000u) << "the second frame keeps its own exposure time";
}
