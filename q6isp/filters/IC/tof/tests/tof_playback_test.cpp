// Playback: the order frames play in, runtime updates, offset frames, the laser per bank, the bank
// context, the metadata of each completed frame and the hardware configuration.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/tof/tests/tof_doubles.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"

namespace {

using namespace tof_test;

// The fixed TE of 50000 leaves ample blanking below the default TP, so validation does not alter
// these frames. A failed assertion ends this helper but not the calling test.
void Add(Rig& rig, uint32_t number, uint8_t bank, uint32_t tp = 100000) {
  const auto params = Bank(bank);
  const auto frame = Frame(tp, 50000);
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, number, false), 0U);
}

/// Frame-done until `count` frames were written; the frame numbers the sensor got, in order.
std::vector<uint32_t> Play(Rig& rig, size_t count) {
  std::vector<uint32_t> played;
  (void)rig.seq.TofFrameSeqOnFrameDone();  // the first after a reset sets the bank-context mode
  for (size_t i = 0; i < count; ++i) {
    // Emptied before each step so that a write is counted once. After Play returns, `banks` holds
    // the writes of the last step, which callers inspect through back().
    rig.sensor.banks.clear();
    EXPECT_EQ(rig.seq.TofFrameSeqOnFrameDone(), 0U);
    for (const auto& write : rig.sensor.banks) {
      // The sensor's bank image opens with the frame number, high byte first; frame 5 arrives as
      // 0, 5.
      played.push_back(static_cast<uint32_t>(write.bank.bankWord[0] << 8 | write.bank.bankWord[1]));
    }
  }
  return played;
}

// One full round is 0, 1, 0, 1, 5. Creating the set already makes frame 0 current, so the first
// write is frame 1, and ten writes go round the five-frame cycle twice.
TEST(TofPlayback, SequencesRepeatThenMoveOn) {
  Rig rig;
  for (uint32_t n : {0u, 1u, 5u}) Add(rig, n, static_cast<uint8_t>(n % 4));
  const auto set = Sequences({{0, 1, 2}, {5, 5, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  EXPECT_EQ(Play(rig, 10), (std::vector<uint32_t>{1, 0, 1, 5, 0, 1, 0, 1, 5, 0}));
  ASSERT_FALSE(rig.sensor.tbcModes.empty());
  EXPECT_EQ(rig.sensor.tbcModes[0][0], 3);  // the current layout's bank-context mode
}

TEST(TofPlayback, RuntimeUpdateReplacesTheFrameAtItsNextTurn) {
  Rig rig;
  Add(rig, 0, 0);
  Add(rig, 1, 1);
  const auto set = Sequences({{0, 1, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  rig.sensor.streaming = 1;
  Add(rig, 1, 1, 120000);  // inside the running sequence: a runtime update
  ASSERT_NE(rig.seq.RuntimeUpdates(), nullptr);
  EXPECT_EQ(rig.seq.NewFrames(), nullptr);
  // Counted while the update still holds a node of its own. When it takes over frame 1's place the
  // old node returns to the pool, hence the one extra free frame below.
  const size_t free = rig.seq.FreeFrames();
  (void)Play(rig, 1);  // frame 1 written: the update takes its place
  EXPECT_EQ(rig.seq.RuntimeUpdates(), nullptr);
  EXPECT_EQ(rig.seq.FreeFrames(), free + 1);
  const auto& written = rig.sensor.banks.back().bank;
  // TP sits at byte 1592 of the bank and travels high byte first, so 120000 arrives as 00 01 D4
  // C0.
  const auto* tp = reinterpret_cast<const uint8_t*>(&written) + 1592;
  EXPECT_EQ(uint32_t(tp[0]) << 24 | tp[1] << 16 | tp[2] << 8 | tp[3], 120000U);
}

// Frame done does not wait for a held lock. It reports success, logs a line and leaves the current
// frame where it was, so the same step can be taken at the next frame done.
TEST(TofPlayback, BusyLockSkipsTheFrame) {
  Rig rig;
  Add(rig, 0, 0);
  Add(rig, 1, 1);
  const auto set = Sequences({{0, 1, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  const auto* current = rig.seq.CurrentFrame();
  HoldLock(1, true);
  EXPECT_EQ(rig.seq.TofFrameSeqOnFrameDone(), 0U);
  HoldLock(1, false);
  EXPECT_EQ(rig.seq.CurrentFrame(), current);
  EXPECT_NE(Log().find("called while user is setting frame sequence."), std::string::npos);
}

// Flag 0x8000 makes the shift an absolute position; with 1 alone it is relative to where the bank
// stands. Negative shifts pass through the casts as two's complement, -1 becoming 255.
void AddOffset(Rig& rig, uint32_t number, uint8_t bank, int8_t x, int8_t y, uint32_t flags) {
  const auto params = Bank(bank);
  const sCIspTofBankXyShiftParams shift{static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
  const uint8_t bytes[2] = {255, 255};
  sCIspTofGlobalConfig global{};
  ASSERT_EQ(rig.seq.TofFrameSeqAddOffsetFrame(&params, &shift, bytes, &global, number, flags), 0U);
}

// The sensor moves relative to its last position, so absolute targets are sent as differences.
// Bank 2 starts at 0: target 1 sends 1, then target 3 sends 3 - 1 = 2.
TEST(TofPlayback, AbsoluteShiftSendsTheDifference) {
  Rig rig;
  Add(rig, 0, 2);
  AddOffset(rig, 1, 2, 1, 1, 0x8001);
  AddOffset(rig, 2, 2, 3, 3, 0x8001);
  const auto set = Sequences({{0, 2, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  (void)Play(rig, 2);
  ASSERT_EQ(rig.sensor.shifts.size(), 2U);
  EXPECT_EQ(rig.sensor.shifts[0].shift.x, 1);
  EXPECT_EQ(rig.sensor.shifts[1].shift.x, 2);
  EXPECT_EQ(rig.sensor.shifts[1].shift.y, 2);
}

TEST(TofPlayback, RelativeShiftMovesTheBankImageAndLogsOffTheArray) {
  Rig rig;
  const auto params = Bank(0);
  auto frame = Frame(100000, 50000);
  // 130 plus the shift of 10 gives 140, which is logged but not clamped: both the next image and
  // the last-applied one keep 140.
  frame.bankConfig.spCfg.spx[5] = 130;
  ASSERT_EQ(rig.seq.TofFrameSeqAddFrame(&params, &frame, 0, false), 0U);
  AddOffset(rig, 1, 0, 10, 0, 1);
  const auto set = Sequences({{0, 1, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  (void)Play(rig, 1);
  EXPECT_EQ(rig.seq.NextImage(0).bankConfig.spCfg.spx[5], 140);
  EXPECT_EQ(rig.seq.LastApplied(0).bankConfig.spCfg.spx[5], 140);
  EXPECT_NE(Log().find("nextFrameConfigs[0].spCfg.spx[5] = 140, deltaX = 10\n"), std::string::npos);
}

TEST(TofPlayback, LaserEnableMaskDarkensBanks) {
  Rig rig;
  for (uint32_t n = 0; n < 4; ++n) Add(rig, n, static_cast<uint8_t>(n));
  const auto set = Sequences({{0, 3, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  // Mask 5 has bits 0 and 2 set, so banks 0 and 2 fire with their stored intensity, recorded as
  // (bank, -1), while banks 1 and 3 get the value 0, recorded as (-1, 0).
  EXPECT_EQ(rig.seq.SetTofBankOverride(0, 5), 0U);
  // Drops what creating the sequence and setting the mask did to the laser, so the comparison sees
  // playback alone.
  rig.laser.settings.clear();
  (void)Play(rig, 4);
  // Frame done sets the laser for the frame about to be exposed: banks 0, 1, 2, 3 in turn.
  const std::vector<std::pair<int, int>> expected = {{0, -1}, {-1, 0}, {2, -1}, {-1, 0}};
  EXPECT_EQ(rig.laser.settings, expected);
}

// Frames 0, 1, 2 sit in banks 3, 2, 1, so bank order differs from frame order. Three frames fill
// four slots, so the list wraps and frame 1's bank appears twice; byte 4 carries the TBC length.
TEST(TofPlayback, BankContextFollowsPlaybackOrder) {
  Rig rig;
  for (uint32_t n = 0; n < 3; ++n) Add(rig, n, static_cast<uint8_t>(3 - n));
  const auto set = Sequences({{0, 2, 1}}, 4);
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  ASSERT_EQ(rig.seq.TofFrameSeqSetHwTbcConfig(1), 0U);
  const auto& context = rig.sensor.contexts.back();
  // From frame 1 on: banks of frames 1, 2, 0, 1.
  EXPECT_EQ((std::array<uint8_t, 5>{context.bytes[0], context.bytes[1], context.bytes[2],
                                    context.bytes[3], context.bytes[4]}),
            (std::array<uint8_t, 5>{2, 1, 3, 2, 4}));
}

// The metadata reports frame 0, which was exposed while frame 1 was being written. The section
// must therefore name bank 1, where frame 0 lives, and not the bank just set. Temperature code 122
// converts to 35 degrees.
TEST(TofPlayback, MetadataOfTheCompletedFrame) {
  Rig rig;
  Add(rig, 0, 1);
  Add(rig, 1, 2);
  const auto set = Sequences({{0, 1, 1}});
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  (void)rig.seq.TofInitCtrlLoop();
  (void)rig.seq.TofFrameSeqOnFrameDone();
  rig.host.frameStarts = 5;
  rig.laser.readBack = 77;
  rig.host.MetadataSet(0, 122, 300);
  ASSERT_EQ(rig.seq.TofFrameSeqOnFrameDone(), 0U);
  EXPECT_EQ(rig.host.section.valid.get(), 5U);
  EXPECT_EQ(rig.host.section.bankIndex, 1);
  EXPECT_EQ(q6isp::tof::LaserIntensityOf(rig.host.section.bank.globalConfig), 77);
  EXPECT_EQ(rig.host.section.bank.bankConfig.frameNumber.get(), 0);
  EXPECT_FLOAT_EQ(rig.loop.MeanTemperature(), 35.0F);
  // Two mismatches in a row restart the bank counting.
  const size_t modes = rig.sensor.tbcModes.size();
  // No frame 9 is in the sequence, so this report cannot match. The first mismatch just marks the
  // section invalid; the unchanged record makes the next frame done the second mismatch.
  rig.host.MetadataSet(9, 122, 300);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.host.section.valid.get(), 0U);
  EXPECT_EQ(rig.sensor.tbcModes.size(), modes);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.sensor.tbcModes.size(), modes + 1);
  EXPECT_EQ(rig.seq.TbcCountdown(), 2);  // TBC - 1, then this frame's count
}

TEST(TofPlayback, ConfigurationWritesPreloadsAndFirstFramesPaused) {
  Rig rig;
  const auto params = Bank(3);
  const auto preload = Frame(90000, 40000);
  // A preload belongs to a bank, not to a sequence, and waits until the next sequence set is
  // written. Afterwards its bit in the preload mask is cleared.
  ASSERT_EQ(rig.seq.TofPreloadFrame(&params, &preload, false), 0U);
  Add(rig, 0, 0);
  Add(rig, 1, 1);
  const auto set = Sequences({{0, 1, 1}});
  rig.sensor.streaming = 1;
  rig.sensor.syncMode = kSyncExternalFrame;
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  // Preload of bank 3, then sequence 0's first frame (with a preload waiting, only that one),
  // inside one pause.
  ASSERT_EQ(rig.sensor.banks.size(), 2U);
  EXPECT_EQ(rig.sensor.banks[0].params.bank, 3);
  EXPECT_EQ(rig.sensor.banks[1].params.bank, 0);
  EXPECT_EQ(rig.sensor.pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(rig.seq.PreloadMask(), 0U);
  // The laser ends on bank 0, the first frame to be exposed, although bank 3 was written too.
  EXPECT_EQ(rig.laser.settings.back(), (std::pair<int, int>{0, -1}));
  EXPECT_TRUE(rig.loop.Initialised());
  // The preload frame is the base of bank 3, which sequence 0 does not write.
  EXPECT_EQ(rig.seq.LastApplied(3).bankConfig.TP.get(), 90000U);
}

TEST(TofPlayback, FailedWriteFailsTheSet) {
  Rig rig;
  Add(rig, 0, 0);
  const auto set = Sequences({{0, 0, 1}});
  rig.sensor.streaming = 1;
  // The sensor's answer has to come back unchanged from the create call, so an unusual value is
  // used: 7 cannot be mistaken for the sequencer's own error 1. Streaming is on so that creation
  // writes at all.
  rig.sensor.failBankWrites = 7;
  EXPECT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 7U);
  EXPECT_FALSE(rig.host.sequenceActive);
  EXPECT_NE(Log().find("TofFrameSeqSetFrame failed\n"), std::string::npos);
}

TEST(TofPlayback, ProjectorTemperatureSection) {
  Rig rig;
  rig.host.withHostMetadata = true;
  rig.laser.temperatures[0] = 41.5F;
  rig.laser.temperatures[1] = -2.25F;
  rig.laser.temperatureStatus = 1;
  rig.seq.TofUpdateTempMeasurements(0);
  int32_t words[12];
  std::memcpy(words, rig.host.projectorSection.data(), sizeof words);
  EXPECT_EQ(words[0], 0x1100a);
  // The readings are stored as integers in steps of 1/32, so negative temperatures keep their
  // sign: -2.25 becomes -72.
  EXPECT_EQ(words[9], 41.5 * 32);
  EXPECT_EQ(words[11], -2.25 * 32);
  EXPECT_EQ(rig.host.errorWord, 0x10U);
}

}  // namespace

namespace {

TEST(TofPlayback, EngineeringSampleTakesItsOwnLayout) {
  Rig rig;
  // The rig has already initialised the sequencer with the current layout, so it is initialised
  // again for the new value to count.
  rig.sensor.layout = 0;
  (void)rig.seq.TofFrameSeqInit(rig.host, rig.loop);
  Add(rig, 0, 0, 123456);
  const auto set = Sequences({{0, 0, 1}});
  rig.sensor.streaming = 1;
  ASSERT_EQ(rig.seq.TofFrameSeqCreateSequence(&set), 0U);
  ASSERT_EQ(rig.sensor.banks.size(), 1U);
  // The engineering-sample bank: TP at the same offset, big-endian.
  const auto* tp = reinterpret_cast<const uint8_t*>(&rig.sensor.banks[0].bank) + 1592;
  EXPECT_EQ(uint32_t(tp[0]) << 24 | tp[1] << 16 | tp[2] << 8 | tp[3], 123456U);
  // Creating the sequence sends no bank-context mode; that is left to the first frame done.
  EXPECT_EQ(rig.sensor.tbcModes.size(), 0U);
  (void)rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.sensor.tbcModes.back()[0], 4);  // bank-context mode 4 for the engineering sample
}

TEST(TofPlayback, SelfTestReportWithoutASequence) {
  Rig rig;
  // With no sequence set up, frame done takes the self-test path. 0xCC00 is 52224, the number the
  // log line prints.
  rig.host.MetadataSet(0xCC00, 50, 0);
  rig.host.temperatureByte = 77;
  rig.seq.TofFrameSeqOnFrameDone();
  EXPECT_EQ(rig.host.section.valid.get(), 5U);
  EXPECT_EQ(rig.host.section.bank.V.get(), 6);
  EXPECT_EQ(rig.host.metadata[8], std::byte{77});
  EXPECT_NE(Log().find("DNL BIST FrameId=52224\n"), std::string::npos);
  // Special function 10 answers 0 here: the phase is busy, the bank stays.
  EXPECT_EQ(rig.seq.DnlBank(), 0);
}

}  // namespace
