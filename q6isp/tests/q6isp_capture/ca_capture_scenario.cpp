// The synchronised pair on the capture test image: property 0x533 makes the wide camera's sensor
// the frame-sync master and the second wide camera's its slave, and every frame of the slave at
// the host has a partner of the master with the same group frame number in section 0's frame-sync
// word (bit 31 set while synchronised); 0x533 = 2 frees both sensors, any other value changes
// nothing. Disabled until the capture image streams the core line.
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

  void StreamPair() {
    ASSERT_NO_FATAL_FAILURE(StreamWide());
    ASSERT_NO_FATAL_FAILURE(SelectWideConfiguration(kSecondWideChannel));
    LendStreamingBuffers(kSecondWideChannel, wide_mode8::kRawBytes);
    ASSERT_NO_FATAL_FAILURE(StartChannel(kSecondWideChannel));
    RunFrames(4);
  }
};

TEST_F(CaSynchronisedPair, DISABLED_EverySlaveFrameHasAMasterPartner) {
  ASSERT_NO_FATAL_FAILURE(StreamPair());
  ASSERT_EQ(SyncControl(kSyncOn).status, Status::kDone);
  EXPECT_EQ(wide.SyncMode(), kMaster);
  EXPECT_EQ(tele->SyncMode(), kSlave);
  const size_t before = frames().frames(kSecondWideChannel).size();
  RunFrames(12);
  std::set<uint32_t> master;
  for (const auto& frame : frames().frames(wide_mode8::kChannel)) {
    const uint32_t word = FrameSyncWord(frame);
    if (Synchronised(word)) master.insert(word & kCounterMask);
  }
  const auto& slave = frames().frames(kSecondWideChannel);
  ASSERT_GT(slave.size(), before + 2);
  // The first slave frames after the switch may still be free running; from the first
  // synchronised one on, every one has its partner.
  bool synchronised = false;
  for (size_t i = before; i < slave.size(); ++i) {
    const uint32_t word = FrameSyncWord(slave[i]);
    synchronised = synchronised || Synchronised(word);
    if (!synchronised) continue;
    EXPECT_TRUE(Synchronised(word)) << "slave frame " << i;
    EXPECT_TRUE(master.contains(word & kCounterMask)) << "slave frame " << i;
  }
  EXPECT_TRUE(synchronised);
}

TEST_F(CaSynchronisedPair, OffFreesBothAndOtherValuesChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(StreamPair());
  ASSERT_EQ(SyncControl(kSyncOn).status, Status::kDone);
  RunFrames(4);
  ASSERT_EQ(SyncControl(kSyncOff).status, Status::kDone);
  EXPECT_EQ(wide.SyncMode(), kFree);
  EXPECT_EQ(tele->SyncMode(), kFree);
  const size_t before = frames().frames(wide_mode8::kChannel).size();
  RunFrames(4);
  const auto& after = frames().frames(wide_mode8::kChannel);
  for (size_t i = before; i < after.size(); ++i) {
    EXPECT_FALSE(Synchronised(FrameSyncWord(after[i]))) << "frame " << i;
  }
  EXPECT_EQ(SyncControl(kUnknown).status, Status::kDone);
  // The host drains the image's log as it runs.
  RunFrames(1);
  EXPECT_NE(log().find("wrong value ! \n"), std::string::npos);
  EXPECT_EQ(wide.SyncMode(), kFree);
  EXPECT_EQ(tele->SyncMode(), kFree);
}

}  // namespace
