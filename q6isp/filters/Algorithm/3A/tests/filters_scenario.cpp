// The 3A filters' command path as the host reaches it: commands queued for the next trigger, the
// command pool's limit, channels clamped or refused, and the answers that only the filters give
// (the frequency in use of the control parameters, the white-balance scheme of a fresh engine).
#include <algorithm>
#include <chrono>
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

TEST_F(Filters, CodesWithoutHandlersFailAndChannelsPastTheCountAreClamped) {
  // AGCSet posts code 24, which the exposure filter has no handler for.
  EXPECT_EQ(Setter(Filter::kAE, kAEAGCSet, 0, {512})->answer.result, kAllOnes);
  host.AwaitLog("AE: Unknown command (24)");
  // Nor has the white-balance filter one for code 5.
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAMFProcessFreqSet, 0, {2})->answer.result, kAllOnes);
  // Use case 4 counts five channels: channel 7 is served by channel 4.
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeSet, 7, {1})->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeGet, 4, {})->answer.outputs[0], 1u);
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

/// A sensor's report of a valid frame at unity gains and 1,250 lines, before its counters.
SensorReport UnityReport(uint32_t integration, uint16_t frameRate) {
  SensorReport report{};
  report.integrationTime = integration;
  report.analogGain = 256;
  report.digitalGain = 256;
  report.frameLength = 1250;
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
  report.flashPhase = 1;
  report.aeValid = 1;
  report.firstFlag = 1;
  return report;
}

/// Frames of the exposure filter's sequences, each carrying the id of the last result it got.
class Sequences : public RigScenario {
 protected:
  void SetUp() override {
    Boot();
    Frame(1);
  }

  std::unique_ptr<FrameMessage> Frame(uint32_t captureType) {
    SensorReport report = UnityReport(420'000, 7680);
    report.frameCounter = frames_;
    report.frameNumber = (firstNumber_ + frames_) & 0xFF'FFFF;
    report.appliedResultId = lastId_;
    report.captureType = captureType;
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

  /// Mode 0, three frames at -1, 0 and +1 EV, no limits: the record's first seven words (the
  /// frame count at byte 16, the EVs from byte 20, one i16 a frame).
  static constexpr uint32_t kBracketWords[] = {0, 0, 0, 0, 3, 0x0000'FF00, 256};
  static constexpr std::span<const uint32_t> kBracket{kBracketWords};

  std::vector<std::byte> block_ = std::vector<std::byte>(2048);
  uint32_t frames_ = 0;
  uint32_t firstNumber_ = 0;  ///< The capture line's number of the first frame.
  uint32_t lastId_ = 0;
};

/// Channel 0 as a master-3A channel: its frames' indices only move forward, across the wrap of 24
/// bits too, and the first after a start is taken wherever the count stands.
TEST_F(Sequences, MasterChannelFramesRunAcrossTheWrapOfTheirIndex) {
  ASSERT_EQ(Setter(Filter::kAE, 0, 0, {1, 0, 0}, 1, SetterKind::kMasks)->answer.result, 0u);
  const auto ran = [](const FrameMessage& m) { return Result(m).core.currentEIT != ~uint64_t{0}; };
  // The count stands past half its range when the mark is first set.
  firstNumber_ = 0x900000 - frames_;
  EXPECT_TRUE(ran(*Frame(1))) << "frame 0x900000";
  firstNumber_ = 0xFFFFFD - frames_;
  for (uint32_t n = 0; n < 6; ++n) EXPECT_TRUE(ran(*Frame(1))) << "frame " << n << " from 0xFFFFFD";
  // A frame from before the last one is not the engine's: it carries the current exposure.
  firstNumber_ -= 4;
  EXPECT_FALSE(ran(*Frame(1)));
}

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

/// Pre-flash 2 waits at least its minimum of two frames before it counts as converged, unless the
/// host set the flash exposure by hand: then its first metered frame has converged.
TEST_F(Sequences, AManualFlashExposureConvergesThePreflashOnItsFirstFrame) {
  const struct {
    uint32_t manual;
    uint8_t state;  ///< The first pre-flash 2 frame's pre-flash state.
  } cases[] = {{0, 0}, {1, 1}};
  for (const auto& c : cases) {
    // Override, record word, 10,000 µs, gains 1.0.
    ASSERT_EQ(
        Setter(Filter::kAE, kAEManualFlashExposureSet, 0, {c.manual, 0, 10'000, 256 | 256u << 16})
            ->answer.result,
        0u);
    Frame(2);
    Frame(3);
    const auto first = Frame(4);
    ASSERT_NE(first->answer.posted & posted::kAE, 0u) << "manual " << c.manual;
    EXPECT_EQ(PreflashState(Result(*first)), c.state) << "manual " << c.manual;
    // The main flash, then streaming again.
    Frame(6);
    Frame(1);
  }
}

TEST_F(Sequences, PostedResultsGoBackToTheChannelsPool) {
  // Each frame takes a result buffer; the consumer's release must return it, or the pool of four
  // runs dry and frames go unanswered.
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(Frame(1)->answer.posted & posted::kAE, 0u) << "frame " << i;
}

TEST_F(Sequences, BracketingIssuesItsFramesThenSkipsTwo) {
  // Mode 0, three frames at -1, 0 and +1 EV, no limits: the record's first seven words (the EVs
  // from byte 20, one i16 a frame).
  const auto set =
      Setter(Filter::kAE, kAEBracketingParamsSet, 0, {0, 0, 0, 0, 3, 0x0000'FF00, 256});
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

  /// A frame of the white-balance flash phase `phase` (1 normal); what was posted, and the done
  /// flag of the result.
  uint32_t Frame(uint32_t phase = 1, uint8_t* done = nullptr) {
    SensorReport report{};
    report.frameCounter = frames_;
    report.frameNumber = frames_;
    report.frameRate = 7680;
    report.flashPhase = phase;
    report.captureType = 1;
    report.whiteBalanceRun = 1;
    report.aeValid = 1;
    ++frames_;
    const auto message = RigScenario::Frame(0, block_, report, /*filters=*/2);
    if (done != nullptr) *done = static_cast<uint8_t>(message->answer.awbResult[0]);
    return message->answer.posted;
  }

  std::vector<std::byte> block_ = std::vector<std::byte>(2048);
  uint32_t frames_ = 0;
};

/// A flash capture with pre-flash run counts of 0: each pre-flash is done on its first frame, so
/// the machine settles at once and takes no second frame of that phase; the main-flash frame goes
/// to both consumers, a second one to neither, and the next normal frame restores.
TEST_F(WhiteBalanceMachine, PreflashesOfNoFramesSettleAtOnce) {
  EXPECT_NE(Frame() & posted::kAWB0, 0u);
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kAWBPreflashRunCntSet, 0, {0, 0})->answer.result, 0u);
  const struct {
    uint32_t phase;
    uint32_t posted;  ///< Outputs 0 and 1.
    uint8_t done;
  } frames[] = {
      {2, posted::kAWB0, 1},                  // pre-flash 1: done, and settled
      {2, 0, 0},                              // settled: a second pre-flash 1 frame is not taken
      {4, posted::kAWB0, 1},                  // pre-flash 2: done, and settled
      {6, posted::kAWB0 | posted::kAWB1, 1},  // the main flash
      {6, 0, 0},                              // nothing more under it
      {1, posted::kAWB0, 1},                  // back to normal: the result before the flash
  };
  for (size_t i = 0; i < std::size(frames); ++i) {
    uint8_t done = 0;
    const uint32_t posted = Frame(frames[i].phase, &done) & (posted::kAWB0 | posted::kAWB1);
    EXPECT_EQ(posted, frames[i].posted) << "frame " << i;
    if (posted != 0) EXPECT_EQ(done, frames[i].done) << "frame " << i;
  }
}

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
    SensorReport report = UnityReport(172'800, frameRate);
    report.exposureTimeUs = 7200.0f;
    report.frameCounter = frames_;
    report.frameNumber = frames_;
    report.appliedResultId = lastId_;
    report.captureType = 1;
    report.strobeType = strobe;
    report.projectorLimitUs = 5000;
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

/// Each pause of the projector lasts its level's period and turns streaming on again when it ends;
/// five pauses of 100 ms at level 0 move the flow to level 1, whose pauses last 250 ms.
TEST_F(InfraredFlows, ProjectorPausesLengthenAfterFiveTimeOutsAtTheFirstLevel) {
  using namespace std::chrono_literals;
  constexpr uint32_t kStreamingOn = kStreamingOff | 1;
  ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStart, kInfrared, {0, 0, 0, 0})->answer.result, 0u);
  Frame(kNoStrobe);
  for (int pause = 1; pause <= 6; ++pause) {
    // A non-projector frame, then three projector frames in a row: the third pauses.
    Frame(kNoStrobe);
    Frame(kProjector);
    Frame(kProjector);
    ASSERT_TRUE(Sent(*Frame(kProjector), kStreamingOff)) << "pause " << pause;
    board.RunFor(105ms);
    const bool resumed = Sent(*Frame(kNoStrobe), kStreamingOn);
    EXPECT_EQ(resumed, pause <= 5) << "pause " << pause << " after 105 ms";
    if (!resumed) {
      board.RunFor(150ms);
      EXPECT_TRUE(Sent(*Frame(kNoStrobe), kStreamingOn)) << "pause " << pause << " after 255 ms";
    }
  }
}

TEST_F(InfraredFlows, ABioCaptureAskedBeforeTheProjectorRunsAsTheDoubletsBracket) {
  ASSERT_EQ(Setter(Filter::kAEIR, kAEQVNStart, kInfrared, {0, 0, 0, 0})->answer.result, 0u);
  Frame(kNoStrobe);
  ASSERT_EQ(FlowState(), "AuthFDAE");
  // Flood and projector pairs, two frames: not allowed while face-detect AE runs, so it waits and
  // moves the flow through GMC to the bio-metric doublet, which issues it.
  ASSERT_EQ(
      Setter(Filter::kAEIR, kAEBracketingParamsSet, kInfrared, {11, 0, 0, 0, 2})->answer.result,
      0u);
  const auto bracket = Frame(kNoStrobe);
  q6isp::sAEMetaDataExt result{};
  std::memcpy(&result, bracket->answer.aeResult,
              std::min<size_t>(sizeof result, bracket->answer.aeLength));
  EXPECT_EQ(result.frameCount, 2);
  // A bracket frame has no log line of its own; the frame skipped after it has.
  Frame(kNoStrobe);
  EXPECT_EQ(FlowState(), "BioMetricDoublet");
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
