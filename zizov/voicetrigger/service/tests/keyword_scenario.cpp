// The keyword from the microphone to the host: the test board's microphone plays the synthetic
// keyword on one of its channels, the audio graph hands the voice-trigger channel (the third) to
// "aop-voicetrigger", and the detector's report reaches the host, waking it when it sleeps.
#include <algorithm>
#include <optional>
#include <string>

#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/audio/tests/audio_host.h"
#include "zizov/audio/tests/test_signal.h"
#include "zizov/voicetrigger/service/tests/voicetrigger_host.h"
#include "zizov/wire/status.h"
#include "zizov/wire/voicetrigger.h"

namespace rig {
namespace {

namespace vt = voicetrigger::wire;
using audio::test_signal::ToneScript;

constexpr std::string_view kEndpoint = VoiceTriggerHost::kEndpoint;
constexpr uint32_t kMicrophone = Code("mic0"), kLpai = Code("lpai");
/// The channel that the graph's voice-trigger packer keeps, and the first microphone's.
constexpr uint32_t kTriggerChannel = 2, kFirstChannel = 0;
constexpr uint32_t kOnset = 8'000;  // Frames: 500 ms of noise first.
constexpr uint32_t kToneFrames = kSamplesPerTone;
constexpr uint64_t kFramesPerMs = 16;

class KeywordScenario : public AudioScenario {
 protected:
  struct Played {
    std::vector<AopHost::Report> reports;
    uint64_t start_us = 0;  ///< Of the microphone's frame 0.
  };

  void SetUp() override {
    AudioScenario::SetUp();
    const std::vector blob = KeywordBlob(ToneKeywordBlob()).Encode();
    ASSERT_EQ(Command(vt::opcode::kConfigure, blob).status, spu::kOk);
    ASSERT_EQ(Command(vt::opcode::kStart).status, spu::kOk);
  }

  AopHost::Reply Command(uint32_t opcode, const std::vector<std::byte>& input = {}) {
    return trigger.Command(opcode, input);
  }
  uint32_t Value(uint32_t property) { return trigger.Value(property); }

  /// Runs the input path for the tones and a second after them, then stops it again.
  Played Play(std::array<uint32_t, 3> tones, uint32_t channel = kTriggerChannel) {
    ToneScript script{.channel = channel,
                      .onset = kOnset,
                      .tone_frames = kToneFrames,
                      .amplitude = 8'000,
                      .noise_sigma = 30};
    std::copy(tones.begin(), tones.end(), script.frequency);
    EXPECT_EQ(
        audio.SetNode(kMicrophone, audio::test_signal::kToneScriptProperty, &script, sizeof script),
        0u);
    hub().TakeReports(kEndpoint);
    EXPECT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
    board.RunFor(std::chrono::milliseconds((kOnset + 3 * kToneFrames) / kFramesPerMs + 1'000));
    Played played{.reports = hub().TakeReports(kEndpoint)};
    const AopHost::Reply start = audio.GetNode(kMicrophone, audio::test_signal::kStartTimeProperty);
    EXPECT_EQ(start.payload.size(), sizeof(uint64_t));
    played.start_us = base::Load<uint64_t>(start.payload).value_or(0);
    EXPECT_EQ(audio.PowerRequest(kLpai, Code("pwrd")), 0u);
    return played;
  }

  VoiceTriggerHost trigger{aop.hub()};
};

TEST_F(KeywordScenario, TheKeywordOnTheTriggerMicrophoneGivesOneReportAtItsThirdTone) {
  const Played played = Play({500, 1'500, 3'000});
  ASSERT_EQ(played.reports.size(), 1u);
  const AopHost::Report& report = played.reports[0];
  EXPECT_EQ(report.type, vt::report_type::kFinalTrigger);
  EXPECT_EQ(report.argument, 1u) << "the first final trigger";
  const uint64_t third_onset_us =
      played.start_us + (kOnset + 2 * kToneFrames) * 1'000 / kFramesPerMs;
  EXPECT_GE(report.timestamp, third_onset_us);
  EXPECT_LE(report.timestamp, third_onset_us + 40'000) << report.timestamp - third_onset_us;

  ASSERT_EQ(report.payload.size(), sizeof(vt::VoiceTriggerEvent));
  const auto event = base::Load<vt::VoiceTriggerEvent>(report.payload).value();
  // The microphone's frame count runs from the start of the chain, as the packets' sample times
  // (at each packet's end) and the detector's own count do. Moved back by the trigger's length,
  // the detecting packet's sample time is the detection's start: no sample was lost on the way.
  const auto state = base::Load<vt::DetectionState>(std::span(event.state)).value();
  EXPECT_EQ(event.trigger_length, state.samples - state.start_sample);
  EXPECT_EQ(event.sample_count, state.start_sample);
  EXPECT_NEAR(double(event.sample_count), kOnset, 480);
  EXPECT_NEAR(double(event.timestamp), played.start_us + kOnset * 1'000 / kFramesPerMs, 30'000);
  EXPECT_EQ(Value(vt::kPropertyFinalTriggers), 1u);
  EXPECT_GT(Value(vt::kPropertyPacketsProcessed), 0u);
  EXPECT_EQ(Value(vt::kPropertyDroppedPackets), 0u);

  // The detector's thread ran the whole keyword on its reserved stack.
  const std::vector threads = aop.host().crash_log().Snapshot().threads();
  const auto detector = std::ranges::find(threads, "voicetrigger", &CrashLog::Thread::name);
  ASSERT_NE(detector, threads.end());
  RecordProperty("detector_stack_used", std::to_string(detector->record.stack_used));
  EXPECT_LT(detector->record.stack_used, detector->record.stack_size);
}

TEST_F(KeywordScenario, OtherOrdersMissingTonesAndTheFirstMicrophoneGiveNothing) {
  const struct {
    std::array<uint32_t, 3> tones;
    uint32_t channel;
  } kCases[] = {
      {{3'000, 1'500, 500}, kTriggerChannel},
      {{500, 0, 3'000}, kTriggerChannel},
      {{500, 1'500, 0}, kTriggerChannel},
      {{500, 1'500, 3'000}, kFirstChannel},
  };
  for (const auto& [tones, channel] : kCases) {
    EXPECT_TRUE(Play(tones, channel).reports.empty())
        << tones[0] << " " << tones[1] << " " << tones[2] << " on " << channel;
  }
  EXPECT_EQ(Value(vt::kPropertyFinalTriggers), 0u);
  EXPECT_GT(Value(vt::kPropertyPacketsProcessed), 4 * 100u) << "it listened all along";
}

TEST_F(KeywordScenario, AKeywordWhileTheHostSleepsRingsItsDoorbell) {
  hub().HostOff(kEndpoint);
  AopHost::Endpoint& endpoint = hub().endpoint(kEndpoint);
  endpoint.doorbells.clear();
  Play({500, 1'500, 3'000});
  EXPECT_EQ(endpoint.doorbells.size(), 1u);
  hub().HostOn(kEndpoint);
  board.RunFor(10ms);
  const std::vector<AopHost::Report> reports = hub().TakeReports(kEndpoint);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].type, vt::report_type::kFinalTrigger);
  EXPECT_NE(reports[0].flags & 0x80, 0) << "it woke the host";
}

}  // namespace
}  // namespace rig
