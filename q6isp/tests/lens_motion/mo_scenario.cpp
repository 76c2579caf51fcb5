// The motion-capture filter against the hub's model: motion samples of a known turn arrive as
// their truth widened, counted and checked for sequence and interval; the rate, I2C and Halvex
// exchanges each get their own reply, and a late reply is not taken for the next request's.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/hosts/camera/hub_peer.h"
#include "rig/hosts/camera/link_doorbells.h"
#include "zizov/wire/camera_link.h"

namespace {

using namespace std::chrono_literals;
using Link = rig::HubPeer::Link;
namespace cam = spu::camera_link;

constexpr char kFilter[] = "FlowMotionCaptureAOP";
constexpr uint32_t kRingSize = 16 * 1024;
constexpr uint32_t kDoorbell = 0x0D40'0020, kDoorbellValue = 0x5A;

float Float(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }
double Double(uint64_t bits) { return std::bit_cast<double>(bits); }

class MotionLink : public lens_motion::LensMotionScenario {
 protected:
  /// Boots, lays out the link's rings and sets them up as the host's 0x4603 does.
  void SetUpLink(Link link, uint16_t format = rig::HubPeer::kFormat) {
    const uint32_t a = host.memory().Allocate(kRingSize), b = host.memory().Allocate(kRingSize);
    hub.CreateLink(link, {.to_camera = a,
                          .from_camera = b,
                          .size = kRingSize,
                          .doorbell = kDoorbell + 0x100 * static_cast<uint32_t>(link),
                          .format = format});
    const uint64_t endpoint = static_cast<uint64_t>(link);
    ASSERT_EQ(
        Step("moring", endpoint | uint64_t{kRingSize} << 8, uint64_t{a} << 32 | b,
             uint64_t{kDoorbell + 0x100 * static_cast<uint32_t>(link)} << 32 | kDoorbellValue),
        0u);
  }
  std::string FilterInfo() { return debug.Info(kFilter); }
  /// `count` samples, each followed by `gap`.
  void Samples(const rig::MotionWorld& world, int count, rig::Duration gap) {
    for (int i = 0; i < count; ++i) {
      hub.SendMotionSample(world);
      board.RunFor(gap);
    }
  }
  float Interval(uint64_t which) { return Float(Step("mocount", which)); }

  rig::LinkDoorbells doorbells{camera};
  rig::HubPeer hub{camera, doorbells};
};

TEST_F(MotionLink, SamplesOfATurnArriveAsTheirTruthAndAreCheckedInOrder) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Turn({0, 0, 1}, 30, 30);  // 30 degrees at 30°/s: the 200th sample, at 1 s, sees 30°.
  hub.SendMotion(world, 5ms);
  board.RunFor(1000ms + 2ms);
  hub.StopMotion();

  const std::string info = FilterInfo();
  EXPECT_NE(info.find("receivedFrames is 200\n"), std::string::npos) << info;
  EXPECT_NE(info.find("frameSkipped is 0\n"), std::string::npos);
  EXPECT_NE(info.find("packetErrStat is 0\n"), std::string::npos);
  EXPECT_NEAR(Interval(3), 5000.0f, 20.0f);
  EXPECT_NEAR(Interval(4), 5000.0f, 20.0f);
  // The newest record: decoded, the f32 of (cos 15°, 0, 0, sin 15°) widened exactly.
  const double half = 15.0 * std::numbers::pi / 180.0;
  EXPECT_EQ(Step("molast", 0), 2u);
  EXPECT_EQ(Double(Step("molast", 1)), static_cast<double>(static_cast<float>(std::cos(half))));
  EXPECT_EQ(Double(Step("molast", 2)), 0.0);
  EXPECT_EQ(Double(Step("molast", 4)), static_cast<double>(static_cast<float>(std::sin(half))));
  // No consumer got anything before a channel started.
  EXPECT_EQ(Step("mosink", 0), 0u);

  ASSERT_EQ(Step("mostart"), 0u);
  Samples(world, 10, 5ms);
  EXPECT_EQ(Step("mosink", 0), 10u);
  const std::string pipe = debug.Info("Motion2LensController0");
  EXPECT_NE(pipe.find("posted = 10\n"), std::string::npos) << pipe;
  EXPECT_EQ(Step("mosink", 8), Step("molast", 7)) << "each consumer gets the newest record";

  // A gap: one sequence number skipped.
  hub.SetNextSequence(static_cast<uint16_t>(hub.next_sequence() + 1));
  Samples(world, 1, 5ms);
  EXPECT_EQ(Step("mocount", 1), 1u);
  EXPECT_EQ(Step("mocount", 2), 1u);
  EXPECT_NE(log().find("Lost one sample here"), std::string::npos);
  // A 12 ms pause, then two samples 1 ms apart: one error each, at their intervals.
  Samples(world, 1, 12ms);
  Samples(world, 1, 5ms);
  EXPECT_EQ(Step("mocount", 2), 2u);
  EXPECT_NEAR(Interval(4), 12000.0f, 20.0f);
  Samples(world, 1, 1ms);
  Samples(world, 1, 5ms);
  EXPECT_EQ(Step("mocount", 2), 3u);
  EXPECT_NEAR(Interval(3), 1000.0f, 20.0f);
  EXPECT_EQ(Step("mocount", 1), 1u);

  // The filter's task asked for 4,096 bytes and keeps a quarter of them.
  const std::optional<task_stacks::Task> task = task_stacks::Find(debug.Info("TaskPool"), kFilter);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 4096u);
  if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used;
  RecordProperty("motion_capture_stack_used", std::to_string(task->used));
}

// A shorter sample leaves the fields it lacks zero: 82 bytes have no rates, 78 no acceleration
// either.
TEST_F(MotionLink, AShortSampleDecodesOnlyTheFieldsItCarries) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Turn({0, 0, 1}, 90, 30);
  const float rate = static_cast<float>(30.0 * std::numbers::pi / 180.0);
  struct Case {
    uint8_t length;
    float accelerationZ;
    uint64_t flags;
    float rotationZ;
  };
  for (const Case& c :
       {Case{94, 1.0f, 1, rate}, Case{82, 1.0f, 1, 0.0f}, Case{78, 0.0f, 0, 0.0f}}) {
    SCOPED_TRACE(int{c.length});
    hub.SetSampleLength(c.length);
    Samples(world, 1, 5ms);
    EXPECT_EQ(Step("molast", 0), 2u);
    EXPECT_NEAR(Float(Step("molast", 13)), c.accelerationZ, 1e-6);
    EXPECT_EQ(Step("molast", 14), c.flags);
    EXPECT_NEAR(Float(Step("molast", 15)), c.rotationZ, 1e-6);
    EXPECT_NEAR(Float(Step("molast", 12)), 1.0f, 1e-6) << "gravity is in every sample";
  }
}

TEST_F(MotionLink, AnOlderRingWrapsItsSequenceAndDropsABadChecksum) {
  Boot();
  SetUpLink(Link::kMotion, rig::HubPeer::kLegacyFormat);
  rig::MotionWorld world(board.now());
  world.Rest(2s);
  ASSERT_EQ(Step("mostart"), 0u);
  hub.SetNextSequence(253);
  hub.SendMotion(world, 5ms);
  board.RunFor(30ms);  // 253, 254, 255, 0, 1, 2.
  EXPECT_EQ(Step("mocount", 1), 0u) << "255 to 0 is no gap";
  EXPECT_EQ(Step("mocount", 2), 0u);
  const uint64_t skipped = Step("mocount", 1);
  hub.Corrupt(true);
  board.RunFor(5ms);
  hub.StopMotion();
  board.RunFor(5ms);
  EXPECT_EQ(Step("mocount", 2), 1u);
  EXPECT_EQ(Step("mocount", 1), skipped);
  EXPECT_NE(log().find("Got a bad packet here"), std::string::npos);
}

TEST_F(MotionLink, APingComesBackAsItsReplyWithTheCameraTime) {
  Boot();
  SetUpLink(Link::kMotion);
  const std::byte data[] = {std::byte{'h'}, std::byte{'i'}};
  hub.Ping(Link::kMotion, data);
  board.RunFor(2ms);
  ASSERT_FALSE(hub.log().empty());
  const rig::HubPeer::CameraRecord& reply = hub.log().back();
  EXPECT_EQ(reply.message.type, cam::type::kPingReply);
  EXPECT_EQ(reply.message.report_class, spu::ReportClass::kReply);
  EXPECT_EQ(reply.key, cam::key::kMotion);
  EXPECT_EQ(reply.length, 40u + sizeof data) << "at the ping's own length";
  const uint64_t micros =
      std::chrono::duration_cast<std::chrono::microseconds>(board.now()).count();
  EXPECT_LE(reply.message.timestamp, micros);
  EXPECT_GE(reply.message.timestamp + 2000, micros);
}

TEST_F(MotionLink, RateRequestsWaitForTheirReplyWhileSamplesFlow) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Rest(3s);
  hub.SendMotion(world, 5ms);
  board.RunFor(20ms);
  hub.AnswerRate(0, std::nullopt, 20ms);
  const uint64_t before = Step("mocount", 0);
  EXPECT_EQ(Step("morate", 0, 2500), uint64_t{2500} << 32);
  EXPECT_GE(Step("mocount", 0), before + 4);
  EXPECT_EQ(Step("mocount", 2), 0u) << "samples read while waiting keep their interval";
  const rig::HubPeer::CameraRecord* set = nullptr;
  for (const auto& r : hub.log()) {
    if (r.message.type == cam::type::kMotionRateSet) set = &r;
  }
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->length, 52u);
  EXPECT_EQ(set->key, cam::key::kMotion);
  EXPECT_EQ(set->message.sequence, 0u);
  EXPECT_EQ(set->message.max_reply, 256u);
  EXPECT_EQ(set->message.report_class, spu::ReportClass::kRequest);
  const std::byte payload[12] = {
      std::byte{0},    {}, {}, {}, std::byte{213}, {}, {}, {}, std::byte{0xC4},
      std::byte{0x09}, {}, {}};
  EXPECT_TRUE(std::equal(std::begin(payload), std::end(payload), set->message.payload.begin()));

  hub.AnswerRate(0, std::nullopt, 1ms);
  EXPECT_EQ(Step("morate", 1), uint64_t{2500} << 32);
  EXPECT_EQ(hub.log().back().message.type, cam::type::kMotionRateGet);
  EXPECT_EQ(hub.log().back().message.sequence, 1u);
  EXPECT_EQ(hub.log().back().length, 52u);
  // A reply carrying another request's sequence is not taken: the exchange times out.
  hub.AnswerRate(0, uint16_t{9}, 1ms);
  const uint64_t beforeTimeout = Step("mocount", 0);
  EXPECT_EQ(static_cast<int32_t>(Step("morate", 1)), -1);
  EXPECT_NE(log().find("Timeout waiting for VUZ response"), std::string::npos);
  EXPECT_GE(Step("mocount", 0), beforeTimeout + 190) << "a second of samples read while waiting";
  EXPECT_EQ(Step("mocount", 2), 0u);
  hub.StopMotion();
}

TEST_F(MotionLink, I2cRequestsTakeOnlyTheReplyToThemselves) {
  Boot();
  SetUpLink(Link::kControl);
  auto& chip = hub.I2cRegisters(2, 0x29);
  chip[0x0104] = 0x5A;
  chip[0x0105] = 0xC3;
  EXPECT_EQ(Step("moi2cr", 2 << 8 | 0x29, 0x0104, 2), uint64_t{0xC35A} << 32);
  const rig::HubPeer::CameraRecord& read = hub.log().back();
  EXPECT_EQ(read.length, 53u);
  EXPECT_EQ(read.key, cam::key::kControl);
  EXPECT_EQ(read.message.type, cam::type::kI2cRead);
  const std::byte request[] = {{},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               std::byte{2},
                               std::byte{0x29},
                               std::byte{0x04},
                               std::byte{0x01},
                               std::byte{2}};
  EXPECT_TRUE(std::equal(std::begin(request), std::end(request), read.message.payload.begin()));

  // Late by 8 ms: the read times out, and its reply is not the next read's answer.
  chip[0x0108] = 0x11;
  chip[0x0109] = 0x22;
  hub.I2cReplyDelay(8ms);
  EXPECT_EQ(static_cast<int32_t>(Step("moi2cr", 2 << 8 | 0x29, 0x0106, 2)), -1);
  EXPECT_NE(log().find("Timeout waiting for VUZ response"), std::string::npos);
  board.RunFor(10ms);
  EXPECT_EQ(Step("moi2cr", 2 << 8 | 0x29, 0x0108, 2), uint64_t{0x2211} << 32);

  EXPECT_EQ(Step("moi2cw", 2 << 8 | 0x29, 0x0110, uint64_t{3} << 56 | 0x030201), 0u);
  EXPECT_EQ(hub.log().back().length, 181u);
  EXPECT_EQ(hub.log().back().message.type, cam::type::kI2cWrite);
  EXPECT_EQ(chip[0x0112], 0x03);
}

// Reads and writes share one sequence counter; each takes only its own reply, also when a write
// from another task is still waiting while a read comes and goes.
TEST_F(MotionLink, AnI2cWriteFromAnotherTaskKeepsItsReplyAcrossARead) {
  Boot();
  SetUpLink(Link::kControl);
  auto& chip = hub.I2cRegisters(2, 0x29);
  chip[0x0104] = 0x5A;
  hub.I2cReplyDelay(8ms);  // The write's reply.
  ASSERT_EQ(Step("moi2cwa", 2 << 8 | 0x29, 0x0120, 0x77), 0u);
  EXPECT_EQ(Step("moi2cwr") >> 32, 0u) << "the write waits for its reply";
  EXPECT_EQ(Step("moi2cr", 2 << 8 | 0x29, 0x0104, 1), uint64_t{0x5A} << 32);
  board.RunFor(20ms);
  EXPECT_EQ(Step("moi2cwr"), uint64_t{1} << 32) << "ended with status 0, not a time-out";
  EXPECT_EQ(chip[0x0120], 0x77);
}

// Records that come back on "MotionIn": decoded ones go out again only when newer than the last
// accepted, raw ones are written to the hub as they stand.
TEST_F(MotionLink, InputRecordsGoOutWhenNewerAndRawOnesToTheHub) {
  Boot();
  SetUpLink(Link::kMotion);
  ASSERT_EQ(Step("mostart"), 0u);
  struct Case {
    uint64_t time;
    uint64_t delivered;
  };
  const Case cases[] = {{1000, 1}, {1000, 1}, {900, 1}, {1001, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    ASSERT_EQ(Step("moinput", 2, c.time), 0u);
    board.RunFor(2ms);
    EXPECT_EQ(Step("mosink", 0), c.delivered);
  }
  EXPECT_EQ(Step("mosink", 7), 1001u) << "the last delivered is the newest";
  EXPECT_EQ(Step("molast", 6), 1001u) << "and the motion service holds it";

  hub.ClearLog();
  ASSERT_EQ(Step("moinput", 0, 5), 0u);
  board.RunFor(2ms);
  ASSERT_EQ(hub.log().size(), 1u);
  const rig::HubPeer::CameraRecord& raw = hub.log().back();
  EXPECT_EQ(raw.length, 64u);
  EXPECT_EQ(raw.key, cam::key::kMotion);
  EXPECT_EQ(raw.message.type, 200u);
  ASSERT_EQ(raw.message.payload.size(), 24u);
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(raw.message.payload[i], std::byte(40 + i)) << i;
  EXPECT_EQ(Step("mosink", 0), 2u) << "a raw record is not posted";
}

TEST_F(MotionLink, HalvexCommandsAndPresenceStates) {
  Boot();
  SetUpLink(Link::kFaceDepth);
  cam::ScannerState state{};
  state.time = 1000;
  state.kind = 0xFF;  // Not a detection-mode state: the camera makes it one.
  hub.Brevant(state);
  board.RunFor(2ms);
  hub.AnswerHalvex(0, 1ms);
  EXPECT_EQ(Step("mohalvex", 2), 0u);
  const rig::HubPeer::CameraRecord& command = hub.log().back();
  EXPECT_EQ(command.length, 44u);
  EXPECT_EQ(command.key, cam::key::kHalvex);
  EXPECT_EQ(command.message.type, 34u);
  EXPECT_EQ(Step("mobrev", 1) >> 16 & 0xFF, 1u) << "the motion service holds the state";
  hub.AnswerHalvex(static_cast<int32_t>(0xE00002BC), 1ms);
  EXPECT_EQ(static_cast<uint32_t>(Step("mohalvex", 0)), 0xE00002BCu);
}

TEST_F(MotionLink, TwoStartsAndOneStopKeepCapturingForLensControl) {
  Boot();
  EXPECT_EQ(Step("mocount", 8), 0u);
  const uint64_t kStart = 1, kStop = 2;
  struct Case {
    uint64_t command;
    uint64_t started;
    uint64_t capturing;
  };
  const Case cases[] = {
      {kStart, 1, 1}, {kStart, 2, 1}, {kStop, 1, 1}, {kStop, 0, 0}, {kStop, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(Step(c.command == kStart ? "mostart" : "mostop"), 0u);
    EXPECT_EQ(Step("mocount", 6), c.started);
    EXPECT_EQ(Step("mocount", 8), c.capturing) << "what lens control asks when samples stop";
  }
  ASSERT_EQ(Step("mostart"), 0u);
  ASSERT_EQ(Step("moreset"), 0u);
  EXPECT_EQ(Step("mocount", 8), 0u) << "a reset lowers the started channels too";
}

TEST_F(MotionLink, APausedFilterStillStoresItsSamples) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Rest(2s);
  ASSERT_EQ(Step("mostart"), 0u);
  Samples(world, 3, 5ms);
  ASSERT_EQ(Step("mosink", 0), 3u);
  ASSERT_EQ(Step("mopause", 1), 0u);
  Samples(world, 4, 5ms);
  EXPECT_EQ(Step("mosink", 0), 3u) << "no consumer gets a sample while paused";
  const auto sent = static_cast<uint64_t>(rig::InSeconds(hub.motion_sent().back()) * 1e6);
  EXPECT_EQ(Step("molast", 5), sent) << "the motion service has the newest";
  ASSERT_EQ(Step("mopause", 0), 0u);
  Samples(world, 2, 5ms);
  EXPECT_EQ(Step("mosink", 0), 5u);
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(MotionLink, ThreeSecondsWithoutMotionCountOnePacketErrorEachTime) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Rest(10s);
  Samples(world, 5, 5ms);
  ASSERT_EQ(Step("mocount", 2), 0u);
  const char kWarning[] = "MC: No Motion for 3 seconds : (5 0)";
  // The last sample was read 5 ms ago and restarted the 3 s timer.
  board.RunFor(2980ms);
  EXPECT_EQ(Step("mocount", 2), 0u);
  board.RunFor(40ms);
  EXPECT_EQ(Step("mocount", 2), 1u);
  EXPECT_EQ(Occurrences(log(), kWarning), 1u) << "warned at the default debug level";
  // Below debug level 20 it still counts, silently, every 3 s.
  ASSERT_EQ(Step("modbg", 1, 19), 19u);
  board.RunFor(3000ms);
  EXPECT_EQ(Step("mocount", 2), 2u);
  EXPECT_EQ(Occurrences(log(), kWarning), 1u);
  // A sample restarts the timer.
  board.RunFor(2000ms);
  Samples(world, 1, 2500ms);
  const uint64_t errors = Step("mocount", 2);
  board.RunFor(400ms);
  EXPECT_EQ(Step("mocount", 2), errors) << "3 s after the sample, not after the last firing";
  board.RunFor(200ms);
  EXPECT_EQ(Step("mocount", 2), errors + 1);
}

TEST_F(MotionLink, PropertiesAndTheHostAccelerationReachTheHub) {
  Boot();
  SetUpLink(Link::kMotion);
  SetUpLink(Link::kControl);
  SetUpLink(Link::kFaceDepth);

  // The settings read back; 2304 is accepted and reads nothing.
  struct Setting {
    uint32_t id, written, read;
  };
  for (const Setting& s : {Setting{2304, 7, 0}, Setting{2306, 2, 2}, Setting{2307, 5, 1},
                           Setting{2307, 0, 0}, Setting{2305, 2, 2}}) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(Step("moprop", s.id, s.written), 0u);
    EXPECT_EQ(Step("mopropr", s.id), uint64_t{s.read} << 32);
  }
  // With log flag bit 1 a sample prints its decoded fields, its acceleration time among them.
  rig::MotionWorld world(board.now());
  world.Rest(2s);
  Samples(world, 1, 2ms);
  // The hub stamps a sample and its acceleration with its send time in µs.
  const auto sent = static_cast<uint64_t>(rig::InSeconds(hub.motion_sent().back()) * 1e6);
  char line[96];
  std::snprintf(line, sizeof line, "Acceleration TS %f ns Flag 1\n", static_cast<double>(sent));
  EXPECT_NE(log().find(line), std::string::npos) << line;
  EXPECT_EQ(Step("molast", 5), sent) << "the hub's own time";

  // Log flag bit 3: each consumer's post of a sample whose sequence is a multiple of 16 is traced.
  ASSERT_EQ(Step("moprop", 2305, 8), 0u);
  ASSERT_EQ(Step("mostart"), 0u);
  hub.SetNextSequence(10);
  Samples(world, 16, 5ms);  // 10 to 25.
  for (const char* consumer : {"type 0\n", "type 9\n"}) {
    EXPECT_EQ(
        Occurrences(log(), std::string("FlowMotionCaptureAOP: procOutput Sending out the pool 2 ") +
                               consumer),
        1u)
        << consumer;
  }
  ASSERT_EQ(Step("mostop"), 0u);

  // The test exchanges with device 0x33 on bus 0, on this (the debug agent's) task.
  auto& chip = hub.I2cRegisters(0, 0x33);
  chip[0x42] = 0x7E;
  EXPECT_EQ(Step("moprop", 2309, 0x0042), 0u);
  EXPECT_NE(log().find("SendI2CReadMsgToAOP() return = 0, readData = 126\n"), std::string::npos);
  EXPECT_EQ(Step("moprop", 2310, 0x1A5), 0u);
  EXPECT_EQ(chip[0x88], 0xA5);
  EXPECT_NE(log().find("SendI2CWriteMsgToAOP() return = 0, writeData = 165\n"), std::string::npos);
  ASSERT_EQ(Step("modbg", 1, 15), 15u);
  EXPECT_EQ(Step("moprop", 2313, 0x0042), 0u);
  EXPECT_EQ(chip[0x88], 0x42) << "read 0x42, then wrote the value's low byte";
  EXPECT_EQ(Step("modbg"), 15u) << "the debug level is restored";

  // The Halvex message: the value's two bytes, low first, and a zero word.
  EXPECT_EQ(Step("moprop", 2308, 0xBEEF), 0u);
  board.RunFor(1ms);
  const rig::HubPeer::CameraRecord& halvex = hub.log().back();
  EXPECT_EQ(halvex.message.type, cam::type::kHalvexMessage);
  EXPECT_EQ(halvex.length, 56u);
  EXPECT_EQ(halvex.key, cam::key::kHalvex);
  EXPECT_EQ(halvex.message.report_class, spu::ReportClass::kData);
  EXPECT_EQ(halvex.message.max_reply, 0u);
  ASSERT_EQ(halvex.message.payload.size(), 16u);
  uint64_t micros;
  std::memcpy(&micros, halvex.message.payload.data(), sizeof micros);
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(board.now()).count();
  EXPECT_LE(micros, static_cast<uint64_t>(now));
  EXPECT_GE(micros + 2000, static_cast<uint64_t>(now));
  const std::byte tail[] = {std::byte{2}, {}, std::byte{0xEF}, std::byte{0xBE}, {}, {}, {}, {}};
  EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), halvex.message.payload.begin() + 8));
  EXPECT_NE(log().find("SendHalvexMsgToAOP(48879) return = 0\n"), std::string::npos);

  // The subscriptions, each answered by the hub.
  struct Subscription {
    uint32_t id, value;
    uint16_t type;
    const char* line;
  };
  for (const Subscription& s :
       {Subscription{2311, 1, 32, "VUZ sub. brevant report. ret 0\n"},
        Subscription{2311, 0, 33, "VUZ unsub. brevant report. ret 0\n"},
        Subscription{2312, 1, 34, "VUZ sub. brevant detection mode. ret 0\n"},
        Subscription{2312, 2, 35, "VUZ unsub. brevant detection mode. ret 0\n"}}) {
    SCOPED_TRACE(s.line);
    hub.AnswerHalvex(0, 1ms);
    EXPECT_EQ(Step("moprop", s.id, s.value), 0u);
    EXPECT_EQ(hub.log().back().message.type, s.type);
    EXPECT_NE(log().find(s.line), std::string::npos);
  }

  // The rate on the caller's task.
  hub.AnswerRate(0, std::nullopt, 1ms);
  EXPECT_EQ(Step("moprop", 2314, 2000), 0u);
  EXPECT_EQ(hub.motion_rate(), 2000u);
  EXPECT_NE(log().find("SetMotionDataRate() return = 0, writeData = 2000\n"), std::string::npos);
  hub.AnswerRate(0, std::nullopt, 1ms);
  EXPECT_EQ(Step("moprop", 2315, 0), 0u);
  EXPECT_NE(log().find("GetMotionDataRate() return = 0, readData = 2000\n"), std::string::npos);

  // The host's acceleration, 16.16 fixed point.
  EXPECT_EQ(Step("moaccel", 1000000, uint64_t{65536} | uint64_t{0xFFFF8000} << 32, 163840), 0u);
  EXPECT_NE(log().find("ts 1000000.000000 x 1.000000 y -0.500000 z 2.500000\n"), std::string::npos);
}

// At 240 fps the frame needs motion up to T = start + R/2 + 3 ms − E/2 (readout R 20 ms,
// exposure E 10 ms): T = start + 8 ms, whatever the zoom.
TEST_F(MotionLink, StabilisationWaitsForMotionOnlyFromHighFrameRates) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Rest(5s);
  hub.SendMotion(world, 5ms);
  board.RunFor(50ms);
  const float kNoWait = 0.0f;
  const auto after = [](int64_t micros) {
    return static_cast<uint64_t>(micros + (int64_t{1} << 31));
  };
  const auto waited = [&] { return Float(Step("moviswt")); };
  constexpr uint64_t k30Fps = 30 << 8, k114Fps = 114 << 8, k240Fps = 240 << 8;

  // Below 115 fps there is no wait, however far the frame lies ahead of the motion.
  EXPECT_EQ(Step("movis", k30Fps, after(50000)), 0u);
  EXPECT_EQ(Step("movis", k114Fps, after(50000)), 0u);
  EXPECT_EQ(waited(), kNoWait);
  // Motion already beyond T: no wait.
  EXPECT_EQ(Step("movis", k240Fps, after(-9000)), 0u);
  EXPECT_EQ(waited(), kNoWait);
  // 2 ms short of T: 3 ms for one more sample, then single milliseconds until it came.
  EXPECT_EQ(Step("movis", k240Fps, after(-6000)), 0u);
  EXPECT_GE(waited(), 3.0f);
  EXPECT_LE(waited(), 8.0f) << "3 ms and at most five single milliseconds";
  // Far short of T: never more than 10 ms.
  EXPECT_EQ(Step("movis", k240Fps, after(100000)), 0u);
  EXPECT_EQ(waited(), 10.0f);
  hub.StopMotion();
}

// A turn about the optical axis (body z): each band's warp is the pure zoom turned in the image
// plane. The virtual camera lags the real one, so the correction turns against the turn, and by
// no more than acos(0.99) (8.1°) a sample; once the handset is still again it re-centres.
TEST_F(MotionLink, StabilisationTurnsAgainstATurnAboutTheOpticalAxis) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Rest(400ms).Turn({0, 0, 1}, 30, 30).Rest(10s);
  hub.SendMotion(world, 5ms);
  ASSERT_EQ(Step("movisrst"), 0u);
  ASSERT_EQ(Step("movisset", 1), 0u);
  const double zoom = 1.0 / 1.1;
  // The in-plane angle of band b's warp, degrees, and its scale.
  const auto angle = [&](int band) {
    const double m0 = Float(Step("moviswrd", 2 + 9 * band)),
                 m1 = Float(Step("moviswrd", 2 + 9 * band + 1));
    return std::atan2(m1, m0) * 180.0 / std::numbers::pi;
  };
  const auto scale = [&](int band) {
    const double m0 = Float(Step("moviswrd", 2 + 9 * band)),
                 m1 = Float(Step("moviswrd", 2 + 9 * band + 1));
    return std::hypot(m0, m1);
  };
  const auto frames = [&](int count) {
    for (int f = 0; f < count; ++f) {
      ASSERT_EQ(Step("movis"), 0u);
      board.RunFor(33ms);
    }
  };

  frames(10);  // At rest: the pure zoom.
  EXPECT_NEAR(angle(0), 0.0, 1e-3);
  EXPECT_NEAR(scale(0), zoom, 1e-4);
  frames(15);  // 0.5 s into the turn.
  for (const int band : {0, 10, 20}) {
    SCOPED_TRACE(band);
    EXPECT_LT(angle(band), -0.5) << "against the turn";
    EXPECT_GT(angle(band), -8.2) << "within the angle limit";
    EXPECT_NEAR(scale(band), zoom, 0.02) << "a rotation, zoomed";
  }
  frames(90);  // 2 s after the turn.
  EXPECT_NEAR(angle(0), 0.0, 0.1) << "re-centred";
  hub.StopMotion();
}

// Motion that stops mid-turn: for a second the last attitude still counts, then every warp is the
// pure zoom about (639.5, 359.5) again.
TEST_F(MotionLink, AfterASecondWithoutMotionTheWarpsAreThePureZoom) {
  Boot();
  SetUpLink(Link::kMotion);
  rig::MotionWorld world(board.now());
  world.Rest(300ms).Turn({0, 0, 1}, 90, 45);
  hub.SendMotion(world, 5ms);
  ASSERT_EQ(Step("movisrst"), 0u);
  ASSERT_EQ(Step("movisset", 1), 0u);
  const auto frames = [&](int count) {
    for (int f = 0; f < count; ++f) {
      ASSERT_EQ(Step("movis"), 0u);
      board.RunFor(33ms);
    }
  };
  frames(20);  // 0.35 s into the turn: the warps are turned.
  EXPECT_GT(std::fabs(Float(Step("moviswrd", 2 + 1))), 1e-3);
  hub.StopMotion();
  frames(36);  // 1.2 s without a sample.
  const double s = 1.0 / 1.1;
  for (const int band : {0, 20}) {
    SCOPED_TRACE(band);
    const double zoom[9] = {s, 0, 639.5 * (1 - s), 0, s, 359.5 * (1 - s), 0, 0, 1};
    for (int e = 0; e < 9; ++e)
      EXPECT_NEAR(Float(Step("moviswrd", 2 + 9 * band + e)), zoom[e], 1e-4);
  }
}

}  // namespace

namespace {

float WordFloat(uint64_t word) { return std::bit_cast<float>(static_cast<uint32_t>(word)); }

using VideoStabilisation = lens_motion::LensMotionScenario;

// 1280 × 720 to 1152 × 648 at 30 fps: six samples, row step 32, margins 64 and 36, 21 warps, zoom
// 1.1. Without motion every warp is the pure zoom about (639.5, 359.5); programmed, shifted by the
// margins.
TEST_F(VideoStabilisation, WithoutMotionTheWarpsAreThePureZoomShiftedByTheMargins) {
  Boot();
  ASSERT_EQ(Step("movisrst"), 0u);
  ASSERT_EQ(Step("movisset", 1), 0u);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(Step("movis"), 0u);
    EXPECT_EQ(Step("moviswrd", 0), 4u);
    EXPECT_EQ(Step("moviswrd", 1), 21u);
    const double s = 1.0 / 1.1;
    const double section[9] = {s, 0, 639.5 * (1 - s), 0, s, 359.5 * (1 - s), 0, 0, 1};
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(WordFloat(Step("moviswrd", 2 + e)), section[e], 1e-4);
    EXPECT_NEAR(WordFloat(Step("moviswrd", 2 + 20 * 9 + 2)), 58.136364, 1e-4) << "the last warp";
    EXPECT_EQ(Step("movisdbg", 0), 4u);
    EXPECT_EQ(Step("movisdbg", 1), 1u) << "enabled, no dump";

    const uint64_t call = Step("rgwcnt") - 1;
    EXPECT_EQ(Step("rgwargs", call), 21u | 32u << 16 | uint64_t{1} << 42);
    EXPECT_EQ(Step("rgwin", call), 1280u | uint64_t{720} << 32);
    EXPECT_EQ(Step("rgwout", call), 1152u | uint64_t{648} << 32);
    EXPECT_NEAR(WordFloat(Step("rgwmat", call, 0, 0)), s, 1e-4);
    EXPECT_NEAR(WordFloat(Step("rgwmat", call, 0, 2)), 116.318182, 1e-3);
    EXPECT_NEAR(WordFloat(Step("rgwmat", call, 20, 5)), 65.409091, 1e-3);
    board.RunFor(std::chrono::milliseconds(33));
  }
}

}  // namespace
