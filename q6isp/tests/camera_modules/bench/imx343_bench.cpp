// What board 174's wide camera, the IMX343A, costs the image: a frame's exposure, analog and
// digital gain updates in its own instructions, beside and with the bus master's staging; the
// cold probe with the module data and a mode's set-up in virtual time; and how much faster than
// real time a streaming camera runs with its per-frame updates and frame events (no pixels).
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "camera_modules";
constexpr uint64_t kFrames = 20;

std::vector<uint8_t> Module() {
  std::vector<uint8_t> nvm(4096, 0);
  const uint8_t head[] = {0x01, 0x19, 0x0E, 0x48, 0x2F, 0x00, 0x03, 0x2A};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  return nvm;
}

/// The camera-module image on board 174 with the IMX343A model on channel 0.
class Bench {
 public:
  explicit Bench(rig::CoreKind core = rig::CoreKind::kNative)
      : board_(rig::Options{.core_kind = core}) {
    chip_.SetOtpImage(Module());
    placed_ = std::make_unique<rig::PlacedSensor>(camera_, chip_, rig::Board174Channel0(camera_));
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    camera_.host().AwaitLog(mark);
    const std::string& log = camera_.host().log().text();
    const size_t at = log.find(" = ", log.find(mark));
    return std::stoull(log.substr(at + 3), nullptr, 16);
  }
  /// Probed, read, mode 0 set and streaming, every update given room in the blank.
  void Stream() {
    (void)Step("x3probe", 0, 0, 0);
    (void)Step("x3minfo");
    (void)Step("x3cfg", 0);
    (void)Step("x3margin", 100'000);
    (void)Step("x3strm");
  }
  rig::Board& board() { return board_; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImage};
  rig::DebugClient debug_{camera_.host()};
  rig::camera::sensors::Imx343 chip_{board_};
  std::unique_ptr<rig::PlacedSensor> placed_;
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

void Frames(Bench& bench) { (void)bench.Step("x3frame", kFrames); }

/// The instructions inside `function` over kFrames frames' updates, a frame each (`per` = 1) or an
/// update each (3).
void Inside(benchmark::State& state, const char* name, const char* function, uint64_t per) {
  Bench bench;
  bench.Stream();
  Frames(bench);
  for (auto _ : state) {
    const uint64_t total = rig::CountInstructionsIn(name, kImage, function, [&] { Frames(bench); });
    state.counters["instructions"] = static_cast<double>(total) / (kFrames * per);
  }
}

#define INSIDE(label, function, per) \
  BENCHMARK_CAPTURE(Inside, label, "Inside/" #label, function, per)->Iterations(1)

// Budgets: 400 an update beyond EnqueueQuickWrite and Trigger; 6,000 a frame's three with them.
INSIDE(frame_three_updates, "(anonymous namespace)::FrameUpdates*", 1);
INSIDE(exposure_update, "CImageSensorIMX343::ExposureUpdate(*", 1);
INSIDE(analog_gain_update, "CImageSensorIMX343::AnalogGainUpdate(*", 1);
INSIDE(digital_gain_update, "CImageSensorIMX343::DigitalGainUpdate(*", 1);
INSIDE(enqueue_quick_write, "CSMBusController::EnqueueQuickWrite*", 3);
INSIDE(trigger, "CSMBusController::Trigger(*", 3);

/// Virtual ms of the cold probe with its module data, and of ConfigSet.
void Cold(benchmark::State& state) {
  for (auto _ : state) {
    Bench bench;
    const uint64_t cold = bench.Step("x3tcold");
    const uint64_t config = bench.Step("x3tcfg", 0);
    state.counters["probe_module_ms"] = static_cast<double>(cold) / 1000.0;
    state.counters["config_set_ms"] = static_cast<double>(config) / 1000.0;
  }
}
BENCHMARK(Cold)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Ten virtual seconds of mode 0 streaming, a frame's updates every frame: how many times faster
/// than real time, on the native core and on the emulated one.
void Stream(benchmark::State& state, rig::CoreKind core) {
  constexpr uint64_t kSeconds = 10, kFramesASecond = 60;
  for (auto _ : state) {
    state.PauseTiming();
    Bench bench(core);
    bench.Stream();
    state.ResumeTiming();
    const auto wall = std::chrono::steady_clock::now();
    for (uint64_t second = 0; second < kSeconds; ++second) {
      (void)bench.Step("x3frame", kFramesASecond);
      bench.board().RunFor(1s);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - wall;
    state.counters["times_real_time"] = static_cast<double>(kSeconds) / took.count();
  }
}
BENCHMARK_CAPTURE(Stream, native, rig::CoreKind::kNative)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, arm64, rig::CoreKind::kEmulated)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
