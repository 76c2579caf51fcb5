// What the face-depth projector costs the image per frame: a mode, the frame's command, the
// firing check with its pulse count, the interrupt check and the temperature read, each in the
// driver's own instructions beside the bus master's staging and reads, on board 172's module
// with its three chip models; and the heap that its construction takes.
#include <chrono>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "q6isp/tests/camera_modules/pj_module_data.h"
#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/strobes/dastro_chip.h"
#include "rig/devices/camera/strobes/tukko_chip.h"
#include "rig/devices/camera/strobes/zelkor_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "camera_modules";
constexpr uint64_t kTimes = 20;
constexpr unsigned kProjectorMaster = 0, kMonitorMaster = 2;

rig::VrnHost::Settings Board172() {
  rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
  settings.platform_id = 172;
  settings.boot_arguments.resize(14);
  settings.boot_arguments[12] = 2;
  return settings;
}

class Bench {
 public:
  Bench() {
    dastro_.SetOtp(pj_test::DastroOtp());
    zelkor_.SetScale(300, 310);
    zelkor_.SetCount(2000);
    zelkor_.SetOtp(pj_test::ZelkorRecord());
    camera_.i2c_bus(kProjectorMaster).Attach(rig::camera::DastroChip::kAddress, dastro_);
    camera_.i2c_bus(kMonitorMaster).Attach(rig::camera::ZelkorChip::kAddress, zelkor_);
    camera_.i2c_bus(kMonitorMaster).Attach(rig::camera::TukkoChip::kAddress, tukko_);
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    (void)Step("PJlink", 1);
    (void)Step("PJbind", 0, 0xD56, 3);
    (void)Step("PJmode", 7, 0, 255);
    (void)Step("PJallow", 0);
    (void)Step("PJtorch", 0);
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    camera_.host().AwaitLog(mark);
    board_.RunFor(5ms);
    const std::string& log = camera_.host().log().text();
    const size_t at = log.find(" = ", log.find(mark));
    return std::stoull(log.substr(at + 3), nullptr, 16);
  }

 private:
  rig::Board board_{rig::Options{.core_kind = rig::CoreKind::kNative}};
  rig::CameraBoard camera_{board_, kImage, Board172()};
  rig::DebugClient debug_{camera_.host()};
  rig::camera::DastroChip dastro_{board_};
  rig::camera::ZelkorChip zelkor_{board_};
  rig::camera::TukkoChip tukko_{board_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

/// The instructions inside `function`, a call each, over kTimes calls of operation `which`.
void Inside(benchmark::State& state, const char* name, const char* function, uint64_t which) {
  Bench bench;
  (void)bench.Step("PJrepeat", which, kTimes);
  for (auto _ : state) {
    const uint64_t total = rig::CountInstructionsIn(
        name, kImage, function, [&] { (void)bench.Step("PJrepeat", which, kTimes); });
    state.counters["instructions"] = static_cast<double>(total) / static_cast<double>(kTimes);
  }
}

/// The heap that binding the projector took (its object, its buffers, and the capacitance monitor
/// and temperature chip it finds), told apart by the objects' sizes.
void Construction(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const double bound = static_cast<double>(bench.Step("PJheap", 0));
    const double projector = static_cast<double>(bench.Step("PJheap", 1));
    const double monitor = static_cast<double>(bench.Step("PJheap", 2));
    const double chip = static_cast<double>(bench.Step("PJheap", 3));
    state.counters["bound_heap"] = bound;
    state.counters["projector_object"] = projector;
    state.counters["projector_buffers"] = bound - projector - monitor - chip;
    state.counters["monitor_object"] = monitor;
    state.counters["monitor_own"] = monitor - static_cast<double>(bench.Step("PJheap", 4));
  }
}
BENCHMARK(Construction)->Iterations(1);

#define INSIDE(label, function, which) \
  BENCHMARK_CAPTURE(Inside, label, "Inside/" #label, function, which)->Iterations(1)

// Budgets: mode, command (at most 32 cached writes; a frame that repeats its mode writes none),
// firing and interrupt check 20,000 each;
// the temperature read 5,000 beyond its reads.
INSIDE(mode, "CStrobeDastro::ProjectorModeControl(*", 0);
INSIDE(command, "CStrobeDastro::LEDTorchControl(*", 1);
INSIDE(firing, "CStrobeDastro::ProjectorIsFiring(*", 2);
INSIDE(interrupt_check, "CStrobeDastro::InterruptCheck(*", 3);
INSIDE(interrupt_reads, "CSMBusController::Read(*", 3);
INSIDE(temperature, "CStrobeDastro::ProjectorTemperatureReadGet(*", 4);
INSIDE(temperature_reads, "CSMBusController::Read(*", 4);

}  // namespace
