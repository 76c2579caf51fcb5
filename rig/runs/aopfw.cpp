// Boots the sensor hub, shakes hands on each of its host endpoints, and drives what its core
// serves: the announcements, an echo, the host's sleep with a scheduled wake, the profiler, a
// camera link, with the rig playing the camera, and the motion sensor's samples of a world that
// rests, then turns. Leaves the log behind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/hosts/aop/host_ring.h"
#include "rig/runs/run.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/profile.h"

namespace rig {
namespace {

constexpr uint32_t kAppKey = 0;  // "SPUApp" on "misc".

std::string Name(const AopHost::Report& report) {
  const auto announcement = base::Load<spu::wire::Announcement>(report.payload);
  return announcement ? std::string(announcement->name, strnlen(announcement->name, 32)) : "";
}

void Boot(Run& run, AopBoard& aop) {
  aop.Boot();
  const size_t ready = aop.hub().ready_count();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  run.Check("boot and 20 endpoint handshakes", Format("%zu endpoints ready, hub ready", ready),
            ready == 20);
}

void Announcements(Run& run, AopBoard& aop) {
  std::set<std::string> names;
  for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
    for (const AopHost::Report& report : aop.hub().TakeReports(known.name)) {
      if (report.type == spu::report_type::kAnnouncement) names.insert(Name(report));
    }
  }
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
  run.Check("announcements of bound services", listed, names.count("wakehint") == 1);
}

void Echo(Run& run, AopBoard& aop) {
  const std::string text = "echo from the host";
  const AopHost::Reply reply =
      aop.hub().Call("misc", kAppKey, spu::opcode::kPing, std::as_bytes(std::span(text)));
  const std::string back(reinterpret_cast<const char*>(reply.payload.data()), reply.payload.size());
  run.Check("\"misc\" key 0 opcode 0", Format("status %#x, \"%s\"", reply.status, back.c_str()),
            reply.status == 0 && back == text);
}

void ScheduledWake(Run& run, AopBoard& aop) {
  AopHost& hub = aop.hub();
  const uint32_t seconds = 2;
  const AopHost::Reply armed = hub.Call("misc", kAppKey, 33, base::BytesOf(seconds));
  hub.HostOff("misc");
  AopHost::Endpoint& misc = hub.endpoint("misc");
  const size_t doorbells = misc.doorbells.size();
  const Time asleep = run.board().now();
  run.board().RunUntil([&] { return misc.doorbells.size() > doorbells; }, 3s, "the wake doorbell");
  const double after = InSeconds(run.board().now() - asleep);
  const uint64_t reason = misc.doorbells.back();
  const bool forced = aop.peripherals().HostForcedAwake();
  run.Check("host asleep, wake after 2 s",
            Format("doorbell %llu after %.2f s, host forced awake: %s",
                   static_cast<unsigned long long>(reason), after, forced ? "yes" : "no"),
            armed.status == 0 && reason == 1 && forced && after > 1.9 && after < 2.1);

  hub.HostOn("misc");
  const AopHost::Report wake = hub.AwaitReport("misc", 208);
  const std::string text(reinterpret_cast<const char*>(wake.payload.data()) + 1);
  const bool released = !aop.peripherals().HostForcedAwake();
  run.Check("host on: the waking report",
            Format("type %u \"%s\", woke host %s, released %s", wake.type, text.c_str(),
                   wake.flags & 0x80 ? "yes" : "no", released ? "yes" : "no"),
            text == "scheduled wake" && released && misc.host_on_acks == 1);
}

/// The wake profiler, asked to count and record, then read back after the wake above.
void WakeProfile(Run& run, AopBoard& aop) {
  constexpr uint32_t kProfile = 0x10000004;
  const spu::profile::ConfigureRecord wake{.profiler = 10, .operation = 0, .mask = 3};
  const uint32_t configured =
      aop.hub()
          .Call("profile", kProfile, spu::profile::command::kConfigure, base::BytesOf(wake))
          .status;
  const uint32_t seconds = 1;
  aop.hub().Call("misc", kAppKey, 33, base::BytesOf(seconds));
  aop.hub().HostOff("misc");
  run.board().RunFor(1100ms);
  aop.hub().HostOn("misc");
  const AopHost::Reply records =
      aop.hub().GetProperty("profile", kProfile, spu::profile::property::kRecords);
  size_t wakes = 0;
  for (size_t offset = 0; offset + sizeof(spu::profile::Record) <= records.payload.size();
       offset += sizeof(spu::profile::Record)) {
    const auto record = base::Load<spu::profile::Record>(records.payload, offset);
    wakes += record->code == spu::profile::code::kWakeRecord && record->body[0] == 1;
  }
  const uint32_t request[] = {10, 0};
  const AopHost::Reply counters = aop.hub().Call("profile", kProfile, 32, base::BytesOf(request));
  const uint32_t counted = base::Load<uint32_t>(counters.payload, 4).value_or(0);
  run.Check("\"profile\": the wake profiler",
            Format("%zu wake record(s), wake source 1 counted %u", wakes, counted),
            configured == 0 && wakes == 1 && counted == 1);
}

/// Places the motion link's rings, streams, and has the camera answer a ping.
void CameraPing(Run& run, AopBoard& aop) {
  namespace link = spu::camera_link;
  constexpr uint32_t kLinkControl = 1, kLine = 21, kMotionLink = 0x10000008;
  const HostBuffer outbound = aop.host().Allocate(0x4000);
  const HostBuffer inbound = aop.host().Allocate(0x4000);
  link::IspRingConfig config{};
  config.doorbell_address = 0x2'2B44'C040;
  config.doorbell_value = 1;
  config.outbound_address = outbound.address;
  config.outbound_size = 0x4000;
  config.interrupt = kLine;
  config.inbound_address = inbound.address;
  config.inbound_size = 0x4000;
  std::vector<std::byte> input(4, std::byte{0});
  const uint32_t rings =
      aop.hub().SetProperty("misc", kLinkControl, 211, base::BytesOf(config)).status;
  const link::LinkValue on{0, 1};
  const uint32_t streaming =
      aop.hub().SetProperty("misc", kLinkControl, 208, base::BytesOf(on)).status;
  const std::byte ping[] = {std::byte{0}, std::byte{'?'}};
  aop.hub().Call("misc", kLinkControl, 0, ping);

  HostRing camera_in(outbound.bytes), camera_out(inbound.bytes);
  const std::optional<HostRing::Record> request = camera_in.Read();
  const auto asked = request ? base::Load<SPUReportHeader>(request->payload, 16) : std::nullopt;
  SPUReportHeader header;
  header.length = 8;
  header.flags = 2 << 4;
  header.type = link::type::kPingReply;
  header.argument = asked ? uint16_t(asked->argument) : 0;
  header.timestamp = 777;
  std::vector<std::byte> message(16);
  message[0] = std::byte{2};
  const auto head = base::BytesOf(header);
  message.insert(message.end(), head.begin(), head.end());
  const char answer[8] = {0, 0, 0, 0, 'c', 'a', 'm', '!'};
  const auto bytes = std::as_bytes(std::span(answer));
  message.insert(message.end(), bytes.begin(), bytes.end());
  const bool written = camera_out.Write(message, kMotionLink);
  aop.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kLine));
  run.board().RunFor(1ms);
  const AopHost::Reply record = aop.hub().Call("misc", kLinkControl, 27, std::span(ping, 1));
  const auto kept = base::Load<link::PingRecord>(record.payload);
  const std::string data =
      kept ? std::string(reinterpret_cast<const char*>(kept->data), kept->length) : "";
  run.Check("camera link: rings, streaming, ping",
            Format("status %#x/%#x, camera answered \"%s\" at %llu", rings, streaming, data.c_str(),
                   kept ? static_cast<unsigned long long>(kept->camera_time) : 0ull),
            rings == 0 && streaming == 0 && asked && asked->type == link::type::kPing && written &&
                record.status == 0 && data == "cam!" && kept->camera_time == 777);
}

/// The samples of one stream between two takes, in g or degrees per second.
struct AxisStream {
  std::vector<uint64_t> times;
  std::array<double, 3> sum{};

  std::array<double, 3> Mean() const {
    std::array<double, 3> mean = sum;
    for (double& axis : mean) axis /= static_cast<double>(std::max<size_t>(times.size(), 1));
    return mean;
  }
  /// The widest departure of the spacing from `interval`, in microseconds.
  double WorstSpacingError(uint64_t interval) const {
    double worst = 0;
    for (size_t i = 1; i < times.size(); ++i) {
      const double spacing = static_cast<double>(times[i] - times[i - 1]);
      worst = std::max(worst, std::abs(spacing - static_cast<double>(interval)));
    }
    return worst;
  }
};

AxisStream TakeAxisStream(AopBoard& aop, std::string_view endpoint, uint16_t type) {
  constexpr size_t kFirstAxis = 6;  // Sequence and index come first.
  AxisStream stream;
  for (const AopHost::Report& report : aop.hub().TakeReports(endpoint)) {
    if (report.type != type) continue;
    stream.times.push_back(report.timestamp);
    for (size_t axis = 0; axis < 3; ++axis) {
      const auto fixed = base::Load<int32_t>(report.payload, kFirstAxis + 4 * axis);
      stream.sum[axis] += fixed.value_or(0) / 65536.0;
    }
  }
  return stream;
}

/// Checks one stream's mean against the truth, within `tolerance`, and its spacing.
void CheckAxisMean(Run& run, std::string_view what, const AxisStream& stream,
                   const std::array<double, 3>& truth, double tolerance, double scale,
                   const char* unit) {
  constexpr uint64_t kInterval = 10'000;   // µs
  constexpr double kSpacingSlack = 1'250;  // One period of the chip at 800 Hz, in µs.
  const std::array<double, 3> mean = stream.Mean();
  bool right = stream.times.size() >= 90 && stream.WorstSpacingError(kInterval) <= kSpacingSlack;
  for (size_t axis = 0; axis < 3; ++axis) right &= std::abs(mean[axis] - truth[axis]) <= tolerance;
  run.Check(
      what,
      Format("%+.2f %+.2f %+.2f %s; truth %+.1f %+.1f %+.1f", mean[0] * scale, mean[1] * scale,
             mean[2] * scale, unit, truth[0] * scale, truth[1] * scale, truth[2] * scale),
      right);
}

/// The host asks accel and gyro for a sample every 10 ms while the world rests, then turns at
/// 45 degrees per second; each mean must lie within the sensors' noise of the world's truth.
void Sensors(Run& run, AopBoard& aop) {
  constexpr uint32_t kAccel = 0x10000002, kGyro = 0x10000003, kInterval = 10'000;
  constexpr uint16_t kAccelType = 194, kGyroType = 193;
  constexpr double kForceTolerance = 0.002, kRateTolerance = 0.05;  // g, degrees per second
  Board& board = run.board();
  aop.world().Restart(board.now());
  aop.world().Rest(2s).Turn({0, 0, 1}, 90, 45).Rest(1s);
  const uint32_t accel_on =
      aop.hub().SetProperty("accel", kAccel, 0, base::BytesOf(kInterval)).status;
  const uint32_t gyro_on = aop.hub().SetProperty("gyro", kGyro, 0, base::BytesOf(kInterval)).status;
  run.Check("accel and gyro at 10 ms", Format("status %#x/%#x", accel_on, gyro_on),
            accel_on == 0 && gyro_on == 0);

  // Half a second to settle, a second at rest, then a second from well inside the turn.
  board.RunFor(500ms);
  (void)aop.hub().TakeReports("accel");
  (void)aop.hub().TakeReports("gyro");
  const Time rest_from = board.now();
  board.RunFor(1s);
  const AxisStream accel = TakeAxisStream(aop, "accel", kAccelType);
  const AxisStream gyro_still = TakeAxisStream(aop, "gyro", kGyroType);
  board.RunFor(750ms);
  (void)aop.hub().TakeReports("gyro");
  const Time turn_from = board.now();
  board.RunFor(1s);
  const AxisStream gyro_turning = TakeAxisStream(aop, "gyro", kGyroType);

  CheckAxisMean(run, "accel at rest, mean", accel,
                aop.world().MeanForce(rest_from, rest_from + 1s, 1ms), kForceTolerance, 1000, "mg");
  CheckAxisMean(run, "gyro at rest, mean", gyro_still,
                aop.world().MeanRate(rest_from, rest_from + 1s, 1ms), kRateTolerance, 1, "deg/s");
  CheckAxisMean(run, "gyro turning at 45 deg/s, mean", gyro_turning,
                aop.world().MeanRate(turn_from, turn_from + 1s, 1ms), kRateTolerance, 1, "deg/s");
  (void)aop.hub().SetProperty("accel", kAccel, 0, base::BytesOf(uint32_t{0}));
  (void)aop.hub().SetProperty("gyro", kGyro, 0, base::BytesOf(uint32_t{0}));
}

}  // namespace

void Job(Run& run) {
  AopBoard aop(run.board());
  Boot(run, aop);
  Announcements(run, aop);
  Echo(run, aop);
  ScheduledWake(run, aop);
  WakeProfile(run, aop);
  CameraPing(run, aop);
  Sensors(run, aop);
  std::ofstream log(run.OutputPath("log.txt"));
  for (const SyslogLine& line : aop.host().syslog().lines())
    log << line.origin << ": " << line.text << '\n';
}

}  // namespace rig
