// The synchronised pair on the capture test image: property 0x533 makes the wide camera's sensor
// the frame-sync master and the second wide camera's its slave, and every frame of the slave at
// the host has a partner of the master with the same group frame number in section 0's frame-sync
// word (bit 31 set while synchronised); 0x533 = 2 frees both sensors, any other value changes
// nothing. A sensor takes its sync mode when it is configured: the host switches the group on
// before it selects the cameras' configurations.
#include <cstring>
#include <set>

#include "q6isp/tests/q6isp_capture/capture_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/host_metadata.h"

namespace {

using namespace core_test;
using q6isp::wire::Status;

constexpr uint32_t kSyncControl = 0x533;
constexpr uint32_t kSyncOn = 3, kSyncOff = 2, kUnknown = 5;
constexpr uint32_t kFree = 0, kMaster = 1, kSlave = 2;
/// Section 0's frame-sync word: the group frame counter in bits 0-23, bit 31 while synchronised.
constexpr uint32_t kCounterMask = 0xFFFFFF, kSynchronisedBit = 1u << 31;
bool Synchronised(uint32_t word) { return (word & kSynchronisedBit) != 0; }

class CaSynchronisedPair : public CaptureScenario {
 protected:
  CaSynchronisedPair() : CaptureScenario(Second::kWide) {}

  Answer SyncControl(uint32_t value) {
    q6isp::wire::sCIspCmdChProperty property{};
    property.property = kSyncControl;
    property.value = value;
    return Command(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, wide_mode8::kChannel, property);
  }

  /// Section 0's frame-sync word (byte 504) of a frame at the host.
  uint32_t FrameSyncWord(const rig::FrameHost::Frame& frame) {
    const std::span<const std::byte> input = frames().Section(frame, 0);
    uint32_t word = 0;
    if (input.size() >= offsetof(q6isp::wire::sCIspMetaDataSharedInput, exposureMode) + 4) {
      std::memcpy(&word,
                  input.data() + offsetof(q6isp::wire::sCIspMetaDataSharedInput, exposureMode),
                  sizeof word);
    }
    return word;
  }

  /// Both cameras synchronised from their start: 0x533 = 3 before the configurations, which
  /// give each sensor its sync mode; the slave starts first, then its master.
  void StreamSynchronisedPair() {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(StartSystem(1, start_channels));
    ASSERT_EQ(SyncControl(kSyncOn).status, Status::kDone);
    ASSERT_NO_FATAL_FAILURE(SelectWideConfiguration(wide_mode8::kChannel));
    ASSERT_NO_FATAL_FAILURE(SelectWideConfiguration(kSecondWideChannel));
    LendStreamingBuffers(wide_mode8::kChannel, wide_mode8::kRawBytes);
    LendStreamingBuffers(kSecondWideChannel, wide_mode8::kRawBytes);
    ASSERT_NO_FATAL_FAILURE(StartChannel(kSecondWideChannel));
    ASSERT_NO_FATAL_FAILURE(StartChannel(wide_mode8::kChannel));
    RunFrames(12);
  }

  /// Whether every frame of `channel` at the host from the `from`th on carries the
  /// synchronised bit as `synchronised` says.
  void ExpectSynchronised(uint32_t channel, size_t from, bool synchronised) {
    const auto& got = frames().frames(channel);
    ASSERT_GT(got.size(), from + 2) << "channel " << channel;
    for (size_t i = from; i < got.size(); ++i) {
      EXPECT_EQ(Synchronised(FrameSyncWord(got[i])), synchronised)
          << "channel " << channel << ", frame " << i;
    }
  }
};

TEST_F(CaSynchronisedPair, EverySlaveFrameHasAMasterPartner) {
  ASSERT_NO_FATAL_FAILURE(StreamSynchronisedPair());
  EXPECT_EQ(wide.SyncMode(), kMaster);
  EXPECT_EQ(tele->SyncMode(), kSlave);

  // The models' truth: every frame of the slave started with one of the master's.
  std::set<rig::Time> masterStarts;
  for (const auto& truth : wide_feed().truths()) masterStarts.insert(truth.frame.start);
  for (const auto& truth : FeedOf(kSecondWideChannel).truths()) {
    EXPECT_TRUE(masterStarts.contains(truth.frame.start)) << "slave frame " << truth.frame.frame;
  }
  // The host's: each slave frame has a master partner of the same group frame, both marked.
  std::set<uint32_t> master;
  for (const auto& frame : frames().frames(wide_mode8::kChannel)) {
    const uint32_t word = FrameSyncWord(frame);
    if (Synchronised(word)) master.insert(word & kCounterMask);
  }
  const auto& slave = frames().frames(kSecondWideChannel);
  ASSERT_GT(slave.size(), 2u);
  for (size_t i = 0; i < slave.size(); ++i) {
    const uint32_t word = FrameSyncWord(slave[i]);
    EXPECT_TRUE(Synchronised(word)) << "slave frame " << i;
    EXPECT_TRUE(master.contains(word & kCounterMask)) << "slave frame " << i;
  }
}

// Off clears the synchronised mark at once; the sensors take their free-running mode with their
// next configuration, as they took the synchronised one. Any other value changes nothing.
TEST_F(CaSynchronisedPair, OffFreesBothAndOtherValuesChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(StreamSynchronisedPair());
  EXPECT_EQ(SyncControl(kUnknown).status, Status::kDone);
  RunFrames(4);
  // The host drains the image's log as it runs.
  EXPECT_NE(log().find("wrong value ! \n"), std::string::npos);
  EXPECT_EQ(wide.SyncMode(), kMaster);
  EXPECT_EQ(tele->SyncMode(), kSlave);
  ASSERT_NO_FATAL_FAILURE(ExpectSynchronised(kSecondWideChannel, 0, true));

  ASSERT_EQ(SyncControl(kSyncOff).status, Status::kDone);
  // Frames finished before the switch may still be on their way.
  const size_t wideFrom = frames().frames(wide_mode8::kChannel).size() + 2;
  const size_t teleFrom = frames().frames(kSecondWideChannel).size() + 2;
  RunFrames(8);
  ASSERT_NO_FATAL_FAILURE(ExpectSynchronised(wide_mode8::kChannel, wideFrom, false));
  ASSERT_NO_FATAL_FAILURE(ExpectSynchronised(kSecondWideChannel, teleFrom, false));

  for (const uint32_t channel : {kSecondWideChannel, wide_mode8::kChannel}) {
    ASSERT_NO_FATAL_FAILURE(StopChannel(channel));
    ASSERT_NO_FATAL_FAILURE(SelectWideConfiguration(channel));
  }
  // The start programs the sensors with the configuration (powered down while stopped).
  for (const uint32_t channel : {kSecondWideChannel, wide_mode8::kChannel}) {
    ASSERT_NO_FATAL_FAILURE(StartChannel(channel));
  }
  RunFrames(4);
  EXPECT_EQ(wide.SyncMode(), kFree);
  EXPECT_EQ(tele->SyncMode(), kFree);
  EXPECT_TRUE(tele->streaming());
}

}  // namespace
