// Every event of "aop-voicetrigger" at run time, from packets of the audio graph: with a scripted
// engine an early trigger starts the auto shut-off timer, whose expiry sends a time-out; a final
// trigger of the second form stops it; the engine's own time-out and final trigger follow; an
// unknown kind is refused and its packet stays pending.
#include <array>

#include "zizov/audio/tests/audio_host.h"
#include "zizov/voicetrigger/service/tests/scripted_engine.h"
#include "zizov/voicetrigger/service/tests/voicetrigger_host.h"
#include "zizov/wire/status.h"
#include "zizov/wire/voicetrigger.h"

namespace rig {
namespace {

namespace vt = voicetrigger::wire;
namespace type = vt::report_type;

constexpr std::string_view kEndpoint = VoiceTriggerHost::kEndpoint;
/// The input path's block: 20 ms of 16-bit samples at 16 kHz.
constexpr uint32_t kBlockBytes = 20 * 16 * 2;
constexpr int32_t kEarly = 1, kFinal = 2, kFinalV2 = 3, kTimeout = -1, kUnknown = 7;

class EventScenario : public AudioScenario {
 protected:
  EventScenario() : AudioScenario("aopfw_vt_events") {}

  AopHost::Reply Command(uint32_t opcode, const std::vector<std::byte>& input = {}) {
    return trigger.Command(opcode, input);
  }
  uint32_t Value(uint32_t property) { return trigger.Value(property); }
  /// The kinds that the engine gives for its packets, from the first.
  void Configure(std::initializer_list<std::pair<size_t, int32_t>> steps) {
    std::array<int32_t, 64> script{};
    for (const auto& [packet, kind] : steps) script[packet] = kind;
    ASSERT_EQ(Command(vt::opcode::kConfigure, Bytes(script)).status, spu::kOk);
    ASSERT_EQ(Command(vt::opcode::kStart).status, spu::kOk);
  }

  VoiceTriggerHost trigger{aop.hub()};
};

TEST_F(EventScenario, EachEventBecomesItsReportAndTheTimerFollowsThem) {
  Configure({{5, kEarly}, {40, kEarly}, {42, kFinalV2}, {50, kTimeout}, {55, kFinal}});
  hub().TakeReports(kEndpoint);
  ASSERT_EQ(audio.PowerRequest(Code("lpai"), Code("runn")), 0u);
  board.RunFor(2s);
  ASSERT_EQ(audio.PowerRequest(Code("lpai"), Code("pwrd")), 0u);
  board.RunFor(50ms);
  const std::vector<AopHost::Report> reports = hub().TakeReports(kEndpoint);

  // The auto shut-off time-out lies between the two early triggers; none follows the second, as
  // the final trigger of the second form stopped the timer.
  const struct {
    uint16_t type, sequence;
  } kExpected[] = {{type::kEarlyTrigger, 1},   {type::kTimeout, 1}, {type::kEarlyTrigger, 2},
                   {type::kFinalTriggerV2, 1}, {type::kTimeout, 2}, {type::kFinalTrigger, 2}};
  ASSERT_EQ(reports.size(), std::size(kExpected));
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].type, kExpected[i].type) << i;
    EXPECT_EQ(reports[i].argument, kExpected[i].sequence) << i;
    EXPECT_EQ(reports[i].payload.size(), sizeof(vt::VoiceTriggerEvent)) << i;
  }
  const uint64_t shut_off_us = reports[1].timestamp - reports[0].timestamp;
  EXPECT_GE(shut_off_us, voicetrigger::scripted_engine::kAutoShutOffMs * 1'000u);
  EXPECT_LE(shut_off_us, voicetrigger::scripted_engine::kAutoShutOffMs * 1'000u + 20'000);
  // The timer's time-out carries no time; the engine's carries its packet's.
  const auto timer_event = base::Load<vt::VoiceTriggerEvent>(reports[1].payload).value();
  EXPECT_EQ(timer_event.timestamp, 0u);
  EXPECT_EQ(timer_event.sample_count, 0u);
  const auto engine_event = base::Load<vt::VoiceTriggerEvent>(reports[4].payload).value();
  EXPECT_GT(engine_event.timestamp, reports[0].timestamp);
  EXPECT_GT(engine_event.trigger_length, 0u);

  EXPECT_EQ(Value(vt::kPropertyEarlyTriggers), 2u);
  EXPECT_EQ(Value(vt::kPropertyFinalTriggers), 2u);
  EXPECT_EQ(Value(vt::kPropertyTimeouts), 2u);
  EXPECT_EQ(Value(vt::kPropertyDroppedPackets), 0u);
  EXPECT_EQ(Value(vt::kPropertyLastScore), 0u) << "packets that were not the microphone's";
  // Bytes since the last early trigger: those of the packets after the 41st.
  const uint32_t packets = Value(vt::kPropertyPacketsProcessed);
  ASSERT_GT(packets, 55u);
  EXPECT_EQ(Value(vt::kPropertyBytesSinceEarlyTrigger), kBlockBytes * (packets - 41));
  // Pending bytes gain each packet's whole size and lose its payload: the header stays.
  EXPECT_EQ(Value(vt::kPropertyPendingBytes), packets * sizeof(spu::audio::AudioPacketHeader));

  // A reset clears the statistics but not the time-outs.
  ASSERT_EQ(Command(vt::opcode::kReset).status, spu::kOk);
  EXPECT_EQ(Value(vt::kPropertyEarlyTriggers), 0u);
  EXPECT_EQ(Value(vt::kPropertyTimeouts), 2u);
}

TEST_F(EventScenario, AnUnknownKindIsRefusedAndItsPacketStaysPending) {
  Configure({{3, kUnknown}});
  hub().TakeReports(kEndpoint);
  ASSERT_EQ(audio.PowerRequest(Code("lpai"), Code("runn")), 0u);
  board.RunFor(500ms);
  ASSERT_EQ(audio.PowerRequest(Code("lpai"), Code("pwrd")), 0u);
  board.RunFor(50ms);
  EXPECT_TRUE(hub().TakeReports(kEndpoint).empty());
  EXPECT_TRUE(aop.host().syslog().Contains(
      "expression \"_handleEvents(fTriggerEvent,timeStamp, sampleTime, triggerFrameLen)"));
  const uint32_t packets = Value(vt::kPropertyPacketsProcessed);
  ASSERT_GT(packets, 3u);
  // The refused packet keeps its payload in the pending bytes, besides every packet's header.
  EXPECT_EQ(Value(vt::kPropertyPendingBytes),
            packets * sizeof(spu::audio::AudioPacketHeader) + kBlockBytes);
}

}  // namespace
}  // namespace rig
