// What the IMX353 family's drivers cost the image a frame: the IMX356 of board 224 in its SIFR
// mode 7 (the family's per-frame path: the IMX343's exposure and gain updates, and the quiet time
// that a new read-out window leaves pending) in its own instructions, with and without the bus
// master's staging; and how much faster than real time it streams with its per-frame updates.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/camera_modules/imx353_family_images.h"
#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;
using rig::camera::sensors::Imx343;

constexpr char kImage[] = "camera_modules";
constexpr uint64_t kFrames = 20;

rig::VrnHost::Settings Settings() {
  rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
  settings.platform_id = 224;
  return settings;
}

/// The camera-module image on board 224 with the IMX356 at 0x20 on bus 0.
class Bench {
 public:
  explicit Bench(rig::CoreKind core = rig::CoreKind::kNative)
      : board_(rig::Options{.core_kind = core}) {
    chip_.SetOtpImage(imx353_images::Imx356Module());
    rig::SensorPlacement where = rig::Board224Rear(camera_);
    where.address = Imx343::kAddressImx353;
    where.rails.clear();
    placed_ = std::make_unique<rig::PlacedSensor>(camera_, chip_, where);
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
  /// Probed, read, mode 7 set and streaming, every update given room in the blank.
  void Stream() {
    (void)Step("S1probe", 0);
    (void)Step("S1minfo");
    (void)Step("S1cfg", 7);
    (void)Step("S1margin", 100'000);
    (void)Step("S1strm");
  }
  rig::Board& board() { return board_; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImage, Settings()};
  rig::DebugClient debug_{camera_.host()};
  Imx343 chip_{board_,
               {.high = 0x03, .low = 0x56, .generation = 2, .revision2 = 0},
               Imx343::kDescriptionImx353};
  std::unique_ptr<rig::PlacedSensor> placed_;
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

/// The instructions inside `function` over kFrames frames of `step`, a frame each (`per` = 1)
/// or an update each (3).
void Inside(benchmark::State& state, const char* name, const char* step, const char* function,
            uint64_t per) {
  Bench bench;
  bench.Stream();
  (void)bench.Step(step, kFrames);
  for (auto _ : state) {
    const uint64_t total =
        rig::CountInstructionsIn(name, kImage, function, [&] { (void)bench.Step(step, kFrames); });
    state.counters["instructions"] = static_cast<double>(total) / (kFrames * per);
  }
}

#define INSIDE(label, step, function, per) \
  BENCHMARK_CAPTURE(Inside, label, "Inside/" #label, step, function, per)->Iterations(1)

// Budgets: the sensors' 400 an update beyond EnqueueQuickWrite and Trigger, 6,000 a frame's three
// with them; the quiet time's update at most 3,000 beyond its four queued writes and trigger.
INSIDE(frame_three_updates, "S1frame", "(anonymous namespace)::FrameUpdates*", 1);
INSIDE(exposure_update, "S1frame", "CImageSensorIMX343::ExposureUpdate(*", 1);
INSIDE(analog_gain_update, "S1frame", "CImageSensorIMX343::AnalogGainUpdate(*", 1);
INSIDE(digital_gain_update, "S1frame", "CImageSensorIMX343::DigitalGainUpdate(*", 1);
INSIDE(quiet_time_frame, "S1qframe", "(anonymous namespace)::QuietFrames*", 1);
INSIDE(quiet_time_update, "S1qframe", "CImageSensorIMX353::UpdateQuietTime(*", 1);
INSIDE(quiet_time_compute, "S1qframe", "CImageSensorIMX353::ComputeQuietTime(*", 1);
INSIDE(quiet_time_enqueue, "S1qframe", "CSMBusController::EnqueueQuickWrite*", 4);
INSIDE(quiet_time_trigger, "S1qframe", "CSMBusController::Trigger(*", 1);

/// Ten virtual seconds of mode 7 streaming, a frame's updates every frame: how many times faster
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
      (void)bench.Step("S1frame", kFramesASecond);
      (void)bench.Step("S1qframe", kFramesASecond);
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
