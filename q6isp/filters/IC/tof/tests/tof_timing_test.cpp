// Frame timing: agile clocking and its state machine, the internal frame sync's blanking.
#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/tof/tests/tof_doubles.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"

namespace {

using namespace tof_test;
using q6isp::tof::sCIspTofFrameSeqFrame;

// One period of the 1.2 GHz base clock, about 0.833 ns. At M = 48 a count lasts 48 * kT = 40 ns,
// so a TP of 100000 stands for 4 ms.
constexpr double kT = 1.0 / 1.2e9;

/// Four frames on banks 0-3 at M = 48, a sequence [0, 3] with TBC 4, created while streaming.
void FourFrames(Rig& rig, uint32_t tp, uint32_t te) {
  for (uint32_t n = 0; n < 4; ++n) {
    const auto params = Bank(static_cast<uint8_t>(n));
    const auto frame = Frame(tp, te);
    // A failed ASSERT leaves only this helper, not the calling test, which would then run on with
    // too few frames.
    ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, n, false), 0U);
  }
  // Streaming must be on before a test sends its agile command. Otherwise the command sets the PLL
  // directly and the state machine's timing can't be observed.
  rig.sensor.streaming = 1;
  const auto set = Sequences({{0, 3, 1}}, 4);
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
}

// Builds the nine command words: the PLL multiplier, then an MA, MB pair for each of the four
// banks, here all alike. The order matters because the words are copied straight into the
// parameter struct.
std::array<uint32_t, 9> Agile(uint32_t pll, uint32_t ma, uint32_t mb) {
  return {pll, ma, mb, ma, mb, ma, mb, ma, mb};
}

// Walks the first sequence's list and casts the node without looking at its kind. The index must
// therefore lie within the sequence and name a full frame.
const sCIspTofFrameSeqFrame& FrameOf(const Rig& rig, uint32_t index) {
  const auto* node = rig.seq.SequenceHead(0);
  for (uint32_t i = 0; i < index; ++i) node = node->next;
  return *reinterpret_cast<const sCIspTofFrameSeqFrame*>(node);
}

TEST(TofAgileClocking, MalformedCommandsChangeNothing) {
  Rig rig;
  const auto words = Agile(96, 50, 60);
  // Nine words are required exactly; one fewer and one more are both refused before the copy.
  EXPECT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, words.data(), 8), 1U);
  EXPECT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, words.data(), 10), 1U);
  EXPECT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, nullptr, 9), 1U);
  // A PLL multiplier of 0 has no tick period (800 / 0).
  const auto zero = Agile(0, 50, 60);
  EXPECT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, zero.data(), 9), 1U);
  // State 0 is idle: a refused command neither arms the state machine nor reaches the sensor.
  EXPECT_EQ(rig.seq.AgileUpdateState(), 0U);
  EXPECT_TRUE(rig.sensor.pllSets.empty());
}

TEST(TofAgileClocking, SamePllRecomputesAtTheCycleBoundary) {
  Rig rig;
  FourFrames(rig, 100000, 50000);
  ASSERT_EQ(rig.seq.PllMultiplier(), 96);
  const auto words = Agile(96, 50, 60);
  ASSERT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, words.data(), 9), 0U);
  // State 4 means that the requested PLL equals the current 96, so only the frames need new counts
  // and no PLL step is taken.
  EXPECT_EQ(rig.seq.AgileUpdateState(), 4U);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  for (int i = 0; i < 3; ++i) (void)rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.seq.AgileUpdateState(), 4U);
  // The command alone must not touch the frames. Halfway through the cycle the old TP is still in
  // place, because the recompute waits for the cycle boundary.
  EXPECT_EQ(FrameOf(rig, 2).host.bankConfig.TP.get(), 100000U);
  (void)rig.seq.TofFrameSeqOnFrameDone();  // the countdown reaches 0
  EXPECT_EQ(rig.seq.AgileUpdateState(), 0U);
  EXPECT_TRUE(rig.sensor.pllSets.empty());
  // 800 / 96 base periods make a tick of about 6.94 ns. With a mean multiplier of 55 a cycle lasts
  // about 382 ns, so the stored 4 ms become a TP of 10472 and the 2 ms a TE of 5236.
  const double tick = 800.0 / 96 * kT;
  const double meanCycle = tick * (50 + 60) / 2;
  const auto& frame = FrameOf(rig, 2);
  // The seconds pass through float before the division, as in the stored frame. The result is
  // truncated, so a difference in the last bits could shift the expected count by one.
  EXPECT_EQ(
      frame.host.bankConfig.TP.get(),
      static_cast<uint32_t>(static_cast<double>(static_cast<float>(100000 * 48 * kT)) / meanCycle));
  EXPECT_EQ(
      frame.host.bankConfig.TE.get(),
      static_cast<uint32_t>(static_cast<double>(static_cast<float>(50000 * 48 * kT)) / meanCycle));
  EXPECT_EQ(q6isp::tof::ModulationMultiplier(frame.host.globalConfig.priModulation, 1), 60);
  // lastIndex is the index of the last modulation entry, so 1 means two entries. Checking it here
  // shows that the hardware copy was updated along with the host copy.
  EXPECT_EQ(frame.hw.current.globalConfig.priModulation.lastIndex, 1);
}

TEST(TofAgileClocking, PllChangeStepsThroughItsStates) {
  Rig rig;
  FourFrames(rig, 100000, 50000);
  const auto words = Agile(120, 50, 60);
  ASSERT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, words.data(), 9), 0U);
  EXPECT_EQ(rig.seq.AgileUpdateState(), 1U);
  (void)rig.seq.TofFrameSeqOnFrameDone();  // bank-context mode
  (void)rig.seq.TofFrameSeqOnFrameDone();  // countdown 3 = TBC - 1: the PLL changes
  ASSERT_EQ(rig.sensor.pllSets.size(), 1U);
  // The second value is the flag passed with the PLL: true when the state machine makes the
  // change, false when the command sets it directly.
  EXPECT_EQ(rig.sensor.pllSets[0], (std::pair<uint16_t, bool>{120, true}));
  EXPECT_EQ(rig.seq.AgileUpdateState(), 2U);
  for (int i = 0; i < 3; ++i) (void)rig.seq.TofFrameSeqOnFrameDone();
  // The boundary has recomputed the frames, but the sequencer takes the new multiplier as its own
  // only one frame done later, which is why state 3 is seen before idle.
  EXPECT_EQ(rig.seq.AgileUpdateState(), 3U);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.seq.AgileUpdateState(), 0U);
  EXPECT_EQ(rig.seq.PllMultiplier(), 120);
}

TEST(TofAgileClocking, NotStreamingSetsThePllAtOnce) {
  Rig rig;
  const auto words = Agile(120, 50, 60);
  ASSERT_EQ(rig.seq.TofCurrAgileFreqArraySet(0, words.data(), 9), 0U);
  ASSERT_EQ(rig.sensor.pllSets.size(), 1U);
  // With the stream off there is no cycle to wait for, so the command itself forwards the PLL,
  // with the flag false.
  EXPECT_EQ(rig.sensor.pllSets[0], (std::pair<uint16_t, bool>{120, false}));
}

// ---- The internal frame sync.

struct FSyncCase {
  uint32_t rate;
  uint32_t blanking;  ///< ns sent to the sensor.
  // True when the requested period is shorter than the cycle, which is expected to log an error.
  bool invalid;
};

TEST(TofInternalFSync, BlankingKeepsTheRate) {
  // PLL 800: the modulation tick is the base tick. A frame of 5 ms (TP 125,000 at M = 48) with
  // 4 ms exposure: 1 ms blanking; TBC 4 gives a 20 ms cycle.
  const FSyncCase cases[] = {
      {30, static_cast<uint32_t>(1e6 + (1e9 / 30 - 20e6)), false},
      {60, 1'000'000, true},
  };
  for (const FSyncCase& c : cases) {
    Rig rig;
    rig.sensor.pll = 800;
    FourFrames(rig, 125000, 100000);
    rig.seq.TofSetInternalFSync(1);
    rig.seq.TofSetInternalFSyncFPS(c.rate);
    // Setup may already have sent blankings and written to the log, so both are emptied to make
    // the checks below see the timer start alone.
    rig.sensor.blankings.clear();
    Log().clear();
    ASSERT_EQ(rig.seq.TofStartInternalFSyncTimer(), 0U);
    ASSERT_EQ(rig.sensor.blankings.size(), 1U);
    // A tolerance of 2 ns absorbs the rounding of the duration arithmetic.
    EXPECT_NEAR(rig.sensor.blankings[0], c.blanking, 2) << c.rate;
    EXPECT_EQ(Log().find("Error: Invalid FPS setting") != std::string::npos, c.invalid);
    EXPECT_EQ(rig.sensor.manualSyncs, 1U);
    EXPECT_EQ(rig.sensor.syncMode, kSyncInternalFrame);
  }
}

TEST(TofInternalFSync, FreeRunningMode) {
  Rig rig;
  FourFrames(rig, 125000, 100000);
  Log().clear();
  rig.seq.TofSetInternalFSync(2);
  EXPECT_FLOAT_EQ(rig.seq.TimeScale(), 1.0F);
  EXPECT_NE(Log().find("Frames are already set/preloaded"), std::string::npos);
  rig.sensor.blankings.clear();
  ASSERT_EQ(rig.seq.TofStartInternalFSyncTimer(), 0U);
  // Mode 2 sends the largest 32-bit value instead of a blanking worked out from a frame rate.
  EXPECT_EQ(rig.sensor.blankings, (std::vector<uint32_t>{0xFFFFFFFF}));
  rig.seq.TofSetInternalFSync(0);
  EXPECT_EQ(rig.sensor.syncMode, kSyncExternalFrame);
  // Leaving free-running mode must restore both the external sync and the time scale, since mode 2
  // had set the scale to 1.
  EXPECT_FLOAT_EQ(rig.seq.TimeScale(), 0.98039216F);
}

TEST(TofInternalFSync, NothingToTimeWithoutASequence) {
  Rig rig;
  EXPECT_EQ(rig.seq.TofStartInternalFSyncTimer(), 1U);
  EXPECT_TRUE(rig.sensor.blankings.empty());
}

}  // namespace

namespace {

TEST(TofAgileClocking, OffsetFramesGetTheirOverride) {
  Rig rig;
  const auto params = Bank(1);
  const auto frame = Frame(100000, 50000);
  // The full frame for bank 1 has to come first: the offset frame has no durations of its own and
  // takes them from what its bank last applied.
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 0, false), 0U);
  const sCIspTofBankXyShiftParams shift{1, 0};
  const uint8_t bytes[2] = {255, 255};
  sCIspTofGlobalConfig global{};
  ASSERT_EQ(rig.seq.TofFrameSeqAddOffsetFrame(&params, &shift, bytes, &global, 1, 1), 0U);
  const auto set = Sequences({{0, 1, 1}}, 2);
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  const auto words = Agile(96, 50, 60);
  sCIspTofAgileClockingParams params36{};
  std::memcpy(&params36, words.data(), sizeof params36);
  // Called directly, which skips the state machine, so the new counts are there at once without
  // any frame done.
  rig.seq.TofFrameSeqUpdateFramesDuration(&params36);
  // The cast holds because the sequence [0, 1] puts the offset frame second; nothing here checks
  // the node's kind.
  const auto& offset = *reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqOffsetFrame*>(
      rig.seq.SequenceHead(0)->next);
  // From the bank's last-applied durations (its frame 0), byte-swapped for the sensor.
  const double meanCycle = 800.0 / 96 * kT * 55;
  const auto tp =
      static_cast<uint32_t>(static_cast<double>(static_cast<float>(100000 * 48 * kT)) / meanCycle);
  EXPECT_EQ(offset.agile.flags & 1, 1U);
  // The override is kept in the sensor's byte order, so it is swapped back before the comparison
  // with 10472.
  EXPECT_EQ(__builtin_bswap32(offset.agile.offsetWordA), tp);
  EXPECT_NE(offset.flags & (1u << 5), 0U);  // it now carries the modulation
  EXPECT_EQ(q6isp::tof::ModulationMultiplier(offset.hostGlobal.priModulation, 1), 60);
  // Written next, the override's TP becomes the bank's next image's.
  (void)rig.seq.TofFrameSeqOnFrameDone();
  (void)rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.seq.NextImage(1).bankConfig.TP.get(), tp);
}

TEST(TofInternalFSync, SelfTestRunsFromTheTimer) {
  Rig rig;
  rig.sensor.dnlActive = 1;
  ASSERT_EQ(rig.seq.TofStartInternalFSyncTimer(), 0U);  // a timer start, no blanking
  EXPECT_TRUE(rig.sensor.blankings.empty());
  rig.host.now = 1200;
  // The static callback gets the sequencer as its context pointer and is expected to raise one
  // host signal. The test then makes the follow-up call itself, as no real timer or thread runs
  // here.
  q6isp::tof::CTofSequencer::TofTimerISRCallBack(1, &rig.seq);
  EXPECT_EQ(rig.host.timerSignals, 1U);
  rig.seq.TofOnFakeFSyncTimer();
  EXPECT_EQ(rig.seq.DnlBank(), 1);  // the sensor's next phase
  EXPECT_EQ(rig.sensor.manualSyncs, 1U);
}

}  // namespace
