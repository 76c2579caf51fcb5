// "aop-voicetrigger" as the host sees it in an image without the audio service: it starts, answers
// its properties and plain commands, and refuses configuration while it has no audio to listen to.
#include <cstring>
#include <string>

#include "base/fourcc.h"
#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/status.h"
#include "zizov/wire/voicetrigger.h"

namespace rig {
namespace {

namespace vt = voicetrigger::wire;

constexpr std::string_view kEndpoint = "aop-voicetrigger";
constexpr uint32_t kKey = 0x1000001C;  // Its row's index.

class VoiceTriggerScenario : public HubScenario {
 protected:
  AopHost::Reply Command(uint32_t opcode, std::vector<std::byte> input = {}) {
    return hub().Call(kEndpoint, kKey, static_cast<uint16_t>(opcode), input);
  }
  AopHost::Reply Get(uint32_t property) { return hub().GetProperty(kEndpoint, kKey, property); }
  uint32_t Value(uint32_t property) {
    const AopHost::Reply reply = Get(property);
    EXPECT_EQ(reply.status, spu::kOk) << property;
    EXPECT_EQ(reply.payload.size(), 4u) << property;
    return U32(reply.payload);
  }
};

TEST_F(VoiceTriggerScenario, StartsWithItsFixedPropertiesAndWaitsForTheAudioService) {
  const struct {
    uint32_t key, value;
  } kStarting[] = {
      {vt::kPropertySourceCode, base::FourCc("kesl")},
      {vt::kPropertyState, vt::state::kInit},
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
  EXPECT_TRUE(aop.host().syslog().Contains("failed to find aop-audio service"));

  // Without audio the controller never becomes ready, so the host cannot configure it.
  const std::vector blob = KeywordBlob(ToneKeywordBlob()).Encode();
  EXPECT_EQ(
      Command(vt::opcode::kConfigure, std::vector<std::byte>(blob.begin(), blob.begin() + 200))
          .status,
      spu::kOffline);
  EXPECT_EQ(Command(vt::opcode::kStart).status, spu::kOffline);
  EXPECT_EQ(Command(vt::opcode::kReset).status, spu::kOffline);
  EXPECT_EQ(Value(vt::kPropertyState), vt::state::kInit);
}

TEST_F(VoiceTriggerScenario, AnswersItsPlainCommandsAndRefusesEveryWrite) {
  const AopHost::Reply echo = Command(vt::opcode::kPing, Bytes("hello there"));
  EXPECT_EQ(echo.status, spu::kOk);
  EXPECT_EQ(echo.payload, Bytes("hello there"));
  EXPECT_EQ(Command(vt::opcode::kPing).status, spu::kOk);

  const AopHost::Reply hello = Command(vt::opcode::kHello);
  ASSERT_EQ(hello.status, spu::kOk);
  const std::string text(reinterpret_cast<const char*>(hello.payload.data()), hello.payload.size());
  EXPECT_TRUE(text.starts_with("VelmoAOPVoiceTriggerController v11.2 built: ")) << text;
  EXPECT_EQ(text.back(), '\0');

  // The test harness needs the run loop that system-ready would have given it.
  EXPECT_EQ(Command(vt::opcode::kTestHarness, {std::byte{0}, std::byte{1}}).status,
            spu::kInternalError);
  EXPECT_EQ(Command(vt::opcode::kTestHarness).status, spu::kBadArgument);
  EXPECT_EQ(Command(vt::opcode::kTestHarness, {std::byte{3}, std::byte{1}}).status,
            spu::kBadArgument);
  aop.host().syslog().AwaitLine("VoiceTrig: unknown test command: 3");

  const struct {
    uint32_t key;
    uint32_t status;
  } kWrites[] = {{0, spu::kNotWritable},  {7, spu::kNotWritable},  {8, spu::kBadArgument},
                 {20, spu::kBadArgument}, {21, spu::kBadArgument}, {1000, spu::kBadArgument}};
  for (const auto& [key, status] : kWrites) {
    EXPECT_EQ(hub().SetProperty(kEndpoint, kKey, key, Bytes(uint32_t{5})).status, status) << key;
  }
  EXPECT_EQ(Value(vt::kPropertyFinalTriggers), 0u);
  EXPECT_NE(Get(vt::kPropertyCount).status, spu::kOk) << "past the table: the service base's";
}

}  // namespace
}  // namespace rig
