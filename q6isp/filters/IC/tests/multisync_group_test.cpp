// The rear group's roles on four camera doubles: synchronisation on and off, the master switch at
// a frame boundary, the slaves' dividers and the host's master/slave parameter sets.
#include "q6isp/filters/IC/Q8/multisync_group.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

// Global because the logger takes a plain function, which cannot reach a fixture. The GroupTest
// constructor empties it, so each case sees only its own messages.
std::string printed;
// Keeps at most 511 characters of a message but returns the full length, as vsnprintf does.
int Capture(const char* format, va_list arguments) {
  char line[512];
  const int n = std::vsnprintf(line, sizeof(line), format, arguments);
  printed += line;
  return n;
}
bool Logged(const std::string& text) { return printed.find(text) != std::string::npos; }

// A camera reduced to settable fields. Both streaming queries answer from the same flag, so these
// cases cannot tell a streaming sensor from a streaming filter. A returned buffer is only noted by
// its pointer.
class Member final : public CMultiSyncMember {
 public:
  bool HasSensor() const override { return sensor; }
  bool SensorStreaming() const override { return streaming; }
  bool FilterStreaming() const override { return streaming; }
  bool DeliveredFrames() const override { return delivered; }
  uint8_t StopStateGet() const override { return stop; }
  bool RawReplayActive() const override { return replay; }
  void SensorSyncModeSet(eImageSensorMultiSync value) override { mode = value; }
  sCoreSyncState& SyncStateGet() override { return sync; }
  void HeldBufferReturn(CBuffer* buffer) override { returned = buffer; }

  bool sensor = true;
  bool streaming = false;
  bool delivered = false;
  bool replay = false;
  uint8_t stop = 0;
  eImageSensorMultiSync mode = kSyncFreeRunning;
  sCoreSyncState sync;
  CBuffer* returned = nullptr;
};

// The fixture is also the group's host: a property write makes the group post an event, and
// MachinePost calls straight back into the group's action before the write returns. Cameras are
// addressed by index 0 to 3, which stand for channels 0, 1, 4 and 5.
class GroupTest : public testing::Test, public CMultiSyncHost {
 protected:
  GroupTest() {
    printed.clear();
    for (size_t i = 0; i < kRearCameras; ++i) group.MemberSet(i, &members[i]);
  }

  // The "MASTER" machine as its table runs the group's actions.
  void MachinePost(int event) override {
    // Events are appended as digits, so the string shows their order: "21" is event 2 followed by
    // event 1. An event that does not fit the current state is still recorded here, but runs no
    // action.
    posted += std::to_string(event);
    if (state == multisync_state::kIdle && event == multisync_event::kHwSyncTrigger) {
      // The state changes before the action runs, so an event posted from inside the action would
      // meet the new state.
      state = multisync_state::kSynchronised;
      (void)group.FSMMultiSyncHWSyncTrigger();
    } else if (state == multisync_state::kSynchronised && event == multisync_event::kExit) {
      state = multisync_state::kIdle;
      (void)group.FSMMultiSyncExit();
    } else if (state == multisync_state::kSynchronised && event == multisync_event::kCaptureFrame) {
      (void)group.FSMMultiSyncCaptureFrame();
    }
  }
  bool StatsMasterModeOn() const override { return statsMode; }
  uint32_t StatsMasterChannelGet() const override { return statsChannel; }
  uint32_t MasterChannelGet(uint32_t channel) const override { return channel; }
  int DebugLevelGet() const override { return 20; }

  CMultiSyncGroup::Property Write(size_t camera, uint32_t property, uint32_t value) {
    Le<uint32_t> word{value};
    const CMultiSyncGroup::Property taken = group.PropertyWrite(camera, property, word);
    // PropertyWrite may replace the word it is given, as with a divider of 0, so the word is kept
    // for the case to inspect.
    answered = word;
    return taken;
  }

  CLogger logger{&Capture, &std::vsnprintf};
  Member members[kRearCameras];
  uint32_t syncMode = 0;
  // Not 0, so that the reset on entering synchronisation can be seen.
  uint32_t frameCounter = 77;
  // Holds references to syncMode and frameCounter, which are therefore declared ahead of it.
  CMultiSyncGroup group{*this, syncMode, frameCounter};
  int state = multisync_state::kIdle;
  std::string posted;
  bool statsMode = false;
  uint32_t statsChannel = 0;
  uint32_t answered = 0;
};

TEST_F(GroupTest, SynchronisationOnMakesOneSyncMasterAndDividedSlaves) {
  members[2].sync.configuredDivider = 2;
  // Camera 1 makes the request, yet camera 0 becomes the sync master: the role does not follow the
  // sender.
  ASSERT_EQ(Write(1, multisync_property::kSyncControl, multisync_control::kOn),
            CMultiSyncGroup::Property::kTaken);
  EXPECT_EQ(syncMode, multisync_mode::kSynchronised);
  EXPECT_EQ(posted, "2");
  EXPECT_EQ(frameCounter, 0u);
  EXPECT_EQ(members[0].mode, kSyncMaster);
  for (size_t i = 1; i < kRearCameras; ++i) EXPECT_EQ(members[i].mode, kSyncSlave) << i;
  // The exposure master runs every frame; a slave its configured divider, 3 when none.
  EXPECT_EQ(members[0].sync.targetDivider, 1);
  EXPECT_EQ(members[0].sync.dividerChangePending, 0);
  EXPECT_EQ(members[1].sync.targetDivider, 3);
  EXPECT_EQ(members[2].sync.targetDivider, 2);
  EXPECT_EQ(members[1].sync.dividerChangePending, 1);
  uint32_t word = 0;
  ASSERT_TRUE(group.PropertyRead(multisync_property::kSyncControl, &word));
  EXPECT_EQ(word, multisync_mode::kSynchronised);
}

TEST_F(GroupTest, SynchronisationOffFreesEverySensorAndDivider) {
  (void)Write(0, multisync_property::kSyncControl, multisync_control::kOn);
  // Only an address to compare; it is not a real buffer and must not be dereferenced.
  CBuffer* held = reinterpret_cast<CBuffer*>(&members[3]);
  group.RecordGet(3).heldBuffer = held;
  group.RecordGet(3).syncCapture = 1;
  members[1].sync.LeadAlone();
  // Cleared by hand so that the master check below proves that switching off sets the role again.
  members[1].sync.master = 0;
  (void)Write(0, multisync_property::kSyncControl, multisync_control::kOff);
  EXPECT_EQ(syncMode, multisync_mode::kFree);
  EXPECT_EQ(posted, "21");
  // Free running means that each camera leads itself: every frame, with both master roles its own.
  for (size_t i = 0; i < kRearCameras; ++i) {
    EXPECT_EQ(members[i].mode, kSyncFreeRunning) << i;
    EXPECT_EQ(members[i].sync.targetDivider, 1) << i;
    EXPECT_EQ(members[i].sync.master, 1) << i;
    EXPECT_EQ(members[i].sync.statsMaster, 1) << i;
  }
  EXPECT_EQ(members[3].returned, held);
  EXPECT_EQ(group.RecordGet(3).heldBuffer, nullptr);
  EXPECT_EQ(group.RecordGet(3).syncCapture, 0);
}

TEST_F(GroupTest, AnUnknownControlValueChangesNothing) {
  (void)Write(0, multisync_property::kSyncControl, 5);
  EXPECT_TRUE(Logged("wrong value ! \n")) << printed;
  EXPECT_EQ(syncMode, 0u);
  EXPECT_EQ(posted, "");
  // A synchronised capture request is recorded with the mode word 3.
  (void)Write(0, multisync_property::kSyncControl, multisync_control::kCaptureRequest);
  // The mode word changes although the idle machine takes no action on the posted event.
  EXPECT_EQ(syncMode, multisync_mode::kCapture);
  EXPECT_EQ(posted, "0");
}

TEST_F(GroupTest, ADividerOfZeroIsThreeWhileSynchronisedAndRoutedOtherwise) {
  EXPECT_EQ(Write(1, multisync_property::kSlaveDivider, 0), CMultiSyncGroup::Property::kRoute);
  (void)Write(1, multisync_property::kSyncControl, multisync_control::kOn);
  EXPECT_EQ(Write(1, multisync_property::kSlaveDivider, 0), CMultiSyncGroup::Property::kTaken);
  EXPECT_EQ(answered, 3u);
  EXPECT_EQ(members[1].sync.configuredDivider, 3);
  EXPECT_EQ(Write(1, multisync_property::kSlaveDivider, 2), CMultiSyncGroup::Property::kTaken);
  EXPECT_EQ(answered, 2u);
  EXPECT_EQ(members[1].sync.configuredDivider, 2);
}

TEST_F(GroupTest, AStreamingMasterCandidateWaitsForTheFrameBoundary) {
  // A streaming candidate makes the change wait. Until then the request and the statistics master
  // already name camera 1, while MasterGet still answers 0.
  members[1].streaming = true;
  (void)Write(0, multisync_property::kMaster, 1);
  EXPECT_EQ(group.RequestedMasterGet(), 1u);
  EXPECT_EQ(group.MasterGet(), 0u);
  EXPECT_EQ(group.StatsMasterGet(), 1u);
  // Hands the roles to the members, but MasterGet follows only with SwitchComplete. In between,
  // the switch concerns the old and the new master and no other camera.
  group.MasterSlaveSwitch();
  EXPECT_TRUE(group.SwitchPending());
  EXPECT_TRUE(group.SwitchConcerns(0));
  EXPECT_TRUE(group.SwitchConcerns(1));
  EXPECT_FALSE(group.SwitchConcerns(2));
  EXPECT_EQ(members[1].sync.master, 1);
  EXPECT_EQ(members[0].sync.master, 0);
  EXPECT_EQ(members[1].sync.statsMaster, 1);
  group.SwitchComplete();
  EXPECT_EQ(group.MasterGet(), 1u);
  EXPECT_FALSE(group.SwitchPending());
  // Preset to a value the group would not answer, so an unwritten word shows.
  uint32_t word = 9;
  ASSERT_TRUE(group.PropertyRead(multisync_property::kMaster, &word));
  EXPECT_EQ(word, 1u);
  // A master that does not stream changes at once; a channel outside the group is refused.
  (void)Write(0, multisync_property::kMaster, 4);
  EXPECT_EQ(group.MasterGet(), 2u);
  (void)Write(0, multisync_property::kMaster, 2);
  // This 2 is the camera index of channel 4 from the write before, not the refused channel 2.
  EXPECT_EQ(group.MasterGet(), 2u);
  EXPECT_TRUE(Logged("invalid ch 2 in MultiSyncCams")) << printed;
}

TEST_F(GroupTest, TheConfiguratorsStatisticsMasterLeadsInItsMode) {
  statsMode = true;
  statsChannel = 4;
  (void)Write(0, multisync_property::kMaster, 1);
  // The master written is channel 1, but the statistics role goes to the configurator's channel 4,
  // which is index 2.
  EXPECT_EQ(group.StatsMasterGet(), 2u);
  // 0x545 takes the channel itself in that mode, else the configurator's master of it.
  (void)Write(0, multisync_property::kStatsMasterChannel, 5);
  EXPECT_EQ(group.StatsMasterGet(), 3u);
  statsMode = false;
  (void)Write(0, multisync_property::kStatsMasterChannel, 1);
  // With the mode off the channel passes through MasterChannelGet, which this fixture answers
  // unchanged, so channel 1 is camera 1.
  EXPECT_EQ(group.StatsMasterGet(), 1u);
}

TEST_F(GroupTest, SlavesRunEveryFrameUntilTheMasterDeliversAndWhileStopping) {
  members[0].sensor = true;
  members[1].sync.configuredDivider = 2;
  members[3].stop = stop_state::kRequested;
  group.RecordGet(3).skipCountdown = 5;
  group.MasterSlaveSwitch();
  // While the master has delivered nothing, the pass is counted and even the slave configured for
  // 2 runs every frame.
  EXPECT_EQ(group.GoCount(), 1u);
  EXPECT_EQ(members[1].sync.targetDivider, 1);
  members[0].delivered = true;
  // Zeroed by hand, so that the next pass can show it no longer counts once the master has
  // delivered.
  group.GoCount() = 0;
  group.MasterSlaveSwitch();
  EXPECT_EQ(group.GoCount(), 0u);
  EXPECT_EQ(members[1].sync.targetDivider, 2);
  EXPECT_EQ(members[2].sync.targetDivider, 3);
  // A camera with a stop requested is not held back: it runs every frame and its remaining skip
  // count of 5 is dropped.
  EXPECT_EQ(members[3].sync.targetDivider, 1);
  EXPECT_EQ(group.RecordGet(3).skipCountdown, 0u);
}

TEST_F(GroupTest, MasterSlaveParamsNameTheSetAndTheSlavesDividers) {
  sCICMasterSlaveArguments set{};
  set.masterChannel = 1;
  set.slaveCount = 2;
  set.slaves[0] = {.channel = 0, .value = 0x11, .divider = 2, .flag = 1};
  set.slaves[1] = {.channel = 4, .value = 0x22, .divider = 4, .flag = 0};
  ASSERT_EQ(group.MasterSlaveParamsSet(set), 0);
  EXPECT_EQ(group.MasterGet(), 1u);
  EXPECT_EQ(group.StatsMasterGet(), 1u);
  const sMasterSlaveParams& lead = group.ParamsGet(1);
  EXPECT_EQ(lead.valid, 1);
  EXPECT_EQ(lead.slave, 1);
  // The two slaves and the master itself.
  EXPECT_EQ(lead.cameras, 3);
  EXPECT_EQ(lead.masterChannel, 1);
  EXPECT_EQ(lead.slots[0].channel, 0);
  EXPECT_EQ(lead.slots[0].value, 0x11u);
  EXPECT_EQ(lead.slots[1].channel, 4);
  EXPECT_EQ(lead.slots[1].value, 0x22u);
  // Each slave carries its own flag and the master's list; the master does not stream, so the
  // slaves' core filters take their records at once.
  const sMasterSlaveParams& wide = members[0].sync.params;
  EXPECT_EQ(wide.valid, 1);
  EXPECT_EQ(wide.slave, 1);
  EXPECT_EQ(wide.masterChannel, 1);
  EXPECT_EQ(wide.slots[1].value, 0x22u);
  // The flag is each slave's own, 0 for channel 4, whereas the slot list is the same for all.
  EXPECT_EQ(members[2].sync.params.slave, 0);
  EXPECT_EQ(members[0].sync.configuredDivider, 2);
  EXPECT_EQ(members[2].sync.configuredDivider, 4);
  // A statistics channel of its own leads when it is given.
  set.statsChannel = 5;
  // A separate mark is needed because 0 is a valid channel. Without it the master, camera 1, kept
  // the statistics role above.
  set.statsChannelGiven = 1;
  ASSERT_EQ(group.MasterSlaveParamsSet(set), 0);
  EXPECT_EQ(group.StatsMasterGet(), 3u);
}

TEST_F(GroupTest, MoreThanThreeSlavesOrAForeignChannelIsRefusedWhole) {
  sCICMasterSlaveArguments set{};
  set.masterChannel = 1;
  set.slaveCount = 4;
  // Every slot is valid, so the count alone causes the refusal.
  for (auto& slave : set.slaves) slave = {.channel = 0, .value = 1, .divider = 2, .flag = 1};
  EXPECT_EQ(group.MasterSlaveParamsSet(set), -1);
  EXPECT_TRUE(Logged("MasterSlaveParamsSet: 4 slaves, at most 3\n")) << printed;
  set.slaveCount = 2;
  // Slot 0 stays valid and asks for divider 2. That camera 0 still has divider 0 afterwards shows
  // that the whole set is checked before anything is stored.
  set.slaves[1].channel = 3;
  EXPECT_EQ(group.MasterSlaveParamsSet(set), -1);
  EXPECT_TRUE(Logged("invalid ch 3 in MultiSyncCams")) << printed;
  EXPECT_EQ(group.MasterGet(), 0u);
  EXPECT_EQ(group.ParamsGet(1).valid, 0);
  EXPECT_EQ(members[0].sync.configuredDivider, 0);
}

TEST_F(GroupTest, PropertiesOfRatiosMasksAndTheSyncMaster) {
  (void)Write(2, multisync_property::kExposureRatio, 512);
  // Ratios arrive in 8.8 fixed point: 512 / 256 = 2.0, and 128 gives 0.5 below.
  EXPECT_FLOAT_EQ(group.ExposureRatioGet(2), 2.0F);
  EXPECT_TRUE(Logged("ISP_PROPERTY_IC_MASTER_SLAVE_AE_RATIO ch 4 = 2.000000\n")) << printed;
  (void)Write(0, multisync_property::kSplitRatio, 128);
  EXPECT_FLOAT_EQ(group.SplitRatioGet(), 0.5F);
  (void)Write(0, multisync_property::kFullRateMask, 0);
  // A mask of 0 is taken as 255, so writing 0 does not clear it.
  EXPECT_EQ(group.FullRateMaskGet(), 255u);
  (void)Write(0, multisync_property::kFullRateMask, 6);
  EXPECT_EQ(group.FullRateMaskGet(), 6u);
  (void)Write(0, multisync_property::kHwSyncMaster, 2);
  EXPECT_EQ(group.HwSyncMasterGet(), 2u);
  (void)Write(0, multisync_property::kHwSyncMaster, 4);
  // This property takes a camera index, not a channel: 2 was accepted, and 4 is past the last of
  // the four cameras.
  EXPECT_EQ(group.HwSyncMasterGet(), 2u);
  EXPECT_EQ(Write(0, 0x50A, 1), CMultiSyncGroup::Property::kRoute);
}

TEST_F(GroupTest, TheLastStopReturnsTheGroupToFreeRunning) {
  (void)Write(0, multisync_property::kSyncControl, multisync_control::kOn);
  group.GroupFrameRateTake(15'362);
  group.GroupFrameRateTake(7'680);
  group.GroupFrameRateTake(15'362);
  // The lowest rate offered wins, so the later 15,362 does not raise it again.
  EXPECT_EQ(group.GroupFrameRateGet(), 7'680);
  group.CaptureStart(0);
  group.CaptureStart(1);
  (void)Write(0, multisync_property::kFullRateMask, 3);
  // Camera 0 is still capturing, so this is not the last stop and synchronisation stays on. The
  // full-rate mask is cleared already.
  EXPECT_FALSE(group.CaptureStop(1));
  EXPECT_EQ(syncMode, multisync_mode::kSynchronised);
  EXPECT_EQ(group.FullRateMaskGet(), 0u);
  // The last camera to stop returns true, and only now do the sync mode and the group rate go back
  // to 0.
  EXPECT_TRUE(group.CaptureStop(0));
  EXPECT_EQ(syncMode, multisync_mode::kFree);
  EXPECT_EQ(group.GroupFrameRateGet(), 0);
}

TEST(CameraSyncRecord, RvSyncsPredictTheNextAndStartsClearTheFrame) {
  sCameraSyncRecord record;
  record.fvArrived = 1;
  record.RvSyncAdvance(1000);
  record.RvSyncAdvance(1600);
  EXPECT_EQ(record.lastRvTime, 1600u);
  // The last interval is added once more: 1600 + (1600 - 1000) = 2200.
  EXPECT_EQ(record.predictedRvTime, 2200u);
  EXPECT_EQ(record.frameInFlight, 1);
  EXPECT_EQ(record.fvArrived, 0);
  record.work[3] = 9;
  // Clears the times, the frame in flight and the work words, but leaves captureStarted at 1.
  record.CaptureStartReset();
  EXPECT_EQ(record.lastRvTime, 0u);
  EXPECT_EQ(record.frameInFlight, 0);
  EXPECT_EQ(record.work[3], 0);
  EXPECT_EQ(record.captureStarted, 1);
  EXPECT_EQ(RearCameraOf(4), 2);
  // Channels 2 and 6 belong to no rear camera and answer -1, so the result must be checked before
  // it is used as an index.
  EXPECT_EQ(RearCameraOf(2), -1);
  EXPECT_EQ(RearCameraOf(6), -1);
}

}  // namespace
}  // namespace q6isp::ic
