// "aop-voicetrigger" as the host sees it: it starts, links itself to the audio service, answers its
// properties and plain commands, and follows the host's configure, start and reset.
#include <cstring>
#include <string>

#include "base/fourcc.h"
#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/voicetrigger/service/tests/voicetrigger_host.h"
#include "zizov/wire/status.h"
#include "zizov/wire/voicetrigger.h"

namespace rig {
namespace {

namespace vt = voicetrigger::wire;

constexpr std::string_view kEndpoint = VoiceTriggerHost::kEndpoint;
constexpr uint32_t kKey = VoiceTriggerHost::kKey;

class VoiceTriggerScenario : public HubScenario {
 protected:
  AopHost::Reply Command(uint32_t opcode, const std::vector<std::byte>& input = {}) {
    return trigger.Command(opcode, input);
  }
  // Also expects status 0 and four bytes, so a failed read is reported apart from a wrong value.
  uint32_t Value(uint32_t property) { return trigger.Value(property); }

  // Holds only a reference to the hub, which the base class has set up before this member is
  // initialised.
  VoiceTriggerHost trigger{aop.hub()};
};

// No command is sent before these reads, so they show what the service sets up by itself.
TEST_F(VoiceTriggerScenario, StartsReadyWithItsFixedPropertiesOnceTheAudioServiceIsUp) {
  const struct {
    uint32_t key, value;
  } kStarting[] = {
      {vt::kPropertySourceCode, base::FourCc("kesl")},
      {vt::kPropertyState, vt::state::kReady},
      {vt::kPropertyConfigBufferSize, 40'960},
      {vt::kPropertyBytesPerSample, 2},
      {vt::kPropertyChannels, 1},
      {vt::kPropertySampleRate, 16'000},
      {vt::kPropertyQueuePriority, 13},
      {vt::kPropertyQueueStackSize, 6'144},
      {vt::kPropertyQueueCount, 0},
      {vt::kPropertyPendingBytes, 0},
      {vt::kPropertyEngineReserved, 0},
      {vt::kPropertyTimeouts, 0},
  };
  for (const auto& [key, value] : kStarting) EXPECT_EQ(Value(key), value) << key;
  EXPECT_NE(Value(vt::kPropertyConfigBufferAddress), 0u);
  EXPECT_TRUE(aop.host().syslog().Contains("VoiceTrig ready!! <"));
  // The link is seen here only through the log: the ready line must be there and the failed
  // lookup's line must not.
  EXPECT_FALSE(aop.host().syslog().Contains("failed to find aop-audio service"));
}

// Goes from ready to configured to running and back to configured. Each command relies on the
// state that the one before it left, so the steps cannot be reordered.
TEST_F(VoiceTriggerScenario, FollowsConfigureStartAndResetThroughItsStates) {
  const std::vector blob = KeywordBlob(ToneKeywordBlob()).Encode();
  // Not configured yet; a reset only clears the statistics.
  EXPECT_EQ(Command(vt::opcode::kStart).status, spu::kNotReady);
  EXPECT_EQ(Command(vt::opcode::kReset).status, spu::kOk);
  // Still ready: a reset leads to the configured state only from a run, as at the end of this
  // test.
  EXPECT_EQ(Value(vt::kPropertyState), vt::state::kReady);
  // A blob cut short is refused by the detector, and the state stands.
  EXPECT_EQ(
      Command(vt::opcode::kConfigure, std::vector<std::byte>(blob.begin(), blob.begin() + 200))
          .status,
      spu::kNoResources);
  EXPECT_EQ(Value(vt::kPropertyState), vt::state::kReady);

  const AopHost::Reply configured = Command(vt::opcode::kConfigure, blob);
  EXPECT_EQ(configured.status, spu::kOk);
  EXPECT_TRUE(configured.payload.empty());
  EXPECT_EQ(Value(vt::kPropertyState), vt::state::kConfigured);
  // The blob already stands in the buffer: an empty body configures from it again.
  EXPECT_EQ(Command(vt::opcode::kConfigure).status, spu::kOk);

  EXPECT_EQ(Command(vt::opcode::kStart).status, spu::kOk);
  // Starting again while running is accepted and changes nothing, unlike configuring again, which
  // is refused as busy below.
  EXPECT_EQ(Command(vt::opcode::kStart).status, spu::kOk);
  EXPECT_EQ(Value(vt::kPropertyState), vt::state::kRunning);
  EXPECT_EQ(Command(vt::opcode::kConfigure, blob).status, spu::kBusy);
  aop.host().syslog().AwaitLine("VTCntl::_configure() busy");

  // Ends the run but keeps the configuration: the state is again the one from which the start
  // above was accepted.
  EXPECT_EQ(Command(vt::opcode::kReset).status, spu::kOk);
  EXPECT_EQ(Value(vt::kPropertyState), vt::state::kConfigured);
  // The time-outs are not in this list, since a reset leaves their count standing.
  for (uint32_t key : {vt::kPropertyPacketsProcessed, vt::kPropertyBytesProcessed,
                       vt::kPropertyPendingBytes, vt::kPropertyFinalTriggers})
    EXPECT_EQ(Value(key), 0u) << key;
}

TEST_F(VoiceTriggerScenario, AnswersItsPlainCommandsAndRefusesEveryWrite) {
  const AopHost::Reply echo = Command(vt::opcode::kPing, Bytes("hello there"));
  EXPECT_EQ(echo.status, spu::kOk);
  EXPECT_EQ(echo.payload, Bytes("hello there"));
  EXPECT_EQ(Command(vt::opcode::kPing).status, spu::kOk);

  const AopHost::Reply hello = Command(vt::opcode::kHello);
  ASSERT_EQ(hello.status, spu::kOk);
  // Built from the payload's size and not as a C string, so the terminating zero that the service
  // sends stays in the text and can be checked.
  const std::string text(reinterpret_cast<const char*>(hello.payload.data()), hello.payload.size());
  EXPECT_TRUE(text.starts_with("VelmoAOPVoiceTriggerController v11.2 built: ")) << text;
  EXPECT_EQ(text.back(), '\0');

  // The test harness sends a final trigger of sample time 0 when its time is up.
  const AopHost::Reply armed = Command(vt::opcode::kTestHarness, {std::byte{0}, std::byte{1}});
  // The first byte picks the test command, here 0, and the second arms it with 1 or disarms it
  // with 0. The reply gives the resulting state as a 32-bit word.
  EXPECT_EQ(armed.status, spu::kOk);
  EXPECT_EQ(armed.payload, Bytes(uint32_t{1}));
  // This test neither configures nor starts the detector, so the report comes from the harness
  // alone.
  const AopHost::Report report = hub().AwaitReport(kEndpoint, vt::report_type::kFinalTrigger, 2s);
  // The argument is the running number of final triggers, the same count that the property gives
  // below.
  EXPECT_EQ(report.argument, 1u);
  ASSERT_EQ(report.payload.size(), sizeof(vt::VoiceTriggerEvent));
  const auto event = base::Load<vt::VoiceTriggerEvent>(report.payload).value();
  EXPECT_EQ(event.sample_count, 0u);
  EXPECT_EQ(event.trigger_length, 0u);
  EXPECT_EQ(event.state_size, sizeof(vt::DetectionState));
  EXPECT_EQ(Value(vt::kPropertyFinalTriggers), 1u);
  // Disarming what is not armed.
  const AopHost::Reply disarmed = Command(vt::opcode::kTestHarness, {std::byte{0}, std::byte{0}});
  EXPECT_EQ(disarmed.status, spu::kOk);
  EXPECT_EQ(disarmed.payload, Bytes(uint32_t{0}));
  EXPECT_EQ(Command(vt::opcode::kTestHarness).status, spu::kBadArgument);
  EXPECT_EQ(Command(vt::opcode::kTestHarness, {std::byte{3}, std::byte{1}}).status,
            spu::kBadArgument);
  // A missing body and an unknown command get the same status; this line shows that the number 3
  // was what was refused.
  aop.host().syslog().AwaitLine("VoiceTrig: unknown test command: 3");

  // Refusals take two forms, and the table pins which key gives which: 0 and 7 answer that they
  // are not writable, the others that the argument is bad.
  const struct {
    uint32_t key;
    uint32_t status;
  } kWrites[] = {{0, spu::kNotWritable},  {7, spu::kNotWritable},  {8, spu::kBadArgument},
                 {20, spu::kBadArgument}, {21, spu::kBadArgument}, {1000, spu::kBadArgument}};
  for (const auto& [key, status] : kWrites) {
    EXPECT_EQ(hub().SetProperty(kEndpoint, kKey, key, Bytes(uint32_t{5})).status, status) << key;
  }
  // Still the harness's single trigger: neither the refused commands nor the attempts to write 5
  // have changed the count.
  EXPECT_EQ(Value(vt::kPropertyFinalTriggers), 1u);
  EXPECT_NE(trigger.Get(vt::kPropertyCount).status, spu::kOk)
      << "past the table: the service base's";
}

}  // namespace
}  // namespace rig
