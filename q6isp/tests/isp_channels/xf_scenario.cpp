// The flash trigger, the bracketing mode and the white-balance and focus extension rows from the
// host, on the wide channel streaming in its first mode. The flash request is judged at the
// offsets at which the capture filter's flash command reads it (its payload begins at message
// byte 52); the white-balance and focus rows against what the real filters give back and what
// the capture stand-in is told.
#include <array>
#include <cstdint>
#include <cstring>

#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/pdaf.h"
#include "q6isp/wire/stream_commands.h"
#include "vrn/wire/debug.h"

namespace {

using namespace q6isp::wire;
using graph_test::doubles::Op;
using graph_test::doubles::Target;
using q6isp::eCICCmd;
using rig::CameraClient;

constexpr uint32_t kWide = 0;
constexpr uint32_t kTele = 1;

/// The capture filter's flash request: message byte = payload offset + 52.
namespace request {
constexpr size_t kRequestByte = 68;
constexpr size_t kFocusDuringPreflash = 69;
constexpr size_t kFlashType = 72;
constexpr size_t kDelay = 76;
constexpr size_t kMaxLoad = 80;
constexpr size_t kPreflashWords = 84;
constexpr size_t kMetadataWord = 92;
}  // namespace request

constexpr uint32_t kFlashCameraMask = 0x5A6;
constexpr uint32_t kHistoryFlashMask = 0xD07;
/// The bracketing mode's byte in the frame history's snapshot record.
constexpr size_t kSnapShotBracketMode = 0x28;

/// The flash record, 48 bytes, with a value of its own in every field.
struct FlashRecord {
  sCIspCmdChAEStrobeParamSetLong record{};
  FlashRecord(uint16_t hint, uint32_t ois) {
    sCIspCmdChAEStrobeParamSet& p = record.params;
    p.focusHint = hint;
    p.value14 = 0x0064;  // Delay, low half.
    p.value16 = 0x1111'1111;
    p.value20 = 20'000;
    p.value24 = 0x0100'0200;
    p.value28 = 0x0002;  // Delay, high half.
    p.oisBracketingMode = ois;
    p.cameraMask = 0x8000;  // The strobe's maximum load.
    p.value40 = 0x2222'2222;
    record.value44 = 0x3333'3333;
  }
};

class StreamingWide : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        BootAndStart({.selection = channels_test::kStartWideAndTele, .prints = true}));
    ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, kWide, sCIspCmdChValue<uint32_t>{}).status,
              Status::kDone);
    ASSERT_EQ(Command(CISP_CMD_CH_START, kWide).status, Status::kDone);
  }
  static uint32_t Word(uint32_t channel, uint32_t mask = 0, bool master = false) {
    return CameraClient::ChannelWord(channel, mask, master);
  }
  /// The tele channel synchronised, with the wide one as its master; each answered done.
  void SynchroniseTeleToWide() {
    ASSERT_EQ(
        Command(CISP_CMD_CH_MS_SYNC_SET, Word(kTele), sCIspCmdChValue<uint32_t>{{}, 1}).status,
        Status::kDone);
    ASSERT_EQ(
        Command(CISP_CMD_CH_MS_SELECT_MASTER, Word(kTele), sCIspCmdChValue<uint32_t>{{}, kWide})
            .status,
        Status::kDone);
  }
  template <typename T>
  T Requested(size_t messageByte) {
    return CaptureField<T>(eCICCmd::DoFlash, kWide, messageByte);
  }
  /// The channel controller's debug level, through the debug agent.
  void ControllerDebugLevel(uint32_t level) {
    debug.Call(
        vrn::wire::DebugCommand::kDebugLevelSet,
        vrn::wire::DebugHandleValue{debug.Find(channels_test::kControllerName)->handle, level});
  }
};

class FlashTrigger : public StreamingWide {};

TEST_F(FlashTrigger, TheRequestLinesUpWithTheCaptureFiltersFlashCommand) {
  ClearCalls();
  const FlashRecord flash(0, 5);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kWide), flash.record).status,
            Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::DoFlash, kWide), 1u);
  EXPECT_EQ(Requested<uint8_t>(request::kRequestByte), 0u);
  EXPECT_EQ(Requested<uint8_t>(request::kFocusDuringPreflash), 0u);
  EXPECT_EQ(Requested<uint32_t>(request::kFlashType), 5u);
  // The delay between pre-flash and main flash is the u16 at 14 below the one at 28.
  EXPECT_EQ(Requested<uint32_t>(request::kDelay), 0x0002'0064u);
  EXPECT_EQ(Requested<uint32_t>(request::kMaxLoad), 0x8000u);
  EXPECT_EQ(Requested<uint32_t>(request::kPreflashWords), 0x1111'1111u);
  EXPECT_EQ(Requested<uint32_t>(request::kPreflashWords + 4), 0x2222'2222u);
  EXPECT_EQ(Requested<uint32_t>(request::kMetadataWord), 0x3333'3333u);
  // Not the master: the camera mask is the channel's own bit, and the frame history is not told.
  EXPECT_EQ(CaptureProperty(kWide, kFlashCameraMask), 1u);
  EXPECT_EQ(Calls(Target::kChronel, Op::kPropertyWrite), 0u);
  EXPECT_TRUE(
      Logged("[MSC] CH = 0x0 (IC 0, AE 0)  Flash Param Set [AF 0, Tilvar 5 camML: 0x8000] \n"))
      << log();

  // Without the word at 44 the metadata word is 0; the host's focus hint asks for focus during
  // the pre-flash.
  const FlashRecord hinted(1, 5);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kWide), hinted.record.params).status,
            Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::DoFlash, kWide), 2u);
  EXPECT_EQ(Requested<uint32_t>(request::kMetadataWord), 0u);
  EXPECT_EQ(Requested<uint8_t>(request::kFocusDuringPreflash), 1u);
}

// While the focus filter holds its focus-now hint, its pre-flash answer is the focus flag, not the
// host's hint: with no phase-detection result yet and its history buffers allocated, the filter
// asks for focus during the pre-flash.
TEST_F(FlashTrigger, WhileTheFocusFilterHoldsItsHintItsPreFlashAnswerIsTheFocusFlag) {
  sCIspCmdChValue<uint8_t> enable{};
  enable.value = 1;
  ASSERT_EQ(Command(CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET, Word(kWide), enable).status, Status::kDone);
  const FlashRecord flash(0, 0);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kWide), flash.record).status,
            Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::DoFlash, kWide), 1u);
  EXPECT_EQ(Requested<uint8_t>(request::kFocusDuringPreflash), 1u);
}

TEST_F(FlashTrigger, TheMasterFlashesTheCamerasItNames) {
  ClearCalls();
  const FlashRecord flash(0, 0);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kWide, 0x3, true), flash.record).status,
            Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::DoFlash, kWide), 1u);
  EXPECT_EQ(Requested<uint8_t>(request::kRequestByte), 1u);
  EXPECT_EQ(CaptureProperty(kWide, kFlashCameraMask), 0x3u);
  ASSERT_EQ(Calls(Target::kChronel, Op::kPropertyWrite), 1u);
  EXPECT_EQ(LastArgument(Target::kChronel, Op::kPropertyWrite, graph_test::kAnyChannel, 0),
            kHistoryFlashMask);
  EXPECT_EQ(LastArgument(Target::kChronel, Op::kPropertyWrite, graph_test::kAnyChannel, 1), 0x3u);
}

// In a synchronised pair the master's capture filter flashes, for the master's channel, and the
// exposure follows the master too; the camera mask is still the commanded channel's own bit.
TEST_F(FlashTrigger, ASynchronisedSlaveFlashesThroughItsMaster) {
  ASSERT_NO_FATAL_FAILURE(SynchroniseTeleToWide());
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, kTele, sCIspCmdChValue<uint32_t>{}).status,
            Status::kDone);
  ASSERT_EQ(Command(CISP_CMD_CH_START, kTele).status, Status::kDone);
  ClearCalls();
  const FlashRecord flash(0, 0);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kTele), flash.record).status,
            Status::kDone);
  EXPECT_EQ(CaptureCalls(eCICCmd::DoFlash, kTele), 0u);
  ASSERT_EQ(CaptureCalls(eCICCmd::DoFlash, kWide), 1u);
  EXPECT_EQ(CaptureProperty(kTele, kFlashCameraMask), 1u << kTele);
  EXPECT_TRUE(
      Logged("[MSC] CH = 0x1 (IC 0, AE 0)  Flash Param Set [AF 0, Tilvar 0 camML: 0x8000] \n"))
      << log();
}

TEST_F(FlashTrigger, AChannelThatDoesNotStreamIsDoneWithNothingSent) {
  const FlashRecord flash(1, 0);
  const auto answer = Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kTele), flash.record);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(CaptureCalls(eCICCmd::DoFlash), 0u);
  EXPECT_FALSE(Logged("Flash Param Set")) << log();
}

// An OIS mode that the flash trigger does not know (3, or above 8) is reported, as errors are,
// from debug level 10, and goes on to the capture filter all the same.
TEST_F(FlashTrigger, AnUnknownOisModeIsReportedAndCarriedToTheCaptureFilter) {
  const FlashRecord nine(0, 9);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kWide), nine.record).status,
            Status::kDone);
  EXPECT_TRUE(Logged("Invalid OIS bracketing mode  0x00000009\n")) << log();
  EXPECT_EQ(Requested<uint32_t>(request::kFlashType), 9u);

  ControllerDebugLevel(5);
  const FlashRecord three(0, 3);
  ASSERT_EQ(Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, Word(kWide), three.record).status,
            Status::kDone);
  EXPECT_EQ(Requested<uint32_t>(request::kFlashType), 3u);
  EXPECT_FALSE(Logged("Invalid OIS bracketing mode  0x00000003")) << log();
}

// The bracketing mode takes OIS modes 0-2 and 4-9; another is refused and the OIS mode before it
// kept, while the bracketing mode is stored all the same. The line shows the two stored modes.
TEST_F(FlashTrigger, TheBracketingModeKeepsItsOisModeWhenTheNewOneIsRefused) {
  sCIspCmdChAEBracketingModeSet bracketing{};
  bracketing.bracketingMode = 2;
  bracketing.oisBracketingMode = 4;
  ASSERT_EQ(Command(CISP_CMD_CH_AE_BRACKETING_MODE_SET, Word(kWide), bracketing).status,
            Status::kDone);
  EXPECT_TRUE(Logged("[MSC] CH = 0x0   AE Bracketing Mode 2, TilvarMode 4 \n")) << log();
  bracketing.bracketingMode = -1;
  bracketing.oisBracketingMode = 9;
  ASSERT_EQ(Command(CISP_CMD_CH_AE_BRACKETING_MODE_SET, Word(kWide), bracketing).status,
            Status::kDone);
  EXPECT_TRUE(Logged("[MSC] CH = 0x0   AE Bracketing Mode -1, TilvarMode 9 \n")) << log();

  bracketing.bracketingMode = 7;
  bracketing.oisBracketingMode = 3;
  EXPECT_EQ(Command(CISP_CMD_CH_AE_BRACKETING_MODE_SET, Word(kWide), bracketing).status,
            Status::kFailed);
  EXPECT_TRUE(Logged("Invalid OIS bracketing mode  0x00000003\n")) << log();
  EXPECT_TRUE(Logged("[MSC] CH = 0x0   AE Bracketing Mode 7, TilvarMode 9 --- FAILED!!!\n"))
      << log();
  bracketing.oisBracketingMode = 10;
  EXPECT_EQ(Command(CISP_CMD_CH_AE_BRACKETING_MODE_SET, Word(kWide), bracketing).status,
            Status::kFailed);
}

// A synchronised slave's bracketing mode is its master's too: the master's next capture from the
// frame history carries it.
TEST_F(FlashTrigger, ASynchronisedSlavesBracketingModeIsItsMastersToo) {
  ASSERT_NO_FATAL_FAILURE(SynchroniseTeleToWide());
  sCIspCmdChAEBracketingModeSet bracketing{};
  bracketing.bracketingMode = 3;
  ASSERT_EQ(Command(CISP_CMD_CH_AE_BRACKETING_MODE_SET, Word(kTele), bracketing).status,
            Status::kDone);
  ClearCalls();
  sCIspCmdChChronelCaptureNow capture{};
  capture.frameCount = 1;
  ASSERT_EQ(Command(CISP_CMD_CH_CHRONEL_CAPTURE_NOW, Word(kWide), capture).status, Status::kDone);
  ASSERT_EQ(Calls(Target::kChronel, Op::kSnapShot), 1u);
  EXPECT_EQ(
      Kept<int32_t>(Target::kChronel, Op::kSnapShot, graph_test::kAnyChannel, kSnapShotBracketMode),
      3);
}

class ExtensionRows : public StreamingWide {
 protected:
  template <typename T>
  CameraClient::ChannelAnswer Value(uint16_t id, T value = 0) {
    sCIspCmdChValue<T> record{};
    record.value = value;
    return Command(id, Word(kWide), record);
  }
};

// A set reaches the real white-balance filter and its get answers what the filter keeps.
TEST_F(ExtensionRows, WhiteBalanceSetsComeBackThroughTheirGets) {
  struct Case {
    uint16_t set;
    uint16_t get;
    uint8_t sent;
    Status status;
    uint8_t read;
  };
  const Case kCases[] = {
      {CISP_CMD_VELMO_CH_AWB_SCHEME_SET, CISP_CMD_VELMO_CH_AWB_SCHEME_GET, 4, Status::kDone, 4},
      // Beyond the last scheme: rejected, and the filter keeps the one before.
      {CISP_CMD_VELMO_CH_AWB_SCHEME_SET, CISP_CMD_VELMO_CH_AWB_SCHEME_GET, 5, Status::kFailed, 4},
      {CISP_CMD_VELMO_CH_AWB_SCHEME_SET, CISP_CMD_VELMO_CH_AWB_SCHEME_GET, 1, Status::kDone, 1},
      {CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_SET, CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_GET, 2,
       Status::kDone, 2},
      // Colour spaces other than 1 and 2 become 0.
      {CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_SET, CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_GET, 3,
       Status::kDone, 0},
      {CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_SET, CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_GET, 1,
       Status::kDone, 1},
      {CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_SET,
       CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_GET, 7, Status::kDone, 1},
      {CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_SET,
       CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_GET, 0, Status::kDone, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Value<uint8_t>(c.set, c.sent).status, c.status)
        << std::hex << c.set << " " << +c.sent;
    const auto answer = Value<uint8_t>(c.get, 0xEE);
    EXPECT_EQ(answer.status, Status::kDone) << std::hex << c.get;
    EXPECT_EQ(answer.At<uint8_t>(12), c.read) << std::hex << c.get << " after " << +c.sent;
  }
}

// One-shot focus from the host's last focus-now record: the capture filter is told to restore the
// exposure filter after high-frame-rate focus only when the exposure filter is off or suspended.
// While the focus filter holds its focus-now hint, the hint does nothing.
TEST_F(ExtensionRows, AFocusHintRunsTheLastFocusNowMethod) {
  sCIspCmdVelmoChAFFocusNow focusNow{};
  focusNow.focusMethod = 1;
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_AF_FOCUS_NOW, Word(kWide), focusNow).status, Status::kDone);
  const sCIspControllerCmdHdrCh hint{};

  ASSERT_EQ(Command(CISP_CMD_CH_AE_STOP, Word(kWide)).status, Status::kDone);
  EXPECT_EQ(Command(CISP_CMD_VELMO_CH_AF_FOCUS_HINT, Word(kWide), hint).status, Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::HighFPSAFRestoreAEEnable, kWide), 1u);
  EXPECT_EQ(CaptureArgument(eCICCmd::HighFPSAFRestoreAEEnable, kWide, 0), 1u);

  ASSERT_EQ(Command(CISP_CMD_CH_AE_START, Word(kWide)).status, Status::kDone);
  EXPECT_EQ(Command(CISP_CMD_VELMO_CH_AF_FOCUS_HINT, Word(kWide), hint).status, Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::HighFPSAFRestoreAEEnable, kWide), 2u);
  EXPECT_EQ(CaptureArgument(eCICCmd::HighFPSAFRestoreAEEnable, kWide, 0), 0u);

  ASSERT_EQ(Value<uint8_t>(CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET, 1).status, Status::kDone);
  EXPECT_EQ(Command(CISP_CMD_VELMO_CH_AF_FOCUS_HINT, Word(kWide), hint).status, Status::kDone);
  EXPECT_EQ(CaptureCalls(eCICCmd::HighFPSAFRestoreAEEnable, kWide), 2u);
}

// The matrix-mode configuration reaches the focus engine and comes back; while the focus filter
// holds its focus-now hint a new one is ignored, with status done.
TEST_F(ExtensionRows, TheMatrixModeConfigurationIsIgnoredWhileTheFocusFilterHoldsItsHint) {
  const auto configure = [&](uint16_t first) {
    sCIspCmdVelmoChAFMatrixModeConfig config{};
    for (uint16_t n = 0; n < 5; ++n) config.values[n] = static_cast<uint16_t>(first + n);
    return Command(CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_SET, Word(kWide), config).status;
  };
  const auto first = [&] {
    const auto answer = Command(CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_GET, Word(kWide),
                                sCIspCmdVelmoChAFMatrixModeConfig{});
    EXPECT_EQ(answer.status, Status::kDone);
    EXPECT_EQ(answer.At<uint16_t>(20), answer.At<uint16_t>(12) + 4u);
    return answer.At<uint16_t>(12);
  };
  ASSERT_EQ(configure(40), Status::kDone);
  EXPECT_EQ(first(), 40u);
  ASSERT_EQ(Value<uint8_t>(CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET, 1).status, Status::kDone);
  EXPECT_EQ(configure(70), Status::kDone);
  EXPECT_EQ(first(), 40u);
  ASSERT_EQ(Value<uint8_t>(CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET, 0).status, Status::kDone);
  EXPECT_EQ(configure(70), Status::kDone);
  EXPECT_EQ(first(), 70u);
}

// With no scan recorded the focus filter writes a count of 0 and no position: the positions come
// back as the host sent them.
TEST_F(ExtensionRows, AScanHistoryWithoutScansLeavesThePositionsAsSent) {
  static sCIspCmdVelmoChAFScanHistoryGet record;
  std::memset(&record, 0xEE, sizeof(record));
  const auto answer = Command(CISP_CMD_VELMO_CH_AF_SCAN_HISTORY_GET, Word(kWide), record);
  ASSERT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.At<uint32_t>(offsetof(sCIspCmdVelmoChAFScanHistoryGet, count)), 0u);
  EXPECT_EQ(answer.At<uint16_t>(offsetof(sCIspCmdVelmoChAFScanHistoryGet, positions)), 0xEEEEu);
  EXPECT_EQ(answer.At<uint16_t>(offsetof(sCIspCmdVelmoChAFScanHistoryGet, positions) + 510),
            0xEEEEu);
}

}  // namespace
