// Peer-to-peer ranging through the host: the session starts at the chip time that the host's delay
// gives, even with the chip's clock drifting, and its results carry the model's time of flight at
// the always-on time of the measurement. Without check-ins every job goes.
#include <cmath>
#include <regex>

#include "zizov/ranging/supervisor/tests/supervisor_fixture.h"

namespace rig {
namespace {

constexpr uint16_t kTicket = 0x51;
constexpr uint16_t kP2PStart = 16;

double MicrosBetween(Time a, Time b) {
  return std::chrono::duration<double, std::micro>(a - b).count();
}

class P2PScenario : public SupervisorScenario {};

TEST_F(P2PScenario, ASessionStartsOnTimeAndItsResultsCarryTheChipsMeasurements) {
  chip().set_drift_ppm(50);
  sessions.set_time_of_flight_ps(6'672);
  BootChip();
  TakeCharge();
  RunCheckingIn(2500ms);  // two time-sync pairs

  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kP2P, 0, 17, kP2PStart)))
                .status,
            spu::kOk);
  const Time asked = board.now();
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(Trigger(kTicket, 100'000))).status, spu::kOk);
  const Event created = AwaitEvent(sv::event_kind::kJobStatus);
  EXPECT_EQ(U16(created.payload, 4), kTicket);
  EXPECT_EQ(std::to_integer<uint8_t>(created.payload[6]), sv::job_status::kCreated);
  const Event ranging = AwaitEvent(sv::event_kind::kJobStatus);
  EXPECT_EQ(std::to_integer<uint8_t>(ranging.payload[6]), sv::job_status::kRanging);
  EXPECT_EQ(U32(ranging.payload, 7), 2u);

  ASSERT_EQ(sessions.starts().size(), 1u);
  const RangingSessions::Start& start = sessions.starts()[0];
  EXPECT_EQ(start.opcode, kP2PStart);
  // The job converted its "now" after the host asked and before it reported the creation.
  EXPECT_GE(MicrosBetween(start.true_start - 100ms, asked), -4);
  EXPECT_LE(MicrosBetween(start.true_start - 100ms, std::chrono::microseconds(created.timestamp)),
            4);
  EXPECT_LT(MicrosBetween(std::chrono::microseconds(created.timestamp), asked), 100)
      << "a window narrow enough to hold the start to a few µs";

  RunCheckingIn(1s);
  std::vector<Event> results;
  for (Event& event : TakeEvents())
    if (event.kind == sv::event_kind::kRangeResult) results.push_back(event);
  ASSERT_GE(results.size(), 3u);
  ASSERT_LE(results.size(), sessions.measurements().size());
  for (size_t i = 0; i < results.size(); ++i) {
    const RangingSessions::Measurement& truth = sessions.measurements()[i];
    const std::vector<std::byte>& result = results[i].payload;
    EXPECT_EQ(U16(result, 4 + 4), kTicket);
    const Time time = std::chrono::microseconds(U64(result, 4 + 6));
    EXPECT_NEAR(MicrosBetween(time, truth.time), 0, 4) << i;
    EXPECT_EQ(U32(result, 4 + 14 + 16 + 22), truth.time_of_flight_ps);
    EXPECT_EQ(results[i].timestamp, U64(result, 4 + 6));
  }

  // The host stops checking in: the job goes, its session with it.
  board.RunFor(5500ms);
  bool destroyed = false, reset = false;
  for (const Event& event : TakeEvents()) {
    destroyed |= event.kind == sv::event_kind::kJobStatus &&
                 std::to_integer<uint8_t>(event.payload[6]) == sv::job_status::kDestroyed &&
                 U32(event.payload, 7) == 6;
    reset |= event.kind == sv::event_kind::kJobsReset && destroyed;
  }
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(reset) << "236 follows the job's end";
  ASSERT_EQ(sessions.disables().size(), 1u);
  EXPECT_EQ(sessions.disables()[0], (std::pair<uint16_t, uint8_t>{start.session, 1}));
  EXPECT_FALSE(sessions.active(start.session));
}

TEST_F(P2PScenario, AJobStartedBeforeTwoTimeSyncPairsLogsTheConvertersRefusal) {
  BootChip();
  TakeCharge();
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kP2P, 0, 17, kP2PStart)))
                .status,
            spu::kOk);
  const Time asked = board.now();
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(Trigger(kTicket, 100'000))).status, spu::kOk);
  board.RunFor(50ms);

  // Each line of the supervisor, its jobs and its converters: "[tag] (always-on µs) text", from
  // the file that wrote it. The converter has no pair yet, and refuses once until one arrives.
  const struct {
    std::string text;
    std::string origin;
  } expected[] = {
      {"Received ZerithSupervisorCommand::TriggerRangingStart!", "erithSupervisor.cpp:"},
      {"b_to_a_time: RH numTimeSyncEvents_ (0) < 2", "ithTimeConverter.cpp:"},
      {"AOPZerithP2PJob: Failed to convert time.", "ZerithP2PJob.cpp:"},
  };
  const std::regex stamped(R"(\[zsv\] \((\d+)\) (.*))");
  for (const auto& [text, origin] : expected) {
    size_t seen = 0;
    for (const SyslogLine& line : aop.host().syslog().lines()) {
      std::smatch match;
      if (!std::regex_match(line.text, match, stamped) || match[2] != text) continue;
      ++seen;
      EXPECT_THAT(line.origin, testing::StartsWith(origin));
      const Time stamp = std::chrono::microseconds(std::stoull(match[1]));
      EXPECT_GE(stamp, std::chrono::floor<std::chrono::microseconds>(asked)) << text;
      EXPECT_LE(stamp, board.now()) << text;
    }
    EXPECT_EQ(seen, 1u) << text;
  }
}

TEST_F(P2PScenario, ChipCommandsWaitForTheFirstJobResetAndTheRoute) {
  BootChip();
  ASSERT_EQ(Set(sv::property::kRoute, Bytes(uint8_t{1})).status, spu::kOk);
  EXPECT_EQ(Command(sv::command::kHello).status, spu::kNotReady);
  EXPECT_EQ(Get(sv::property::kQueueClearAllowed).payload, Bytes(uint8_t{1}));
  ASSERT_EQ(Command(sv::command::kResetJobs).status, spu::kOk);
  AwaitEvent(sv::event_kind::kJobsReset);
  EXPECT_EQ(Command(sv::command::kHello).status, spu::kOk);
  const Event hello = AwaitEvent(sv::event_kind::kHelloResponse);
  EXPECT_EQ(U16(hello.payload, 4 + 16), sv::ChipHeader(sv::kClassResponse, 0));
  ASSERT_EQ(ChipCommands(0).size(), 1u);
  EXPECT_EQ(ChipCommands(0)[0].size(), 36u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ChipCommands(0)[0].data() + 4)),
            "AOPZerithSupervisor");

  // Back to AP: the host owns the chip again.
  ASSERT_EQ(Set(sv::property::kRoute, Bytes(uint8_t{0})).status, spu::kOk);
  EXPECT_EQ(Get(sv::property::kRoute).payload, Bytes(uint8_t{0}));
  EXPECT_EQ(Command(sv::command::kPowerStats).status, spu::kNotReady);
}

TEST_F(P2PScenario, PropertiesAndSizeErrorsAnswerAsTheHostExpects) {
  BootChip();
  TakeCharge();
  EXPECT_EQ(Get(sv::property::kSpmiSettings).payload, Bytes(base::Le<uint16_t>(1)));
  EXPECT_EQ(Set(sv::property::kSpmiSettings, Bytes(uint8_t{1})).status, spu::kBadArgument);
  EXPECT_EQ(Set(sv::property::kAllowChipSleep, Bytes(uint8_t{1})).status, spu::kOk);
  EXPECT_EQ(Get(sv::property::kAllowChipSleep).payload, Bytes(uint8_t{1}));
  EXPECT_EQ(Get(sv::property::kCalibrationPushed).payload, Bytes(uint8_t{0}));

  ASSERT_EQ(Set(sv::property::kMacAddress, Bytes(base::Le<uint64_t>(0xA1B2C3D4E5F6))).status,
            spu::kOk);
  board.RunFor(50ms);
  EXPECT_EQ(Get(sv::property::kMacAddress).payload, Bytes(base::Le<uint64_t>(0xA1B2C3D4E5F6)));

  // A request one byte short: the notification {21, 0, 262, 263} in the output.
  const auto request = Bytes(Request(1, sv::job_type::kP2P, 0, 17, kP2PStart));
  const AopHost::Reply short_request =
      Command(sv::command::kNewServiceRequest, std::span(request).first(262));
  EXPECT_EQ(short_request.status, spu::kBadArgument);
  EXPECT_EQ(short_request.payload,
            Bytes(sv::Notification{.code = 21, .detail = 0, .value1 = 262, .value2 = 263}));
  EXPECT_EQ(Command(sv::command::kTriggerStop, Bytes(uint8_t{1})).status, spu::kBadArgument);
  EXPECT_EQ(Command(sv::command::kEmulatedChipPacket, std::vector<std::byte>(132)).status,
            spu::kBadArgument);
  const AopHost::Reply missing = Command(sv::command::kTriggerStart, Bytes(Trigger(9, 0)));
  EXPECT_EQ(missing.status, spu::kNotFound);
  EXPECT_EQ(missing.payload, Bytes(sv::Notification{.code = 12, .value1 = 9}));

  // The first job votes the chip awake, since sleep is allowed.
  ASSERT_EQ(Command(sv::command::kNewServiceRequest, request).status, spu::kOk);
  board.RunFor(50ms);
  ASSERT_EQ(ChipCommands(6).size(), 1u);
  EXPECT_EQ(std::to_integer<uint8_t>(ChipCommands(6)[0][4]), 0u);
}

TEST_F(P2PScenario, ASixthP2PJobIsRefusedAndLeavesNoTaskBehind) {
  BootChip();
  TakeCharge();
  for (uint16_t ticket = 1; ticket <= 5; ++ticket)
    ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                      Bytes(Request(ticket, sv::job_type::kP2P, 0, 17, kP2PStart)))
                  .status,
              spu::kOk);
  // Each refusal would hold one of the 36 tasks if it leaked.
  for (int attempt = 0; attempt < 40; ++attempt)
    ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                      Bytes(Request(6, sv::job_type::kP2P, 0, 17, kP2PStart)))
                  .status,
              spu::kNoMemory);
  ASSERT_EQ(Command(sv::command::kCancelServiceRequest, Bytes(base::Le<uint16_t>(3))).status,
            spu::kOk);
  EXPECT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(6, sv::job_type::kP2P, 0, 17, kP2PStart)))
                .status,
            spu::kOk);
  EXPECT_EQ(Command(sv::command::kCancelServiceRequest, Bytes(base::Le<uint16_t>(3))).payload,
            Bytes(sv::Notification{.code = 11, .value1 = 3}));
}

TEST_F(P2PScenario, AJobCancelledWhileRangingLetsGoOfItsSessionAtOnce) {
  BootChip();
  TakeCharge();
  RunCheckingIn(2500ms);
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kP2P, 0, 17, kP2PStart)))
                .status,
            spu::kOk);
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(Trigger(kTicket, 20'000))).status, spu::kOk);
  RunCheckingIn(500ms);
  ASSERT_EQ(sessions.starts().size(), 1u);
  const uint16_t session = sessions.starts()[0].session;
  // The chip's confirmation of the disable comes after the job has gone.
  ASSERT_EQ(Command(sv::command::kCancelServiceRequest, Bytes(base::Le<uint16_t>(kTicket))).status,
            spu::kOk);
  RunCheckingIn(200ms);
  EXPECT_EQ(sessions.disables().back(), (std::pair<uint16_t, uint8_t>{session, 1}));
  // A new job gets the freed session id again.
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket + 1, sv::job_type::kP2P, 0, 17, kP2PStart)))
                .status,
            spu::kOk);
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(Trigger(kTicket + 1, 20'000))).status,
            spu::kOk);
  RunCheckingIn(200ms);
  ASSERT_EQ(sessions.starts().size(), 2u);
  EXPECT_EQ(sessions.starts()[1].session, session);
}

TEST_F(P2PScenario, AfterAResponseTimeOutTheQueueStallsUntilItIsCleared) {
  BootChip();
  TakeCharge();
  sessions.set_silent(true);
  ASSERT_EQ(Command(sv::command::kHello).status, spu::kOk);
  const Event timeout = AwaitEvent(sv::event_kind::kNotification, 1s);
  EXPECT_EQ(U16(timeout.payload, 4), 2u);
  const size_t sent = chip().commands().size();
  ASSERT_EQ(Command(sv::command::kPowerStats).status, spu::kOk);
  RunCheckingIn(1s);
  EXPECT_EQ(chip().commands().size(), sent) << "the handle still waits for a response";

  // The queue holds 36 behind the one in flight.
  for (int i = 1; i < 36; ++i) ASSERT_EQ(Command(sv::command::kPowerStats).status, spu::kOk) << i;
  EXPECT_EQ(Command(sv::command::kPowerStats).status, 0xE00002EDu);

  sessions.set_silent(false);
  ASSERT_EQ(Command(sv::command::kGoodbye).status, spu::kOk);
  AwaitEvent(sv::event_kind::kJobsReset);
  ASSERT_EQ(Command(sv::command::kHello).status, spu::kOk);
  AwaitEvent(sv::event_kind::kHelloResponse);
}

}  // namespace
}  // namespace rig
