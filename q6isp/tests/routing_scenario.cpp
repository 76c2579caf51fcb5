// The controller's routing, notifications and requests over a recording channel controller (the
// harness image), judged by the host's records and the calls that the recorder logs.
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/tests/harness/harness_client.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/multicam_session.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace q6isp::harness;
using namespace q6isp::wire;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

/// A channel command with its first argument.
struct ChannelCommand {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> argument;
  Le<uint32_t> more[3];
};

/// The host's file that the image reads.
const std::string kFile = "0123456789abcdefghijklmnopqrstuvwxyz";

class Routing : public rig::Scenario {
 protected:
  void SetUp() override {
    back.files()["ref/a.bin"] = {reinterpret_cast<const std::byte*>(kFile.data()),
                                 reinterpret_cast<const std::byte*>(kFile.data()) + kFile.size()};
    camera.Boot();
    client.AwaitReady();
    client.Call(CISP_CMD_PRINT_ENABLE, PrintEnableCommand{.enable = 1});
  }

  Status Send(uint16_t id, uint32_t channel, uint32_t argument = 0) {
    ChannelCommand command{};
    command.header.channel = channel;
    command.argument = argument;
    return client.Call(id, command).status;
  }

  Status Harness(uint32_t action, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    return q6isp::harness::Harness(client, action, a, b, c);
  }

  std::string LogOf(base::FunctionRef<void()> action) {
    board.RunFor(1ms);
    host.log().Clear();
    action();
    board.RunFor(2ms);
    return host.log().text();
  }

  /// The host's records of `id` since the `from`th record.
  std::vector<const rig::camera::BackChannelHost::Record*> Of(uint16_t id, size_t from = 0) const {
    std::vector<const rig::camera::BackChannelHost::Record*> found;
    for (size_t i = from; i < back.records().size(); ++i) {
      if (back.records()[i].id == id) found.push_back(&back.records()[i]);
    }
    return found;
  }
  template <typename T>
  static T As(const rig::camera::BackChannelHost::Record* record) {
    return *base::Load<T>(record->bytes);
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }

  rig::CameraBoard camera{board, "q6isp_harness"};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back = camera.back_channel();
};

TEST_F(Routing, BeforeStartEachCommandIsAnsweredOnceByItsState) {
  std::string log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_BUFFER_RETURN, 0), Status::kDone); });
  EXPECT_EQ(Count(log, "REC ChannelCommand ch=0 id=0x0104"), 1u);

  log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_OUTPUT_CONFIG_SET, 0), Status::kFailed); });
  EXPECT_THAT(log, HasSubstr("CH = 0 NOT READY, CMD = 0xb01 [CISP_CMD_CH_OUTPUT_CONFIG_SET]\n"));
  log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_AE_START, 0), Status::kRejected); });
  EXPECT_THAT(log, HasSubstr("[ISP] CH = 0x0 CMD = 0x200 [CISP_CMD_CH_AE_START]: INVALID AT "
                             "THIS TIME"));
  EXPECT_EQ(Send(0x0022, 0), Status::kRejected);

  // A channel beyond the six has no record: no call, and an answer all the same.
  log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_BUFFER_RETURN, 7), Status::kRejected); });
  EXPECT_THAT(log, Not(HasSubstr("REC ChannelCommand")));

  // The log keeps each channel word as it came, newest first, sixteen at most.
  for (int i = 0; i < 12; ++i) client.Call(CISP_CMD_RESET);
  EXPECT_EQ(Send(CISP_CMD_CH_BUFFER_RETURN, 7), Status::kRejected);
  const std::string info = rig::DebugClient(host).Info("ISP");
  EXPECT_THAT(info, HasSubstr("  Streams = 6\n"));
  EXPECT_THAT(info, testing::ContainsRegex("  Controller = 0x[0-9a-f]+\n"));
  EXPECT_THAT(info, testing::ContainsRegex("  Command log \\[Last issued first\\]:\n"
                                           "    \\[00000018\\] -> \\[CH 7\\] 0x000104 "
                                           "\\[CISP_CMD_CH_BUFFER_RETURN\\]\n"
                                           "    \\[00000017\\] ->        0x000002 "
                                           "\\[CISP_CMD_RESET\\]\n"));
  EXPECT_EQ(Count(info, "    [000000"), 16u);
  EXPECT_THAT(info, HasSubstr("    [00000004] -> [CH 0] 0x000022 [UNKNOWN ID]\n"
                              "    [00000003] -> [CH 0] 0x000200 [CISP_CMD_CH_AE_START]\n"));
  EXPECT_THAT(info, Not(HasSubstr("[00000002]")));
}

/// A group-broadcast command to the master of channel 1 reaches channel 1; with the synchronised
/// pair on and no session the pair's default mask (0x03) adds channel 0.
TEST_F(Routing, GroupBroadcastReachesTheDefaultPairOutsideSessions) {
  std::string log = LogOf(
      [&] { EXPECT_EQ(Send(CISP_CMD_CH_AE_BIAS_EXPOSURE_SET, 0x80000001), Status::kRejected); });
  EXPECT_EQ(Count(log, "CMD = 0x204 [CISP_CMD_CH_AE_BIAS_EXPOSURE_SET]"), 1u);
  EXPECT_THAT(log, HasSubstr("CH = 0x1 CMD = 0x204"));

  EXPECT_EQ(Harness(kPairSwitch, 1), Status::kDone);
  log = LogOf(
      [&] { EXPECT_EQ(Send(CISP_CMD_CH_AE_BIAS_EXPOSURE_SET, 0x80000001), Status::kRejected); });
  EXPECT_EQ(Count(log, "CMD = 0x204 [CISP_CMD_CH_AE_BIAS_EXPOSURE_SET]"), 2u);
  const size_t first = log.find("CH = 0x1 CMD = 0x204");
  const size_t second = log.find("CH = 0x0 CMD = 0x204");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
}

TEST_F(Routing, SystemRowsCheckWhatTheyRead) {
  // An I2C command for a channel beyond the record goes to the channel controller directly.
  EXPECT_EQ(Send(CISP_CMD_CH_I2C_READ, 16, 1), Status::kRejected);
  EXPECT_EQ(Send(CISP_CMD_CH_I2C_READ, 16, 5), Status::kFailed);
  EXPECT_EQ(Send(CISP_CMD_CH_I2C_READ, 16, 0), Status::kDone);

  const std::string log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_CH_MC_AOP_ISP_INFO_SET).status, Status::kFailed); });
  EXPECT_THAT(log,
              HasSubstr("Obsolete CMD that should not occur: CISP_CMD_CH_MC_AOP_ISP_INFO_SET"));

  // The motion rate's answer is as long as the host allowed.
  EXPECT_EQ(
      host.Call("IO", client.Encode(CISP_CMD_CH_MC_DATARATE_GET, WordCommand{}), 8).slot.length,
      8u);

  SpmiAccessCommand spmi{};
  spmi.address_length = 3;
  spmi.data_length = 1;
  const auto answer = client.Call(CISP_CMD_SPMI_READ, spmi);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.record.result, 1u);

  // A ring outside host memory is not wired.
  IpcEndpointCommand endpoint{};
  endpoint.rings = {.read_address = 0x10,
                    .read_length = 64,
                    .write_address = 0x0100'0000,
                    .write_length = 64,
                    .notifier_register = 0xF100'0000};
  EXPECT_EQ(client.Call(CISP_CMD_IPC_ENDPOINT_SET, endpoint).status, Status::kFailed);
  endpoint.rings.read_address = 0x0100'1000;
  EXPECT_EQ(client.Call(CISP_CMD_IPC_ENDPOINT_SET, endpoint).status, Status::kDone);
  endpoint.rings.notifier_register = 0x1000;
  EXPECT_EQ(client.Call(CISP_CMD_IPC_ENDPOINT_SET, endpoint).status, Status::kFailed);

  // A zoom entry for a channel beyond the six fails.
  struct {
    MultiCamZoomCount head;
    MultiCamZoomEntry entries[2];
  } zoom{};
  zoom.head.count = 2;
  zoom.entries[0].channel = 1;
  zoom.entries[1].channel = 6;
  EXPECT_EQ(client.Call(CISP_CMD_MULTICAM_ZOOM, zoom).status, Status::kFailed);
  zoom.entries[1].channel = 2;
  EXPECT_EQ(client.Call(CISP_CMD_MULTICAM_ZOOM, zoom).status, Status::kDone);

  // Only the bus bases that the record holds are printed, whatever its count says.
  struct {
    SpmiBaseCommand head;
    Le<uint64_t> bases[1];
  } spmi_base{};
  spmi_base.head.bus_count = 200;
  spmi_base.bases[0] = 0x1234;
  const std::string printed = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_SET_ISP_SPMI_BASE, spmi_base).status, Status::kDone); });
  EXPECT_THAT(printed, HasSubstr("SPMI bus 0 base 0x1234\n"));
  EXPECT_THAT(printed, Not(HasSubstr("SPMI bus 1 ")));

  sCIspCmdMultiCamSessionCreate session{};
  session.numGrps = 4;
  EXPECT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_CREATE, session).status, Status::kFailed);
  session.numGrps = 1;
  session.chMask = 0x40;
  EXPECT_EQ(client.Call(CISP_CMD_MULTICAM_SESSION_CREATE, session).status, Status::kFailed);
}

/// START sets up the channel with a sensor; STOP stops it even in standby before the channel
/// controller stops and tears everything down.
TEST_F(Routing, StartAndStopRunTheChannelThroughItsStates) {
  std::string log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone); });
  size_t at = 0;
  for (const char* step : {"REC ChannelSensorInfoGet(0)", "REC ChannelSensorInfoGet(5)",
                           "REC Setup(0x5)", "REC ChannelSetup(0)", "REC Start()"}) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " missing or out of order in\n" << log;
  }
  EXPECT_EQ(Count(log, "REC ChannelHardwareSetup("), 2u);
  EXPECT_THAT(log, HasSubstr("REC ChannelHardwareSetup(2)"));
  EXPECT_EQ(Count(log, "sensor not available"), 5u);

  log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_START, 0), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC pipe ISPNotifCh00\nREC ChannelStart(0)"));
  EXPECT_EQ(Send(CISP_CMD_CH_SENSOR_NVM_GET, 0), Status::kRejected);
  log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_STANDBY, 0, 1), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC ChannelStop(0, true)"));

  log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone); });
  at = 0;
  for (const char* step : {"REC ChannelStop(0, false)", "REC Stop()", "REC ChannelTearDown(0)",
                           "REC TearDown(0xffffffff)"}) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " missing or out of order in\n" << log;
  }
}

/// The statistics master reaches the capture filter of channels 0, 1 and 4 only, and only once
/// the configurator has taken it.
TEST_F(Routing, TheStatisticsMasterReachesTheCaptureFiltersThatTakeIt) {
  EXPECT_EQ(Harness(kCaptureFilters), Status::kDone);
  std::string log = LogOf([&] {
    EXPECT_EQ(
        client.Call(CISP_CMD_STATS_MASTER_SET, StatsMasterCommand{.channel = 0, .mode = 1}).status,
        Status::kDone);
  });
  EXPECT_THAT(log, HasSubstr("No CSystemConfigurator is created yet!"));
  EXPECT_THAT(log, Not(HasSubstr("REC capture")));

  EXPECT_EQ(Harness(kConfigurator, 0, 0, 0), Status::kDone);
  for (uint32_t channel = 0; channel < 6; ++channel) {
    SCOPED_TRACE(channel);
    log = LogOf([&] {
      EXPECT_EQ(
          client.Call(CISP_CMD_STATS_MASTER_SET, StatsMasterCommand{.channel = channel, .mode = 2})
              .status,
          Status::kDone);
    });
    EXPECT_THAT(log, HasSubstr("statsMasterMode=2 statsMasterCh " + std::to_string(channel)));
    const std::string written = "REC capture ch=" + std::to_string(channel) +
                                " property 0x545 = " + std::to_string(channel) + "\n";
    if (channel == 0 || channel == 1 || channel == 4) {
      EXPECT_THAT(log, HasSubstr(written));
    } else {
      EXPECT_THAT(log, Not(HasSubstr("REC capture")));
    }
  }
}

/// The neural engine's endpoint opens with the host's rings and the engine's fixed interrupt,
/// doorbell and size, and closes by its number, once a client exists; bad rings reach no client.
TEST_F(Routing, TheNeuralEngineEndpointOpensAndClosesThroughItsClient) {
  IpcEndpointCommand endpoint{};
  endpoint.endpoint = 3;
  endpoint.rings = {.read_address = 0x0100'1000,
                    .read_length = 64,
                    .write_address = 0x0100'0000,
                    .write_length = 128,
                    .notifier_register = 0xF100'0000,
                    .notifier_value = 5};
  std::string log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_IPC_ENDPOINT_SET, endpoint).status, Status::kDone); });
  EXPECT_THAT(log, Not(HasSubstr("REC IpcEndpoint")));

  EXPECT_EQ(Harness(kOmbrelClient), Status::kDone);
  log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_IPC_ENDPOINT_SET, endpoint).status, Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC IpcEndpointSet 0 read 0x1001000/64 write 0x1000000/128 notifier "
                             "0xf1000000=0x5 interrupt 102 doorbell 0x22b40098c size 64\n"));
  log = LogOf(
      [&] { EXPECT_EQ(client.Call(CISP_CMD_IPC_ENDPOINT_UNSET, endpoint).status, Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC IpcEndpointUnset 3\n"));

  endpoint.rings.read_length = 0;
  for (uint16_t id : {CISP_CMD_IPC_ENDPOINT_SET, CISP_CMD_IPC_ENDPOINT_UNSET}) {
    log = LogOf([&] { EXPECT_EQ(client.Call(id, endpoint).status, Status::kFailed); });
    EXPECT_THAT(log, Not(HasSubstr("REC IpcEndpoint")));
  }
}

/// A suspend and a resume call the drivers' functions once they are registered: the back end's
/// after the channel controller's reset, the front end's and then the back end's before the
/// channel controller resumes.
TEST_F(Routing, SuspendAndResumeCallTheDriversRegisteredFunctions) {
  const auto suspend_and_resume = [&] {
    board.RunFor(1ms);
    host.log().Clear();
    EXPECT_EQ(client.Call(CISP_CMD_SUSPEND).status, Status::kDone);
    camera.PowerOffWhenStopped();
    EXPECT_EQ(host.Scratch(6), 0x5A040500u);
    camera.Resume();
    EXPECT_EQ(host.Scratch(6), 0x5A060800u);
    board.RunFor(1ms);
    return host.log().text();
  };
  std::string log = suspend_and_resume();
  EXPECT_THAT(log, HasSubstr("REC Resume()"));
  EXPECT_THAT(log, Not(HasSubstr(" end suspend")));
  EXPECT_THAT(log, Not(HasSubstr(" end resume")));

  EXPECT_EQ(Harness(kPowerFunctions), Status::kDone);
  log = suspend_and_resume();
  size_t at = 0;
  for (const char* step : {"REC Reset()", "REC back end suspend\n", "REC front end resume\n",
                           "REC back end resume\n", "REC Resume()"}) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " missing or out of order in\n" << log;
  }
  EXPECT_EQ(client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record.channel_count, 6u);
}

/// Host register addresses lie among the peers' registers or the ISP's, or nothing is stored.
TEST_F(Routing, RegisterAddressesOutsideTheirWindowsFail) {
  EXPECT_EQ(client.Call(CISP_CMD_SET_ISP_PMU_BASE, PmuBaseCommand{.address = 0x1000}).status,
            Status::kFailed);
  EXPECT_EQ(client.Call(CISP_CMD_SET_ISP_PMU_BASE, PmuBaseCommand{.address = 0xF100'0000}).status,
            Status::kDone);
  EXPECT_EQ(client.Call(CISP_CMD_SET_ISP_PMU_BASE, PmuBaseCommand{.address = 0xFFF0'0000}).status,
            Status::kFailed);

  PmpControlCommand pmp{};
  pmp.clock = {.scratch = 0xF200'0000, .interrupt_register = 0xF200'0004, .bit = 3};
  pmp.bandwidth = {.scratch = 0xF200'0008, .interrupt_register = 0x10, .bit = 4};
  EXPECT_EQ(client.Call(CISP_CMD_PMP_CTRL_SET, pmp).status, Status::kFailed);
  pmp.bandwidth.interrupt_register = 0xF200'000C;
  EXPECT_EQ(client.Call(CISP_CMD_PMP_CTRL_SET, pmp).status, Status::kDone);

  DsIdClearCommand clear{};
  for (uint32_t i = 0; i < 4; ++i) clear.registers[i] = 0xF300'0000 + 4 * i;
  clear.registers[3] = 0x20;
  EXPECT_EQ(client.Call(CISP_CMD_SET_DSID_CLR_REG_BASE, clear).status, Status::kFailed);
  // A record of another length changes nothing and is answered.
  struct {
    DsIdClearCommand record;
    std::byte more[4];
  } longer{clear, {}};
  EXPECT_EQ(client.Call(CISP_CMD_SET_DSID_CLR_REG_BASE, longer).status, Status::kDone);
}

/// The flicker frequency goes to each started channel as the channel command 0x8208, past the
/// state machines; the answer keeps that id and the status stays 0 whatever the channel says.
TEST_F(Routing, FlickerFrequencyReachesEveryStartedChannel) {
  struct Flicker {
    sCIspControllerCmdHdrCh header;
    Le<uint32_t> argument;
  };
  std::string log;
  log = LogOf([&] {
    const auto answer = client.Call(CISP_CMD_FLICKER_FREQ_SET, Flicker{.argument = 5});
    EXPECT_EQ(answer.status, Status::kDone);
    EXPECT_EQ(answer.record.header.header.id, CISP_CMD_FLICKER_FREQ_SET);
  });
  EXPECT_THAT(log, Not(HasSubstr("REC ChannelCommand")));

  EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  log = LogOf([&] {
    Flicker flicker{.argument = 5};
    flicker.header.channel = 4;
    const auto answer = client.Call(CISP_CMD_FLICKER_FREQ_SET, flicker);
    EXPECT_EQ(answer.status, Status::kDone);
    EXPECT_EQ(answer.record.header.header.id, CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET);
    EXPECT_EQ(answer.record.header.channel, 0u);
  });
  EXPECT_EQ(Count(log, "REC ChannelCommand"), 1u);
  EXPECT_THAT(log, HasSubstr("REC ChannelCommand ch=0 id=0x8208"));
}

TEST_F(Routing, NotificationsGoToTheHostWhileEnabled) {
  EXPECT_EQ(Harness(kNotify, 0, 2), Status::kDone);
  board.RunFor(5ms);
  EXPECT_TRUE(Of(CISP_CMD_CH_FRAMEDONE_TIMEOUT).empty());

  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  const std::string log = LogOf([&] { EXPECT_EQ(Harness(kNotify, 0, 2), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("ISP: Notification (0) sent back to the host.\n"));
  auto notes = Of(CISP_CMD_CH_FRAMEDONE_TIMEOUT);
  ASSERT_EQ(notes.size(), 1u);
  ASSERT_EQ(notes[0]->bytes.size(), 12u);
  EXPECT_EQ(As<sControllerNotification>(notes[0]).id_word, 0x00000E00u);
  EXPECT_EQ(As<sControllerNotification>(notes[0]).value, 2u);

  EXPECT_EQ(Harness(kNotify, 2, 2), Status::kDone);
  EXPECT_EQ(Harness(kNotify, 3, 2), Status::kDone);
  board.RunFor(5ms);
  EXPECT_EQ(Of(CISP_CMD_CH_FOCUS_DRIVER_INIT_FAILED).size(), 1u);
  EXPECT_EQ(back.records().size(), 2u);

  EXPECT_EQ(Harness(kError, 10, 0x1234, 2), Status::kDone);
  board.RunFor(5ms);
  const auto errors = Of(CISP_CMD_CH_ERROR_NOTIFICATION);
  ASSERT_EQ(errors.size(), 1u);
  const auto error = As<sErrorNotification>(errors[0]);
  EXPECT_EQ(error.channel, 2u);
  EXPECT_EQ(error.code, 10u);
  EXPECT_EQ(error.value, 0x1234u);
}

TEST_F(Routing, RequestsReachTheHostAndTheirAnswersBack) {
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  using Grant = rig::camera::BackChannelHost::MCacheGrant;
  back.GrantMCache(1, {.kind = Grant::Kind::kPart, .part = 524'288});
  std::string log = LogOf([&] { EXPECT_EQ(Harness(kMCache, 1, 760'320), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("RPCDaemon MCache Driver returned size 0x80000 less than requested "
                             "size 0xb9a00\n"));
  ASSERT_EQ(Of(CISP_CMD_MCACHE_REQUEST).size(), 1u);
  back.GrantMCache(1, {.kind = Grant::Kind::kPart, .part = 524'288, .ids = {1, 2, 3, 4}});
  EXPECT_EQ(Harness(kMCache, 1, 760'320), Status::kDone);
  board.RunFor(2ms);
  EXPECT_EQ(Harness(kMCache, 5, 100), Status::kFailed);  // No such stream: nothing sent.
  board.RunFor(2ms);
  EXPECT_EQ(Of(CISP_CMD_MCACHE_REQUEST).size(), 2u);

  size_t from = back.records().size();
  log = LogOf([&] { EXPECT_EQ(Harness(kFileRead), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC FileRead 0 34 35 36 37 38 39 61 62 63 64 65 66 67 68 69 6a\n"));
  const auto requests = Of(CISP_CMD_BACK_CHANNEL_RPC, from);
  ASSERT_EQ(requests.size(), 1u);
  const auto rpc = As<sBackChannelRPC>(requests[0]);
  EXPECT_EQ(rpc.sub_command, 5u);
  ASSERT_EQ(rpc.entry_count, 2u);
  EXPECT_EQ(rpc.entries[0].size, 208u);
  EXPECT_EQ(rpc.entries[1].size, 16u);
  EXPECT_EQ(rpc.entries[0].attributes, 0u);

  // Through the cached view of the same memory the host is given the same address.
  log = LogOf([&] { EXPECT_EQ(Harness(kFileReadCachedView), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC FileRead 0 34 35 36 37"));
  const auto cached = As<sBackChannelRPC>(Of(CISP_CMD_BACK_CHANNEL_RPC).back());
  EXPECT_LT(cached.entries[1].address_low, host.memory().base() + host.memory().size());
  EXPECT_GE(cached.entries[1].address_low, host.memory().base());

  from = back.records().size();
  log = LogOf([&] { EXPECT_EQ(Harness(kLongName), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC FileRead 1\n"));
  EXPECT_EQ(back.records().size(), from);
}

TEST_F(Routing, AWorkerRunsAJobWithItsArgumentsUnchanged) {
  const std::string log =
      LogOf([&] { EXPECT_EQ(Harness(kJob, 0x01234567, 0xFEDCBA98, 0x76543210), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC job 0x1234567fedcba98 0x7654321089abcdef\n"));
}

/// With a configurator: SPMI goes to its bus most significant byte first and a read's first byte
/// lands in bits 24-31; statistics-master commands go to the statistics master, channel 0, and a
/// master outside 0, 1 and 4 brings its partner for group commands.
TEST_F(Routing, TheConfiguratorPlacesSpmiAndMasterCommands) {
  EXPECT_EQ(Harness(kConfigurator, /*stats mode*/ 1, /*stats master*/ 0, /*master of 2*/ 2),
            Status::kDone);

  SpmiAccessCommand spmi{};
  spmi.slave = 9;
  spmi.address = 0x1DC0;
  spmi.address_length = 2;
  spmi.data_length = 1;
  std::string log = LogOf([&] {
    const auto answer = client.Call(CISP_CMD_SPMI_READ, spmi);
    EXPECT_EQ(answer.status, Status::kDone);
    EXPECT_EQ(answer.record.result, 0u);
    EXPECT_EQ(answer.record.data, 0xAB000000u);
  });
  EXPECT_THAT(log, HasSubstr("REC SPMI read slave 9 address 1d c0 data 1 retries 10\n"));
  spmi.data = 0x00123456;
  spmi.data_length = 3;
  log = LogOf([&] { EXPECT_EQ(client.Call(CISP_CMD_SPMI_WRITE, spmi).record.result, 0u); });
  EXPECT_THAT(log, HasSubstr("REC SPMI data 12\nREC SPMI data 34\nREC SPMI data 56\n"));
  spmi.address_length = 3;
  log = LogOf([&] { EXPECT_EQ(client.Call(CISP_CMD_SPMI_WRITE, spmi).record.result, 1u); });
  EXPECT_THAT(log, Not(HasSubstr("REC SPMI write")));
  spmi.address_length = 2;
  spmi.bus = 1;
  log = LogOf([&] { EXPECT_EQ(client.Call(CISP_CMD_SPMI_READ, spmi).record.result, 1u); });
  EXPECT_THAT(log, HasSubstr("SPMI controller 1 does not exisit!"));

  EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{.selection = 0x071}).status,
            Status::kDone);
  EXPECT_EQ(Harness(kPairSwitch, 1), Status::kDone);
  // A statistics-master command to channel 1 goes to channel 0.
  log = LogOf([&] { Send(CISP_CMD_VELMO_CH_AE_METERING_MODE_SET, 1); });
  EXPECT_THAT(log, HasSubstr("REC ChannelCommand ch=0 id=0x8206"));
  EXPECT_THAT(log, Not(HasSubstr("REC ChannelCommand ch=1")));
  // Channel 2 is its own master, outside 0, 1 and 4: a group command brings channel 3. Neither
  // has a sensor, so both are idle.
  log = LogOf([&] { EXPECT_EQ(Send(CISP_CMD_CH_AE_UPDATE_SUSPEND, 0x80000002), Status::kFailed); });
  const size_t two = log.find("CH = 80000002 NOT READY, CMD = 0x226");
  const size_t three = log.find("CH = 80000003 NOT READY, CMD = 0x226");
  ASSERT_NE(two, std::string::npos) << log;
  ASSERT_NE(three, std::string::npos) << log;
  EXPECT_LT(two, three);
}

/// A send whose answer does not come within 500,000 ticks fails, while the host's commands are
/// still answered; its late answer is dropped, and the next send gets its own. An answer that
/// names another record is none.
TEST_F(Routing, ALateAnswerIsDroppedAndTheNextSendGetsItsOwn) {
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  // The host holds its answer past the send's time-out; what the image sends next waits behind it.
  back.AnswerLate(CISP_CMD_CH_FRAMEDONE_TIMEOUT, 501s);
  EXPECT_EQ(Harness(kControllerNotification, CISP_CMD_CH_FRAMEDONE_TIMEOUT, 2), Status::kDone);
  board.RunFor(100ms);
  EXPECT_EQ(client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record.channel_count, 6u);
  board.RunFor(500s);

  std::optional<Status> power;
  host.Submit("IO", EncodeHarness(client, kPowerControl, 1), sizeof(HarnessCommand),
              [&](const rig::VrnHost::Reply& reply) { power = client.HeaderOf(reply).status; });
  board.RunFor(1ms);
  host.log().Clear();
  board.RunUntil([&] { return power.has_value(); }, 2s, "the power control's answer");
  board.RunFor(1ms);
  EXPECT_THAT(host.log().text(), HasSubstr("REC power 1\n"));
  ASSERT_EQ(back.records().size(), 2u);
  EXPECT_EQ(back.records()[0].id, CISP_CMD_CH_FRAMEDONE_TIMEOUT);
  EXPECT_EQ(back.records()[1].id, CISP_CMD_CH_POWER_CONTROL);

  // An answer in another record is no answer: the state stays.
  back.AnswerWrong(CISP_CMD_CH_POWER_CONTROL,
                   rig::camera::BackChannelHost::WrongAnswer::kOtherAddress);
  const std::string log = LogOf([&] { EXPECT_EQ(Harness(kPowerControl, 0), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC power 1\n"));
}

/// START with mode 0 takes its channels from the platform: each row of the table, the platforms
/// beside each range, and one without a row, which keeps the mask of start-up (none). The host sees
/// one hardware start a channel.
struct StartRow {
  uint32_t platform;
  uint32_t mask;
};

constexpr StartRow kStartRows[] = {
    {44, 0x05},  {45, 0x05},  {160, 0x05}, {174, 0x05}, {180, 0x05}, {181, 0x05}, {182, 0x05},
    {183, 0x05}, {80, 0x3D},  {81, 0x3D},  {82, 0x3D},  {83, 0x3D},  {161, 0x07}, {162, 0x0F},
    {194, 0x0F}, {195, 0x0F}, {167, 0x0D}, {168, 0x0D}, {169, 0x0D}, {170, 0x0D}, {196, 0x0D},
    {172, 0x3F}, {173, 0x3F}, {175, 0x3F}, {43, 0},     {46, 0},     {79, 0},     {84, 0},
    {159, 0},    {166, 0},    {171, 0},    {176, 0},    {179, 0},    {184, 0},    {193, 0},
    {197, 0},    {999, 0},
};

class StartMask : public rig::Scenario, public testing::WithParamInterface<StartRow> {
 protected:
  rig::CameraBoard camera{board, "q6isp_harness"};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
};

TEST_P(StartMask, StartsTheChannelsOfThePlatform) {
  host.settings().platform_id = GetParam().platform;
  camera.Boot();
  client.AwaitReady();
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = 0x100});
  host.log().Clear();
  EXPECT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  board.RunFor(20ms);

  uint32_t set_up = 0;
  for (uint32_t n = 0; n < 6; ++n) {
    if (host.log().text().find("REC ChannelHardwareSetup(" + std::to_string(n) + ")") !=
        std::string::npos) {
      set_up |= 1u << n;
    }
  }
  EXPECT_EQ(set_up, GetParam().mask);
  size_t started = 0;
  for (const sTraceRecord& trace : camera.back_channel().Traces()) started += trace.event == 0x1A7;
  EXPECT_EQ(started, static_cast<size_t>(std::popcount(GetParam().mask)));
}

INSTANTIATE_TEST_SUITE_P(Platforms, StartMask, testing::ValuesIn(kStartRows),
                         [](const testing::TestParamInfo<StartRow>& row) {
                           return "platform" + std::to_string(row.param.platform);
                         });

}  // namespace
