// What the IMX403's pending quiet-time update and the IMX503's split phase-detection enable cost
// the image, in its own instructions (ten rounds less none, over ten, is one), how long the
// IMX403's eight quiet-time writes keep its bus busy, and the drivers' own object sizes.
#include <chrono>
#include <string>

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
using rig::camera::sensors::Imx343;

enum class Chip { kImx403, kImx503 };

rig::VrnHost::Settings SettingsFor(Chip chip) {
  rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
  settings.platform_id = chip == Chip::kImx403 ? 224 : 175;
  return settings;
}

Imx343::Identity IdentityOf(Chip chip) {
  Imx343::Identity identity =
      chip == Chip::kImx403 ? Imx343::Imx403Identity() : Imx343::Imx503Identity();
  identity.revision2 = 0xC0;
  return identity;
}

class Bench {
 public:
  explicit Bench(Chip chip)
      : chip_(board_, IdentityOf(chip),
              chip == Chip::kImx403 ? Imx343::kDescription403 : Imx343::kDescription503),
        camera_(board_, "camera_modules", SettingsFor(chip)),
        placed_(
            camera_, chip_,
            chip == Chip::kImx403 ? rig::Board224Rear(camera_) : rig::Board174Channel0(camera_)) {
    chip_.SetOtpImage(std::vector<uint8_t>(chip == Chip::kImx403 ? 6144 : 8192, 0x03));
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    Step("S2probe", 0, chip == Chip::kImx403 ? 2 : 3);
    Step("S2minfo");
    Step("S2cfg", chip == Chip::kImx403 ? 7 : 0);
    Step("S2strm");
    board_.RunFor(50ms);
  }

  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host_.AwaitLog(mark);
    const std::string& log = host_.log().text();
    const size_t at = log.find(" = ", log.find(mark));
    return std::stoull(log.substr(at + 3), nullptr, 16);
  }
  void Rounds(std::string_view step, uint64_t rounds) {
    Step(step, rounds);
    board_.RunFor(5ms);
  }
  /// From the first start to the last end of the bus's transfers since `from`.
  rig::Duration BusTime(size_t from) {
    const auto& log = camera_.i2c(0).log();
    return log.back().ended - log.at(from).started;
  }
  size_t Transfers() { return camera_.i2c(0).log().size(); }
  /// The time the bus spent on transfers from `from` on, the gaps between them apart.
  rig::Duration BusyTime(size_t from) {
    const auto& log = camera_.i2c(0).log();
    rig::Duration busy{};
    for (size_t i = from; i < log.size(); ++i) busy += log[i].ended - log[i].started;
    return busy;
  }

 private:
  rig::Board board_;
  Imx343 chip_;
  rig::CameraBoard camera_;
  rig::PlacedSensor placed_;
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

void Instructions(benchmark::State& state, const char* name, Chip chip, const char* step,
                  uint64_t rounds) {
  Bench bench(chip);
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions(name, "camera_modules", [&] { bench.Rounds(step, rounds); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}

BENCHMARK_CAPTURE(Instructions, imx403_quiet_0, "Instructions/imx403_quiet_0", Chip::kImx403,
                  "S2qround", 0)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, imx403_quiet_10, "Instructions/imx403_quiet_10", Chip::kImx403,
                  "S2qround", 10)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, imx503_split_0, "Instructions/imx503_split_0", Chip::kImx503,
                  "S2sround", 0)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, imx503_split_10, "Instructions/imx503_split_10", Chip::kImx503,
                  "S2sround", 10)
    ->Iterations(1);

/// The same ten rounds, counting only what runs inside `function`: the quiet-time computation
/// apart from the writes it queues.
void InstructionsIn(benchmark::State& state, const char* name, const char* function) {
  Bench bench(Chip::kImx403);
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructionsIn(name, "camera_modules", function,
                                                           [&] { bench.Rounds("S2qround", 10); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}

BENCHMARK_CAPTURE(InstructionsIn, imx403_quiet_compute_10, "InstructionsIn/imx403_quiet_compute_10",
                  "*CImageSensorIMX403::ComputeQuietTime*")
    ->Iterations(1);

/// The bus time of one pending quiet-time update (eight 24-bit registers), and the drivers' sizes.
void QuietBusTime(benchmark::State& state) {
  Bench bench(Chip::kImx403);
  for (auto _ : state) {
    const size_t before = bench.Transfers();
    bench.Rounds("S2qround", 1);
    state.counters["bus_us"] =
        std::chrono::duration<double, std::micro>(bench.BusTime(before)).count();
    state.counters["bus_busy_us"] =
        std::chrono::duration<double, std::micro>(bench.BusyTime(before)).count();
    state.counters["transfers"] = static_cast<double>(bench.Transfers() - before);
    state.counters["imx403_object_bytes"] = static_cast<double>(bench.Step("S2bytes", 0));
    state.counters["imx503_object_bytes"] = static_cast<double>(bench.Step("S2bytes", 1));
  }
}

BENCHMARK(QuietBusTime)->Iterations(1);

}  // namespace
