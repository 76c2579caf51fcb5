// The bench's own measurements of booted images: the host's shared memory that the real image
// takes after a boot and a START on board 174, and what the controller alone takes of the kernel's
// pools, as the harness image (the controller over a recording channel controller) beside the
// framework alone. What the image holds while it streams the core line's scenarios measure
// (q6isp/tests/core/bh_scenario.cpp).
#include <chrono>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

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
  explicit Booted(const char* image) : camera_(board_, image) {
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

}  // namespace
