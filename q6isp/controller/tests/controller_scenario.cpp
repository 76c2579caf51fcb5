// The camera's system commands, as the host's driver sees them.
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

class Controller : public rig::Scenario {
 protected:
  void SetUp() override {
    camera.Boot();
    client.AwaitReady();
  }

  /// What the image logs while `action` runs.
  std::string LogOf(base::FunctionRef<void()> action) {
    board.RunFor(1ms);
    host.log().Clear();
    action();
    board.RunFor(1ms);
    return host.log().text();
  }

  rig::CameraBoard camera{board};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
};

TEST_F(Controller, ReportsItsConfigurationWhateverLengthTheHostAsksFor) {
  const auto reply = host.Call("IO", client.Encode(0x0003, std::array<uint32_t, 16>{}), 8);
  EXPECT_EQ(reply.slot.length, 28u);
  using Words = std::array<uint32_t, 7>;
  EXPECT_EQ(*base::Load<Words>(reply.record), (Words{1, 0x0003, 6'000'000, 6, 8, 0, 1}));
}

/// 168 bytes: at 8, 40, 72, 104 and 136 the platform's name, the link time, the release and the
/// tool chain's name and version, each a text and its NUL in 32 bytes.
TEST_F(Controller, ReportsItsBuildInTheFieldsOfItsLayout) {
  std::array<std::byte, 168> request;
  request.fill(std::byte{0xA5});
  const auto reply = host.Call("IO", client.Encode(0x0006, request), sizeof request);
  ASSERT_EQ(reply.slot.length, 168u);
  EXPECT_EQ(client.HeaderOf(reply).status, Status::kDone);
  const auto text = [&](size_t offset) {
    const auto field = std::span(reply.record).subspan(offset, 32);
    const auto end = std::ranges::find(field, std::byte{0});
    EXPECT_NE(end, field.end()) << "no NUL in the field at " << offset;
    return std::string(reinterpret_cast<const char*>(field.data()), end - field.begin());
  };
  EXPECT_EQ(text(8), "TAMBRO");
  EXPECT_THAT(text(40), testing::MatchesRegex("[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} - "
                                              "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
  EXPECT_EQ(text(72), "28.62.00b");
  EXPECT_EQ(text(104), "Tavo OS");
  EXPECT_EQ(text(136), "1.0.0");
}

TEST_F(Controller, AnswersByTheMainStateMachine) {
  const std::pair<eCIspCmdID, Status> kSteps[] = {
      {CISP_CMD_RESET, Status::kDone},     {CISP_CMD_STOP, Status::kDone},
      {CISP_CMD_RESET, Status::kDone},     {CISP_CMD_START, Status::kDone},
      {CISP_CMD_RESET, Status::kRejected}, {CISP_CMD_START, Status::kDone},
      {CISP_CMD_STOP, Status::kDone},      {CISP_CMD_RESET, Status::kRejected},
  };
  for (const auto& step : kSteps) {
    const auto answer = client.Call(step.first, StartStopCommand{});
    EXPECT_EQ(answer.status, step.second) << "step " << &step - kSteps;
    EXPECT_EQ(answer.length, sizeof(StartStopCommand));
  }
}

TEST_F(Controller, AnswersEightInFlightInOrderOverManyWraps) {
  constexpr uint32_t kCommands = 100;
  constexpr uint16_t kIds[] = {CISP_CMD_CONFIG_GET, CISP_CMD_RESET, 0x0777};
  std::vector<uint32_t> answered;
  uint32_t sent = 0;
  std::function<void()> submit = [&] {
    const uint16_t id = kIds[sent++ % std::size(kIds)];
    host.Submit("IO", client.Encode(id, ConfigGetCommand{}), 8,
                [&, id](const rig::VrnHost::Reply& reply) {
                  const CommandHeader header = client.HeaderOf(reply);
                  EXPECT_EQ(header.status.get(), id == 0x0777 ? Status::kRejected : Status::kDone);
                  EXPECT_EQ(reply.slot.length, id == CISP_CMD_CONFIG_GET ? 28u : 8u);
                  answered.push_back(header.host_word);
                  if (sent < kCommands) submit();
                });
  };
  while (sent < 8) submit();
  board.RunUntil([&] { return answered.size() == kCommands; }, 5s, "all answers");

  std::vector<uint32_t> in_order(kCommands);
  std::iota(in_order.begin(), in_order.end(), 1);
  EXPECT_EQ(answered, in_order);
}

TEST_F(Controller, FailsARecordThatIsTooShortAndClampsTheReplyToIt) {
  for (const uint16_t id :
       {CISP_CMD_START, CISP_CMD_CONFIG_GET, CISP_CMD_BUILDINFO, CISP_CMD_CLOCK_SET}) {
    const auto reply = host.Call("IO", client.Encode(id, CommandHeader{}), 4096);
    EXPECT_EQ(client.HeaderOf(reply).status.get(), Status::kFailed) << id;
    EXPECT_EQ(reply.slot.length, 8u);
  }
  EXPECT_EQ(host.Call("IO", base::BytesOf(uint32_t{0}), 8).slot.length, 4u);
  EXPECT_EQ(client.Call(CISP_CMD_RESET).status, Status::kDone);
}

/// Each slot comes back, in its turn, with the reply length that the host allowed (never past the
/// record), whether the record holds no header or the host allowed no reply at all: a slot kept
/// would put every later answer into the slot before its own.
TEST_F(Controller, GivesEverySlotBackAtAnyReplyLength) {
  const uint32_t record = host.memory().Allocate(64);
  const std::vector<std::byte> reset = client.Encode(CISP_CMD_RESET, StartStopCommand{});
  host.memory().WriteBytes(record, reset);
  struct Case {
    uint32_t length, argument, answer;
  };
  const Case cases[] = {
      {0, 0, 0}, {4, 0, 0}, {4, 4, 4}, {4, 4096, 4}, {sizeof(StartStopCommand), 0, 0},
  };
  std::vector<std::optional<rig::Slot>> answers(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    host.channel("IO").Send({record, cases[i].length, cases[i].argument},
                            [&answers, i](const rig::Slot& slot) { answers[i] = slot; });
  }
  const auto config = client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answers[i].has_value());
    EXPECT_EQ(answers[i]->address, record);
    EXPECT_EQ(answers[i]->length, cases[i].answer);
  }
  EXPECT_EQ(config.status, Status::kDone);
  EXPECT_EQ(config.record.channel_count, 6u);
  EXPECT_TRUE(host.channel("IO").idle());
}

/// START with mode 0 on board 174 sets up the hardware of channels 0 and 2, warns of the six
/// channels without a sensor and, 10 ms after its last trace, sends the host one batch: two
/// hardware starts and the start's end, each from the controller's task. Reset is out of turn then.
TEST_F(Controller, StartsTheBoardsChannelsAndTracesItToTheHost) {
  EXPECT_EQ(client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status, Status::kDone);
  EXPECT_EQ(client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = 0x100}).status, Status::kDone);
  rig::Time answered{};
  const std::string log = LogOf([&] {
    EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
    answered = board.now();
  });
  for (int n = 0; n < 6; ++n) {
    EXPECT_THAT(log, HasSubstr("WRN: q6isp/controller/CDualStreamControllerBase, "));
    EXPECT_THAT(
        log, HasSubstr("\033[31m\"ch[" + std::to_string(n) + "] sensor not available\"\033[39m"));
  }
  EXPECT_THAT(log, Not(HasSubstr("FASTER ISP TIMER")));
  board.RunFor(20ms);

  // One batch, 10 ms after the start's last record, which comes just before its answer.
  const auto batches = camera.back_channel().RecordsOf(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_GE(batches[0]->arrival - answered, 9ms);
  EXPECT_LT(batches[0]->arrival - answered, 11ms);
  const std::string info = rig::DebugClient(host).Info("ISP");
  const size_t thread = info.find("  Thread = 0x");
  ASSERT_NE(thread, std::string::npos) << info;
  const uint32_t task = std::stoul(info.substr(thread + 13), nullptr, 16);
  // The controller's own markers (each requested channel's hardware set-up, and the start's end)
  // come from its task; the graph's set-up and the capture wrappers' starts lie between them.
  constexpr uint32_t kHardwareStarted = 0x1A7, kStartDone = 0x1A2;
  const auto traces = camera.back_channel().Traces();
  ASSERT_EQ(traces.size(), 48u);
  size_t own = 0;
  for (const auto& trace : traces) {
    EXPECT_EQ(trace.kind_group, 0x0808) << trace.event;
    if (trace.event != kHardwareStarted && trace.event != kStartDone) continue;
    EXPECT_EQ(trace.values[0], task) << trace.event;
    ++own;
  }
  EXPECT_EQ(own, 3u);
  EXPECT_EQ(traces.back().event, kStartDone);
  EXPECT_EQ(client.Call(CISP_CMD_RESET).status, Status::kRejected);
}

/// With no sensor on the board a START starts no channel, and a STOP then has nothing to tear
/// down: the graph is set up at the first START only, so START after START takes nothing more of
/// the kernel's pools.
TEST_F(Controller, StartsWithoutASensorSetTheGraphUpOnce) {
  rig::DebugClient debug(host);
  const auto in_use = [&] {
    std::string counts;
    for (const char* pool : {"TaskPool", "SemaphorePool", "SignalPool", "QueuePool", "ResourcePool",
                             "TimerPool", "MailboxPool"}) {
      const std::string info = debug.Info(pool);
      const size_t at = info.find("in-use = ");
      counts += pool + info.substr(at, info.find(',', at) - at) + "\n";
    }
    return counts;
  };
  ASSERT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  const std::string set_up = in_use();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(client.Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
    EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
    board.RunFor(5ms);
    EXPECT_EQ(in_use(), set_up);
  }
}

TEST_F(Controller, PrintsCommandsOnlyWhileEnabled) {
  const auto enable = [&](uint32_t on) {
    return client.Call(0x0004, PrintEnableCommand{.enable = on}).record.enable.get();
  };
  EXPECT_EQ(LogOf([&] { client.Call(CISP_CMD_RESET); }), "");
  EXPECT_EQ(LogOf([&] { EXPECT_EQ(enable(7), 0u); }), "[ISP] CMD = 0x04 [CISP_CMD_PRINT_ENABLE]\n");
  EXPECT_EQ(LogOf([&] { client.Call(CISP_CMD_STOP, StartStopCommand{.selection = 0x051}); }),
            "[ISP] CMD = 0x01 [CISP_CMD_STOP], mode 1 (0x5)\n");
  EXPECT_EQ(LogOf([&] { EXPECT_EQ(enable(0), 1u); }), "");
}

/// The description keeps the sixteen newest commands, newest first, numbered from the first; an
/// unknown id keeps its place under a name of its own.
TEST_F(Controller, DescribesItsSixteenNewestCommands) {
  rig::DebugClient debug{host};
  EXPECT_THAT(debug.Info("ISP"),
              HasSubstr("  Command log [Last issued first]:\n    No commands issued so far.\n"));
  for (int i = 0; i < 19; ++i)
    client.Call(i % 2 == 0 ? CISP_CMD_RESET : CISP_CMD_STOP, StartStopCommand{});
  client.Call(0x0777);
  const std::string info = debug.Info("ISP");
  EXPECT_THAT(info, HasSubstr("  Command log [Last issued first]:\n"
                              "    [00000019] ->        0x000777 [UNKNOWN ID]\n"
                              "    [00000018] ->        0x000002 [CISP_CMD_RESET]\n"
                              "    [00000017] ->        0x000001 [CISP_CMD_STOP]\n"));
  EXPECT_THAT(info, HasSubstr("    [00000004] ->        0x000002 [CISP_CMD_RESET]\n"));
  EXPECT_THAT(info, Not(HasSubstr("[00000003]")));
}

TEST_F(Controller, ProfilesTheTimeBetweenCommands) {
  client.Call(CISP_CMD_TIMEPROFILE_STOP);
  client.Call(CISP_CMD_TIMEPROFILE_START);
  client.Call(CISP_CMD_RESET);
  board.RunFor(20ms);
  client.Call(0x0777);
  const std::string log = LogOf([&] { client.Call(CISP_CMD_TIMEPROFILE_SHOW); });
  EXPECT_THAT(log, HasSubstr("EVT#0: CISP_CMD_RESET @ "));
  EXPECT_THAT(log, ContainsRegex("EVT#1: UNKNOWN_COMMAND @ [^\n]* delta: 20[0-9]{3} us\n"));
  EXPECT_THAT(log, Not(HasSubstr("PROFILE_START")));
}

TEST_F(Controller, AnswersSuspendFirstAndServesAgainAfterTheResume) {
  EXPECT_EQ(client.Call(CISP_CMD_SUSPEND).status, Status::kDone);
  camera.PowerOffWhenStopped();
  camera.Resume();
  EXPECT_EQ(client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record.channel_count.get(), 6u);
}

TEST_F(Controller, PowersDownWithoutAnAnswer) {
  bool answered = false;
  camera.core().ExpectStop();
  host.Submit("IO", client.Encode(CISP_CMD_POWER_DOWN, CommandHeader{}), 8,
              [&](const auto&) { answered = true; });
  camera.PowerOffWhenStopped();
  EXPECT_FALSE(answered);
}

}  // namespace
