// Sessions that Bluetooth advertisements start, and the chained sessions of a multi-session job:
// start times from the Bluetooth clock through its pairing with the chip's, the block list that
// repeated sync time-outs fill, and the children that a peer's result starts.
#include "zizov/ranging/supervisor/tests/supervisor_fixture.h"

namespace rig {
namespace {

constexpr uint16_t kTicket = 0x77;
constexpr uint64_t kPeer = 0x0000'A1A2'A3A4'A5A6;
constexpr double kBluetoothDriftPpm = -20;

// Signed, a minus b, so that a check against 0 with a tolerance catches early and late starts
// alike.
double MicrosBetween(Time a, Time b) {
  return std::chrono::duration<double, std::micro>(a - b).count();
}

class AdvertisementScenario : public SupervisorScenario {
 protected:
  /// A running chip in the supervisor's charge, with "RH" and "RB" paired twice.
  void Prepare() {
    // The two clocks drift in opposite directions, 70 ppm apart, so neither agrees with true time
    // and expected starts have to be worked out through TrueTimeOfBluetooth.
    chip().set_drift_ppm(50);
    bluetooth.set_drift_ppm(kBluetoothDriftPpm);
    BootChip();
    TakeCharge();
    // A conversion needs two points with increasing times on both clocks. The 1100 ms between the
    // rounds separates them and stays well below the converter's jump limit of 10 s.
    for (int pair = 0; pair < 2; ++pair) {
      bluetooth.SendClock();
      sessions.SendPairingEvent();
      RunCheckingIn(1100ms);
    }
  }

  void AllowPeer() {
    std::vector<std::byte> list = Bytes(sv::AllowListHeader{.identifier = 0, .count = 1});
    for (size_t i = 0; i < sv::kAddressBytes; ++i)
      list.push_back(std::byte{static_cast<uint8_t>(kPeer >> (8 * i))});
    ASSERT_EQ(Set(sv::property::kAllowList, list).status, spu::kOk);
  }

  /// A point-to-share element inside manufacturer data of the board's company.
  static std::vector<uint8_t> PointToShareData(uint8_t mark = 53) {
    // The leading 7 counts the bytes after it, so it has to change with the length of the data;
    // the shorter beacon data further down starts with 6.
    return {7, 0xFF, 0xFF, 0xFF, 15, 2, 0x01, mark};
  }

  /// The true time of a Bluetooth time in µs.
  Time TrueTimeOfBluetooth(double bluetooth_us) const {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::micro>(
        (bluetooth_us - 7'000'000) / (1 + kBluetoothDriftPpm * 1e-6)));
  }
};

TEST_F(AdvertisementScenario, AResponderStartsAtTheChannelCorrectedAdvertisementTime) {
  Prepare();
  AllowPeer();
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kPointToShare,
                                  sv::trigger_event::kP2SResponder, 20, 20)))
                .status,
            spu::kOk);
  // The clock is read right before the advertisement is sent, without running the board in
  // between, so both belong to the same moment. Running it here would shift the expected start.
  const auto [clock, offset] = bluetooth.Clock(board.now());
  const double advertised = clock * 312.5 + offset;
  bluetooth.SendAdvertisement(true, kPeer, PointToShareData(), 38);
  RunCheckingIn(100ms);

  ASSERT_EQ(sessions.starts().size(), 1u);
  // On channel 38 the correction is 700 µs, so the start is due 17,400 µs after the advertised
  // time. The beacon test below uses channel 39 with 200 µs and gets 17,900 µs.
  const Time wanted = TrueTimeOfBluetooth(advertised - 700 - 400 + 18'500);
  EXPECT_NEAR(MicrosBetween(sessions.starts()[0].true_start, wanted), 0, 4);
  const Event status = AwaitEvent(sv::event_kind::kJobStatus);
  EXPECT_EQ(std::to_integer<uint8_t>(status.payload[6]), sv::job_status::kCreated);

  // Another channel, a foreign address or another mark start nothing.
  bluetooth.SendAdvertisement(true, kPeer + 1, PointToShareData(), 37);
  bluetooth.SendAdvertisement(true, kPeer, PointToShareData(), 40);
  RunCheckingIn(100ms);
  EXPECT_EQ(sessions.starts().size(), 1u);
}

TEST_F(AdvertisementScenario, SevenSyncTimeoutsBlockThePeerUntilTwoSecondsAfterTheFirst) {
  Prepare();
  AllowPeer();
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kPointToShare,
                                  sv::trigger_event::kP2SResponder, 20, 20)))
                .status,
            spu::kOk);
  // Taken before the first strike, as the base for the release time below.
  const Time first = board.now();
  for (size_t strike = 1; strike <= 7; ++strike) {
    bluetooth.SendAdvertisement(true, kPeer, PointToShareData(), 37);
    RunCheckingIn(60ms);
    ASSERT_EQ(sessions.starts().size(), strike);
    // The session just started is ended with a sync time-out, which makes the strike. Each round
    // takes 100 ms, so the seventh time-out falls about 660 ms after `first`.
    sessions.EndSession(sessions.starts().back().session, sv::kSessionSyncTimeout);
    RunCheckingIn(40ms);
  }
  // About 700 ms after `first`, the same advertisement that has started seven sessions must now
  // start none.
  bluetooth.SendAdvertisement(true, kPeer, PointToShareData(), 37);
  RunCheckingIn(100ms);
  EXPECT_EQ(sessions.starts().size(), 7u) << "blocked";

  // Runs up to 2100 ms after `first`, whatever time the rounds took. The first time-out came at
  // about 60 ms, so a block counted from it ends at about 2060 ms. One counted from the seventh
  // would last until about 2660 ms and fail the last check.
  RunCheckingIn(first + 2100ms - board.now());
  bluetooth.SendAdvertisement(true, kPeer, PointToShareData(), 37);
  RunCheckingIn(100ms);
  EXPECT_EQ(sessions.starts().size(), 8u) << "released";
}

TEST_F(AdvertisementScenario, AMultiSessionResultStartsExactlyOneChildAtItsChipTime) {
  Prepare();
  // The results have to come from the same peer that the child names below.
  sessions.set_peer(kPeer);
  sv::ServiceRequest request = Request(kTicket, sv::job_type::kMultiSession, 0, 17, 17);
  request.child_count = 1;
  request.children[0].kind = sv::kChildOnPeerResult;
  request.children[0].peer = kPeer;
  // In chip ticks: 384,000 at 38.4 a microsecond is 10 ms after the result.
  request.children[0].start_offset = 384'000;
  request.children[0].uncertainty = 10;
  request.children[0].parameters[16] = 0x11;
  request.children[0].parameters[17] = 0x40;
  ASSERT_EQ(Command(sv::command::kNewServiceRequest, Bytes(request)).status, spu::kOk);
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(Trigger(kTicket, 20'000))).status, spu::kOk);
  // Long enough for at least two results, which the check below insists on; with a single result,
  // one child would prove nothing about repeats.
  RunCheckingIn(700ms);

  ASSERT_GE(sessions.measurements().size(), 2u);
  ASSERT_EQ(sessions.starts().size(), 2u) << "one child, however many results";
  // The child is timed from the first result, not from a later one.
  const RangingSessions::Measurement& result = sessions.measurements()[0];
  EXPECT_EQ(sessions.starts()[1].chip_start, result.chip_time + 384'000);
  EXPECT_NE(sessions.starts()[1].session, sessions.starts()[0].session);

  // The job outlives a job reset.
  ASSERT_EQ(Command(sv::command::kResetJobs).status, spu::kOk);
  AwaitEvent(sv::event_kind::kJobsReset);
  // Stopping by ticket succeeds only because the job is still there after the reset.
  EXPECT_EQ(Command(sv::command::kTriggerStop, Bytes(base::Le<uint16_t>(kTicket))).status,
            spu::kOk);
}

TEST_F(AdvertisementScenario, AnAllowListOfTwentyFiveIsRefused) {
  Prepare();
  std::vector<std::byte> list = Bytes(sv::AllowListHeader{.identifier = 0, .count = 25});
  list.resize(sv::kMostAllowListBytes);
  EXPECT_EQ(Set(sv::property::kAllowList, list).status, spu::kBadArgument);
  // A count that the bytes do not hold.
  list = Bytes(sv::AllowListHeader{.identifier = 0, .count = 24});
  // The header takes 12 bytes and each address 6, so these 72 bytes hold 10 addresses where the
  // count claims 24.
  list.resize(12 + 6 * 10);
  EXPECT_EQ(Set(sv::property::kAllowList, list).status, spu::kBadArgument);
  // 156 bytes hold all 24 addresses, the longest list taken here. The added bytes are zero, so
  // zero addresses do not cause a refusal.
  list.resize(12 + 6 * 24);
  EXPECT_EQ(Set(sv::property::kAllowList, list).status, spu::kOk);
}

}  // namespace
}  // namespace rig

namespace rig {
namespace {

TEST_F(AdvertisementScenario, ABluetoothTimedP2PStartFollowsTheConnectionEvent) {
  Prepare();
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kP2P, 0, 17, 16)))
                .status,
            spu::kOk);
  sv::Trigger trigger = Trigger(kTicket, 30'000);
  trigger.wait_for_bluetooth = 1;
  trigger.event_counter_period = 0;  // the processor's division by 0 gives 0
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(trigger)).status, spu::kOk);
  // Longer than the 30 ms given to the trigger, so a start counted from the command would already
  // have shown up.
  RunCheckingIn(50ms);
  EXPECT_TRUE(sessions.starts().empty()) << "waits for the connection event";

  // Read before SendTiming, because the connection event's time is the base of the expected start
  // and the wait for the event may let time pass.
  const auto [clock, offset] = bluetooth.Clock(board.now());
  const double stamped = clock * 312.5 + offset;
  bluetooth.SendTiming(100);
  const Event start = AwaitEvent(sv::event_kind::kBluetoothStart);
  EXPECT_EQ(U32(start.payload, 4), 1u);
  EXPECT_EQ(U16(start.payload, 8), kTicket);
  // The counter comes back as the 100 that was sent, since a period of 0 adds no events to it.
  EXPECT_EQ(U16(start.payload, 10), 100u);
  RunCheckingIn(50ms);
  ASSERT_EQ(sessions.starts().size(), 1u);
  // The start is brought forward by half the uncertainty, so that the window is centred on 30 ms
  // after the connection event.
  const Time wanted = TrueTimeOfBluetooth(stamped + 30'000 - trigger.uncertainty / 2.0);
  EXPECT_NEAR(MicrosBetween(sessions.starts()[0].true_start, wanted), 0, 4);

  // A counter beyond 16 bits is refused with {9, 14, ticket, EC}.
  ASSERT_EQ(Command(sv::command::kCancelServiceRequest, Bytes(base::Le<uint16_t>(kTicket))).status,
            spu::kOk);
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kP2P, 0, 17, 16)))
                .status,
            spu::kOk);
  // The delay adds 65,535 events to the counter of 1 sent below. The sum, 65,536, is the first
  // value that 16 bits cannot hold, and the notification reports it.
  trigger.delay_us = 65'535'000;
  trigger.event_counter_period = 1;
  ASSERT_EQ(Command(sv::command::kTriggerStart, Bytes(trigger)).status, spu::kOk);
  (void)TakeEvents();
  bluetooth.SendTiming(1);
  const Event refused = AwaitEvent(sv::event_kind::kNotification);
  EXPECT_EQ(refused.payload.size(), sv::kEventBytes);
  EXPECT_EQ(U16(refused.payload, 4), 9u);
  EXPECT_EQ(U16(refused.payload, 6), 14u);
  EXPECT_EQ(U64(refused.payload, 16), 65'536u);
}

}  // namespace
}  // namespace rig

namespace rig {
namespace {

TEST_F(AdvertisementScenario, BeaconJobsStartOnceFromTheirElement) {
  Prepare();
  AllowPeer();
  // Differs from the point-to-share data in the element behind the company bytes, which is what
  // the job has to tell apart.
  const std::vector<uint8_t> beacon{6, 0xFF, 0xFF, 0xFF, 2, 1, 0x00};
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kBeacon,
                                  sv::trigger_event::kBeaconInitiator, 19, 19)))
                .status,
            spu::kOk);
  bluetooth.SendAdvertisement(false, kPeer, PointToShareData(), 37);
  RunCheckingIn(50ms);
  EXPECT_TRUE(sessions.starts().empty()) << "a point-to-share element is not a beacon's";
  bluetooth.SendAdvertisement(false, kPeer, beacon, 37);
  RunCheckingIn(50ms);
  bluetooth.SendAdvertisement(false, kPeer, beacon, 37);
  RunCheckingIn(50ms);
  ASSERT_EQ(sessions.starts().size(), 1u) << "a running initiator ignores the second";
  // The initiator's start carries no chip time, unlike the responder's below, which is held to the
  // advertisement's time.
  EXPECT_EQ(sessions.starts()[0].chip_start, 0u);

  (void)TakeEvents();
  // The second job takes a ticket of its own because the initiator's job has not been cancelled.
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket + 1, sv::job_type::kBeacon,
                                  sv::trigger_event::kBeaconResponder, 19, 19)))
                .status,
            spu::kOk);
  const Event created = AwaitEvent(sv::event_kind::kJobStatus);
  EXPECT_EQ(std::to_integer<uint8_t>(created.payload[6]), sv::job_status::kCreated);
  EXPECT_EQ(U32(created.payload, 7), 5u);
  const auto [clock, offset] = bluetooth.Clock(board.now());
  const double advertised = clock * 312.5 + offset;
  bluetooth.SendAdvertisement(true, kPeer, beacon, 39);
  RunCheckingIn(50ms);
  // The total includes the initiator's one start, so exactly one was added, and index 1 is the
  // responder's.
  ASSERT_EQ(sessions.starts().size(), 2u);
  const Time wanted = TrueTimeOfBluetooth(advertised - 200 - 400 + 18'500);
  EXPECT_NEAR(MicrosBetween(sessions.starts()[1].true_start, wanted), 0, 4);
}

}  // namespace
}  // namespace rig
