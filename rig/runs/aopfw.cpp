// Boots the sensor hub, shakes hands on each of its host endpoints, and drives what its core
// serves: the announcements, an echo, the host's sleep with a scheduled wake, the profiler, a
// camera link, with the rig playing the camera, the motion sensor's samples of a world that
// rests, then turns, a hand nearing the proximity sensor, steps of light, the synthetic keyword on
// the trigger microphone while the host sleeps, and a peer-to-peer ranging session. Leaves the log
// behind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "base/fourcc.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "rig/devices/aop/ranging_sessions.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/hosts/aop/host_ring.h"
#include "rig/hosts/aop/ranging_firmware.h"
#include "rig/hosts/keyword/keyword_blob.h"
#include "rig/runs/run.h"
#include "zizov/wire/audio.h"
#include "zizov/wire/board.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/light.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/profile.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/voicetrigger.h"
#include "zizov/wire/zerith.h"
#include "zizov/wire/zerith_supervisor.h"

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

/// The services' keys, by endpoint, as their announcements gave them.
using Keys = std::map<std::string, uint32_t, std::less<>>;

/// The key that `endpoint`'s service announced; an unknown one, which its calls then fail with,
/// when it announced none.
uint32_t KeyOf(const Keys& keys, std::string_view endpoint) {
  const auto found = keys.find(endpoint);
  return found == keys.end() ? ~0u : found->second;
}

Keys Announcements(Run& run, AopBoard& aop) {
  std::set<std::string> names;
  Keys keys;
  for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
    for (const AopHost::Report& report : aop.hub().TakeReports(known.name)) {
      if (report.type != spu::report_type::kAnnouncement) continue;
      names.insert(Name(report));
      keys.emplace(known.name, report.key);
    }
  }
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
  run.Check("announcements of bound services", listed, names.count("wakehint") == 1);
  return keys;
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
  run.Check(
      "host on: the waking report",
      Format("type %u \"%s\", woke host %s, released %s", wake.type, text.c_str(),
             SPUReportHeader::kWokeHost.in(wake.flags) ? "yes" : "no", released ? "yes" : "no"),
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

/// The camera's side of the motion link: the ring that the hub writes and the one it reads, and
/// the status of each of the two properties that placed them.
struct MotionLink {
  HostRing in;
  HostRing out;
  uint32_t rings = 0;
  uint32_t streaming = 0;
};

constexpr uint32_t kLinkControl = 1;    // "tilvarcontrol" on "misc".
constexpr uint32_t kCameraLine = 21;    // The hub's interrupt for the camera's ring.
constexpr uint32_t kRingSize = 0x4000;  // Each way.
constexpr uint64_t kCameraDoorbell = spu::board::kCameraDoorbellPage + 0x40;

/// The link's rings placed in host memory, and streaming.
MotionLink PlaceMotionLink(AopBoard& aop) {
  namespace link = spu::camera_link;
  const HostBuffer outbound = aop.host().Allocate(kRingSize);
  const HostBuffer inbound = aop.host().Allocate(kRingSize);
  link::IspRingConfig config{};
  config.doorbell_address = kCameraDoorbell;
  config.doorbell_value = 1;
  config.outbound_address = outbound.address;
  config.outbound_size = kRingSize;
  config.interrupt = kCameraLine;
  config.inbound_address = inbound.address;
  config.inbound_size = kRingSize;
  MotionLink placed{.in = HostRing(outbound.bytes), .out = HostRing(inbound.bytes)};
  placed.rings =
      aop.hub()
          .SetProperty("misc", kLinkControl, link::property::kRings, base::BytesOf(config))
          .status;
  const link::LinkValue on{0, 1};
  placed.streaming =
      aop.hub()
          .SetProperty("misc", kLinkControl, link::property::kStreaming, base::BytesOf(on))
          .status;
  return placed;
}

/// The camera's answer to the ping `asked`: one reply record of "cam!" at camera time 777.
std::vector<std::byte> PingReply(const std::optional<SPUReportHeader>& asked) {
  SPUReportHeader header;
  header.length = 8;
  header.flags = static_cast<uint8_t>(SPUReportHeader::kClass.of(spu::ReportClass::kReply));
  header.type = spu::camera_link::type::kPingReply;
  header.argument = asked ? uint16_t(asked->argument) : 0;
  header.timestamp = 777;
  const SPUMessageHeader start;
  const auto first = base::BytesOf(start);
  std::vector<std::byte> message(first.begin(), first.end());
  const auto head = base::BytesOf(header);
  message.insert(message.end(), head.begin(), head.end());
  const char answer[8] = {0, 0, 0, 0, 'c', 'a', 'm', '!'};
  const auto bytes = std::as_bytes(std::span(answer));
  message.insert(message.end(), bytes.begin(), bytes.end());
  return message;
}

/// Places the motion link's rings, streams, and has the camera answer a ping.
void CameraPing(Run& run, AopBoard& aop) {
  namespace link = spu::camera_link;
  constexpr uint32_t kMotionLink = 0x10000008;
  MotionLink camera = PlaceMotionLink(aop);
  const std::byte ping[] = {std::byte{0}, std::byte{'?'}};
  aop.hub().Call("misc", kLinkControl, link::command::kPing, ping);

  const std::optional<HostRing::Record> request = camera.in.Read();
  const auto asked = request
                         ? base::Load<SPUReportHeader>(request->payload, sizeof(SPUMessageHeader))
                         : std::nullopt;
  const bool written = camera.out.Write(PingReply(asked), kMotionLink);
  aop.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kCameraLine));
  run.board().RunFor(1ms);
  const AopHost::Reply record =
      aop.hub().Call("misc", kLinkControl, link::command::kPingRecord, std::span(ping, 1));
  const auto kept = base::Load<link::PingRecord>(record.payload);
  const std::string data =
      kept ? std::string(reinterpret_cast<const char*>(kept->data), kept->length) : "";
  run.Check("camera link: rings, streaming, ping",
            Format("status %#x/%#x, camera answered \"%s\" at %llu", camera.rings, camera.streaming,
                   data.c_str(), kept ? static_cast<unsigned long long>(kept->camera_time) : 0ull),
            camera.rings == 0 && camera.streaming == 0 && asked &&
                asked->type == link::type::kPing && written && record.status == 0 &&
                data == "cam!" && kept->camera_time == 777);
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

/// The proximity service scans in the host's mode while a hand comes to 30 mm and goes again; each
/// state report must give the model's target, and 300 mm once nothing is there.
void HandNears(Run& run, AopBoard& aop, const Keys& keys) {
  namespace prox = spu::proximity;
  constexpr std::string_view kEndpoint = "prox";
  constexpr double kHand = 30, kSignal = 3000, kSlack = 2;  // mm, counts, mm
  constexpr int16_t kNothing = 300;
  const uint32_t key = KeyOf(keys, kEndpoint);
  const auto States = [&](Duration span) {
    run.board().RunFor(span);
    std::vector<prox::StateReport> states;
    for (const AopHost::Report& r : aop.hub().TakeReports(kEndpoint)) {
      if (r.type != spu::report_type::kEvent || r.payload.empty() ||
          r.payload[0] != std::byte{prox::event::kState})
        continue;
      if (auto state = base::Load<prox::StateReport>(r.payload)) states.push_back(*state);
    }
    return states;
  };
  const std::byte scan[] = {std::byte{prox::report::kMode}, std::byte{3}};
  const uint32_t scanning = aop.hub().Call(kEndpoint, key, spu::opcode::kSetReport, scan).status;
  const bool quiet = States(1s).empty();
  aop.proximity().set_target(kHand, kSignal);
  const auto near = States(200ms);
  aop.proximity().set_target(std::nullopt);
  const auto gone = States(500ms);
  const int near_state = near.empty() ? -1 : near.back().state.get();
  const int near_mm = near.empty() ? -1 : near.back().distance.get();
  const int gone_state = gone.empty() ? -1 : gone.back().state.get();
  const int gone_mm = gone.empty() ? -1 : gone.back().distance.get();
  run.Check("hand nears the proximity sensor",
            Format("state %d at %d mm; truth %.0f mm", near_state, near_mm, kHand),
            scanning == 0 && quiet && near_state == 1 && std::abs(near_mm - kHand) <= kSlack);
  run.Check("hand leaves the proximity sensor",
            Format("state %d at %d mm; truth nothing there", gone_state, gone_mm),
            gone_state == 0 && gone_mm == kNothing);
  const std::byte idle[] = {std::byte{prox::report::kMode}, std::byte{1}};
  (void)aop.hub().Call(kEndpoint, key, spu::opcode::kSetReport, idle);
}

/// The host's calibration for the light sensor: lux from channel 1 alone, its response and the
/// integration of 250 ms in steps of 2,780 µs undone, each gain step doubling.
spu::light::Calibration LightCalibration() {
  spu::light::Calibration c{};
  c.lux_factor = 16384;
  c.reference_ms = 250;
  c.fast_ms = 100;
  c.wake_ms = 500;
  c.slow_gain = 8;
  c.medium_gain = 6;
  c.fast_gain = 4;
  c.channels = 5;
  const double steps = c.reference_ms * 1000 / 2780;
  c.lux[1] = static_cast<float>(1 / (LightSensor::kResponse[1] * 256 * steps));
  for (size_t i = 0; i < 5; ++i) {
    c.colour[i] = 1000.0f * static_cast<float>(i + 1);
    for (auto& step : c.channel[i].step) step = 2 * 16384;
  }
  return c;
}

/// The light goes from 10 to 50,000 lux: once the gain has settled, the events give the model's
/// light within 1 %.
void LightSteps(Run& run, AopBoard& aop, const Keys& keys) {
  namespace light = spu::light;
  constexpr std::string_view kEndpoint = "als";
  constexpr uint32_t kInterval = 278'000;  // µs
  const uint32_t key = KeyOf(keys, kEndpoint);
  const auto Lux = [&](Duration settle, Duration span) {
    run.board().RunFor(settle);
    (void)aop.hub().TakeReports(kEndpoint);
    run.board().RunFor(span);
    std::vector<float> lux;
    for (const AopHost::Report& r : aop.hub().TakeReports(kEndpoint)) {
      if (r.payload.size() != sizeof(light::Event)) continue;
      if (auto event = base::Load<light::Event>(r.payload)) lux.push_back(event->lux.get());
    }
    return lux;
  };
  const auto Row = [&](std::string_view what, const std::vector<float>& lux, double truth) {
    const auto [low, high] = std::ranges::minmax(lux.empty() ? std::vector<float>{-1} : lux);
    run.Check(what,
              Format("%zu events, %.1f to %.1f lux; truth %.1f lux", lux.size(), low, high, truth),
              lux.size() >= 5 && std::abs(low - truth) <= truth * 0.01 &&
                  std::abs(high - truth) <= truth * 0.01);
  };
  const uint32_t calibrated = aop.hub()
                                  .SetProperty(kEndpoint, key, light::property::kCalibration,
                                               base::BytesOf(LightCalibration()))
                                  .status;
  aop.light().set_lux(10);
  const uint32_t started =
      aop.hub()
          .SetProperty(kEndpoint, key, light::property::kReportInterval, base::BytesOf(kInterval))
          .status;
  run.Check("light: calibration and interval", Format("status %#x/%#x", calibrated, started),
            calibrated == 0 && started == 0);
  Row("light at 10 lux", Lux(1s, 2s), 10);
  aop.light().set_lux(50'000);
  Row("light steps to 50,000 lux", Lux(6s, 3s), 50'000);
  (void)aop.hub().SetProperty(kEndpoint, key, light::property::kReportInterval,
                              base::BytesOf(uint32_t{0}));
}

/// Plays the synthetic keyword on the trigger microphone (the third of four) of the board's
/// microphone model, between tones of silence; answers the frame at which it begins and the frames
/// up to its end.
std::pair<uint64_t, uint64_t> PlayKeyword(AopBoard& aop) {
  constexpr uint32_t kChannels = 4, kTriggerChannel = 2;
  constexpr size_t kLeadIn = 2, kTail = 8;  // Tones of noise before and after the keyword.
  std::vector<double> frequencies(kLeadIn, 0);
  frequencies.insert(frequencies.end(), std::begin(kKeywordTones), std::end(kKeywordTones));
  frequencies.insert(frequencies.end(), kTail, 0);
  const std::vector<int16_t> mono = Tones(frequencies);
  std::vector<int16_t> samples(mono.size() * kChannels, 0);
  for (size_t frame = 0; frame < mono.size(); ++frame)
    samples[frame * kChannels + kTriggerChannel] = mono[frame];
  aop.audio_soc().Play(std::move(samples));
  return {kLeadIn * kSamplesPerTone, (std::size(kKeywordTones) + kLeadIn) * kSamplesPerTone};
}

/// The status of the audio controller's answer to the detector's client asking for `state`.
uint32_t PowerMicrophones(AopHost& hub, uint32_t audio_key, uint32_t state) {
  constexpr uint32_t kLpai = base::FourCc("lpai");
  spu::audio::ClientPowerRequest request{};
  request.target = kLpai;
  request.client = 1;
  request.state = state;
  return hub
      .Call("aop-audio", audio_key, spu::audio::command::kClientPowerRequest,
            base::BytesOf(request))
      .status;
}

/// The keyword on the trigger microphone while the host sleeps: the detector's report must ring the
/// host's doorbell, reach it marked as its wake once it is on, and place the keyword where the
/// microphone played it.
void Keyword(Run& run, AopBoard& aop, const Keys& keys) {
  namespace vt = voicetrigger::wire;
  constexpr std::string_view kTrigger = "aop-voicetrigger";
  constexpr uint64_t kFramesPerMs = 16;
  constexpr double kSlack = 480;  // Frames: one block of the detector's features.
  const uint32_t trigger_key = KeyOf(keys, kTrigger), audio_key = KeyOf(keys, "aop-audio");
  const auto [onset, keyword_frames] = PlayKeyword(aop);

  AopHost& hub = aop.hub();
  const uint32_t configured = hub.Call(kTrigger, trigger_key, vt::opcode::kConfigure,
                                       KeywordBlob(ToneKeywordBlob()).Encode())
                                  .status;
  const uint32_t started = hub.Call(kTrigger, trigger_key, vt::opcode::kStart, {}).status;
  (void)hub.TakeReports(kTrigger);
  hub.HostOff(kTrigger);
  AopHost::Endpoint& endpoint = hub.endpoint(kTrigger);
  const size_t doorbells = endpoint.doorbells.size();
  const uint32_t running = PowerMicrophones(hub, audio_key, base::FourCc("runn"));
  run.board().RunFor(std::chrono::milliseconds(keyword_frames / kFramesPerMs + 1'000));
  const size_t rung = endpoint.doorbells.size() - doorbells;
  (void)PowerMicrophones(hub, audio_key, base::FourCc("pwrd"));
  hub.HostOn(kTrigger);
  run.board().RunFor(10ms);
  const std::vector<AopHost::Report> reports = hub.TakeReports(kTrigger);
  run.Check("voice trigger: blob, start, microphones on",
            Format("status %#x/%#x/%#x", configured, started, running),
            configured == 0 && started == 0 && running == 0);
  const AopHost::Report* report = reports.size() == 1 ? &reports[0] : nullptr;
  const auto event = report ? base::Load<vt::VoiceTriggerEvent>(report->payload) : std::nullopt;
  const uint64_t from = event ? event->sample_count.get() : 0;
  const bool woke = report && SPUReportHeader::kWokeHost.in(report->flags);
  run.Check(
      "keyword while the host sleeps",
      Format("%zu report(s), type %u, doorbell %zu, woke host %s, from frame %llu; truth %llu",
             reports.size(), report ? report->type : 0u, rung, woke ? "yes" : "no",
             static_cast<unsigned long long>(from), static_cast<unsigned long long>(onset)),
      report && report->type == vt::report_type::kFinalTrigger && rung == 1 && woke &&
          std::abs(double(from) - double(onset)) <= kSlack);
}

/// The ranging chip from power-up to running, on the host's download of three segments.
void BootRangingChip(Run& run, AopBoard& aop, uint32_t chip_key) {
  namespace zw = spu::wire::zerith;
  constexpr std::string_view kChip = "zerith";
  AopHost& hub = aop.hub();
  aop.ranging_chip().PowerUp();
  const uint32_t stage =
      base::Load<uint32_t>(hub.AwaitReport(kChip, zw::report::kBootStage).payload).value_or(0);
  const std::vector<std::byte> records = PlaceRangingFirmware(aop.host(), 11).records;
  const uint32_t downloaded = hub.Call(kChip, chip_key, zw::command::kDownload, records).status;
  const bool runs = run.board().TryRunUntil([&] { return aop.ranging_chip().running(); }, 3s);
  (void)hub.TakeReports(kChip);
  run.Check("ranging chip: boot stage, download",
            Format("stage %u, status %#x, running %s", stage, downloaded, runs ? "yes" : "no"),
            stage == 1 && downloaded == 0 && runs);
}

/// The host's side of the ranging supervisor: its commands, its events as they arrive, and the
/// check-in that the supervisor expects every 4 s.
class SupervisorHost {
 public:
  static constexpr std::string_view kEndpoint = "zerith-supervisor";

  SupervisorHost(Board& board, AopHost& hub, uint32_t key) : board_(board), hub_(hub), key_(key) {}

  uint32_t Command(uint16_t opcode, std::span<const std::byte> input) {
    return hub_.Call(kEndpoint, key_, opcode, input).status;
  }
  uint32_t SetProperty(uint32_t property, std::span<const std::byte> value) {
    return hub_.SetProperty(kEndpoint, key_, property, value).status;
  }

  /// Lets `span` pass, checking in at its start and every 4 s.
  void RunCheckingIn(Duration span) {
    namespace sv = spu::wire::zerith_supervisor;
    const Time end = board_.now() + span;
    Time last = board_.now();
    (void)Command(sv::command::kCheckIn, {});
    while (board_.now() < end) {
      if (board_.now() - last >= 4s) (void)Command(sv::command::kCheckIn, {}), last = board_.now();
      board_.RunFor(std::min<Duration>(end - board_.now(), 100ms));
    }
  }

  /// Keeps the events that have come, by their kind.
  void TakeEvents() {
    for (AopHost::Report& report : hub_.TakeReports(kEndpoint))
      if (report.type == spu::report_type::kEvent)
        events_.emplace_back(base::Load<uint32_t>(report.payload).value_or(0),
                             std::move(report.payload));
  }
  const std::vector<std::pair<uint32_t, std::vector<std::byte>>>& events() const { return events_; }

 private:
  Board& board_;
  AopHost& hub_;
  const uint32_t key_;
  std::vector<std::pair<uint32_t, std::vector<std::byte>>> events_;
};

constexpr uint16_t kRangingTicket = 0x51;

/// A peer-to-peer job on the supervisor, routed to the host, after two time-sync pairs, and
/// triggered 100 ms on; the check of the statuses after 1.1 s of it.
void StartPeerToPeerJob(Run& run, SupervisorHost& supervisor) {
  namespace sv = spu::wire::zerith_supervisor;
  constexpr uint16_t kP2PStart = 16;
  const uint32_t routed = supervisor.SetProperty(sv::property::kRoute, base::BytesOf(uint8_t{1}));
  const uint32_t reset = supervisor.Command(sv::command::kResetJobs, {});
  supervisor.RunCheckingIn(2500ms);  // Two time-sync pairs.

  sv::ServiceRequest request{};
  request.ticket = kRangingTicket;
  request.mac_mode = 17;
  request.job_type = sv::job_type::kP2P;
  const base::Le<uint16_t> header(sv::ChipHeader(sv::kClassCommand, kP2PStart));
  std::memcpy(request.parameters + 16, &header, sizeof(header));
  const uint32_t asked =
      supervisor.Command(sv::command::kNewServiceRequest, base::BytesOf(request));
  const sv::Trigger trigger{.ticket = kRangingTicket,
                            .delay_us = 100'000,
                            .uncertainty = 50,
                            .time_base = sv::kTimeBaseChip};
  const uint32_t triggered = supervisor.Command(sv::command::kTriggerStart, base::BytesOf(trigger));
  supervisor.RunCheckingIn(1100ms);
  supervisor.TakeEvents();
  run.Check("ranging: route, job reset, P2P request and trigger",
            Format("status %#x/%#x/%#x/%#x", routed, reset, asked, triggered),
            routed == 0 && reset == 0 && asked == 0 && triggered == 0);
}

/// The ranging chip downloaded and running, a peer-to-peer job on the supervisor with a time of
/// flight of 2 m from the chip model, its results against the model's measurements: the same time
/// of flight, at the always-on time of each measurement within a few µs.
void Ranging(Run& run, AopBoard& aop, RangingSessions& sessions, const Keys& keys) {
  namespace sv = spu::wire::zerith_supervisor;
  constexpr uint32_t kTimeOfFlight = 6'672;  // ps: 2 m
  constexpr double kTimeSlack = 4;           // µs
  const uint32_t chip_key = KeyOf(keys, "zerith");
  SupervisorHost supervisor(run.board(), aop.hub(), KeyOf(keys, SupervisorHost::kEndpoint));
  sessions.set_time_of_flight_ps(kTimeOfFlight);
  aop.ranging_chip().set_drift_ppm(50);  // The chip's clock runs fast: the hub converts.
  BootRangingChip(run, aop, chip_key);
  StartPeerToPeerJob(run, supervisor);

  size_t results = 0, matching = 0;
  double worst_us = 0;
  uint32_t flight = 0;
  for (const auto& [kind, payload] : supervisor.events()) {
    if (kind != sv::event_kind::kRangeResult) continue;
    const auto result = base::Load<sv::RangeResultRecord>(payload, 4);
    if (!result || results >= sessions.measurements().size()) break;
    const RangingSessions::Measurement& truth = sessions.measurements()[results++];
    const Time time = std::chrono::microseconds(result->time.get());
    const double off = std::chrono::duration<double, std::micro>(time - truth.time).count();
    worst_us = std::max(worst_us, std::abs(off));
    flight = result->message.time_of_flight_ps.get();
    matching += result->ticket.get() == kRangingTicket && flight == truth.time_of_flight_ps;
  }
  run.Check("ranging: P2P results",
            Format("%zu results, time of flight %u ps, times within %.1f us; truth %u ps", results,
                   flight, worst_us, kTimeOfFlight),
            results >= 3 && matching == results && worst_us <= kTimeSlack);
}

}  // namespace

void Job(Run& run) {
  AopBoard aop(run.board());
  RangingSessions sessions(run.board(), aop.ranging_chip());
  Boot(run, aop);
  const Keys keys = Announcements(run, aop);
  Echo(run, aop);
  ScheduledWake(run, aop);
  WakeProfile(run, aop);
  CameraPing(run, aop);
  Sensors(run, aop);
  HandNears(run, aop, keys);
  LightSteps(run, aop, keys);
  Keyword(run, aop, keys);
  Ranging(run, aop, sessions, keys);
  std::ofstream log(run.OutputPath("log.txt"));
  for (const SyslogLine& line : aop.host().syslog().lines())
    log << line.origin << ": " << line.text << '\n';
}

}  // namespace rig
