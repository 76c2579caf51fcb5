// Device motion as the host sees it: "devmotion6"'s reports and fast path against the rigid-body
// world's truth, for a handset that rests and then turns about its screen's normal.
#include <array>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/opcodes.h"

namespace rig {
namespace {

// Switches on a simulated motion endpoint through property 0, lets the board's clock run and
// compares what comes out with the truth of a scripted world. Reports are decoded into samples
// keyed by hub time stamp, and that same stamp picks the moment of truth to compare with. Reading
// the reports empties the queue, so a test that needs a clean window throws the earlier samples
// away first. Other tests cover the shared-memory path, how long the filter's state survives, and
// which intervals and commands are accepted.
constexpr uint32_t kDeviceMotion6 = 0x10000016;
constexpr uint16_t kCommand = 32;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr uint16_t kFilterValid = 1 << 8;

/// x, y, z, w as the samples carry them.
struct Attitude {
  double x, y, z, w;
};

struct Sample {
  uint16_t status;
  Attitude attitude;
  MotionWorld::Vector user;  ///< g.
};

// Any other length or first byte gives nullopt. The size check also lets the loads below use
// value() unconditionally: the last float starts at 48 and ends at 52, the payload's end.
std::optional<Sample> Decode(std::span<const std::byte> payload) {
  if (payload.size() != 52 || payload[0] != std::byte{3}) return std::nullopt;
  auto f = [&](size_t offset) { return double(base::Load<float>(payload, offset).value()); };
  return Sample{.status = base::Load<uint16_t>(payload, 1).value(),
                .attitude = {f(12), f(16), f(20), f(24)},
                .user = {f(40), f(44), f(48)}};
}

/// The world's up in body coordinates, for a body-to-world rotation.
MotionWorld::Vector UpInBody(double x, double y, double z, double w) {
  // The third row of the rotation matrix.
  return {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)};
}

double Angle(const MotionWorld::Vector& a, const MotionWorld::Vector& b) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // Rounding can push the cosine of two parallel vectors just past 1, where acos would give NaN,
  // hence the clamp.
  return std::acos(std::clamp(dot / (na * nb), -1.0, 1.0)) * kDegreesPerRadian;
}

// Compares only where each attitude puts up, so a difference in heading adds nothing. The truth's
// quaternion has w first, hence the reordered indices.
double Tilt(const Attitude& q, const MotionWorld::Truth& truth) {
  const auto& t = truth.attitude;
  return Angle(UpInBody(q.x, q.y, q.z, q.w), UpInBody(t[1], t[2], t[3], t[0]));
}

/// Heading about the world's vertical, degrees.
double Heading(double x, double y, double z, double w) {
  return std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * kDegreesPerRadian;
}

// Brings a difference of headings into -180 to 180: from 150° to -120° is -270, which becomes the
// 90° really turned.
double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

class DeviceMotionScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    start_ = board.now();
    // The script has to start at the board's present time, or its phases would not line up with
    // the tests' runs. It rests to 3 s, turns at 45° per second to 5 s and rests again.
    aop.world().Restart(start_);
    aop.world().Rest(3s).Turn({0, 0, 1}, 90, 45).Rest(1s);
  }

  AopHost::Reply SetInterval(uint32_t interval) {
    return hub().SetProperty("devmotion6", kDeviceMotion6, 0, Bytes(interval));
  }
  uint32_t Interval() { return U32(hub().GetProperty("devmotion6", kDeviceMotion6, 0).payload); }

  /// The samples reported so far, by their hub time stamp in µs.
  std::map<uint64_t, Sample> Samples() {
    std::map<uint64_t, Sample> samples;
    for (const AopHost::Report& report : hub().TakeReports("devmotion6")) {
      if (report.type != 196) continue;
      // Undecodable reports are dropped without a failure, so the tests rely on their sample
      // counts to notice them. Of two samples with one time stamp, emplace keeps the first.
      if (std::optional<Sample> sample = Decode(report.payload))
        samples.emplace(report.timestamp, *sample);
    }
    return samples;
  }
  /// The world's truth at a hub time stamp.
  MotionWorld::Truth TruthAt(uint64_t timestamp) {
    return aop.world().At(Time(std::chrono::microseconds(timestamp)));
  }

  Time start_{};
};

TEST_F(DeviceMotionScenario, TiltTurnAndUserAccelerationFollowTheWorld) {
  ASSERT_EQ(SetInterval(10'000).status, 0u);
  EXPECT_EQ(Interval(), 10'000u);
  board.RunFor(3s);
  const std::map<uint64_t, Sample> rest = Samples();
  // Nominally 300 samples in 3 s, less some for start-up. It must be an ASSERT, because the code
  // below steps back two entries from the end.
  ASSERT_GT(rest.size(), 200u);
  // Every other 200 Hz sample.
  const auto last = std::prev(rest.end());
  EXPECT_NEAR(double(last->first - std::prev(last)->first), 10'000, 100);
  size_t valid = 0;
  for (const auto& [time, sample] : rest) {
    if ((sample.status & kFilterValid) == 0) continue;
    ++valid;
    EXPECT_LT(std::hypot(sample.user[0], sample.user[1], sample.user[2]), 0.02) << time;
    EXPECT_LT(Tilt(sample.attitude, TruthAt(time)), 1.0) << time;
  }
  // The loop skips samples whose filter is not valid yet, so without this count it could pass
  // having compared nothing.
  EXPECT_GT(valid, 200u);

  const Attitude& q0 = last->second.attitude;
  const auto& t0 = TruthAt(last->first).attitude;
  // The filter's zero of heading need not be the world's. Both headings are therefore taken from
  // the last sample at rest, and only the turn since then is compared.
  const double heading0 = Heading(q0.x, q0.y, q0.z, q0.w);
  const double truth0 = Heading(t0[1], t0[2], t0[3], t0[0]);
  board.RunFor(3s);
  const std::map<uint64_t, Sample> turn = Samples();
  ASSERT_GT(turn.size(), 250u);
  double largest_turn = 0.0;
  for (const auto& [time, sample] : turn) {
    const MotionWorld::Truth truth = TruthAt(time);
    const auto& q = sample.attitude;
    const auto& t = truth.attitude;
    const double turned = Wrapped(Heading(q.x, q.y, q.z, q.w) - heading0);
    const double truly = Wrapped(Heading(t[1], t[2], t[3], t[0]) - truth0);
    EXPECT_NEAR(turned, truly, 1.0) << time;
    EXPECT_LT(Tilt(q, truth), 1.0) << time;
    largest_turn = std::max(largest_turn, std::fabs(truly));
  }
  // Taken from the truth, this shows that the window covered the whole turn; the loop has already
  // tied the reported turn to it.
  EXPECT_NEAR(largest_turn, 90.0, 0.5);
}

TEST_F(DeviceMotionScenario, TheFastPathCarriesEverySampleAt200Hz) {
  const HostBuffer buffer = aop.host().Allocate(16 * 1024);
  spu::wire::AttachClient attach{};
  attach.client_id = 0x5A5A;
  attach.kind = spu::wire::AttachClient::kWithPingPongBuffer;
  attach.address = buffer.address;
  attach.size = 16 * 1024;
  attach.block_size = 52;
  ASSERT_EQ(
      hub().Call("devmotion6", kDeviceMotion6, spu::opcode::kAttachClient, Bytes(attach)).status,
      0u);
  // Active but not streaming: a still handset needs no gyro, and so gives no samples.
  board.RunFor(1s);
  // The buffer's first word holds the offset of the latest block, and 0 means that none has been
  // written.
  EXPECT_EQ(base::Load<uint32_t>(buffer.bytes).value(), 0u);
  ASSERT_EQ(SetInterval(10'000).status, 0u);
  board.RunFor(1s);
  (void)Samples();
  std::vector<uint64_t> times;
  // Polling each millisecond sees a 5 ms sample about five times, so a time stamp equal to the
  // last one is skipped. A block is an 8-byte time stamp, a 4-byte length and then the payload: 12
  // + 52 = 64 bytes.
  for (int i = 0; i < 2000; ++i) {
    board.RunFor(1ms);
    const uint32_t offset = base::Load<uint32_t>(buffer.bytes).value();
    if (offset == 0) continue;
    const uint64_t time = base::Load<uint64_t>(buffer.bytes, offset).value();
    ASSERT_EQ(base::Load<uint32_t>(buffer.bytes, offset + 8).value(), 52u);
    ASSERT_EQ(buffer.bytes[offset + 12], std::byte{3});
    if (times.empty() || times.back() != time) times.push_back(time);
  }
  // 2 s at 200 Hz is 400 samples. A missed one would show below as a step of about 10,000 µs.
  ASSERT_GT(times.size(), 390u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(double(times[i] - times[i - 1]), 5000, 200);
  // The endpoint has every other one.
  const std::map<uint64_t, Sample> reported = Samples();
  // About 400 fast samples against 200 reports. The endpoint's queue was emptied just before the
  // polling began, so both counts cover the same 2 s.
  EXPECT_NEAR(double(reported.size()), times.size() / 2.0, 2.0);

  const std::vector<std::byte> status = hub().GetProperty("devmotion6", kDeviceMotion6, 57).payload;
  ASSERT_EQ(status.size(), 21u);
  EXPECT_EQ(status[0], std::byte{2});
  EXPECT_EQ(status[9], std::byte{'1'}) << "bit 8: the filter is valid";
  // Three characters from 17 on: a dash and the number of attached clients in two digits.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&status[17]), 3), "-01");
  EXPECT_EQ(
      hub()
          .Call("devmotion6", kDeviceMotion6, spu::opcode::kDetachClient, Bytes(uint64_t{0x5A5A}))
          .status,
      0u);
}

TEST_F(DeviceMotionScenario, SixteenFastPathClientsStayDenseAsOneLeaves) {
  const auto attach = [&](uint64_t id, const HostBuffer& buffer) {
    spu::wire::AttachClient request{};
    request.client_id = id;
    request.kind = spu::wire::AttachClient::kWithPingPongBuffer;
    request.address = buffer.address;
    request.size = 4096;
    request.block_size = 52;
    return hub().Call("devmotion6", kDeviceMotion6, spu::opcode::kAttachClient, Bytes(request));
  };
  const auto detach = [&](uint64_t id) {
    return hub().Call("devmotion6", kDeviceMotion6, spu::opcode::kDetachClient, Bytes(id));
  };
  const auto count = [&] {
    const std::vector<std::byte> text = hub().GetProperty("devmotion6", kDeviceMotion6, 57).payload;
    return text.size() == 21 ? std::string(reinterpret_cast<const char*>(&text[17]), 3) : "";
  };
  std::vector<HostBuffer> buffers;
  for (uint64_t id = 1; id <= 17; ++id) buffers.push_back(aop.host().Allocate(4096));
  for (uint64_t id = 1; id <= 16; ++id) ASSERT_EQ(attach(id, buffers[id - 1]).status, 0u) << id;
  EXPECT_EQ(attach(17, buffers[16]).status, 0xE00002D5u);
  EXPECT_EQ(count(), "-16");
  // Client 3 leaves from the middle, and before streaming starts. Its buffer has therefore never
  // been written, which is why an offset of 0 can later prove that nothing reached it, while 4 to
  // 16 must still be served.
  EXPECT_EQ(detach(3).status, 0u);
  EXPECT_EQ(count(), "-15");
  EXPECT_EQ(U32(hub().GetProperty("devmotion6", kDeviceMotion6, 81).payload), 128u);

  ASSERT_EQ(SetInterval(10'000).status, 0u);
  board.RunFor(1s);
  for (uint64_t id = 1; id <= 16; ++id) {
    const uint32_t offset = base::Load<uint32_t>(buffers[id - 1].bytes).value();
    if (id == 3) {
      EXPECT_EQ(offset, 0u) << "a detached client gets nothing";
    } else {
      EXPECT_NE(offset, 0u) << "client " << id << " lost its samples";
    }
  }
}

TEST_F(DeviceMotionScenario, AClientBackWithinTenSecondsKeepsItsFilter) {
  // Looks at the first sample since the last read and empties the queue. No samples at all gives
  // false, so a true result also shows that reports are flowing.
  const auto first_valid = [&] {
    const std::map<uint64_t, Sample> samples = Samples();
    return !samples.empty() && (samples.begin()->second.status & kFilterValid) != 0;
  };
  ASSERT_EQ(SetInterval(10'000).status, 0u);
  board.RunFor(2s);
  (void)Samples();
  ASSERT_EQ(SetInterval(0).status, 0u);
  board.RunFor(5s);
  EXPECT_TRUE(Samples().empty()) << "reports stop with the interval";
  ASSERT_EQ(SetInterval(10'000).status, 0u);
  board.RunFor(100ms);
  EXPECT_TRUE(first_valid());
  ASSERT_EQ(SetInterval(0).status, 0u);
  board.RunFor(11s);
  ASSERT_EQ(SetInterval(10'000).status, 0u);
  board.RunFor(100ms);
  EXPECT_FALSE(first_valid()) << "a fresh filter starts uninitialised";
}

TEST_F(DeviceMotionScenario, OnlyANewBiasCorrectionSettingStartsAFreshFilter) {
  const auto configure = [&](uint8_t always_on, uint8_t correction) {
    const std::array<std::byte, 3> command{std::byte{2}, std::byte{always_on},
                                           std::byte{correction}};
    return hub().Call("devmotion6", kDeviceMotion6, kCommand, command).status;
  };
  const auto first_valid = [&] {
    const std::map<uint64_t, Sample> samples = Samples();
    return !samples.empty() && (samples.begin()->second.status & kFilterValid) != 0;
  };
  ASSERT_EQ(SetInterval(10'000).status, 0u);
  board.RunFor(2s);
  (void)Samples();
  // The correction byte stays at 0 here and changes to 1 only in the next call, so the two effects
  // can be told apart. The interval runs on throughout.
  ASSERT_EQ(configure(1, 0), 0u);
  board.RunFor(100ms);
  EXPECT_TRUE(first_valid()) << "always-on alone keeps the filter";
  ASSERT_EQ(configure(1, 1), 0u);
  board.RunFor(100ms);
  EXPECT_FALSE(first_valid()) << "the correction setting starts afresh";
}

TEST_F(DeviceMotionScenario, IntervalsAreDecimatedFromTheGyroRate) {
  struct Case {
    uint32_t written, reads;
  };
  // The reading is the written value divided by 5,000, rounded down, kept within 1 to 255 and
  // multiplied back. 4,999 gives 0, raised to 1; 9,999 gives 1; 3,600,000,000 gives 720,000, cut
  // to 255, or 1,275,000 µs. One µs more is still accepted with status 0 but reads back as 0.
  for (const Case& c : {Case{4'999, 5'000}, Case{9'999, 5'000}, Case{10'000, 10'000},
                        Case{3'600'000'000, 255 * 5'000}, Case{3'600'000'001, 0}}) {
    ASSERT_EQ(SetInterval(c.written).status, 0u);
    EXPECT_EQ(Interval(), c.reads) << c.written;
  }
  EXPECT_EQ(hub().SetProperty("devmotion6", kDeviceMotion6, 0, Bytes(uint16_t{1})).status,
            0xE00002C2u);
  EXPECT_EQ(hub().SetProperty("devmotion6", kDeviceMotion6, 1, Bytes(uint32_t{1})).status,
            0xE00002C7u);
}

TEST_F(DeviceMotionScenario, CommandsAreCheckedByLength) {
  struct Case {
    std::vector<std::byte> command;
    uint32_t status;
  };
  const auto bytes = [](std::initializer_list<uint8_t> list) {
    std::vector<std::byte> out;
    for (uint8_t b : list) out.push_back(std::byte{b});
    return out;
  };
  // Code 1 is taken with five bytes and code 2 with three, the code included. The short commands,
  // the lone code 3 and the empty command share one refusal status.
  for (const Case& c :
       {Case{bytes({1, 0, 0, 0, 0}), 0}, Case{bytes({1, 0}), 0xE00002C7}, Case{bytes({2, 1, 0}), 0},
        Case{bytes({2, 1}), 0xE00002C7}, Case{bytes({3}), 0xE00002C7}, Case{{}, 0xE00002C7}}) {
    EXPECT_EQ(hub().Call("devmotion6", kDeviceMotion6, kCommand, c.command).status, c.status)
        << c.command.size();
  }
  const AopHost::Reply descriptor =
      hub().Call("devmotion6", kDeviceMotion6, spu::opcode::kGetReportDescriptor);
  ASSERT_EQ(descriptor.status, 0u);
  ASSERT_EQ(descriptor.payload.size(), 21u);
  EXPECT_EQ(descriptor.payload[4], std::byte{5}) << "the usage is the instance id";
  EXPECT_EQ(descriptor.payload[17], std::byte{0x5C}) << "a 92-byte report";
}

}  // namespace
}  // namespace rig
