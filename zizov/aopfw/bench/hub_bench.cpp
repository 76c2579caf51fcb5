// The whole hub on the rig, models included: the IMU at 800 Hz with device motion streaming to a
// host client at 200 Hz; the same with the host's audio capture and the keyword detector running
// on the microphones; and the same with the camera's fusion sending a motion packet every 5 ms,
// the IMU then interrupting at every frame. The hub should keep 50 times real time with motion
// and 30 times with audio as well, and allocate nothing on a sample path once they run.
//
// The image's instructions a frame cover its whole path: the FIFO's drain, dither, delivery and
// every consumer of the frame.
//
// The handset turns without end, so that the gyro streams and every filter works; a still one
// would let the hub idle.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/wire.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/hosts/aop/camera_rings.h"
#include "rig/hosts/aop/host_ring.h"
#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/wire/audio.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/voicetrigger.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kDeviceMotion6 = 0x10000016;
constexpr uint32_t kReportInterval = 10'000;  ///< µs: the host's 100 Hz, the fast path's 200 Hz.
constexpr uint64_t kClientBuffer = 16 * 1024;
constexpr uint32_t kFastPathSample = 52;  ///< Bytes of one device-motion sample.
constexpr double kTurnRate = 45;          ///< deg/s
constexpr uint32_t kMicrophones = 4, kTriggerMicrophone = 2;
constexpr uint16_t kCommand = 32;         ///< The motion service's command opcode on "tza".
constexpr uint32_t kLinkControl = 1;      ///< The camera link's control on "misc".
constexpr uint32_t kMotion = 0x10000017;  ///< The motion service's key.
constexpr uint32_t kCameraRing = 0x4000;
constexpr Duration kCameraPoll = 50ms;
constexpr double kMotionTarget = 50, kAudioTarget = 30;  ///< Times real time.
constexpr Duration kSpan = 1s;  ///< Virtual time of one benchmark iteration.

enum class Load { kMotion, kAudioAndMotion, kCameraAndMotion };

class Hub {
 public:
  explicit Hub(Load load) {
    aop_.Boot();
    aop_.host().syslog().AwaitLine("===( VUZ IS READY )===");
    ReadKeys();
    StartMotion();
    if (load == Load::kAudioAndMotion) StartAudio();
    if (load == Load::kCameraAndMotion) StartCamera();
    // Past the filters' start, so that what follows is their steady state.
    Run();
  }

  /// One span of streaming, with the camera reading its ring as often as it would.
  void Run() {
    for (Duration run{}; run < kSpan; run += kCameraPoll) {
      board_.RunFor(kCameraPoll);
      ReadCameraRing();
    }
    for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
      const size_t taken = aop_.hub().TakeReports(known.name).size();
      if (known.name == std::string_view("devmotion6")) motion_reports_ += taken;
    }
  }

  Time now() const { return board_.now(); }
  /// Frames that the IMU made, and those lost to a full FIFO.
  uint64_t imu_frames() { return aop_.imu().frames(); }
  uint64_t imu_overflows() { return aop_.imu().overflows(); }
  /// What the host received: device-motion reports, and the microphones' frames delivered.
  uint64_t motion_reports() const { return motion_reports_; }
  uint64_t microphone_frames() { return aop_.audio_soc().frames_delivered(); }
  /// Motion packets that the camera read from its ring.
  uint64_t camera_packets() const { return camera_packets_; }

 private:
  void ReadKeys() {
    for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
      for (const AopHost::Report& report : aop_.hub().TakeReports(known.name))
        if (report.type == spu::report_type::kAnnouncement) keys_[known.name] = report.key;
    }
  }

  uint32_t KeyOf(const std::string& endpoint) const {
    const auto found = keys_.find(endpoint);
    if (found == keys_.end()) Fail("%s announced no service", endpoint.c_str());
    return found->second;
  }

  void StartMotion() {
    aop_.world().Restart(board_.now());
    aop_.world().Turn({0, 0, 1}, kTurnRate * 1e6, kTurnRate);
    client_ = aop_.host().Allocate(kClientBuffer);
    spu::wire::AttachClient attach{};
    attach.client_id = 1;
    attach.kind = spu::wire::AttachClient::kWithPingPongBuffer;
    attach.address = client_.address;
    attach.size = kClientBuffer;
    attach.block_size = kFastPathSample;
    Expect("device motion client",
           aop_.hub().Call("devmotion6", kDeviceMotion6, spu::opcode::kAttachClient,
                           base::BytesOf(attach)));
    Expect("device motion interval",
           aop_.hub().SetProperty("devmotion6", kDeviceMotion6, 0, base::BytesOf(kReportInterval)));
  }

  /// As the host does for a keyword: the detector's blob, its start, and the microphones on.
  void StartAudio() {
    namespace vt = voicetrigger::wire;
    const std::vector<int16_t> mono = Tones(kKeywordTones);
    std::vector<int16_t> samples(mono.size() * kMicrophones, 0);
    for (size_t frame = 0; frame < mono.size(); ++frame)
      samples[frame * kMicrophones + kTriggerMicrophone] = mono[frame];
    aop_.audio_soc().Play(std::move(samples));
    const uint32_t trigger = KeyOf("aop-voicetrigger");
    Expect("keyword blob", aop_.hub().Call("aop-voicetrigger", trigger, vt::opcode::kConfigure,
                                           KeywordBlob(ToneKeywordBlob()).Encode()));
    Expect("keyword start", aop_.hub().Call("aop-voicetrigger", trigger, vt::opcode::kStart, {}));
    spu::audio::ClientPowerRequest request{};
    request.target = base::FourCc("lpai");
    request.client = 1;
    request.state = base::FourCc("runn");
    Expect("microphones on",
           aop_.hub().Call("aop-audio", KeyOf("aop-audio"),
                           spu::audio::command::kClientPowerRequest, base::BytesOf(request)));
  }

  /// As the camera does: its rings, streaming, and motion packets at their fastest rate, once
  /// the gyro's bias is known.
  void StartCamera() {
    namespace link = spu::camera_link;
    camera_out_ = aop_.host().Allocate(kCameraRing);
    camera_in_ = aop_.host().Allocate(kCameraRing);
    camera_ring_.emplace(camera_out_.bytes);
    Expect("camera rings",
           SetLink(link::property::kRings,
                   base::BytesOf(CameraRings(camera_out_, camera_in_, kCameraRing))));
    Expect("camera streaming",
           SetLink(link::property::kStreaming, base::BytesOf(link::LinkValue{0, 1})));
    const std::byte fast_bias[] = {std::byte{21}, std::byte{1}};
    Expect("fast gyro bias", aop_.hub().Call("tza", kMotion, kCommand, fast_bias));
    Expect("motion packets",
           SetLink(link::property::kMotionRate, base::BytesOf(link::LinkValue{0, 1})));
  }

  void ReadCameraRing() {
    if (!camera_ring_) return;
    while (const std::optional<HostRing::Record> record = camera_ring_->Read()) {
      const auto header = base::Load<::SPUReportHeader>(record->payload, 16);
      if (header && header->type == spu::camera_link::type::kMotionSample) ++camera_packets_;
    }
  }

  AopHost::Reply SetLink(uint32_t property, std::span<const std::byte> value) {
    return aop_.hub().SetProperty("misc", kLinkControl, property, value);
  }

  static void Expect(const std::string& what, const AopHost::Reply& reply) {
    if (reply.status != 0) Fail("%s refused: %#x", what.c_str(), reply.status);
  }

  Board board_;
  AopBoard aop_{board_};
  std::map<std::string, uint32_t, std::less<>> keys_;
  HostBuffer client_, camera_out_, camera_in_;
  std::optional<HostRing> camera_ring_;  ///< The camera's end of its outbound ring, once made.
  uint64_t motion_reports_ = 0, camera_packets_ = 0;
};

/// Virtual seconds a wall second, and what each virtual second carried: the IMU's frames, those
/// it lost, the host's device-motion reports, the microphones' frames and the camera's packets.
void Speed(benchmark::State& state, Load load, double target) {
  Hub hub(load);
  const Time start = hub.now();
  const uint64_t frames = hub.imu_frames(), overflows = hub.imu_overflows();
  const uint64_t reports = hub.motion_reports(), microphone = hub.microphone_frames();
  const uint64_t packets = hub.camera_packets();
  for (auto _ : state) hub.Run();
  const double seconds = InSeconds(hub.now() - start);
  state.counters["times_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  if (target > 0) state.counters["target"] = target;
  state.counters["imu_frames_per_s"] = double(hub.imu_frames() - frames) / seconds;
  state.counters["imu_overflows"] = double(hub.imu_overflows() - overflows);
  state.counters["motion_reports_per_s"] = double(hub.motion_reports() - reports) / seconds;
  state.counters["mic_frames_per_s"] = double(hub.microphone_frames() - microphone) / seconds;
  state.counters["camera_packets_per_s"] = double(hub.camera_packets() - packets) / seconds;
}
BENCHMARK_CAPTURE(Speed, motion, Load::kMotion, kMotionTarget)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(Speed, audio_and_motion, Load::kAudioAndMotion, kAudioTarget)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(Speed, camera_and_motion, Load::kCameraAndMotion, kMotionTarget)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

/// The image's calls to its heap in one virtual second of streaming, where there should be none,
/// and its instructions for each IMU frame and for each camera packet.
void Cost(benchmark::State& state, const char* name, Load load) {
  Hub hub(load);
  for (auto _ : state) {
    const uint64_t frames = hub.imu_frames(), packets = hub.camera_packets();
    const ImageCost cost = MeasureImage(name, "aopfw", "allocateBlock", [&] { hub.Run(); });
    const double instructions = double(cost.instructions);
    state.counters["allocations"] = double(cost.calls);
    state.counters["target"] = 0;
    state.counters["instructions_per_imu_frame"] = instructions / double(hub.imu_frames() - frames);
    if (hub.camera_packets() > packets)
      state.counters["instructions_per_packet"] =
          instructions / double(hub.camera_packets() - packets);
  }
}
BENCHMARK_CAPTURE(Cost, motion, "Cost/motion", Load::kMotion)->Iterations(1);
BENCHMARK_CAPTURE(Cost, audio_and_motion, "Cost/audio_and_motion", Load::kAudioAndMotion)
    ->Iterations(1);
BENCHMARK_CAPTURE(Cost, camera_and_motion, "Cost/camera_and_motion", Load::kCameraAndMotion)
    ->Iterations(1);

}  // namespace
}  // namespace rig
