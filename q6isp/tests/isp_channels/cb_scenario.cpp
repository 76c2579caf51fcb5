// The controller's own properties from the host: the writes that act on the platform's services
// and the reads that come back from their owners, judged against the stand-ins' record.
#include <chrono>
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
constexpr uint64_t kNone = ~uint64_t{0};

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

// Property 519 makes the local tone mapping produce the RGB tone curve; once selected, the tone
// curve's switch starts and stops it there, and turning the property off stops it.
TEST_F(BaseProperties, SelectedLtmToneCurveFollowsTheToneCurveSwitch) {
  const uint32_t word = CameraClient::ChannelWord(kWide, 0, false);
  ASSERT_NE(Step("dfltm", kWide), kNone);
  ASSERT_EQ(Write(519, 1), Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x001u) << "made, not running while the tone curve is off";
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START, word).status, Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x101u) << "started by the tone curve's switch";
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_STOP, word).status, Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x001u) << "stopped by it";
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START, word).status, Status::kDone);
  ASSERT_EQ(Write(519, 0), Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x000u) << "off: neither made nor running";
}

TEST_F(BaseProperties, RetentionPropertyStartsTheEnginesCheckOfTheSection) {
  // Section 29 lies outside the checked sections: the engine says so and does nothing else.
  ASSERT_EQ(Write(20481, 29), Status::kDone);
  EXPECT_TRUE(Logged("then valid sectionIdx should be in the range of [32, 45]: idx=29")) << log();
}

// Both reads print the registry's counts, the short one and the whole one alike.
TEST_F(BaseProperties, MmuLogReadsPrintTheRegistry) {
  for (uint32_t id : {24576u, 24577u}) {
    const size_t before = log().size();
    (void)Read(id);
    const bool printed = board.TryRunUntil(
        [&] {
          host.DrainLogBuffer();
          return log().find("    UnWired: successful = ", before) != std::string::npos;
        },
        std::chrono::milliseconds(10));
    EXPECT_TRUE(printed) << id << log().substr(before);
    EXPECT_NE(log().find("      Wired: successful = ", before), std::string::npos) << id;
  }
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
