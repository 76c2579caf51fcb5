// The bench's own measurements of the real image: what it takes of its kernel's pools, of its
// stacks (on the emulated core, where they are real), of its RAM and of the host's shared memory,
// after a boot and a START on board 174; and what the controller alone takes of the pools, as the
// harness image (the controller over a recording channel controller) beside the framework alone.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "q6isp/bench/asked_stack.h"
#include "q6isp/bench/image_footprint.h"
#include "q6isp/wire/command.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

constexpr std::string_view kFrameworkAlone = "q6isp_framework_image";

/// One board with `image` booted and, unless it is the framework alone, its controller ready.
class Booted {
 public:
  explicit Booted(const char* image, rig::CoreKind core = rig::CoreKind::kNative)
      : board_({.core_kind = core}), camera_(board_, image) {
    camera_.Boot();
    if (std::string_view(image) != kFrameworkAlone) client_.AwaitReady();
  }

  /// The busy paths of a start: the back channel on with every trace, START, its first frames'
  /// worth of time, and a CONFIG_GET after.
  void Start() {
    client_.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
    client_.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = 0xFFFFFFFF});
    client_.Call(CISP_CMD_START, StartStopCommand{});
    board_.RunFor(100ms);
    client_.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
  }

  q6isp_bench::ImageFootprint& footprint() { return footprint_; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_;
  rig::CameraClient client_{camera_.host()};
  rig::DebugClient debug_{camera_.host()};
  q6isp_bench::ImageFootprint footprint_{camera_, debug_};
};

/// The pipes below the controller: its channels' notification pipes and its back channel's.
int PipesOf(q6isp_bench::ImageFootprint& footprint) {
  return static_cast<int>(footprint.Descendants("ISP", "Pipe").size() +
                          footprint.Descendants("ISP", "NotifCh").size());
}

void ControllerObjects(benchmark::State& state) {
  for (auto _ : state) {
    Booted framework(kFrameworkAlone.data());
    Booted controller("q6isp_harness");
    const auto alone = framework.footprint().Pools();
    for (const auto& [name, pool] : controller.footprint().Pools()) {
      state.counters[name] = pool.in_use - alone.at(name).in_use;
    }
    state.counters["pipes"] = PipesOf(controller.footprint());
  }
}
BENCHMARK(ControllerObjects)->Name("KernelObjects/controller")->Iterations(1);

/// Each pool's objects in use, and the part of it that was never in use.
void ImageObjects(benchmark::State& state) {
  for (auto _ : state) {
    Booted image("q6isp");
    image.Start();
    for (const auto& [name, pool] : image.footprint().Pools()) {
      state.counters[name] = pool.in_use;
      state.counters[name + "_free"] =
          pool.total > 0 ? 1.0 - static_cast<double>(pool.watermark) / pool.total : 0.0;
    }
  }
}
BENCHMARK(ImageObjects)->Name("KernelObjects/q6isp")->Iterations(1);

/// Each task's stack as given and used, and the least part of an asked stack left unused.
void ImageStacks(benchmark::State& state) {
  for (auto _ : state) {
    Booted image("q6isp", rig::CoreKind::kEmulated);
    image.Start();
    double least = 1;
    for (const auto& [name, task] : image.footprint().Tasks()) {
      state.counters[name + "_stack"] = task.stack_size;
      state.counters[name + "_used"] = task.stack_used;
      const double asked = q6isp_bench::AskedStack(task.stack_size);
      if (asked > 0) least = std::min(least, 1 - task.stack_used / asked);
    }
    state.counters["least_unused"] = least;
  }
}
BENCHMARK(ImageStacks)->Name("Stacks/q6isp")->Iterations(1)->Unit(benchmark::kMillisecond);

/// The host's shared blocks in all and the engine's 'CONF' among them.
void ImageMemory(benchmark::State& state) {
  for (auto _ : state) {
    Booted image("q6isp");
    image.Start();
    double shared = 0, conf = 0;
    for (const auto& [tag, size] : image.footprint().SharedBlocks()) {
      shared += size;
      if (tag == "CONF") conf += size;
    }
    state.counters["shared"] = shared;
    state.counters["CONF"] = conf;
  }
}
BENCHMARK(ImageMemory)->Name("Memory/q6isp")->Iterations(1);

/// On the emulated core, whose RAM holds the image and its heap from address 0: the RAM up to the
/// heap's first block (the image and its data) and the most that the heap ever gave out, in RAM
/// and in the extra heap together.
void ImageRam(benchmark::State& state) {
  for (auto _ : state) {
    Booted image("q6isp", rig::CoreKind::kEmulated);
    image.Start();
    const q6isp_bench::ImageFootprint::Heap heap = image.footprint().HeapStatistics();
    state.counters["heap_start"] = static_cast<double>(heap.first_block);
    state.counters["heap_watermark"] = static_cast<double>(heap.allocated_watermark);
  }
}
BENCHMARK(ImageRam)->Name("Memory/q6isp_arm64")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
