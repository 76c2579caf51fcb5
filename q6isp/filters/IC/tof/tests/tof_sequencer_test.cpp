// The store of frames and sequences: pools, sorted lists, extraction, sequence sets, validation.
#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/tof/tests/tof_doubles.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"

namespace {

using namespace tof_test;
using q6isp::tof::CTofSequencer;
using q6isp::tof::sCIspTofFrameSeqHeader;

// One base tick in seconds; times 48, the multiplier Frame uses by default, it is 40 ns.
constexpr double kT = 1.0 / 1.2e9;

// Follows the links in list order, so the result shows sorting and duplicates as they are. A null
// list gives an empty vector.
std::vector<uint32_t> Numbers(const sCIspTofFrameSeqHeader* list) {
  std::vector<uint32_t> numbers;
  for (; list != nullptr; list = list->next) numbers.push_back(list->frameNumber);
  return numbers;
}

// At M = 48 these ticks are 4 ms and 2 ms, leaving 2 ms of blanking. That is far above the 0.4 ms
// minimum, so validation keeps the frame as given.
void Add(Rig& rig, uint32_t number, uint8_t bank = 0) {
  const auto params = Bank(bank);
  const auto frame = Frame(100000, 50000);
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, number, false), 0U);
}

TEST(TofSequencerStore, StartUpSetsTheFilterWordsAndReadsTheCalibration) {
  // One sequencer a filter class, its pools and images static.
  EXPECT_LT(sizeof(CTofSequencer), 400'000U);
  EXPECT_GT(sizeof(CTofSequencer), 360'000U);
  Rig rig;
  EXPECT_EQ(rig.host.frameRate, 7680U);
  EXPECT_EQ(rig.host.frameCount, 32U);
  EXPECT_EQ(rig.seq.FreeFrames(), CTofSequencer::kFrames);
  EXPECT_EQ(rig.seq.FreeOffsetFrames(), CTofSequencer::kOffsetFrames);
  EXPECT_EQ(rig.seq.ComplianceMode(), -1);
  EXPECT_EQ(rig.seq.LaserOverride(), -1);
  // The factor is 1 / 1.02.
  EXPECT_FLOAT_EQ(rig.seq.TimeScale(), 0.98039216F);
  // The whole calibration memory went to the sensor, as read.
  ASSERT_NE(rig.sensor.nvm, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(rig.sensor.nvm)[255], 255);
}

TEST(TofSequencerStore, LaserFollowsTheCalibrationLayout) {
  Rig old;
  EXPECT_FALSE(old.seq.UseFrameLaserIntensity());
  // Declared before the second rig, so it is destroyed after it and the host's pointer stays valid
  // to the end.
  TofSensorDouble sensor;
  sensor.calData.layout = 64;
  sensor.calData.scale = 1.25F;
  Rig rig;
  rig.host.sensor = &sensor;
  (void)rig.seq.TofFrameSeqInit(rig.host, rig.loop);
  EXPECT_TRUE(rig.seq.UseFrameLaserIntensity());
  EXPECT_FLOAT_EQ(rig.laser.scale, 1.25F);
}

// Five frames are added but the second 3 takes the place of the first, so four nodes stay in use.
TEST(TofSequencerStore, SortedUniqueAndReplacing) {
  Rig rig;
  for (uint32_t n : {5u, 1u, 3u, 3u, 4u}) Add(rig, n);
  EXPECT_EQ(Numbers(rig.seq.NewFrames()), (std::vector<uint32_t>{1, 3, 4, 5}));
  // The replaced copy of 3 went back to the pool.
  EXPECT_EQ(rig.seq.FreeFrames(), CTofSequencer::kFrames - 4);
}

// The seventeenth frame has a new number, so it cannot reuse a node by replacing one. It is
// refused with 1 and the sixteen stored frames stay as they were.
TEST(TofSequencerStore, PoolExhaustion) {
  Rig rig;
  for (uint32_t n = 0; n < 16; ++n) Add(rig, n);
  const auto params = Bank(0);
  const auto frame = Frame(100000, 50000);
  EXPECT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 16, false), 1U);
  EXPECT_NE(Log().find("No free frames for sequence\n"), std::string::npos);
  EXPECT_EQ(Numbers(rig.seq.NewFrames()).size(), 16U);
}

// Frame 12 is missing between 11 and 13. A range must be present without gaps, so the set is
// refused and no sequence becomes active.
TEST(TofSequencerStore, ExtractionNeedsAnUnbrokenRun) {
  Rig rig;
  for (uint32_t n : {10u, 11u, 13u}) Add(rig, n);
  const auto set = Sequences({{10, 12, 1}});
  EXPECT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 1U);
  EXPECT_NE(Log().find("Sequence error for [10,12]\n"), std::string::npos);
  EXPECT_NE(Log().find("TofFrameSeqExtractSequence failed for sequence: 0\n"), std::string::npos);
  EXPECT_EQ(rig.seq.SequenceCount(), 0U);
  EXPECT_FALSE(rig.host.sequenceActive);
}

// Frames 0 and 1 have already left the list when {5, 6} fails for want of frame 6. They must be
// merged back in order, or they would be lost both to later sets and to the pool.
TEST(TofSequencerStore, FailedSetGivesEarlierChainsBack) {
  Rig rig;
  for (uint32_t n : {0u, 1u, 5u}) Add(rig, n);
  const auto set = Sequences({{0, 1, 1}, {5, 6, 1}});
  EXPECT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 1U);
  EXPECT_EQ(Numbers(rig.seq.NewFrames()), (std::vector<uint32_t>{0, 1, 5}));
  EXPECT_EQ(rig.seq.FreeFrames(), CTofSequencer::kFrames - 3);
}

// Ranges include both ends, so {0, 3} and {3, 5} collide on frame 3. In the last case {2, 4}
// clashes with the first range and not with its neighbour, so comparing adjacent records would
// miss it.
TEST(TofSequencerStore, OverlappingRangesAreRefused) {
  struct Case {
    sCIspTofFrameSequences set;
    bool overlap;
  };
  const Case cases[] = {
      {Sequences({{0, 3, 1}, {3, 5, 1}}), true},
      {Sequences({{0, 3, 1}, {4, 5, 1}}), false},
      {Sequences({{0, 3, 1}, {6, 7, 1}, {2, 4, 1}}), true},
  };
  for (const Case& c : cases) {
    // Each case gets its own rig, because a set that succeeds takes its frames out of the new
    // list.
    Rig rig;
    for (uint32_t n = 0; n < 8; ++n) Add(rig, n);
    const uint32_t result = rig.seq.TofFrameSeqCreateSequence(&c.set);
    EXPECT_EQ(Log().find("Sequences overlap") != std::string::npos, c.overlap);
    if (c.overlap) EXPECT_EQ(result, 1U);
  }
}

TEST(TofSequencerStore, SetsOfNoneOrMoreThanSixteenAreRefused) {
  Rig rig;
  Add(rig, 0);
  sCIspTofFrameSequences none{};
  // A usable TBC, so that the empty set is refused for its count of 0.
  none.TBC = 4;
  EXPECT_EQ(rig.seq.TofFrameSeqCreateSequence(&none), 1U);
  sCIspTofFrameSequences many = Sequences({{0, 0, 1}});
  // One record is filled in but seventeen are claimed; the count has to be rejected before the
  // records are walked. The frame stays in the new list after both refusals.
  many.N = 17;
  EXPECT_EQ(rig.seq.TofFrameSeqCreateSequence(&many), 1U);
  EXPECT_EQ(Numbers(rig.seq.NewFrames()), (std::vector<uint32_t>{0}));
}

TEST(TofSequencerStore, ASetTakesItsFramesAndResetReturnsThem) {
  Rig rig;
  for (uint32_t n : {0u, 1u, 2u, 9u}) Add(rig, n, static_cast<uint8_t>(n % 4));
  const auto set = Sequences({{0, 2, 1}}, 3);
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  EXPECT_TRUE(rig.host.sequenceActive);
  EXPECT_EQ(Numbers(rig.seq.SequenceHead(0)), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(Numbers(rig.seq.NewFrames()), (std::vector<uint32_t>{9}));
  EXPECT_EQ(rig.seq.Tbc(), 3);
  EXPECT_EQ(rig.seq.TbcCountdown(), 3);  // the core line's countdown starts at TBC
  // Each bank's base for offset frames is its first frame in sequence 0.
  EXPECT_EQ(rig.seq.LastApplied(2).bankConfig.TP.get(), 100000U);
  // Reset frees the sequence's frames 0 to 2 and also frame 9, which no sequence had taken; that
  // is why the whole pool is free again.
  rig.seq.TofFrameSeqReset(true);
  EXPECT_EQ(rig.seq.FreeFrames(), CTofSequencer::kFrames);
  EXPECT_NE(Log().find("TofFrameSeqReset free new frame id=9\n"), std::string::npos);
  // The core line's reset leaves each bank's images at its last-applied one.
  EXPECT_EQ(rig.seq.CurrentImage(2).bankConfig.TP.get(), 100000U);
}

// With TBC = 4 the classic line starts its countdown at 4 - 1 = 3, where the core line would start
// at 4. Its reset also clears the bank images, so TP reads 0 instead of the last-applied value.
TEST(TofSequencerStore, ClassicCountdownAndResetDiffer) {
  Rig rig(q6isp::tof::kTofClassicLine);
  for (uint32_t n : {0u, 1u}) Add(rig, n, 1);
  const auto set = Sequences({{0, 1, 1}}, 4);
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  EXPECT_EQ(rig.seq.TbcCountdown(), 3);
  rig.seq.TofFrameSeqReset(false);
  EXPECT_EQ(rig.seq.CurrentImage(1).bankConfig.TP.get(), 0U);
}

// ---- Validation.

/// TE ticks that leave `minimumMs` of blanking at multiplier `m` (base clock).
uint32_t CorrectedTe(uint32_t tp, double m, double minimumMs) {
  // Solves m * (tp - te) * T = minimum for te. The cast drops the fraction, which lowers TE and so
  // can lengthen the blanking but not cut it below the minimum.
  return static_cast<uint32_t>((m * tp * kT * 1000 - minimumMs) / (m * kT * 1000));
}

// M = 2 and M = 5, one repetition each, average 3.5; whole-number division would give 3. The 1000
// ticks left last about 3 microseconds, so TE drops to 862857, which leaves 0.4 ms.
TEST(TofValidation, ShortBlankingUsesTheMeanMultiplier) {
  Rig rig;
  auto frame = Frame(1000000, 999000);
  q6isp::tof::ModulationEntrySet(frame.globalConfig.priModulation, 0, 2, 1);
  q6isp::tof::ModulationEntrySet(frame.globalConfig.priModulation, 1, 5, 1);
  frame.globalConfig.priModulation.lastIndex = 1;
  // Takes the head of the sorted list, so the frame under test, number 1, is the node behind it.
  Add(rig, 0);
  const auto params = Bank(1);
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 1, false), 0U);
  const auto* node =
      reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqFrame*>(rig.seq.NewFrames()->next);
  EXPECT_EQ(node->host.bankConfig.TE.get(), CorrectedTe(1000000, 3.5, 0.4));
  EXPECT_NE(Log().find("WRN: "), std::string::npos);
  EXPECT_NE(Log().find("Blanking time too short"), std::string::npos);
  // The hardware copy carries the corrected TE, big-endian.
  const auto* hw = reinterpret_cast<const uint8_t*>(&node->hw.current) + 1600;
  EXPECT_EQ(uint32_t(hw[0]) << 24 | hw[1] << 16 | hw[2] << 8 | hw[3],
            CorrectedTe(1000000, 3.5, 0.4));
}

TEST(TofValidation, CorrectedTeLeavesExactlyTheMinimumBlanking) {
  // At M = 48 a tick lasts 40 ns of modulation: 0.4 ms is 10,000 ticks and 0.33 ms 8,250, so the
  // corrected TE is TP less exactly that (a minimum held in single precision lost one more tick).
  struct Case {
    const q6isp::tof::TofLineTraits& line;
    uint32_t te;
  };
  for (const Case& c :
       {Case{q6isp::tof::kTofCoreLine, 90000}, Case{q6isp::tof::kTofClassicLine, 91750}}) {
    Rig rig(c.line);
    // The 1000 ticks between TP and TE are 0.04 ms, below the minimum of either line, so both have
    // to correct TE.
    const auto frame = Frame(100000, 99000);
    const auto params = Bank(0);
    ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 0, false), 0U);
    // The list links headers; the cast to the whole node holds because this entry was added as a
    // full frame and not as an offset frame.
    const auto* node =
        reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqFrame*>(rig.seq.NewFrames());
    EXPECT_EQ(node->host.bankConfig.TE.get(), c.te) << c.line.logsFrameNumber;
  }
}

// The last argument of the add call turns scaling on. Products are truncated: 196078.4 becomes
// 196078 and 98039.2 becomes 98039. The stored duration is computed from the scaled TP.
TEST(TofValidation, ScaledByTheFrameConfigTimeScale) {
  Rig rig;
  const auto frame = Frame(200000, 100000);
  const auto params = Bank(0);
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 0, true), 0U);
  const auto* node =
      reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqFrame*>(rig.seq.NewFrames());
  EXPECT_EQ(node->host.bankConfig.TP.get(), static_cast<uint32_t>(200000.0F * 0.98039216F));
  EXPECT_EQ(node->host.bankConfig.TE.get(), static_cast<uint32_t>(100000.0F * 0.98039216F));
  EXPECT_FLOAT_EQ(node->tpSeconds, static_cast<float>(196078 * 48 * kT));
  EXPECT_NE(Log().find("ValidateFrameConfig ORIG TE="), std::string::npos);
  EXPECT_NE(Log().find(" FNUM="), std::string::npos);
}

TEST(TofValidation, CoreSubFramesEachKeepTheirMinimum) {
  // The built-in multi-frequency frame: sub-frame 0 at M = 57 keeps 0.33 ms, sub-frame 1 at
  // M = 59 has 0.3416 ms < 0.4 ms and lowers TE.
  Rig rig;
  // REP = 2 makes both entries sub-frames. They share one TP and TE with 6948 ticks between them,
  // which is 0.3300 ms at M = 57 and 0.3416 ms at M = 59.
  auto frame = Frame(86206, 79258, 57, 2);
  q6isp::tof::ModulationEntrySet(frame.globalConfig.priModulation, 1, 59, 1);
  frame.globalConfig.priModulation.lastIndex = 1;
  const auto params = Bank(0);
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 0, false), 0U);
  const auto* node =
      reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqFrame*>(rig.seq.NewFrames());
  EXPECT_EQ(node->host.bankConfig.TE.get(), CorrectedTe(86206, 59, 0.4));
  // Pins the helper itself to a number: 0.4 ms at M = 59 is 8135.6 ticks, and 86206 less that is
  // 78070.4, cut to 78070.
  EXPECT_EQ(CorrectedTe(86206, 59, 0.4), 78070U);
  // The classic line checks 0.33 ms for both, which both keep.
  Rig classic(q6isp::tof::kTofClassicLine);
  // The same frame goes in unchanged, so the different TE comes from the line's traits alone.
  ASSERT_EQ(classic.seq.TofFrameSeqAddFrame(&params, &frame, 0, false), 0U);
  const auto* kept =
      reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqFrame*>(classic.seq.NewFrames());
  EXPECT_EQ(kept->host.bankConfig.TE.get(), 79258U);
}

}  // namespace
