// The camera's start on board 174 and its back channel on "IO_T2H", as the host's driver sees
// them: traces in batches, the RPC check, the suspend and the names of commands.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "q6isp/wire/back_channel.h"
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

class BackChannel : public rig::Scenario {
 protected:
  void Boot(uint32_t platform = rig::CameraBoard::kPlatformId) {
    host.settings().platform_id = platform;
    camera.Boot();
    client.AwaitReady();
  }

  std::vector<const rig::camera::BackChannelHost::Record*> Of(uint16_t id) const {
    return back.RecordsOf(id);
  }
  template <typename T>
  static T As(const rig::camera::BackChannelHost::Record* record) {
    return *base::Load<T>(record->bytes);
  }

  void Enable(uint32_t rpc, uint32_t mask) {
    EXPECT_EQ(client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = rpc}).status, Status::kDone);
    EXPECT_EQ(client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = mask}).status, Status::kDone);
  }

  ConfigGetCommand Config() { return client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record; }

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
  rig::camera::BackChannelHost& back = camera.back_channel();
};

TEST_F(BackChannel, ConfigurationCountsTheTimeCodeInModeTwo) {
  Boot();
  const ConfigGetCommand config = Config();
  EXPECT_EQ(config.timestamp_frequency, 6'000'000u);
  EXPECT_EQ(config.channel_count, 6u);
  EXPECT_EQ(config.constants[0], 8u);
  EXPECT_EQ(config.constants[1], 0u);
  EXPECT_EQ(config.constants[2], 1u);
  EXPECT_EQ(camera.time_code().control(), 0x80000002u);
}

/// Trace events of a START, by their kernel-trace numbers.
constexpr uint32_t kHardwareStarted = 0x1A7;  // after a requested channel's hardware set-up
constexpr uint32_t kSetupStart = 0x193;       // the graph's set-up begins ...
constexpr uint32_t kSetupDone = 0x1A9;        // ... and ends
constexpr uint32_t kControllerStart = 0x16F;  // the channel controller starts the graph
constexpr uint32_t kStartDone = 0x1A2;

/// The trace events of every batch in the order they were recorded, each checked to be a trace
/// marker's record (group 8, kind 8).
std::vector<uint32_t> EventsOf(
    const std::vector<const rig::camera::BackChannelHost::Record*>& batches) {
  std::vector<uint32_t> events;
  for (const auto* record : batches) {
    const auto batch = *base::Load<sTraceBatch>(record->bytes);
    for (size_t i = 0; i < batch.count; ++i) {
      EXPECT_EQ(batch.records[i].id, CISP_CMD_CH_SIGNPOST_NOTIFICATION);
      EXPECT_EQ(batch.records[i].kind_group, 0x0808);
      EXPECT_EQ(batch.records[i].values[1], 0u);
      events.push_back(batch.records[i].event);
    }
  }
  return events;
}

/// A first START sets up each requested channel's hardware, then the graph, then starts it: the
/// set-up's markers lie between its first and last, the start's after.
void ExpectAFirstStart(const std::vector<uint32_t>& events, size_t hardware_starts) {
  EXPECT_EQ(std::ranges::count(events, kHardwareStarted), hardware_starts);
  const auto setup = std::ranges::find(events, kSetupStart);
  ASSERT_NE(setup, events.end());
  EXPECT_EQ(std::count(setup, events.end(), kHardwareStarted), 0);
  const auto done = std::find(setup, events.end(), kSetupDone);
  ASSERT_NE(done, events.end());
  ASSERT_GE(events.end() - done, 3);
  EXPECT_EQ(done[1], kControllerStart);
  EXPECT_EQ(done[2], kStartDone);
}

/// START with mode 0 on board 174 asks for channels 0 and 2; no channel has a sensor, so all six
/// are reported, the hardware of the two is set up and the graph is set up and started.
TEST_F(BackChannel, StartOnBoard174SetsUpChannelsZeroAndTwo) {
  Boot();
  Enable(1, 0x100);
  std::string log;
  const rig::Time before = board.now();
  log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone); });
  for (int n = 0; n < 6; ++n) {
    EXPECT_THAT(log, HasSubstr("WRN: q6isp/controller/CDualStreamControllerBase, "));
    EXPECT_THAT(log, HasSubstr("\"ch[" + std::to_string(n) + "] sensor not available\""));
  }
  EXPECT_THAT(log, Not(HasSubstr("FASTER ISP TIMER")));
  board.RunFor(20ms);

  const auto batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]->bytes.size(), sizeof(sTraceBatch));
  const std::vector<uint32_t> events = EventsOf(batches);
  EXPECT_EQ(events.size(), 48u);
  ExpectAFirstStart(events, 2);
  EXPECT_EQ(events.back(), kStartDone);
  // The batch leaves 10 ms after the last record.
  EXPECT_GE(batches[0]->arrival - before, 10ms);
  EXPECT_LT(batches[0]->arrival - before, 15ms);
  EXPECT_EQ(client.Call(CISP_CMD_RESET).status, Status::kRejected);
}

/// On board 172 all six channels are set up, each powered through the camera PMU on its own
/// worker: more than a buffer of records, so a full batch leaves first.
TEST_F(BackChannel, StartOnBoard172SetsUpAllSixChannels) {
  Boot(172);
  Enable(1, 0x100);
  EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  board.RunFor(20ms);
  const auto batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(As<sTraceBatch>(batches[0]).count, 64u);
  ExpectAFirstStart(EventsOf(batches), 6);
}

/// A platform without a row keeps the mask as it was: 0 after start-up, so no hardware is set up.
TEST_F(BackChannel, StartOnAnUnknownPlatformKeepsTheMask) {
  Boot(999);
  Enable(1, 0x100);
  EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  board.RunFor(20ms);
  const auto batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 1u);
  const auto batch = As<sTraceBatch>(batches[0]);
  ASSERT_EQ(batch.count, 1u);
  EXPECT_EQ(batch.records[0].event, 0x1A2u);
}

/// With the time code running 12 times too fast, START says so.
TEST_F(BackChannel, StartWarnsOfATimeCodeThatRunsTooFast) {
  Boot();
  camera.time_code().SpeedUp(12);
  const std::string log =
      LogOf([&] { client.Call(CISP_CMD_START, StartStopCommand{.selection = 0x011}); });
  std::smatch numbers;
  ASSERT_TRUE(std::regex_search(log, numbers,
                                std::regex("FASTER ISP TIMER DETECTED! ([0-9]+) vs ([0-9]+)")))
      << log;
  EXPECT_GT(std::stoull(numbers[1]), 11 * std::stoull(numbers[2]));
}

/// Three commands make three records of kind 9, sent together 10 ms after the third; 65 more
/// send a full batch at the 65th and the last one 10 ms later.
TEST_F(BackChannel, TracesReachTheHostInBatches) {
  Boot();
  Enable(1, 0x200);
  const rig::Time start = board.now();
  for (int i = 0; i < 3; ++i) Config();
  const rig::Time third = board.now();
  board.RunFor(20ms);
  auto batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_GE(batches[0]->arrival - third, 9ms);
  EXPECT_LE(batches[0]->arrival - third, 11ms);
  const auto batch = As<sTraceBatch>(batches[0]);
  ASSERT_EQ(batch.count, 3u);
  uint64_t last_us = 0;
  for (size_t i = 0; i < 3; ++i) {
    const sTraceRecord& record = batch.records[i];
    EXPECT_EQ(record.id, 0x0E04);
    EXPECT_EQ(record.kind_group, 0x0809);
    EXPECT_EQ(record.event, CISP_CMD_CONFIG_GET);
    EXPECT_NE(record.values[0], 0u);  // The controller's task.
    EXPECT_EQ(record.values[1], 0u);
    EXPECT_EQ(record.values[2], 0u);
    EXPECT_GT(record.system_counter_us, last_us);
    last_us = record.system_counter_us;
    const int64_t difference =
        static_cast<int64_t>(record.time_code / 6) - static_cast<int64_t>(record.system_counter_us);
    EXPECT_LE(std::abs(difference - static_cast<int64_t>(batch.records[0].time_code / 6 -
                                                         batch.records[0].system_counter_us)),
              1);
  }
  (void)start;

  for (int i = 0; i < 65; ++i) Config();
  board.RunFor(1ms);
  batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(As<sTraceBatch>(batches[1]).count, 64u);
  const rig::Time last = board.now();
  board.RunFor(20ms);
  batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(As<sTraceBatch>(batches[2]).count, 1u);
  EXPECT_LE(batches[2]->arrival - last, 11ms);
}

TEST_F(BackChannel, TracesNothingUntilTheHostEnablesIt) {
  Boot();
  Enable(0, 0x200);
  for (int i = 0; i < 3; ++i) Config();
  board.RunFor(20ms);
  EXPECT_TRUE(back.records().empty());
}

/// The RPC check answers first, then asks the host for procedure 7 on a buffer of 1,024 bytes and
/// serves nothing else until the host has answered.
TEST_F(BackChannel, RpcCheckSendsItsRecordAfterItsReply) {
  Boot();
  back.AnswerLate(CISP_CMD_BACK_CHANNEL_RPC, 5ms);
  rig::Time configured{};
  const std::string log = LogOf([&] {
    EXPECT_EQ(client.Call(CISP_CMD_PRINT_ENABLE, PrintEnableCommand{.enable = 1}).status,
              Status::kDone);
    EXPECT_EQ(client.Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = 7}).status,
              Status::kDone);
    EXPECT_EQ(Config().channel_count, 6u);
    configured = board.now();
  });
  EXPECT_THAT(log, HasSubstr("RPC Id is 0x7\n"));
  const auto requests = Of(CISP_CMD_BACK_CHANNEL_RPC);
  ASSERT_EQ(requests.size(), 1u);
  // The next command waits for the host's answer.
  EXPECT_GE(configured - requests[0]->arrival, 5ms);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0]->bytes.size(), 196u);
  const auto rpc = As<sBackChannelRPC>(requests[0]);
  EXPECT_EQ(rpc.one, 1u);
  EXPECT_EQ(rpc.sub_command, 7u);
  EXPECT_EQ(rpc.entry_count, 1u);
  EXPECT_GE(rpc.entries[0].address_low, host.memory().base());
  EXPECT_LT(rpc.entries[0].address_low, host.memory().base() + host.memory().size());
  EXPECT_EQ(rpc.entries[0].address_high, 0u);
  EXPECT_EQ(rpc.entries[0].size, 1024u);
  EXPECT_EQ(rpc.entries[0].attributes, 0u);

  EXPECT_EQ(client.Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = 1}).status,
            Status::kDone);
  board.RunFor(5ms);
  EXPECT_EQ(Of(CISP_CMD_BACK_CHANNEL_RPC).size(), 1u);
}

/// A suspend sends what the traces hold, its own record included, before it answers; its marks
/// tell the host how far it came, and the resume's how far that came.
TEST_F(BackChannel, SuspendFlushesTracesThenMarksItsProgress) {
  Boot();
  Enable(1, 0x200);
  for (int i = 0; i < 5; ++i) Config();
  EXPECT_EQ(client.Call(CISP_CMD_SUSPEND).status, Status::kDone);
  const rig::Time answered = board.now();
  camera.PowerOffWhenStopped();
  const auto batches = Of(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
  ASSERT_EQ(batches.size(), 1u);
  const auto batch = As<sTraceBatch>(batches[0]);
  ASSERT_EQ(batch.count, 6u);
  EXPECT_EQ(batch.records[5].event, CISP_CMD_SUSPEND);
  EXPECT_LE(batches[0]->arrival, answered);
  EXPECT_EQ(host.Scratch(6), 0x5A040500u);
  // The block lost its power: the reset-done bit and the time code's control read 0.
  EXPECT_EQ(camera.configuration().Peek32(0x008), 0u);
  EXPECT_EQ(camera.time_code().control(), 0u);

  // The reset mode's word lies in the host interface, which keeps its power; the resume writes
  // bits 0-1 = 2 there before it marks the block's reset done.
  constexpr uint64_t kResetModeWord = 0x308;
  camera.processor().host_interface().Poke32(kResetModeWord, 0xFFFF'FFFC);
  std::vector<std::pair<uint32_t, uint32_t>> reset_mode_writes;  // value, progress mark then
  camera.processor().host_interface().OnWrite(kResetModeWord, [&](uint32_t value) {
    reset_mode_writes.emplace_back(value, host.Scratch(6));
  });
  camera.Resume();
  EXPECT_EQ(host.Scratch(6), 0x5A060800u);
  EXPECT_EQ(camera.time_code().control(), 0x80000002u);
  EXPECT_EQ(camera.configuration().Peek32(0x008), 1u);
  ASSERT_EQ(reset_mode_writes.size(), 1u);
  EXPECT_EQ(reset_mode_writes[0].first, 0xFFFF'FFFEu);
  EXPECT_EQ(reset_mode_writes[0].second, 0x5A040500u);
  EXPECT_EQ(Config().timestamp_frequency, 6'000'000u);
}

/// The names of commands: each of the 854 ids has its own, and the log names an unknown one so.
TEST_F(BackChannel, NamesCommandsInTheLogAndItsDescription) {
  Boot();
  const std::string log = LogOf([&] {
    client.Call(CISP_CMD_PRINT_ENABLE, PrintEnableCommand{.enable = 1});
    client.Call(0x3406, sCIspControllerCmdHdrCh{});
    client.Call(0x0022, sCIspControllerCmdHdrCh{});
  });
  EXPECT_THAT(log, HasSubstr("ID 0x22 not supported!"));
  EXPECT_THAT(log, HasSubstr("CMD = 0x22 [UNKNOWN ID]: INVALID AT THIS TIME"));

  sCIspControllerCmdHdrCh buffer_return{};
  buffer_return.channel = 7;
  EXPECT_EQ(client.Call(CISP_CMD_CH_BUFFER_RETURN, buffer_return).status, Status::kRejected);
  rig::DebugClient debug{host};
  const std::string info = debug.Info("ISP");
  EXPECT_THAT(info, HasSubstr("  Streams = 6\n"));
  EXPECT_THAT(info, ContainsRegex("  Controller = 0x[0-9a-f]+\n"));
  EXPECT_THAT(info, ContainsRegex("    \\[[0-9]{8}\\] -> \\[CH 7\\] 0x000104 "
                                  "\\[CISP_CMD_CH_BUFFER_RETURN\\]\n"));
  EXPECT_THAT(info, HasSubstr("0x003406 [CISP_CMD_CH_MULTICAM_MASTER_SLAVE_PARAMS_SET]\n"));
}

/// After traces, an RPC check, a start, a suspend and a resume, the controller, the back channel
/// and the workers have each used less than half of their stacks.
TEST_F(BackChannel, Arm64OnlyTheBackChannelKeepsHalfOfItsStack) {
  Boot();
  Enable(1, 0xFFFFFFFF);
  client.Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = 7});
  for (int i = 0; i < 70; ++i) Config();
  client.Call(CISP_CMD_START, StartStopCommand{});
  board.RunFor(20ms);
  client.Call(CISP_CMD_SUSPEND);
  camera.PowerOffWhenStopped();
  camera.Resume();
  Config();
  rig::DebugClient debug{host};
  const std::string tasks = debug.Info("TaskPool");
  std::printf("%s", tasks.c_str());
  EXPECT_THAT(tasks, HasSubstr("RPCDaemon"));
  EXPECT_THAT(tasks, HasSubstr("ISPParallelTask05"));
  EXPECT_THAT(tasks, Not(HasSubstr("!!")));
}

}  // namespace
