// The built-in sequences and the compliance mode, against the frames they must produce.
#include <gtest/gtest.h>

#include "q6isp/filters/IC/tof/tests/tof_doubles.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"

namespace {

using namespace tof_test;
using q6isp::tof::CTofSequencer;
using q6isp::tof::sCIspTofFrameSeqFrame;
using q6isp::tof::sCIspTofFrameSeqHeader;

// Builds sequences on a fresh Rig and checks the frames the sequencer queued, the sync mode it
// gave the sensor double and what it told the laser double. The tests walk sequence 0 through
// Chain() and cast its nodes to the frame kind the chosen sequence makes: full frames for
// multi-frequency, four-bank and compliance runs, offset frames for rasters. Timer and frame-done
// callbacks are called by hand, so a test sets their order itself and waits for no clock.
constexpr uint32_t kUnset = 0xFFFFFFFF;
// Seconds per cycle of a 1.2 GHz clock; one tick of TP or TE lasts the modulation multiplier times
// this.
constexpr double kT = 1.0 / 1.2e9;

// The nodes stay the sequencer's own and only their pointers are collected, so the chain is read
// again after a new configuration.
std::vector<const sCIspTofFrameSeqHeader*> Chain(const Rig& rig) {
  std::vector<const sCIspTofFrameSeqHeader*> nodes;
  for (const auto* node = rig.seq.SequenceHead(0); node != nullptr; node = node->next) {
    nodes.push_back(node);
  }
  return nodes;
}

TEST(TofBuiltin, MultiFrequencyFramesAndNumbering) {
  Rig rig;
  ASSERT_EQ(rig.seq.TofConfigureBuiltinSequence(101, kUnset, kUnset, kUnset, 4), 0U);
  auto nodes = Chain(rig);
  ASSERT_EQ(nodes.size(), 4U);
  // TE of sub-frame 1 (M = 59) keeps 0.4 ms of blanking: the validation's correction.
  const auto te = static_cast<uint32_t>((59 * 86206 * kT * 1000 - 0.4) / (59 * kT * 1000));
  for (uint32_t b = 0; b < 4; ++b) {
    const auto& frame = *reinterpret_cast<const sCIspTofFrameSeqFrame*>(nodes[b]);
    EXPECT_EQ(frame.header.frameNumber, 10000 + b);
    EXPECT_EQ(frame.header.params.bank, b);
    EXPECT_EQ(frame.header.params.secondBank, b);
    EXPECT_EQ(frame.host.bankConfig.TP.get(), 86206U);  // no time scaling
    // 86206 ticks of 59 / 1.2e9 s last about 4.238 ms; taking off 0.4 ms leaves 3.838 ms, or 78070
    // whole ticks.
    EXPECT_EQ(frame.host.bankConfig.TE.get(), te);
    EXPECT_EQ(q6isp::tof::RepOf(frame.host.globalConfig), 2);
    EXPECT_EQ(q6isp::tof::LaserIntensityOf(frame.host.globalConfig), 170);
  }
  EXPECT_EQ(rig.seq.Tbc(), 4);
  EXPECT_EQ(rig.seq.TofGetInternalFSync(), 1U);
  EXPECT_EQ(rig.sensor.syncMode, kSyncInternalFrame);
  EXPECT_FLOAT_EQ(rig.seq.TimeScale(), 0.98039216F);
  ASSERT_EQ(rig.seq.TofConfigureBuiltinSequence(101, kUnset, kUnset, kUnset, 4), 0U);
  nodes = Chain(rig);
  ASSERT_EQ(nodes.size(), 4U);
  // The second run on the same rig numbers its frames from 20000 instead of 10000, so frames of
  // the two runs can be told apart.
  EXPECT_EQ(nodes[0]->frameNumber, 20000U);
  // 102 runs from the external frame sync.
  ASSERT_EQ(rig.seq.TofConfigureBuiltinSequence(102, kUnset, kUnset, kUnset, 4), 0U);
  EXPECT_EQ(rig.sensor.syncMode, kSyncExternalFrame);
  EXPECT_EQ(rig.seq.TofGetInternalFSync(), 0U);
}

TEST(TofBuiltin, UnknownIdChangesNothing) {
  Rig rig;
  EXPECT_EQ(rig.seq.TofConfigureBuiltinSequence(105, kUnset, kUnset, kUnset, 4), 1U);
  EXPECT_EQ(rig.seq.SequenceCount(), 0U);
  EXPECT_EQ(rig.seq.BuiltinToggle(), 0);
  EXPECT_EQ(rig.sensor.syncMode, kSyncFreeRunning);
}

TEST(TofBuiltin, RastersUsePreloadsAndOffsetFrames) {
  struct Case {
    uint32_t id;
    uint32_t banks;
    size_t preloads;
    size_t offsets;
    uint32_t first;
  };
  // The offset frames are the preloads times the frames per preload: 201 gives 4 * 45 = 180 with
  // four banks but a single preload with 45 frames for two; 202 gives 4 * 180 = 720.
  const Case cases[] = {
      {201, 4, 4, 180, 0}, {201, 2, 1, 45, 0}, {202, 4, 4, 720, 11264}, {203, 1, 1, 70, 50176}};
  for (const Case& c : cases) {
    // A new rig for each case starts with a full pool of offset frames, which the
    // FreeOffsetFrames() check depends on.
    Rig rig;
    ASSERT_EQ(rig.seq.TofConfigureBuiltinSequence(c.id, 99, 7, 8, c.banks), 0U) << c.id;
    const auto nodes = Chain(rig);
    ASSERT_EQ(nodes.size(), c.offsets) << c.id;
    EXPECT_EQ(nodes.front()->frameNumber, c.first);
    EXPECT_EQ(nodes.back()->frameNumber, c.first + c.offsets - 1);
    EXPECT_EQ(rig.seq.FreeOffsetFrames(), CTofSequencer::kOffsetFrames - c.offsets);
    size_t preloads = 0;
    for (uint32_t b = 0; b < 4; ++b) {
      if ((rig.seq.PreloadMask() >> b & 1) == 0) continue;
      ++preloads;
      const sCIspTofFrameConfig& host = rig.seq.PreloadSlot(b).host;
      EXPECT_EQ(q6isp::tof::LaserIntensityOf(host.globalConfig), 99);
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(&host)[1622], 7);
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(&host)[1623], 8);
    }
    EXPECT_EQ(preloads, c.preloads) << c.id;
  }
}

TEST(TofBuiltin, RasterReturnsToItsOrigin) {
  Rig rig;
  ASSERT_EQ(rig.seq.TofConfigureBuiltinSequence(201, kUnset, kUnset, kUnset, 0), 0U);
  int x = 0;
  int y = 0;
  for (const auto* node : Chain(rig)) {
    const auto& offset = *reinterpret_cast<const q6isp::tof::sCIspTofFrameSeqOffsetFrame*>(node);
    EXPECT_EQ(offset.flags, 1U);
    // The shifts are signed steps from the previous position: 0xFF counts as -1. Their running sum
    // has to stay within 0-16 by 0-8 and end at 0, or a repeated raster would drift.
    x += static_cast<int8_t>(offset.shift.x);
    y += static_cast<int8_t>(offset.shift.y);
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 16);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 8);
  }
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(TofBuiltin, FourBankFramesFollowTheSelfTestIndex) {
  Rig rig;
  // The sensor double returns this for special function 11, so it has to be set before the
  // sequence is built.
  rig.sensor.dnlIndex = 3;
  ASSERT_EQ(rig.seq.TofConfigureBuiltinSequence(204, kUnset, kUnset, kUnset, 4), 0U);
  const auto nodes = Chain(rig);
  ASSERT_EQ(nodes.size(), 4U);
  for (uint32_t b = 0; b < 4; ++b) {
    const auto& frame = reinterpret_cast<const sCIspTofFrameSeqFrame*>(nodes[b])->host;
    EXPECT_EQ(frame.bankConfig.TP.get(), 900360U);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&frame)[1620], 0xd1);
    EXPECT_EQ(q6isp::tof::ModulationMultiplier(frame.globalConfig.priModulation, 0), 44);
    EXPECT_EQ(frame.bankConfig.spCfg.spx[1], 74);
    EXPECT_EQ(frame.bankConfig.spCfg.refSpx[0], b % 2 == 0 ? 1 : 2);
    for (uint32_t t = 0; t < 4; ++t) {
      EXPECT_EQ(frame.bankConfig.spotWords[t][17].get(), t == b ? 0x0FFF : 0) << b << t;
    }
  }
}

TEST(TofCompliance, ModeTenOnBankThree) {
  Rig rig;
  ASSERT_EQ(rig.seq.TofStartComplianceMode(10, true), 0U);
  const auto nodes = Chain(rig);
  ASSERT_EQ(nodes.size(), 4U);
  // Both tables count in steps of 25000 ticks: frame 101 expects TP 375000 and TE 250000.
  const uint32_t tp[] = {6, 15, 6, 14};
  const uint32_t te[] = {1, 10, 1, 10};
  for (uint32_t k = 0; k < 4; ++k) {
    const auto& frame = *reinterpret_cast<const sCIspTofFrameSeqFrame*>(nodes[k]);
    EXPECT_EQ(frame.header.frameNumber, 100 + k);
    EXPECT_EQ(frame.header.params.bank, 3);
    EXPECT_EQ(frame.host.bankConfig.TP.get(), tp[k] * 25000);
    EXPECT_EQ(frame.host.bankConfig.TE.get(), te[k] * 25000);
  }
  EXPECT_EQ(rig.seq.ComplianceMode(), 10);
  EXPECT_EQ(rig.seq.Compliance().oneShotLastFrame, 101);
  EXPECT_EQ(rig.sensor.syncMode, kSyncInternalFrame);
  // The timer list: 39 ms first, then 42 ms for ever.
  uint32_t periods[3];
  for (uint32_t& period : periods) {
    // Read before the callback, which moves on to the next timer entry; each callback also fires
    // one manual sync.
    period = rig.seq.Compliance().currentTimer->periodMs;
    rig.seq.TofOnFakeFSyncTimer();
  }
  EXPECT_EQ(periods[0], 39U);
  EXPECT_EQ(periods[1], 42U);
  EXPECT_EQ(periods[2], 42U);
  EXPECT_EQ(rig.sensor.manualSyncs, 3U);
}

TEST(TofCompliance, GroupDTicksAndRefusedModes) {
  Rig rig;
  ASSERT_EQ(rig.seq.TofStartComplianceMode(37, false), 0U);
  // The vector from Chain() is gone after this statement, but the node belongs to the sequencer,
  // so the reference stays good.
  const auto& frame = *reinterpret_cast<const sCIspTofFrameSeqFrame*>(Chain(rig)[2]);
  EXPECT_EQ(frame.header.params.bank, 1);
  // The divisor is 47 / 1.2e9 s expressed in milliseconds, so 12 ms gives 306382 whole ticks.
  EXPECT_EQ(frame.host.bankConfig.TP.get(), static_cast<uint32_t>(12 / 3.9166666666666665e-5));
  EXPECT_EQ(q6isp::tof::ModulationMultiplier(frame.host.globalConfig.priModulation, 0), 47);
  EXPECT_EQ(q6isp::tof::LaserIntensityOf(frame.host.globalConfig), 170);
  EXPECT_EQ(rig.seq.Compliance().currentTimer->periodMs, 85U);
  EXPECT_EQ(rig.seq.TofStartComplianceMode(40, false), 1U);
  EXPECT_EQ(rig.seq.ComplianceMode(), 37);
}

TEST(TofCompliance, OneShotEndsWithTheLaserInStandby) {
  Rig rig;
  ASSERT_EQ(rig.seq.TofStartComplianceMode(10, true), 0U);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  // The frame done that completes the head also finds it as the previous frame once more.
  for (int i = 0; i < 2; ++i) (void)rig.seq.TofFrameSeqOnFrameDone();
  // Standby has to come with the completion of frame 101 and not earlier, so the list is checked
  // just before the fourth frame done.
  EXPECT_TRUE(rig.laser.standbys.empty());
  (void)rig.seq.TofFrameSeqOnFrameDone();  // 101 completes
  EXPECT_EQ(rig.laser.standbys, (std::vector<bool>{true}));
  EXPECT_NE(Log().find("One shot compliance sequence done, turning off projector\n"),
            std::string::npos);
}

}  // namespace
