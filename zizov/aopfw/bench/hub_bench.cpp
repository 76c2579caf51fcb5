// The whole hub on the rig, models included: the IMU at 800 Hz with device motion streaming to a
// host client at 200 Hz, and the same with the host's audio capture and the keyword detector
// running on the microphones. The hub should keep 50 times real time with motion alone and 30
// times with audio as well, and allocate nothing on a sample path once both are running.
//
// The handset turns without end, so that the gyro streams and every filter works; a still one
// would let the hub idle.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/wire.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/wire/audio.h"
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
constexpr double kMotionTarget = 50, kAudioTarget = 30;  ///< Times real time.
constexpr Duration kSpan = 1s;  ///< Virtual time of one benchmark iteration.

class Hub {
 public:
  explicit Hub(bool audio) {
    aop_.Boot();
    aop_.host().syslog().AwaitLine("===( VUZ IS READY )===");
    ReadKeys();
    StartMotion();
    if (audio) StartAudio();
    // Past the filters' start, so that what follows is their steady state.
    Run();
  }

  void Run() {
    board_.RunFor(kSpan);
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

  static void Expect(const std::string& what, const AopHost::Reply& reply) {
    if (reply.status != 0) Fail("%s refused: %#x", what.c_str(), reply.status);
  }

  Board board_;
  AopBoard aop_{board_};
  std::map<std::string, uint32_t, std::less<>> keys_;
  HostBuffer client_;
  uint64_t motion_reports_ = 0;
};

/// Virtual seconds a wall second, the IMU's frames in each virtual second, and frames it lost.
void Speed(benchmark::State& state, bool audio, double target) {
  Hub hub(audio);
  const Time start = hub.now();
  const uint64_t frames = hub.imu_frames(), overflows = hub.imu_overflows();
  const uint64_t reports = hub.motion_reports(), microphone = hub.microphone_frames();
  for (auto _ : state) hub.Run();
  const double virtual_seconds = InSeconds(hub.now() - start);
  state.counters["times_real_time"] =
      benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
  state.counters["target"] = target;
  state.counters["imu_frames_per_s"] = double(hub.imu_frames() - frames) / virtual_seconds;
  state.counters["imu_overflows"] = double(hub.imu_overflows() - overflows);
  state.counters["motion_reports_per_s"] = double(hub.motion_reports() - reports) / virtual_seconds;
  state.counters["mic_frames_per_s"] =
      double(hub.microphone_frames() - microphone) / virtual_seconds;
}
BENCHMARK_CAPTURE(Speed, motion, false, kMotionTarget)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(Speed, audio_and_motion, true, kAudioTarget)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

/// The image's calls to its heap in one virtual second of streaming; there should be none.
void Allocations(benchmark::State& state, const char* name, bool audio) {
  Hub hub(audio);
  for (auto _ : state) {
    const ImageCost cost = MeasureImage(name, "aopfw", "allocateBlock", [&] { hub.Run(); });
    state.counters["allocations"] = double(cost.calls);
    state.counters["target"] = 0;
    state.counters["instructions_per_s"] = double(cost.instructions) / InSeconds(kSpan);
  }
}
BENCHMARK_CAPTURE(Allocations, motion, "Allocations/motion", false)->Iterations(1);
BENCHMARK_CAPTURE(Allocations, audio_and_motion, "Allocations/audio_and_motion", true)
    ->Iterations(1);

}  // namespace
}  // namespace rig
