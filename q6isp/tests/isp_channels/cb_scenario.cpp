// The controller's own properties from the host: the writes that act on the platform's services
// and the reads that come back from their owners, judged against the stand-ins' record.
#include <cstdint>
#include <string>

#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/capture_sync_commands.h"

namespace {

using namespace q6isp::wire;
using graph_test::doubles::Op;
using graph_test::doubles::Target;
using rig::CameraClient;

constexpr uint32_t kWide = 0;

class BaseProperties : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override { BootAndStart({.prints = true}); }

  Status Write(uint32_t id, uint32_t value) {
    sCIspCmdChProperty record{};
    record.property = id;
    record.value = value;
    return Command(CISP_CMD_CH_PROPERTY_WRITE, CameraClient::ChannelWord(kWide, 0, false), record)
        .status;
  }
  uint32_t Read(uint32_t id) {
    sCIspCmdChProperty record{};
    record.property = id;
    const auto answer =
        Command(CISP_CMD_CH_PROPERTY_READ, CameraClient::ChannelWord(kWide, 0, false), record);
    EXPECT_EQ(answer.status, Status::kDone) << id;
    return answer.At<uint32_t>(16);
  }
};

TEST_F(BaseProperties, WritesComeBackFromTheirOwners) {
  struct Case {
    uint32_t id;
    uint32_t value;
    uint32_t read;
  };
  // 9: the pair-master switch; 12: the strobe's high period in frames; 3328: the frame history's.
  for (const Case& c : {Case{9, 5, 1}, Case{12, 7, 7}, Case{3328, 0x55, 0x55}}) {
    ASSERT_EQ(Write(c.id, c.value), Status::kDone) << c.id;
    EXPECT_EQ(Read(c.id), c.read) << c.id;
  }
  ASSERT_EQ(Write(12, 2), Status::kDone);
}

TEST_F(BaseProperties, SnapshotAsksTheFrameHistoryForOneFrameWithoutBracketing) {
  ClearCalls();
  ASSERT_EQ(Write(1286, 0), Status::kDone);
  ASSERT_EQ(Calls(Target::kChronel, Op::kSnapShot, kWide), 1u) << log();
  EXPECT_EQ(Kept<uint16_t>(Target::kChronel, Op::kSnapShot, kWide, 0x14), 0u) << "retain";
  EXPECT_EQ(Kept<uint16_t>(Target::kChronel, Op::kSnapShot, kWide, 0x16), 1u) << "frame count";
  EXPECT_EQ(Kept<uint32_t>(Target::kChronel, Op::kSnapShot, kWide, 0x28), 0xFFFFFFFFu);
  EXPECT_EQ(Kept<uint32_t>(Target::kChronel, Op::kSnapShot, kWide, 0x2C), 0xFFFFFFFFu);
  EXPECT_EQ(Kept<uint32_t>(Target::kChronel, Op::kSnapShot, kWide, 0x30), 0u) << "request type";
}

TEST_F(BaseProperties, DeviceReadyWaitGoesToTheCaptureFilter) {
  ASSERT_EQ(Write(24704, 3), Status::kDone);
  EXPECT_EQ(CaptureCalls(q6isp::eCICCmd::WaitDeviceReady, kWide), 1u);
  EXPECT_EQ(CaptureArgument(q6isp::eCICCmd::WaitDeviceReady, kWide, 0), 3u);
}

TEST_F(BaseProperties, IdsOutsideTheTablesAreReportedAndAnswered) {
  EXPECT_EQ(Write(0x2205, 1), Status::kDone);
  EXPECT_TRUE(Logged("CH = 0x0 Unsupported property [0x2205]\n")) << log();
}

}  // namespace

namespace {

class BaseSetFiles : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override { BootAndStart(); }
};

TEST_F(BaseSetFiles, AnEntryOutsideTheImageOrShorterThanAHeaderStopsTheLoad) {
  struct Case {
    uint64_t which;
    const char* line;
  };
  // 0: an entry whose length runs past the image; 1: one of 11 bytes; 2: two commands whose first
  // has an id no row holds (the second never runs).
  for (const Case& c :
       {Case{0, "Cmd 0 failed"}, Case{1, "Cmd 0 failed"}, Case{2, "Cmd 0x7ffe failed"}}) {
    EXPECT_EQ(Step("cbsetf", kWide, c.which), 0xFFFFFFFFu) << c.which;
    EXPECT_TRUE(Logged(c.line)) << c.which << log();
  }
  EXPECT_EQ(log().find("Cmd 0x7ffd failed"), std::string::npos) << log();
}

}  // namespace
