// The 3A filters' command path as the host reaches it: commands queued for the next trigger, the
// command pool's limit, channels clamped or refused, and the answers that only the filters give
// (the frequency in use of the control parameters, the white-balance scheme of a fresh engine).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/3A/tests/rig_fixture.h"

namespace test3a {
namespace {

constexpr uint32_t kAllOnes = 0xFFFF'FFFF;
constexpr uint32_t k60Hz = 60u << 16;

class Filters : public RigScenario {
 protected:
  void SetUp() override { Boot(); }

  uint32_t BiasOf(uint32_t channel) {
    const auto answer = Setter(Filter::kAE, kAEExposureBiasGet, channel, {});
    EXPECT_EQ(answer->answer.result, 0u);
    return answer->answer.outputs[0];
  }

  size_t Count(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(Filters, QueuedCommandTakesEffectAtTheNextTrigger) {
  EXPECT_EQ(BiasOf(1), 256u);
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 1, {320, 0}, /*now=*/0)->answer.result, 0u);
  // The caller resumed before the command ran: the getter still sees the old bias.
  EXPECT_EQ(BiasOf(1), 256u);
  EXPECT_EQ(Setter(Filter::kAE, 0, 1, {}, 1, SetterKind::kTrigger)->answer.result, 0u);
  EXPECT_EQ(BiasOf(1), 320u);
  // Nothing on the image posts the trigger, which the first queued command says once.
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 1, {384, 0}, /*now=*/0)->answer.result, 0u);
  EXPECT_EQ(Count("AE: command (16) queued until the next trigger"), 1u);
}

TEST_F(Filters, SeventeenthQueuedCommandIsRefusedAndLogged) {
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 1, {256 + i, 0}, 0)->answer.result, 0u)
        << "command " << i;
  }
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 1, {512, 0}, 0)->answer.result, kAllOnes);
  host.AwaitLog("AE: no command entry left, command (16) dropped");
  // The sixteen that were queued all run, in order, and free the pool again.
  EXPECT_EQ(Setter(Filter::kAE, 0, 1, {}, 1, SetterKind::kTrigger)->answer.result, 0u);
  EXPECT_EQ(BiasOf(1), 271u);
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 1, {300, 0}, 0)->answer.result, 0u);
}

TEST_F(Filters, ChannelWordsAreClampedOntoTheLastChannel) {
  // Bits above bit 30 and channels past the count land on channel 5 of use case 5.
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 0x8000'0007, {448, 0})->answer.result, 0u);
  EXPECT_EQ(BiasOf(5), 448u);
  EXPECT_EQ(BiasOf(0), 256u);
}

TEST_F(Filters, CommandsToMissingChannelsOrCodesFailWithTheirLogs) {
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasGet, 2, {})->answer.result, kAllOnes);
  host.AwaitLog("AE: command (17) send to wrong channel 2");
  // The white-balance filter's own text names the channel as sent.
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeGet, 2, {})->answer.result, kAllOnes);
  host.AwaitLog("AWBBRGB: command (32) send to wrong channel 2, original 2");
}

TEST_F(Filters, ControlParametersEndWithTheFrequencyInUse) {
  const auto answer = Setter(Filter::kAE, kAEControlParamGet, 0, {});
  ASSERT_EQ(answer->answer.result, 0u);
  ASSERT_GE(answer->answer.count, 14u);
  EXPECT_EQ(answer->answer.outputs[13], k60Hz);
}

TEST_F(Filters, FreshWhiteBalanceEngineRunsGreyWorld) {
  const auto answer = Setter(Filter::kAWBBRGB, kAWBSchemeGet, 0, {});
  ASSERT_EQ(answer->answer.result, 0u);
  EXPECT_EQ(answer->answer.outputs[0], 2u);
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeSet, 4, {1})->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeGet, 4, {})->answer.outputs[0], 1u);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeGet, 1, {})->answer.outputs[0], 2u);
}

}  // namespace
}  // namespace test3a

namespace test3a {
namespace {

/// Frames of the exposure filter's sequences, each carrying the id of the last result it got.
class Sequences : public RigScenario {
 protected:
  void SetUp() override {
    Boot();
    Frame(1);
  }

  std::unique_ptr<FrameMessage> Frame(uint32_t captureType) {
    SensorReport report{};
    report.integrationTime = 420'000;
    report.analogGain = 256;
    report.digitalGain = 256;
    report.frameLength = 1250;
    report.frameRate = 7680;
    report.extraGain = 256;
    report.binningGain = 256;
    report.analogGainFactor = 256;
    report.gainD = 256;
    report.gainB = 256;
    report.ispGain = 256;
    report.weight1 = 16384;
    report.weight3 = 16384;
    report.tileSumScale = 8192;
    report.frameCounter = frames_;
    report.frameNumber = frames_;
    report.appliedResultId = lastId_;
    report.captureType = captureType;
    report.flashPhase = 1;
    report.aeValid = 1;
    report.firstFlag = 1;
    ++frames_;
    auto message = RigScenario::Frame(0, block_, report, /*filters=*/1);
    if ((message->answer.posted & posted::kAE) != 0)
      lastId_ = Result(*message).core.appliedResultId;
    return message;
  }

  static q6isp::sAEMetaDataExt Result(const FrameMessage& message) {
    q6isp::sAEMetaDataExt result{};
    std::memcpy(&result, message.answer.aeResult,
                std::min<size_t>(sizeof result, message.answer.aeLength));
    return result;
  }
  static uint8_t PreflashState(const q6isp::sAEMetaDataExt& result) {
    return static_cast<uint8_t>(result.reserved[0]);
  }

  /// Mode 0, three frames at -1, 0 and +1 EV, no limits: the record's first eight words.
  static constexpr uint32_t kBracketWords[] = {0, 3u << 16, 0, 0, 0, static_cast<uint32_t>(-256),
                                               0, 256};
  static constexpr std::span<const uint32_t> kBracket{kBracketWords};

  std::vector<std::byte> block_ = std::vector<std::byte>(2048);
  uint32_t frames_ = 0;
  uint32_t lastId_ = 0;
};

TEST_F(Sequences, FlashCaptureRunsPreflashMainFlashAndRestore) {
  // The pre-flash 1 start frame is never metered: nothing is posted for it.
  EXPECT_EQ(Frame(2)->answer.posted & posted::kAE, 0u);
  EXPECT_EQ(Frame(3)->answer.posted & posted::kAE, 0u);
  // Pre-flash 2 is metered: each frame is posted with flag bit 0 and the state byte.
  const auto preflash = Frame(4);
  ASSERT_NE(preflash->answer.posted & posted::kAE, 0u);
  EXPECT_NE(Result(*preflash).core.status & 0x1, 0);
  // The main-flash frame carries 0x5F and state 2.
  const auto main = Frame(6);
  ASSERT_NE(main->answer.posted & posted::kAE, 0u);
  EXPECT_EQ(Result(*main).core.status, 0x5F);
  EXPECT_EQ(PreflashState(Result(*main)), 2);
  const uint32_t mainId = Result(*main).core.appliedResultId;
  // The next normal frame restores the exposure before the flash and reports it as an update.
  const auto restore = Frame(1);
  ASSERT_NE(restore->answer.posted & posted::kAE, 0u);
  EXPECT_EQ(Result(*restore).core.status & 0x5E, 0x5E);
  EXPECT_EQ(Result(*restore).core.appliedResultId, mainId + 1);
}

/// Converge-and-save sends the machine to force-to-stable, where it converges on each frame until a
/// stability flag or its maximum counter lets go; only then does a bracketing request, which the
/// machine takes only while streaming, issue its bracket. Each case counts the frames before that.
TEST_F(Sequences, ConvergeAndSaveHoldsTheMachineUntilItsCountersLetGo) {
  const struct {
    uint32_t flag;
    uint32_t bias;
    int fewest, most;  ///< Frames in force-to-stable.
  } cases[] = {
      {0, 256, 0, 0},  // nothing to converge: only the flash-off parameters are stored
      {1, 256, 1, 1},  // the flag leaves the maximum counter at 0: one frame
      {0, 512, 1, 4},  // a bias to undo: at most four frames
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 0, {c.bias, 0})->answer.result, 0u);
    ASSERT_EQ(Setter(Filter::kAE, kAEConvergeAndSaveAEParams, 0, {c.flag})->answer.result, 0u);
    int held = 0;
    for (;; ++held) {
      ASSERT_LE(held, 5) << "flag " << c.flag << ", bias " << c.bias;
      ASSERT_EQ(Setter(Filter::kAE, kAEBracketingParamsSet, 0, kBracket)->answer.result, 0u);
      if (Result(*Frame(1)).frameCount == 3) break;
    }
    EXPECT_GE(held, c.fewest) << "flag " << c.flag << ", bias " << c.bias;
    EXPECT_LE(held, c.most) << "flag " << c.flag << ", bias " << c.bias;
    // The bracket's two skipped frames, then streaming.
    for (int skip = 0; skip < 3; ++skip) Frame(1);
  }
}

TEST_F(Sequences, PostedResultsGoBackToTheChannelsPool) {
  // Each frame takes a result buffer; the consumer's release must return it, or the pool of four
  // runs dry and frames go unanswered.
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(Frame(1)->answer.posted & posted::kAE, 0u) << "frame " << i;
}

TEST_F(Sequences, BracketingIssuesItsFramesThenSkipsTwo) {
  // Mode 0, three frames at -1, 0 and +1 EV, no limits: the record's first eight words.
  const auto set = Setter(Filter::kAE, kAEBracketingParamsSet, 0,
                          {0, 3u << 16, 0, 0, 0, static_cast<uint32_t>(-256), 0, 256});
  ASSERT_EQ(set->answer.result, 0u);
  // One frame issues the whole bracket; the machine then skips two frames.
  const auto bracket = Frame(1);
  ASSERT_NE(bracket->answer.posted & posted::kAE, 0u);
  EXPECT_EQ(Result(*bracket).frameCount, 3);
  for (int skip = 0; skip < 2; ++skip) {
    const auto skipped = Frame(1);
    ASSERT_NE(skipped->answer.posted & posted::kAE, 0u) << "skip " << skip;
    EXPECT_EQ(Result(*skipped).core.status, 0) << "skip " << skip;
    EXPECT_EQ(Result(*skipped).core.currentEIT, ~uint64_t{0}) << "skip " << skip;
  }
  // Streaming again: a frame runs the engine.
  const auto normal = Frame(1);
  host.DrainLogBuffer();
  ASSERT_NE(normal->answer.posted & posted::kAE, 0u)
      << log().substr(log().size() > 3000 ? log().size() - 3000 : 0);
  EXPECT_NE(Result(*normal).core.currentEIT, ~uint64_t{0});
}

}  // namespace
}  // namespace test3a

namespace test3a {
namespace {

/// White-balance frames of channel 0.
class WhiteBalanceMachine : public RigScenario {
 protected:
  void SetUp() override { Boot(); }

  uint32_t Frame() {
    SensorReport report{};
    report.frameCounter = frames_;
    report.frameNumber = frames_;
    report.frameRate = 7680;
    report.flashPhase = 1;
    report.captureType = 1;
    report.whiteBalanceRun = 1;
    report.aeValid = 1;
    ++frames_;
    return RigScenario::Frame(0, block_, report, /*filters=*/2)->answer.posted;
  }

  std::vector<std::byte> block_ = std::vector<std::byte>(2048);
  uint32_t frames_ = 0;
};

TEST_F(WhiteBalanceMachine, BracketFramesAreNotOutput) {
  EXPECT_NE(Frame() & posted::kAWB0, 0u);
  // Three frames to bracket; a second request while bracketing is ignored.
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBBracketingParamsSet, 0, {3})->answer.result, 0u);
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBBracketingParamsSet, 0, {5})->answer.result, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame() & posted::kAWB0, 0u) << "bracket frame " << i;
  EXPECT_NE(Frame() & posted::kAWB0, 0u);
  // A first word of 0 asks for nothing.
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBBracketingParamsSet, 0, {0})->answer.result, 0u);
  EXPECT_NE(Frame() & posted::kAWB0, 0u);
}

}  // namespace
}  // namespace test3a

namespace test3a {
namespace {

constexpr uint32_t kInfrared = 3;
constexpr uint32_t kNoStrobe = 0, kProjector = 3;
constexpr uint32_t kStreamingOff = 0x3000'0000;

/// Frames of the infrared channel with and without the projector, each carrying the id of the last
/// result it got; the flow machine's state is the one each frame's log line names.
class InfraredFlows : public RigScenario {
 protected:
  void SetUp() override { Boot(); }

  std::unique_ptr<FrameMessage> Frame(uint32_t strobe, uint16_t frameRate = 7680) {
    SensorReport report{};
    report.integrationTime = 172'800;
    report.analogGain = 256;
    report.digitalGain = 256;
    report.frameLength = 1250;
    report.exposureTimeUs = 7200.0f;
    report.frameRate = frameRate;
    report.extraGain = 256;
    report.binningGain = 256;
    report.analogGainFactor = 256;
    report.gainD = 256;
    report.gainB = 256;
    report.ispGain = 256;
    report.weight1 = 16384;
    report.weight3 = 16384;
    report.tileSumScale = 8192;
    report.frameCounter = frames_;
    report.frameNumber = frames_;
    report.appliedResultId = lastId_;
    report.captureType = 1;
    report.flashPhase = 1;
    report.strobeType = strobe;
    report.projectorLimitUs = 5000;
    report.aeValid = 1;
    report.firstFlag = 1;
    ++frames_;
    auto message = RigScenario::Frame(kInfrared, block_, report, /*filters=*/1);
    if ((message->answer.posted & posted::kAE) != 0) {
      q6isp::sAEMetaData result{};
      std::memcpy(&result, message->answer.aeResult, sizeof result);
      lastId_ = result.appliedResultId;
    }
    return message;
  }

  /// The flow state that the last frame's log line names; the line may follow the frame's answer.
  std::string FlowState() {
    const std::string head = "AEIR-PE:# " + std::to_string(frames_ - 1) + ",";
    host.AwaitLog(head);
    const std::string& text = log();
    const size_t at = text.find("qvn ", text.rfind(head)) + 4;
    return text.substr(at, text.find(',', at) - at);
  }

  static bool Sent(const FrameMessage& message, uint32_t word) {
    const size_t count = std::min<size_t>(message.answer.dataMessageCount, kDataMessages);
    for (size_t i = 0; i < count; ++i) {
      if (message.answer.dataMessages[i] == word) return true;
    }
    return false;
  }

  std::vector<std::byte> block_ = std::vector<std::byte>(2048);
  uint32_t frames_ = 0;
  uint32_t lastId_ = 0;
};

TEST_F(InfraredFlows, AuthenticationPausesTheProjectorAfterThreeProjectorFrames) {
  Frame(kNoStrobe);
  EXPECT_EQ(FlowState(), "NonQVN");
  ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStart, kInfrared, {0, 0, 0, 0})->answer.result, 0u);
  Frame(kNoStrobe);
  EXPECT_EQ(FlowState(), "AuthFDAE");
  // The first projector frame starts the capture and turns the projector on.
  Frame(kProjector);
  Frame(kProjector);
  EXPECT_EQ(FlowState(), "AuthProjectorOn");
  // The third in a row ends the projector frames: streaming goes off until the time-out.
  const auto third = Frame(kProjector);
  EXPECT_TRUE(Sent(*third, kStreamingOff));
  // A second start while the flow runs is refused, naming a type beyond the four as unknown.
  ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStart, kInfrared, {9, 0, 0, 0})->answer.result, 0u);
  // (The log's line ends within the text's last words.)
  host.AwaitLog("AEIR: Receive QVNStart for UNKNOWN during active AUTHENTICATION flow!");
  ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStop, kInfrared, {})->answer.result, 0u);
  Frame(kNoStrobe);
  EXPECT_EQ(FlowState(), "NonQVN");
}

TEST_F(InfraredFlows, EnrollmentEndsItsProjectorFramesOnlyAboveThirtyFramesASecond) {
  const struct {
    uint16_t frameRate;  ///< 8.8 frames a second.
    const char* after;   ///< The state after six projector frames.
  } cases[] = {{7680, "EnrollProjectorOn"}, {7681, "EnrollProjectorPaused"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStart, kInfrared, {1, 0, 0, 0})->answer.result, 0u);
    Frame(kNoStrobe, c.frameRate);
    EXPECT_EQ(FlowState(), "EnrollFDAE") << c.frameRate;
    bool streamingOff = false;
    for (int n = 0; n < 6 && FlowState() != "EnrollProjectorPaused"; ++n) {
      streamingOff |= Sent(*Frame(kProjector, c.frameRate), kStreamingOff);
    }
    Frame(kProjector, c.frameRate);
    EXPECT_EQ(FlowState(), c.after) << c.frameRate;
    EXPECT_EQ(streamingOff, std::string(c.after) == "EnrollProjectorPaused") << c.frameRate;
    ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStop, kInfrared, {})->answer.result, 0u);
    Frame(kNoStrobe, c.frameRate);
  }
}

}  // namespace
}  // namespace test3a
