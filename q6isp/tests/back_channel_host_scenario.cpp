// The back channel's notifications, requests and late answers, sent from the harness image and
// judged by the rig's back-channel host: what reached the host, when, and what the image made of
// the answers.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/tests/harness/harness_client.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/blur_metric.h"
#include "q6isp/wire/pdaf_pixel_engine.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace q6isp::harness;
using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::camera::BackChannelHost;
using testing::HasSubstr;
using testing::Not;

/// How long a send waits for its answer: 500,000 kernel ticks of 1 ms. The wait starts within a
/// tick, so it ends up to one tick short of this.
constexpr rig::Duration kAnswerWait = 500s;
constexpr rig::Duration kTick = 1ms;

class BackChannelHostScenario : public rig::Scenario {
 protected:
  void SetUp() override {
    camera.Boot();
    client.AwaitReady();
    client.Call(CISP_CMD_PRINT_ENABLE, PrintEnableCommand{.enable = 1});
  }

  Status Harness(uint32_t action, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    return q6isp::harness::Harness(client, action, a, b, c);
  }

  /// Starts a harness action whose answer may take longer than a call waits.
  void Submit(uint32_t action, std::optional<rig::Time>& answered, uint32_t a = 0, uint32_t b = 0) {
    host.Submit("IO", EncodeHarness(client, action, a, b), sizeof(HarnessCommand),
                [&](const rig::VrnHost::Reply&) { answered = board.now(); });
  }

  std::string LogOf(base::FunctionRef<void()> action) {
    board.RunFor(1ms);
    host.log().Clear();
    action();
    board.RunFor(2ms);
    return host.log().text();
  }

  template <typename T>
  static T As(const BackChannelHost::Record* record) {
    return *base::Load<T>(record->bytes);
  }

  rig::CameraBoard camera{board, "q6isp_harness"};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  BackChannelHost& back = camera.back_channel();
};

TEST_F(BackChannelHostScenario, NotificationsReachTheHostOnlyWhileEnabled) {
  EXPECT_EQ(Harness(kNotify, 0, 2), Status::kDone);
  EXPECT_EQ(Harness(kError, 10, 0x1234, 2), Status::kDone);
  board.RunFor(5ms);
  EXPECT_TRUE(back.records().empty());

  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  const std::string log = LogOf([&] { EXPECT_EQ(Harness(kNotify, 0, 2), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("ISP: Notification (0) sent back to the host.\n"));
  EXPECT_EQ(Harness(kNotify, 2, 2), Status::kDone);
  EXPECT_EQ(Harness(kNotify, 3, 2), Status::kDone);
  EXPECT_EQ(Harness(kError, 10, 0x1234, 2), Status::kDone);
  board.RunFor(5ms);

  const auto timeouts = back.RecordsOf(CISP_CMD_CH_FRAMEDONE_TIMEOUT);
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_EQ(As<sControllerNotification>(timeouts[0]).id_word, 0x00000E00u);
  EXPECT_EQ(As<sControllerNotification>(timeouts[0]).value, 2u);
  const auto focus = back.RecordsOf(CISP_CMD_CH_FOCUS_DRIVER_INIT_FAILED);
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(As<sControllerNotification>(focus[0]).value, 2u);
  const auto errors = back.RecordsOf(CISP_CMD_CH_ERROR_NOTIFICATION);
  ASSERT_EQ(errors.size(), 1u);
  const auto error = As<sErrorNotification>(errors[0]);
  EXPECT_EQ(error.channel, 2u);
  EXPECT_EQ(error.code, 10u);
  EXPECT_EQ(error.value, 0x1234u);
  EXPECT_EQ(back.records().size(), 3u);  // Kind 3 is ignored.
}

/// A grant smaller than asked is logged, not failed; an answer with four data streams fails the
/// request, which a configurator's stream table then shows; stream 5 sends nothing.
TEST_F(BackChannelHostScenario, MemoryCacheRequestsTakeWhatTheHostGrants) {
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  back.GrantMCache(
      1, {.kind = BackChannelHost::MCacheGrant::Kind::kPart, .part = 524'288, .ids = {10, 11, 12}});
  const std::string log = LogOf([&] { EXPECT_EQ(Harness(kMCache, 1, 760'320), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("RPCDaemon MCache Driver returned size 0x80000 less than requested "
                             "size 0xb9a00\n"));
  const auto requests = back.RecordsOf(CISP_CMD_MCACHE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(As<sMCacheRequest>(requests[0]).stream, 1u);
  EXPECT_EQ(As<sMCacheRequest>(requests[0]).requested, 760'320u);

  EXPECT_EQ(Harness(kMCache, 5, 100), Status::kFailed);
  board.RunFor(2ms);
  EXPECT_EQ(back.RecordsOf(CISP_CMD_MCACHE_REQUEST).size(), 1u);
}

TEST_F(BackChannelHostScenario, AFileReadTakesTheHostsBytesAtItsOffset) {
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  const std::string file = "0123456789abcdefghijklmnopqrstuvwxyz";
  back.files()["ref/a.bin"] =
      std::vector<std::byte>(reinterpret_cast<const std::byte*>(file.data()),
                             reinterpret_cast<const std::byte*>(file.data() + file.size()));
  std::string log = LogOf([&] { EXPECT_EQ(Harness(kFileRead), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC FileRead 0 34 35 36 37 38 39 61 62 63 64 65 66 67 68 69 6a\n"));
  const auto requests = back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC);
  ASSERT_EQ(requests.size(), 1u);
  const auto rpc = As<sBackChannelRPC>(requests[0]);
  EXPECT_EQ(rpc.sub_command, kRPCFileRead);
  ASSERT_EQ(rpc.entry_count, 2u);
  EXPECT_EQ(rpc.entries[0].size, 208u);
  EXPECT_EQ(rpc.entries[1].size, 16u);
  const auto area =
      host.memory().Read<sCIspCmdBackChannelDbgRPCFileInfo>(rpc.entries[0].address_low);
  EXPECT_EQ(area.name_length, 9u);
  EXPECT_EQ(area.word196, 4u);
  EXPECT_EQ(area.word200, 16u);

  // A name longer than the area holds sends nothing.
  log = LogOf([&] { EXPECT_EQ(Harness(kLongName), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC FileRead 1\n"));
  EXPECT_EQ(back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC).size(), 1u);
}

/// Eight entries fit a remote procedure; a ninth fails the request before anything is sent.
TEST_F(BackChannelHostScenario, AUserRequestOfMoreThanEightEntriesSendsNothing) {
  std::string log = LogOf([&] { EXPECT_EQ(Harness(kUserRequest, 13, 8), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC UserRequest 0\n"));
  const auto requests = back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(As<sBackChannelRPC>(requests[0]).entry_count, 8u);
  EXPECT_EQ(As<sBackChannelRPC>(requests[0]).sub_command, 13u);

  log = LogOf([&] { EXPECT_EQ(Harness(kUserRequest, 13, 9), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC UserRequest -1\n"));
  EXPECT_EQ(back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC).size(), 1u);
}

/// A send that the host leaves unanswered gives up exactly 500,000 ticks after it went out,
/// while the controller goes on answering; a SUSPEND meanwhile waits for the send to end.
/// The ticks are the kernel's: its timer is reloaded by hand in each tick's interrupt, so a tick
/// lasts 1 ms and the reload's latency, and 500,000 of them can end some 20 ms after 500 s.
TEST_F(BackChannelHostScenario, ASendGivesUpAfterItsWaitWhileCommandsAreAnswered) {
  const rig::GenericTimer& kernel_clock = camera.core().physical_timer();
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  back.AnswerLate(CISP_CMD_CH_FRAMEDONE_TIMEOUT, kAnswerWait + 100s);
  EXPECT_EQ(Harness(kControllerNotification, CISP_CMD_CH_FRAMEDONE_TIMEOUT, 2), Status::kDone);
  board.RunUntil([&] { return !back.RecordsOf(CISP_CMD_CH_FRAMEDONE_TIMEOUT).empty(); }, 1ms,
                 "the notification");
  const uint64_t ticks_when_sent = kernel_clock.expiries();
  board.RunFor(1ms);
  const auto sent = back.RecordsOf(CISP_CMD_CH_FRAMEDONE_TIMEOUT);
  ASSERT_EQ(sent.size(), 1u);
  const rig::Time went = sent[0]->arrival;

  EXPECT_EQ(client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record.channel_count, 6u);
  std::optional<rig::Time> suspended;
  host.Submit("IO", client.Encode(CISP_CMD_SUSPEND, CommandHeader{}), sizeof(CommandHeader),
              [&](const rig::VrnHost::Reply&) { suspended = board.now(); });
  board.RunFor(kAnswerWait - 10ms);
  EXPECT_FALSE(suspended.has_value());
  board.RunUntil([&] { return suspended.has_value(); }, 1s, "the suspend's answer");
  EXPECT_GE(*suspended - went, kAnswerWait - kTick);
  EXPECT_LE(kernel_clock.expiries() - ticks_when_sent, kAnswerWait / kTick);
}

/// The late answer is dropped: the next error notification gets its own, so that a power control
/// behind it waits for an answer of its own and fails without one. An answer naming another
/// record is none; a prompt one switches the power on.
TEST_F(BackChannelHostScenario, ALateAnswerIsDroppedAndTheNextSendGetsItsOwn) {
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  back.AnswerLate(CISP_CMD_CH_FRAMEDONE_TIMEOUT, kAnswerWait + 10ms);
  EXPECT_EQ(Harness(kControllerNotification, CISP_CMD_CH_FRAMEDONE_TIMEOUT, 2), Status::kDone);
  board.RunFor(kAnswerWait + 5ms);
  EXPECT_EQ(Harness(kError, 10, 0x1234, 2), Status::kDone);
  board.RunFor(10ms);
  const auto errors = back.RecordsOf(CISP_CMD_CH_ERROR_NOTIFICATION);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_GE(errors[0]->arrival - back.RecordsOf(CISP_CMD_CH_FRAMEDONE_TIMEOUT)[0]->arrival,
            kAnswerWait + 10ms);

  back.AnswerLate(CISP_CMD_CH_POWER_CONTROL, kAnswerWait + 100s);
  std::optional<rig::Time> answered;
  const rig::Time start = board.now();
  host.log().Clear();
  Submit(kPowerControl, answered, 1);
  board.RunUntil([&] { return answered.has_value(); }, kAnswerWait + 1s, "the power control");
  EXPECT_GE(*answered - start, kAnswerWait - kTick);
  board.RunFor(1ms);
  EXPECT_THAT(host.log().text(), HasSubstr("REC power -1\n"));
  board.RunFor(101s);  // The host answers at last; the image drops it.

  back.AnswerWrong(CISP_CMD_CH_POWER_CONTROL, BackChannelHost::WrongAnswer::kOtherAddress);
  std::string log = LogOf([&] { EXPECT_EQ(Harness(kPowerControl, 1), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC power -1\n"));
  back.AnswerWrong(CISP_CMD_CH_POWER_CONTROL, BackChannelHost::WrongAnswer::kTooLong);
  log = LogOf([&] { EXPECT_EQ(Harness(kPowerControl, 1), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC power -1\n"));
  log = LogOf([&] { EXPECT_EQ(Harness(kPowerControl, 1), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC power 1\n"));
  EXPECT_EQ(back.RecordsOf(CISP_CMD_CH_POWER_CONTROL).size(), 4u);
}

TEST_F(BackChannelHostScenario, AWorkerRunsAJobWithItsArgumentsUnchanged) {
  const std::string log =
      LogOf([&] { EXPECT_EQ(Harness(kJob, 0x01234567, 0xFEDCBA98, 0x76543210), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC job 0x1234567fedcba98 0x7654321089abcdef\n"));
}

/// The focus filters' remote requests reach the host's executors with their buffers, and come
/// back with the executor's status and output: a pixel-engine update replays the output of the same
/// update run locally, the blur metric runs the reference, and a blocking sender gets no status.
TEST_F(BackChannelHostScenario, RemoteRequestsComeBackWithTheirExecutorsStatusAndOutput) {
  using PixelContext = PDAF::PixelEngine::Context;
  std::vector<std::byte> local(sizeof(PixelContext));
  const uint32_t replayed = 0xC0FFEE;
  std::memcpy(&local[offsetof(PixelContext, output)], &replayed, sizeof replayed);
  back.remote().RecordLocalUpdate(local);
  back.remote().Answer(kRPCPixelEngineTwoInputs, kRPCExeOthers);
  back.remote().Answer(kRPCPixelEngineFourInputs, kRPCExeIspTearDown);
  back.remote().BlurMetricReferenceSet([](std::span<std::byte> context, auto levels) {
    const uint32_t measured = 0xB1 + static_cast<uint32_t>(levels.size());
    std::memcpy(&context[offsetof(BlurM::Context, output)], &measured, sizeof measured);
  });

  std::string log;
  log +=
      LogOf([&] { EXPECT_EQ(Harness(kRemoteRequest, kRPCPixelEngineOneInput, 1), Status::kDone); });
  log += LogOf(
      [&] { EXPECT_EQ(Harness(kRemoteRequest, kRPCPixelEngineTwoInputs, 1), Status::kDone); });
  log += LogOf(
      [&] { EXPECT_EQ(Harness(kRemoteRequest, kRPCPixelEngineFourInputs, 0), Status::kDone); });
  log += LogOf([&] { EXPECT_EQ(Harness(kRemoteRequest, kRPCBlurMetric, 1), Status::kDone); });
  EXPECT_THAT(log, HasSubstr("REC RemoteRequest 14 status 0 output 0xc0ffee\n"));
  EXPECT_THAT(log, HasSubstr("REC RemoteRequest 15 status 5 output 0\n"));
  EXPECT_THAT(log, HasSubstr("REC RemoteRequest 17 status 0 output 0\n"));
  EXPECT_THAT(log, HasSubstr("REC RemoteRequest 18 status 0 output 0xb4\n"));

  const auto requests = back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC);
  ASSERT_EQ(requests.size(), 4u);
  const auto four = As<sBackChannelRPC>(requests[2]);
  EXPECT_EQ(four.entry_count, 5u);
  EXPECT_EQ(four.entries[3].attributes, 1u);
  EXPECT_EQ(four.entries[4].size, sizeof(PixelContext));
  EXPECT_EQ(four.entries[4].attributes, 0u);
  EXPECT_EQ(As<sBackChannelRPC>(requests[3]).entries[0].size, sizeof(BlurM::Context));
  ASSERT_EQ(back.remote().served().size(), 4u);
  EXPECT_EQ(back.remote().served()[2].status, kRPCExeIspTearDown);
}

/// A request whose answer never comes completes with the timeout status once the send gives up,
/// not with success: its output was never written.
TEST_F(BackChannelHostScenario, ARemoteRequestLeftUnansweredCompletesWithTheTimeoutStatus) {
  back.DropNext(CISP_CMD_BACK_CHANNEL_RPC);
  host.log().Clear();
  std::optional<rig::Time> answered;
  Submit(kRemoteRequest, answered, kRPCPixelEngineOneInput, 1);
  board.RunFor(kAnswerWait + 1s);
  ASSERT_TRUE(answered);
  EXPECT_THAT(host.log().text(), HasSubstr("REC RemoteRequest 14 status 1 output 0\n"));
  EXPECT_TRUE(back.remote().served().empty());
}

}  // namespace
