// What the graph test image spends a frame and a channel with a channel streaming: the frame and
// its carrier through algorithm control, the window service's per-frame write, look-up and mapping,
// six motion look-ups, a noise table, a decimation decision, DMA entries and a mean focus position;
// every instruction of the image counted (kernel, harness and doubles too, so an upper bound for
// the graph, its configuration and services), and the calls to the heap's allocator meanwhile.
// Then the tasks and resources in use with every channel that the image can set up.
#include <charconv>
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/common/imageflow/tests/sa_steps.h"
#include "q6isp/common/imageflow/tests/sb_steps.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

namespace word = graph_test::services_word;
using graph_test::kImageName;

constexpr uint64_t kChannel = 0;
constexpr uint64_t kFrames = 50;
constexpr uint64_t kChannelsUp = 6;
constexpr uint64_t kBackEndToRaw = 6 | 0 << 8;
constexpr uint64_t kMidWindow = word::kTicksApart * 600 + 1'234;
constexpr char kAllocator[] = "_vrnMalloc";

class GraphRig {
 public:
  GraphRig() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  void Stream() {
    (void)Step("samotion", 0, 1100, 0);
    (void)Step("sanmodel");
    (void)Step("sanoise", 384, 1);
    (void)Step("sadecset", 6, 0b0101, 8);
    (void)Step("salens", 12);
    (void)Step("sbwin", kChannel);
    (void)Step("alstart", kChannel);
    Frames(2);  // The first frame's input update is not a frame's routing.
  }
  void Frames(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t frame = ++frame_;
      (void)Step("alframe", kChannel);
      board_.RunFor(std::chrono::milliseconds(40));
      (void)Step("sbframe", kChannel, frame);
      (void)Step("sbsize", kChannel, PW_SIZE_BES, frame);
      (void)Step("sbmap", kChannel | frame << 16, kBackEndToRaw,
                 graph_test::sb::PackRect(300, 150, 600, 450));
      for (uint64_t k = 0; k < 3; ++k) {
        (void)Step("sagrav", kMidWindow + k * 1'000);
        (void)Step("saquat", kMidWindow + k * 1'000, 0, 3);
      }
      (void)Step("sanoise", 384, 1);
      (void)Step("sadecim", 6, frame, 256);
      (void)Step("sadma", 0, 1);
      (void)Step("sazmean", 1'000'000, 1'100'000);
    }
  }
  /// What a pool's Info answers after "in-use = ".
  double InUse(const char* pool) { return static_cast<double>(InfoNumber(pool, "in-use = ")); }
  /// Whether the engine's register pool has a buffer for one more channel's shadow.
  bool RegisterShadowFree() {
    return InfoNumber(kRegisterPool, "in-use = ") <
           InfoNumber(kRegisterPool, "total/max buffers = ");
  }

 private:
  static constexpr char kRegisterPool[] = "IspQ8RegPool";
  /// The number after `key` in an object's Info, or -1.
  long InfoNumber(const char* object, const std::string& key) {
    const std::string info = debug_.Info(object);
    const size_t at = info.find(key);
    long number = -1;
    if (at != std::string::npos) {
      std::from_chars(info.data() + at + key.size(), info.data() + info.size(), number);
    }
    return number;
  }

  uint64_t frame_ = 0;
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  drv_test::HarnessSteps steps_{host_, debug_};
};

/// The image's instructions a frame, of which the graph, its configuration and services may take
/// at most 30,000.
void FramePath(benchmark::State& state) {
  GraphRig rig;
  rig.Stream();
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions("FramePath", kImageName, [&] { rig.Frames(kFrames); });
    state.counters["instructions/frame"] = static_cast<double>(instructions) / kFrames;
  }
}

/// The same frames' instructions inside one function pattern (callgrind's), with what it calls:
/// algorithm control's routing; the harness's steps, that is the services' calls with the steps'
/// own decoding (an upper bound for the services, which the release build partly inlines into the
/// steps); the interrupt handlers. The whole image's figure above also holds the kernel's ticks
/// and the doubles.
void FramePart(benchmark::State& state, const char* name, const char* function) {
  GraphRig rig;
  rig.Stream();
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructionsIn(name, kImageName, function, [&] { rig.Frames(kFrames); });
    state.counters["instructions/frame"] = static_cast<double>(instructions) / kFrames;
  }
}

/// The heap allocator's calls a frame: none.
void FrameAllocation(benchmark::State& state) {
  GraphRig rig;
  rig.Stream();
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage("FrameAllocation", kImageName, kAllocator, [&] { rig.Frames(kFrames); });
    state.counters["allocations/frame"] = static_cast<double>(cost.calls) / kFrames;
    state.counters["instructions/frame"] = static_cast<double>(cost.instructions) / kFrames;
  }
}

/// Tasks (limit 192) and resources (limit 768) after the boot and with every channel set up that
/// the engine's register pool leaves room for: each channel's engine client takes a shadow of it
/// and waits for ever when none is free (the request shadows, the default and save shadows and the
/// vision operations' take 28 of its 32 at boot, so four channels fit).
void TasksAndResources(benchmark::State& state) {
  for (auto _ : state) {
    GraphRig rig;
    state.counters["tasks after boot"] = rig.InUse("TaskPool");
    state.counters["resources after boot"] = rig.InUse("ResourcePool");
    double up = 0;
    for (uint64_t ch = 0; ch < kChannelsUp && rig.RegisterShadowFree(); ++ch) {
      if (rig.Step("gaup", ch) == 0) up += 1;
    }
    state.counters["channels set up"] = up;
    state.counters["tasks"] = rig.InUse("TaskPool");
    state.counters["resources"] = rig.InUse("ResourcePool");
  }
}

BENCHMARK(FramePath)->Iterations(1);
BENCHMARK_CAPTURE(FramePart, algo_control, "FramePart/algo_control", "CAlgoControl*")
    ->Iterations(1);
BENCHMARK_CAPTURE(FramePart, service_steps, "FramePart/service_steps", "graph_test::*")
    ->Iterations(1);
BENCHMARK_CAPTURE(FramePart, interrupts, "FramePart/interrupts", "*ServiceRoutine*")->Iterations(1);
BENCHMARK(FrameAllocation)->Iterations(1);
BENCHMARK(TasksAndResources)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
