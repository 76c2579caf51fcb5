// The proximity service through the host's endpoint 16, with the sensor model: start-up from the
// sensor's memory, feature reports, scanning in the host's mode, and a target nearing and leaving.
#include <cstring>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/hosts/aop/host_ring.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/proximity/tests/proximity_endpoint.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace report = spu::proximity::report;
constexpr std::string_view kEndpoint = ProximityEndpoint::kName;
constexpr uint32_t kKey = ProximityEndpoint::kKey;

class ProximityScenario : public HubScenario {
 protected:
  AopHost::Reply Read(uint8_t id) { return prox.Read(id); }
  uint32_t Write(std::vector<uint8_t> bytes) { return prox.Write(std::move(bytes)); }
  std::vector<spu::proximity::StateReport> States(Duration span) { return prox.States(span); }

  ProximityEndpoint prox{board, aop};
};

TEST_F(ProximityScenario, StartsFromTheSensorMemory) {
  // This board hangs the sensor on the second SCM module's bus.
  EXPECT_TRUE(aop.host().syslog().Contains("Brevant using SCM"));
  const AopHost::Reply version = Read(report::kVersion);
  ASSERT_EQ(version.status, spu::kOk);
  EXPECT_EQ(version.payload.size(), 7u);
  const AopHost::Reply flags = Read(report::kStatusFlags);
  ASSERT_EQ(flags.status, spu::kOk);
  EXPECT_EQ(std::to_integer<int>(flags.payload[1]), spu::proximity::status_flag::kOwnCalibration);
  const AopHost::Reply serial = hub().GetProperty(kEndpoint, kKey, 62);
  ASSERT_EQ(serial.status, spu::kOk);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(serial.payload.data()), serial.payload.size()),
      "FZZ1234567890ABCD");  // 50 is past the alphabet: its last character.
  // The threshold calibration found the module's own step: base 12 + 5.
  EXPECT_EQ(aop.proximity()[102], 17);
}

TEST_F(ProximityScenario, OscillatorTrimBringsTheClockToItsTarget) {
  aop.proximity().set_oscillator_error(0.02);
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  board.RunFor(11s);                   // The trim runs every 10 s while scanning.
  constexpr double kTarget = 13.09e6;  // The multiplier of calibration index 3, in Hz.
  EXPECT_NEAR(aop.proximity().OscillatorHz(), kTarget, kTarget * 0.0052 * 0.75);
  EXPECT_GT(aop.proximity()[52], 64);  // Raised: the clock ran fast.
}

TEST_F(ProximityScenario, SubscriptionsNeedTheirWholeRecordAndAKnownService) {
  std::vector<std::byte> nine(9);
  EXPECT_EQ(hub().Call(kEndpoint, kKey, 32, nine).status, spu::kBadArgument);
  std::vector<std::byte> unknown(10);
  unknown[1] = std::byte{0x40};  // No row of the service table lies there.
  unknown[9] = std::byte{1};
  EXPECT_EQ(hub().Call(kEndpoint, kKey, 32, unknown).status, spu::kBadArgument);
  unknown[0] = std::byte{2};  // Kinds from 2 on are taken and ignored.
  EXPECT_EQ(hub().Call(kEndpoint, kKey, 32, unknown).status, spu::kOk);
}

TEST_F(ProximityScenario, TargetNearsAndLeaves) { prox.ExpectTargetNearsAndLeaves(); }

TEST_F(ProximityScenario, FeatureReportsCheckIdsLengthsAndValues) {
  const std::byte two[] = {std::byte{report::kEceAllowed}, std::byte{0}};
  EXPECT_EQ(hub().Call(kEndpoint, kKey, spu::opcode::kGetReport, two).status, spu::kBadArgument);
  EXPECT_EQ(Read(0x99).status, spu::kUnsupported);
  struct Case {
    std::vector<uint8_t> write;
    uint32_t status;
  } cases[] = {
      {{report::kMode, 4}, spu::kBadArgument},  // Only the service enters mode 4.
      {{report::kMode, 5}, spu::kBadArgument},
      {{report::kMode, 1}, spu::kOk},              // The mode already asked for.
      {{report::kMode, 1, 0}, spu::kBadArgument},  // One byte too many.
      {{report::kLevelFull, 2, 151}, spu::kOk},    // 151 << 2 = 604
      {{report::kLevelFull, 2, 152}, spu::kBadArgument},
      {{report::kLevelEce, 0, 0xFF}, spu::kOk},
      {{report::kStatusContent, 2}, spu::kBadArgument},
      {{report::kRegisterWindow, 250, 8}, spu::kBadArgument},  // It would run past register 255.
      {{report::kRegisterWindow, 108, 4}, spu::kOk},
      {{report::kRegisters, 1, 2, 3, 4}, 0xE00002CF},  // 109 and 110 are the driver's.
      {{report::kRegisterWindow, 40, 2}, spu::kOk},
      {{report::kRegisters, 7, 8}, spu::kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(c.write), c.status) << int(c.write[0]);
  EXPECT_EQ(aop.proximity()[40], 7);
  EXPECT_EQ(aop.proximity()[41], 8);
  const AopHost::Reply level = Read(report::kLevelFull);
  ASSERT_EQ(level.status, spu::kOk);
  EXPECT_EQ(level.payload, (std::vector<std::byte>{std::byte{0x42}, std::byte{2}, std::byte{151}}));
  // Register writes need the host's mode 1.
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  EXPECT_EQ(Write({report::kRegisters, 7, 8}), 0xE00002C4);
}

TEST_F(ProximityScenario, CalibrationBlockNeedsItsMarkerAndSum) {
  std::vector<uint8_t> block(145);
  block[0] = report::kCalibration;
  block[1] = 0x7F;
  block[2] = 0x7A;
  block[3] = 0x00;
  block[4] = 0x03;  // Kind 768.
  unsigned sum = 0;
  for (size_t i = 1; i < block.size(); ++i) sum += block[i];
  block[144] = static_cast<uint8_t>(256 - sum % 256 + 1);  // One off.
  EXPECT_EQ(Write(block), spu::kError);
  namespace flag = spu::proximity::status_flag;
  auto flags = [&] {
    return unsigned{base::Load<uint16_t>(Read(report::kStatusFlags).payload, 1).value_or(0xFFFF)};
  };
  EXPECT_EQ(flags(), flag::kOwnCalibration | flag::kCalibrationHeader | flag::kCalibrationSum);
  block[144] = static_cast<uint8_t>(block[144] - 1);
  EXPECT_EQ(Write(block), spu::kOk);
  EXPECT_EQ(flags(), 0u);  // The host's block is in force.
  const AopHost::Reply derived = Read(report::kDerivedCalibration);
  ASSERT_EQ(derived.status, spu::kOk);
  EXPECT_EQ(derived.payload.size(), 89u);
  EXPECT_EQ(std::to_integer<int>(derived.payload[1 + 85]), 2);  // Kind 768 fits a line.
}

TEST_F(ProximityScenario, StandbyAfterAReportedTargetSendsALastClearState) {
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  board.RunFor(1s);
  aop.proximity().set_target(40, 3000);
  const auto near = States(300ms);
  ASSERT_FALSE(near.empty());
  ASSERT_NE(near.back().state.get(), 0);
  ASSERT_EQ(Write({report::kEventMask, 0}), spu::kOk);
  ASSERT_EQ(Write({report::kMode, 0}), spu::kOk);
  const auto last = States(200ms);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].state.get(), 0);
  EXPECT_EQ(last[0].distance.get(), 300);
  EXPECT_TRUE(aop.proximity().standby());
  const unsigned measured = aop.proximity().measurements();
  board.RunFor(500ms);
  EXPECT_EQ(aop.proximity().measurements(), measured);
}

// The handset's face covered: the sensor sees an object at contact until the cover goes, and then
// the scene it saw before.
TEST_F(ProximityScenario, ACoverIsAnObjectAtContactUntilItGoes) {
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  board.RunFor(1s);
  aop.proximity().Cover(true);
  const auto covered = States(300ms);
  ASSERT_FALSE(covered.empty());
  EXPECT_EQ(covered.back().state.get(), 1);
  EXPECT_LE(covered.back().distance.get(), 5);
  aop.proximity().Cover(false);
  const auto gone = States(500ms);
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone.back().state.get(), 0);
  EXPECT_EQ(gone.back().distance.get(), 300);
}

// The projector's stand-in at 30 Hz, open 60 % of each period: scans go into its windows, and
// they still yield reports.
TEST_F(ProximityScenario, ScansKeepToTheProjectorsWindows) {
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  board.RunFor(200ms);
  const Time enabled = board.now();
  ASSERT_EQ(Write({report::kCoexistenceTest, 1, 0, 30, 60}), spu::kOk);
  const Time answered = board.now();
  const size_t before = aop.proximity().measurement_times().size();
  hub().TakeReports(kEndpoint);
  ASSERT_EQ(Write({report::kEveryScan, 1}), spu::kOk);
  const auto states = States(1s);
  EXPECT_GE(states.size(), 10u);
  const auto& times = aop.proximity().measurement_times();
  const Duration period = std::chrono::microseconds(33'333);
  const Duration open = std::chrono::microseconds(19'999);
  unsigned inside = 0;
  for (size_t i = before; i < times.size(); ++i) {
    const auto [start, finish] = times[i];
    if (start < enabled + 100ms) continue;  // A scan that was under way when the session began.
    const Duration from_early = (start - enabled) % period;
    const Duration from_late = (start - answered) % period;
    EXPECT_LE(from_early + (finish - start), open + (answered - enabled)) << i;
    EXPECT_GE(from_late.count(), 0) << i;
    ++inside;
  }
  EXPECT_GE(inside, 10u);
  // A rate of 0 would give windows of no length.
  EXPECT_EQ(Write({report::kCoexistenceTest, 1, 0, 0, 60}), spu::kError);
  EXPECT_EQ(Write({report::kCoexistenceTest, 1, 0, 30, 100}), spu::kError);
}

// A session of an unknown type is not taken; a second session with the same period is ignored,
// and one with another period starts again.
TEST_F(ProximityScenario, ProjectorSessionsAreTakenOnceAndNeedAKnownType) {
  auto snapshot = [&] {
    return base::Load<spu::proximity::CoexistenceSnapshot>(
               Read(report::kCoexistenceSnapshot).payload, 1)
        .value_or(spu::proximity::CoexistenceSnapshot{});
  };
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  ASSERT_EQ(Write({report::kCoexistenceTest, 1, 2, 30, 60}), spu::kOk);
  board.RunFor(50ms);
  EXPECT_EQ(snapshot().session_on, 0);
  ASSERT_EQ(Write({report::kCoexistenceTest, 1, 1, 30, 60}), spu::kOk);
  board.RunFor(50ms);
  const auto first = snapshot();
  EXPECT_EQ(first.session_on, 1);
  EXPECT_EQ(first.session_type, 1);
  ASSERT_EQ(Write({report::kCoexistenceTest, 1, 1, 30, 60}), spu::kOk);
  board.RunFor(50ms);
  EXPECT_EQ(snapshot().session_on_time.get(), first.session_on_time.get());
  ASSERT_EQ(Write({report::kCoexistenceTest, 1, 1, 20, 60}), spu::kOk);
  board.RunFor(50ms);
  EXPECT_GT(snapshot().session_on_time.get(), first.session_on_time.get());
}

// The camera's projector announces its sessions on the face-depth link, as the camera writes them
// into the link's inbound ring.
TEST_F(ProximityScenario, TheCamerasProjectorSessionsReachTheScanner) {
  namespace link = spu::camera_link;
  constexpr uint32_t kRingSize = 0x4000, kInterruptLine = 22, kFaceDepthIndex = 0x10000009;
  const HostBuffer outbound = aop.host().Allocate(kRingSize);
  const HostBuffer inbound = aop.host().Allocate(kRingSize);
  link::IspRingConfig config{};
  config.link = static_cast<uint32_t>(link::Link::kFaceDepth);
  config.doorbell_address = 0x2'2B44'C000 + 0x80;
  config.doorbell_value = 1;
  config.outbound_address = outbound.address;
  config.outbound_size = kRingSize;
  config.interrupt = kInterruptLine;
  config.inbound_address = inbound.address;
  config.inbound_size = kRingSize;
  ASSERT_EQ(hub().SetProperty("misc", 1, link::property::kRings, Bytes(config)).status, spu::kOk);
  const link::LinkValue on{static_cast<uint32_t>(link::Link::kFaceDepth), 1};
  ASSERT_EQ(hub().SetProperty("misc", 1, link::property::kStreaming, Bytes(on)).status, spu::kOk);

  // The snapshot is taken at each scan's start.
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  HostRing ring(inbound.bytes);
  const auto announce = [&](uint8_t event, uint32_t length) {
    spu::proximity::HalvexPacket packet{};
    packet.time = std::chrono::duration_cast<std::chrono::microseconds>(board.now()).count();
    packet.session_type = 1;
    packet.event = event;
    packet.length = length;
    std::vector<std::byte> message(16 + sizeof(SPUReportHeader));
    message[0] = std::byte{SPUMessageHeader::kFormat};
    SPUReportHeader header;
    header.length = sizeof(packet);
    header.flags = 0;
    header.type = spu::proximity::HalvexPacket::kReportType;
    std::memcpy(message.data() + 16, &header, sizeof header);
    for (const std::byte b : Bytes(packet)) message.push_back(b);
    ASSERT_TRUE(ring.Write(message, kFaceDepthIndex));
    aop.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kInterruptLine));
    board.RunFor(30ms);
  };
  auto snapshot = [&] {
    return base::Load<spu::proximity::CoexistenceSnapshot>(
               Read(report::kCoexistenceSnapshot).payload, 1)
        .value_or(spu::proximity::CoexistenceSnapshot{});
  };
  announce(spu::proximity::HalvexPacket::kSessionOn, 33'333);
  EXPECT_EQ(snapshot().session_on, 1);
  EXPECT_EQ(snapshot().session_type, 1);
  announce(spu::proximity::HalvexPacket::kWindowOpen, 20'000);
  EXPECT_EQ(snapshot().window_open, 1);
  announce(spu::proximity::HalvexPacket::kSessionOff, 0);
  EXPECT_EQ(snapshot().session_on, 0);
}

// Each host mode scans at its own period, start to start; mode 1 keeps the sensor awake but idle.
TEST_F(ProximityScenario, EachModeScansAtItsPeriod) {
  struct Case {
    uint8_t mode;
    int64_t period_us;  // 0: no scanning
  } cases[] = {{2, 50'000}, {3, 16'667}, {6, 333'333}, {7, 16'667}, {15, 16'667}, {1, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(Write({report::kMode, c.mode}), spu::kOk);
    board.RunFor(400ms);  // Past the first scans of the new mode.
    const size_t before = aop.proximity().measurement_times().size();
    board.RunFor(2s);
    const auto& times = aop.proximity().measurement_times();
    if (c.period_us == 0) {
      EXPECT_EQ(times.size(), before) << int(c.mode);
      EXPECT_FALSE(aop.proximity().standby());
      continue;
    }
    ASSERT_GE(times.size(), before + 3) << int(c.mode);
    for (size_t i = before + 1; i < times.size(); ++i) {
      const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(times[i].first -
                                                                             times[i - 1].first);
      EXPECT_NEAR(gap.count(), c.period_us, 200) << int(c.mode) << " scan " << i;
    }
  }
}

// The service's own modes: a target seen in mode 3 moves it to the triggered mode 4, which scans
// every 13,333 µs, and losing the target returns it to mode 3. Every state report names its mode
// and takes the next sequence number.
TEST_F(ProximityScenario, ATargetTriggersModeFourAndItsLossReturnsToThree) {
  ASSERT_EQ(Write({report::kEveryScan, 1}), spu::kOk);
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  const auto empty = States(1s);
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(empty.back().mode, 3);
  for (size_t i = 1; i < empty.size(); ++i)
    EXPECT_EQ(uint8_t(empty[i].header.sequence), uint8_t(empty[i - 1].header.sequence + 1)) << i;
  EXPECT_EQ(empty.back().header.status.get() & 0xFF, 3u);  // The status word's current mode.
  aop.proximity().set_target(30, 3000);
  const size_t before = aop.proximity().measurement_times().size();
  const auto near = States(300ms);
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(near.back().mode, 4);
  EXPECT_EQ(near.back().state.get(), 1);  // Mode 4's class.
  const auto& times = aop.proximity().measurement_times();
  ASSERT_GE(times.size(), before + 4);
  const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(
      times[times.size() - 1].first - times[times.size() - 2].first);
  EXPECT_NEAR(gap.count(), 13'333, 200);
  aop.proximity().set_target(std::nullopt);
  const auto gone = States(1s);
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone.back().mode, 3);
  EXPECT_EQ(gone.back().state.get(), 0);
}

// A scan whose start the sensor refuses is tried again a period later, not only at the next mode
// change; the refusal counts as a bus failure.
TEST_F(ProximityScenario, AFailedScanStartIsTriedAgain) {
  ASSERT_EQ(Write({report::kMode, 3}), spu::kOk);
  board.RunFor(100ms);
  const AopHost::Reply before = Read(report::kErrorCounters);
  aop.proximity().RefuseWriteTo(112);  // The start: {SPAD byte, 22} to 112 and 113.
  board.RunFor(20ms);
  const unsigned measured = aop.proximity().measurements();
  board.RunFor(200ms);
  EXPECT_GE(aop.proximity().measurements(), measured + 8);
  const AopHost::Reply after = Read(report::kErrorCounters);
  ASSERT_EQ(after.payload.size(), 9u);
  EXPECT_EQ(base::Load<uint16_t>(after.payload, 3).value_or(0),
            base::Load<uint16_t>(before.payload, 3).value_or(0) + 1);
}

}  // namespace
}  // namespace rig
