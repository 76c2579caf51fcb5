// The channel controller's base and two-channel layer from the host's side: a capture filter's
// notification of a focus driver that failed to start, the largest front-end output that a single
// pipeline may take while the cameras run in a synchronised session, the LED types and the module
// check. Judged against the capture stand-ins' record and the front end's closed form.
#include <cstdint>
#include <iterator>
#include <string>

#include "gmock/gmock.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/synthetic_camera_modules.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/multicam_session.h"
#include "q6isp/wire/projector_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using q6isp::eCICCmd;
using rig::CameraClient;

constexpr uint32_t kWide = 0;
constexpr uint32_t kTele = 1;

class ControllerBase : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override { BootAndStart({.selection = channels_test::kStartWideAndTele}); }
};

// The controller tells the host first (here the back channel is off), then resets the channel's
// focus driver through its capture filter. A frame-done time-out resets nothing.
TEST_F(ControllerBase, AFocusDriverThatFailedToStartIsResetThroughTheCaptureFilter) {
  constexpr uint32_t kFrameDoneTimeout = 0;
  constexpr uint32_t kFocusDriverInitFailed = 2;
  constexpr uint64_t kFocusDriver = 1;
  ClearCalls();
  ASSERT_EQ(Step("rdnotif", kWide, kFrameDoneTimeout), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(CaptureCalls(eCICCmd::DeviceReset), 0u);

  ASSERT_EQ(Step("rdnotif", kTele, kFocusDriverInitFailed), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(CaptureCalls(eCICCmd::DeviceReset, kWide), 0u);
  ASSERT_EQ(CaptureCalls(eCICCmd::DeviceReset, kTele), 1u);
  EXPECT_EQ(CaptureArgument(eCICCmd::DeviceReset, kTele, 0), kFocusDriver);
}

// In a session of both cameras the front end's limit still caps the single pipeline's maximum,
// not the FSCL outputs the channels have asked for so far. Without a host reference window the
// scale is 0, so the maximum is the least FSCL output: 544 x 416 (no side-by-side processing),
// already on its granularity of 4 x 2 and within the front end's 4224 x 3024.
TEST_F(ControllerBase, TheSinglePipelineMaximumKeepsTheFrontEndsLimitInASession) {
  constexpr uint64_t kLeast = 544 | uint64_t{416} << 16;
  const sCIspCmdMultiCamSessionCreate create = SynchronisedPair();
  ASSERT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_CREATE, create).status, Status::kDone);
  // Both channels ask for an FSCL output below the least one.
  sCIspCmdChSize size{};
  size.width = 320;
  size.height = 240;
  for (const uint32_t ch : {kWide, kTele}) {
    ASSERT_EQ(Command(CISP_CMD_CH_FES_OUTPUT_SIZE_SET, CameraClient::ChannelWord(ch), size).status,
              Status::kDone)
        << ch;
  }
  sCIspCmdChRect crop{};
  crop.rect.width = 2000;
  crop.rect.height = 1500;
  ASSERT_EQ(Command(CISP_CMD_CH_FES_CROP_SET, CameraClient::ChannelWord(kWide), crop).status,
            Status::kDone);
  EXPECT_EQ(Step("rdfesmax", kWide), kLeast);
  EXPECT_EQ(Step("rdfesmax", kTele), kLeast);
}

// The pool report of a host that takes five entries: the slots in order, skipping those not
// reported, and one entry past the host's count before it stops (within the record), with the
// truncation logged. Mode 0 of the wide module is 4000 x 3000; its metadata is 10,000 bytes.
TEST_F(ControllerBase, ThePoolReportStopsOneEntryPastTheHostsCount) {
  struct Entry {
    uint16_t kind;
    uint16_t alignment;
    uint32_t size;
  };
  constexpr uint32_t kMetaSize = (synthetic_modules::kMetaDataSize + 63) / 64 * 64;
  constexpr uint32_t kRawSize = (2 * 4000 + 63) / 64 * 64 * 3000;
  // Slots 0, 1, 2, 3, 5 and 6; the face-detection pool's size is the graph's and is not judged.
  constexpr uint16_t kSlots[] = {0, 1, 2, 3, 5, 6};
  constexpr Entry kEntries[] = {{0, 1, kMetaSize}, {1, 64, 0},        {2, 1, 0},
                                {3, 64, kRawSize}, {5, 64, kRawSize}, {6, 64, 0}};
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, CameraClient::ChannelWord(kWide),
                    sCIspCmdChValue<uint32_t>{})
                .status,
            Status::kDone);
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = 5;
  const auto answer =
      Command(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, CameraClient::ChannelWord(kWide), report);
  ASSERT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.At<uint32_t>(12), 6u);
  for (size_t n = 0; n < std::size(kSlots); ++n) {
    const size_t at = 16 + 16 * n;
    EXPECT_EQ(answer.At<uint16_t>(at), kEntries[n].kind) << n;
    EXPECT_EQ(answer.At<uint16_t>(at + 2), kSlots[n]) << n;
    EXPECT_EQ(answer.At<uint16_t>(at + 4), 64u) << n;
    EXPECT_EQ(answer.At<uint16_t>(at + 6), kEntries[n].alignment) << n;
    if (kSlots[n] != 2) EXPECT_EQ(answer.At<uint32_t>(at + 8), kEntries[n].size) << n;
    EXPECT_EQ(answer.At<uint32_t>(at + 12), 0x100000u) << n;
  }
  EXPECT_EQ(answer.At<uint16_t>(16 + 16 * 6), 0u);
  EXPECT_TRUE(Logged("Not all the supported pools are reported!\n")) << log();
}

// A channel's set-up makes its pools: 15 of the base (slots 0-3, 5-9, 18-21, 26 and 28) and 10 of
// the generation (12-17 and 22-25), the metadata pool and its five pipes. STOP tears it down and
// leaves none.
TEST_F(ControllerBase, TearDownLeavesNoPoolAndNoPipe) {
  constexpr uint64_t kSetUp = 25 | uint64_t{1} << 8 | uint64_t{5} << 16;
  for (const uint32_t ch : {kWide, kTele}) EXPECT_EQ(Step("rdslots", ch), kSetUp) << ch;
  ASSERT_EQ(client.Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone) << log();
  for (const uint32_t ch : {kWide, kTele}) EXPECT_EQ(Step("rdslots", ch), 0u) << ch;
}

// The command filter passes the ids of its list, and answers 1 for any other, printed unless
// quiet; the detail word is 0 in every case.
TEST_F(ControllerBase, TheCommandFilterPassesItsListAndRefusesTheRest) {
  PrintEnableCommand print{};
  print.enable = 1;
  ASSERT_EQ(client.Call(CISP_CMD_PRINT_ENABLE, print).status, Status::kDone);
  struct Case {
    uint16_t id;
    bool quiet;
    uint64_t answer;
  };
  constexpr Case kCases[] = {{0x0106, false, 0},
                             {0x4700, false, 0},
                             {0x0105, true, 0},
                             {0x0105, false, 1},
                             {0x0B02, false, 1}};
  for (const Case& c : kCases) {
    EXPECT_EQ(Step("rdpre", c.id, c.quiet ? 1 : 0), c.answer) << std::hex << c.id;
  }
  const std::string text = log();
  EXPECT_THAT(text, testing::HasSubstr("MSC: command 0x105 ignored by fw!\n"));
  EXPECT_THAT(text, testing::HasSubstr("MSC: command 0xb02 ignored by fw!\n"));
  EXPECT_EQ(text.find("command 0x106 ignored"), std::string::npos);
}

// The projector and module rows of the two-channel layer on the wide channel's capture filter.
class ModuleRows : public ControllerBase {};

// The host numbers two LED types apart from the capture filter: 3 is its 4 and 4 its 5; the rest
// pass as they are.
TEST_F(ModuleRows, LedTypesThreeAndFourAreRenumbered) {
  struct Case {
    uint16_t host;
    uint64_t filter;
  };
  constexpr Case kCases[] = {{1, 1}, {3, 4}, {4, 5}, {5, 5}};
  for (const Case& c : kCases) {
    sCIspCmdChLEDParametersSet record{};
    record.type = c.host;
    record.parameter = 77;
    ASSERT_EQ(
        Command(CISP_CMD_CH_LED_PARAMETERS_SET, CameraClient::ChannelWord(kWide), record).status,
        Status::kDone)
        << c.host;
    EXPECT_EQ(CaptureArgument(eCICCmd::LEDParmsSet, kWide, 0), c.filter) << c.host;
    EXPECT_EQ(CaptureArgument(eCICCmd::LEDParmsSet, kWide, 1), 77u) << c.host;
  }
}

// The module check holds the sensor in its validation mode (bit 19 of capture property 0x5A2)
// while the projector is checked, then restores the property, checks the sensor and the supply,
// and answers the outcome in its reply with status 0.
TEST_F(ModuleRows, ValidationRestoresTheModesPropertyAndAnswersInTheReply) {
  constexpr uint32_t kValidationProperty = 0x5A2;
  constexpr uint64_t kValidationMode = uint64_t{1} << 19;
  const uint64_t before = CaptureProperty(kWide, kValidationProperty);
  ASSERT_EQ(before & kValidationMode, 0u);
  ClearCalls();
  const auto answer = Command(CISP_CMD_CH_VALIDATE_CONFIG, CameraClient::ChannelWord(kWide),
                              sCIspCmdChValidateConfig{});
  ASSERT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.At<uint32_t>(12), 1u);
  EXPECT_EQ(answer.At<uint32_t>(16), 0u);
  EXPECT_EQ(CaptureCalls(eCICCmd::ProjectorValidateConfig, kWide), 1u);
  EXPECT_EQ(CaptureCalls(eCICCmd::SensorValidateConfig, kWide), 1u);
  EXPECT_EQ(CaptureCalls(eCICCmd::PowerSupplyValidateConfig, kWide), 1u);
  EXPECT_EQ(CaptureProperty(kWide, kValidationProperty), before);
}

}  // namespace
