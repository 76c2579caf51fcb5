// What the IMX590 driver costs the image when the depth path repeats itself: a bank that the
// sensor already holds (its own instructions with the I2C master's, the bus models left out, and
// the bus transactions it takes), and one frame of I2C-triggered sync (the ISP time-code polls
// of the frame-sync task's spin and what the trigger costs).
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kBank0 = 0 | 4 << 8;  ///< Bank 0, the same bank mirrored, no CRC check.

class Bench {
 public:
  Bench() {
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    Step("tofprobe");
    Step("tofglob", 120, 7, 1 << 5);
    Step("tofbank", kBank0, 1, 40'000);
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
  /// A calibration image of the second layout, through host memory.
  void HandOver() {
    std::vector<uint8_t> image(15359, 0);
    image[4] = 0x40;
    const uint32_t address = host_.memory().Allocate(image.size());
    host_.memory().WriteBytes(address, std::as_bytes(std::span(image)));
    Step("tofnvm", address, image.size());
  }
  rig::Board& board() { return board_; }
  rig::camera::sensors::Imx590Model& chip() { return chip_; }

 private:
  static rig::VrnHost::Settings Settings() {
    rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
    settings.platform_id = 172;
    return settings;
  }

  rig::Board board_;
  rig::CameraBoard camera_{board_, "camera_modules", Settings()};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  rig::camera::sensors::Imx590Model chip_{board_, 2, 100};
  rig::PlacedSensor placed_{camera_, chip_,
                            rig::SensorPlacement{.bus = 1,
                                                 .rails = {camera_.rails().channel0_clock,
                                                           camera_.rails().channel0_enable},
                                                 .link = {rig::camera::sensors::LinkKind::kMipi, 1},
                                                 .sif = 3}};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

/// A bank that the sensor already holds, sent again: its instructions less StepAlone's are the
/// driver's and the I2C master's.
void UnchangedBank(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    bench.chip().ClearLogs();
    bench.chip().ClearReads();
    const uint64_t instructions =
        rig::CountInstructions("UnchangedBank", "camera_modules", [&] { bench.Step("tofagain"); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(UnchangedBank)->Iterations(1);

/// The same bank's bus transactions, writes and reads, and the step's answer.
void UnchangedBankTraffic(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    bench.chip().ClearLogs();
    bench.chip().ClearReads();
    state.counters["result"] = static_cast<double>(bench.Step("tofagain"));
    state.counters["writes"] = static_cast<double>(bench.chip().writes().size());
    state.counters["reads"] = static_cast<double>(bench.chip().reads());
  }
}
BENCHMARK(UnchangedBankTraffic)->Iterations(1);

/// The same, counted only inside the driver's bank load and what it calls.
void UnchangedBankInDriver(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructionsIn("UnchangedBankInDriver", "camera_modules",
                                 "*CImageSensorIMX590::LoadBank*", [&] { bench.Step("tofagain"); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(UnchangedBankInDriver)->Iterations(1);

/// A step that only answers a field: the harness's share of every step.
void StepAlone(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions("StepAlone", "camera_modules", [&] { bench.Step("tofspec", 8); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(StepAlone)->Iterations(1);

/// One register read over bus 9, step included: a bus transaction's share.
void OneRead(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructions(
        "OneRead", "camera_modules", [&] { bench.Step("regread", 9, 0x10, 0x01E4); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(OneRead)->Iterations(1);

/// One register write over bus 9, step included.
void OneWrite(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructions(
        "OneWrite", "camera_modules", [&] { bench.Step("regwrite", 9, 0x10, 0x0100'00); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(OneWrite)->Iterations(1);

/// One frame of I2C-triggered sync at 120 frames a second, a tenth of its period gone.
void TriggeredFrame(benchmark::State& state) {
  Bench bench;
  bench.Step("tofsync", 4, 8'333'333);
  bench.HandOver();
  bench.Step("tofstart");
  for (auto _ : state) {
    bench.board().RunFor(10ms);
    const size_t before = bench.chip().tof_frames().size();
    const rig::ImageCost cost =
        rig::MeasureImage("TriggeredFrame", "camera_modules", "IspTimeCodeGet", [&] {
          bench.Step("toftrig", 833);
          bench.board().RunFor(10ms);
        });
    state.counters["frames"] = static_cast<double>(bench.chip().tof_frames().size() - before);
    state.counters["time_code_polls"] = static_cast<double>(cost.calls);
    state.counters["instructions"] = static_cast<double>(cost.instructions);
  }
}
BENCHMARK(TriggeredFrame)->Iterations(1);

}  // namespace
