// What a frame's exposure, analogue-gain and digital-gain updates cost the image, in its own
// instructions, for the front IMX354 of board 174 and the IMX229 of board 224: ten frames less
// none, over ten, is one frame with the bus's staging and trigger. Then how long those writes
// keep each bus busy, and the virtual time of the IMX229's memory read.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/calibration/sensor_otp/sensor_otp.h"
#include "rig/devices/camera/sensors/imx229/imx229_model.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;
using rig::camera::sensors::Imx229Model;
using rig::camera::sensors::Imx314Model;

enum class Chip { kImx354, kImx229 };

rig::VrnHost::Settings SettingsFor(Chip chip) {
  rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
  settings.platform_id = chip == Chip::kImx229 ? 224 : rig::CameraBoard::kPlatformId;
  return settings;
}

class Bench {
 public:
  explicit Bench(Chip chip)
      : chip_(chip),
        camera_(board_, "camera_modules", SettingsFor(chip)),
        placed_(
            camera_, Model(),
            chip == Chip::kImx229 ? rig::Board224Rear(camera_) : rig::Board174Channel2(camera_)) {
    imx354_.SetRevision(0xC0, 0);
    imx354_.SetOtp(rig::camera::calibration::EncodeImx314Otp({}));
    imx229_.SetOtp(rig::camera::calibration::EncodeImx229Otp({}));
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    Step("kprobe", Channel(), chip == Chip::kImx229 ? 1 : 0);
    const rig::Time before = board_.now();
    Step("kdrive", Channel(), 0);
    module_info_ = board_.now() - before;
    Step("kdrive", Channel(), 1, 0);
    Step("kdrive", Channel(), 2);
    board_.RunFor(50ms);
    Frames(2);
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
  void Frames(uint64_t frames) {
    Step("kframes", Channel(), frames);
    board_.RunFor(5ms);
  }
  /// From the first start to the last end of the transfers since `from`.
  rig::Duration BusTime(size_t from) {
    const auto& log = camera_.i2c(Bus()).log();
    return log.back().ended - log.at(from).started;
  }
  size_t Transfers() { return camera_.i2c(Bus()).log().size(); }
  rig::Duration ModuleInfoTime() const { return module_info_; }

 private:
  uint64_t Channel() const { return chip_ == Chip::kImx229 ? 0 : 2; }
  unsigned Bus() const { return chip_ == Chip::kImx229 ? 0 : 2; }
  rig::camera::sensors::SensorModel& Model() {
    if (chip_ == Chip::kImx229) return imx229_;
    return imx354_;
  }

  Chip chip_;
  rig::Board board_;
  Imx314Model imx354_{board_, Imx314Model::Variant::kImx354};
  Imx229Model imx229_{board_};
  rig::CameraBoard camera_;
  rig::PlacedSensor placed_;
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
  rig::Duration module_info_{};
};

void Instructions(benchmark::State& state, const char* name, Chip chip, uint64_t frames) {
  Bench bench(chip);
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions(name, "camera_modules", [&] { bench.Frames(frames); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}

BENCHMARK_CAPTURE(Instructions, imx354_frames_0, "Instructions/imx354_frames_0", Chip::kImx354, 0)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, imx354_frames_10, "Instructions/imx354_frames_10", Chip::kImx354,
                  10)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, imx229_frames_0, "Instructions/imx229_frames_0", Chip::kImx229, 0)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, imx229_frames_10, "Instructions/imx229_frames_10", Chip::kImx229,
                  10)
    ->Iterations(1);

/// The bus time of one frame's three updates, and the memory read's virtual time.
void BusTime(benchmark::State& state, Chip chip) {
  Bench bench(chip);
  for (auto _ : state) {
    const size_t before = bench.Transfers();
    bench.Frames(1);
    state.counters["bus_us"] =
        std::chrono::duration<double, std::micro>(bench.BusTime(before)).count();
    state.counters["transfers"] = static_cast<double>(bench.Transfers() - before);
    state.counters["module_info_ms"] =
        std::chrono::duration<double, std::milli>(bench.ModuleInfoTime()).count();
  }
}

BENCHMARK_CAPTURE(BusTime, imx354, Chip::kImx354)->Iterations(1);
BENCHMARK_CAPTURE(BusTime, imx229, Chip::kImx229)->Iterations(1);

}  // namespace
