// What an AD5844 frame cycle costs the image, in its own instructions: the measurement frame read
// and both positions from it, the stabiliser moved and the focus moved, the I2C master's share
// included and the bus models' left out. Ten cycles less none, over ten, is one cycle; the rest
// is the harness's step around them. Then the stabilisation of six cameras at 30 frames a second
// for ten virtual seconds, in the rig's real time.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

class Bench {
 public:
  /// Six cameras, two a bus on buses 0, 2 and 3, or one on bus 0.
  explicit Bench(bool six) {
    for (unsigned i = 0; i < (six ? 6u : 1u); ++i) {
      chips_[i].Attach(camera_.i2c_bus(kBuses[i / 2]));
    }
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    if (six) {
      Step("adsix");
      return;
    }
    Step("adprobe", 0);
    Step("adoiscal");
    Step("adapscal");
    Step("adcycle", 2);  // both targets sent once
  }

  /// The step's answer.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, 0}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host_.AwaitLog(mark);
    const std::string& log = host_.log().text();
    const size_t at = log.find(" = ", log.find(mark));
    return std::stoull(log.substr(at + 3), nullptr, 16);
  }
  size_t Transactions(unsigned bus) { return camera_.i2c(bus).log().size(); }
  /// The step, and the bus let run until its staged writes are out.
  void Cycles(uint64_t frames) {
    Step("adcycle", frames);
    board_.RunFor(1ms);
  }
  rig::Board& board() { return board_; }

 private:
  static constexpr unsigned kBuses[] = {0, 2, 3};

  rig::Board board_;
  rig::CameraBoard camera_{board_, "camera_drivers"};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  rig::camera::Ad584xModule module_{};
  rig::camera::Ad584xChip chips_[6] = {{board_, rig::camera::kAD5844, false, module_},
                                       {board_, rig::camera::kAD5844, true, module_},
                                       {board_, rig::camera::kAD5844, false, module_},
                                       {board_, rig::camera::kAD5844, true, module_},
                                       {board_, rig::camera::kAD5844, false, module_},
                                       {board_, rig::camera::kAD5844, true, module_}};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

void Instructions(benchmark::State& state, const char* name, uint64_t frames) {
  Bench bench(false);
  bench.Cycles(frames);
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions(name, "camera_drivers", [&] { bench.Cycles(frames); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}

BENCHMARK_CAPTURE(Instructions, frame_cycles_0, "Instructions/frame_cycles_0", 0)->Iterations(1);
BENCHMARK_CAPTURE(Instructions, frame_cycles_10, "Instructions/frame_cycles_10", 10)->Iterations(1);

/// Six cameras, 300 frames at 30 a second: the real time that ten virtual seconds take.
void SixCameras(benchmark::State& state) {
  Bench bench(true);
  for (auto _ : state) {
    const rig::Time start = bench.board().now();
    const size_t before = bench.Transactions(0);
    uint64_t failed = 0;
    // A second at a time: the debug agent answers each call within its deadline.
    for (int second = 0; second < 10; ++second) failed += bench.Step("adrun", 30, 30);
    state.counters["virtual_s"] =
        std::chrono::duration<double>(bench.board().now() - start).count();
    state.counters["failed_reads"] = static_cast<double>(failed);
    state.counters["bus0_transactions"] = static_cast<double>(bench.Transactions(0) - before);
  }
}

BENCHMARK(SixCameras)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
