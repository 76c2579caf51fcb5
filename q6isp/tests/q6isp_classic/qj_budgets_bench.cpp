// What the projector control costs the classic image, in its own instructions: one frame start's
// ProjectorControl with its checks (the pulse limit, the error words, the temperature read) while a
// flood-and-dots table plays, and the projector timer's interrupt callback. Budgets: 4,000 and 150.
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/q6isp_classic/qj_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using classic_test::projector_steps::HostWord;

/// As the image's scenarios place it: the multi-scale back end's set-up source, which takes its
/// go at once.
constexpr unsigned kMsBESetupSource = 27;

class Bench {
 public:
  Bench() {
    // The multi-scale back end takes its set-up at once, as in the image's scenarios.
    camera_.configuration().OnGo(kMsBESetupSource,
                                 [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(classic_test::kReady);
    steps_.FindHarness();
    Step("qjnew");
    Step("qjrow", 0, 700 | uint64_t{700} << 16, 900 | uint64_t{900} << 16);
    Step("qjrow", 1, uint64_t{450} << 32, uint64_t{1'400} << 32);
    Step("qjseq", 0xFFFF'FFFF'FFFF'0001, 0x0301);  // flood once, dot three times
    Step("qjset", static_cast<uint64_t>(HostWord::kStreaming), 1);
    Step("qjpon");
    Step("qjstart");
    Step("qjplay", 4);  // one pass of the table
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  void Wait(std::chrono::milliseconds span) { board_.RunFor(span); }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, classic_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
};

void FrameStart(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "FrameStart", classic_test::kImageName, "(anonymous namespace)::ProjectorFrameStart(*",
        [&] { bench.Step("qjplay", 1); }));
  }
}

void TimerCallback(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "TimerCallback", classic_test::kImageName,
        "q6isp::projector::CaptureProjector::ProjectorTimerISRCallBack(*", [&] {
          bench.Step("qjtmr", 1'000);
          bench.Wait(std::chrono::milliseconds(3));
        }));
  }
}

BENCHMARK(FrameStart)->Iterations(1);
BENCHMARK(TimerCallback)->Iterations(1);

}  // namespace
