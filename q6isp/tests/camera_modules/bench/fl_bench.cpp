// What the rear flash costs the image: a torch, a pre-flash and a main flash of the LM3566 pair,
// each in the driver's own instructions beside the bus master's staging of its writes, and a
// colour temperature's mapping (SetCCT), on board 174's flash bus with both chip models.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/storage/module_eeprom.h"
#include "rig/devices/camera/strobes/lm3566_chip.h"
#include "rig/devices/camera/strobes/moltane_transmitter.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "camera_modules";
constexpr uint64_t kTimes = 20;
constexpr unsigned kFlashBus = 3;

class Bench {
 public:
  Bench() {
    camera_.i2c_bus(kFlashBus).Attach(0x63, primary_);
    camera_.i2c_bus(kFlashBus).Attach(0x67, secondary_);
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    (void)Step("FLbind", kFlashBus, 0x343, 0);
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
  rig::CameraBoard camera_{board_, kImage};
  rig::DebugClient debug_{camera_.host()};
  rig::camera::Lm3566Chip primary_{board_};
  rig::camera::Lm3566Chip secondary_{board_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

/// The instructions inside `function`, a call each, over kTimes calls of operation `which`.
void Inside(benchmark::State& state, const char* name, const char* function, uint64_t which,
            uint64_t word, uint64_t per) {
  Bench bench;
  (void)bench.Step("FLrepeat", which, kTimes, word);
  for (auto _ : state) {
    const uint64_t total = rig::CountInstructionsIn(
        name, kImage, function, [&] { (void)bench.Step("FLrepeat", which, kTimes, word); });
    state.counters["instructions"] = static_cast<double>(total) / static_cast<double>(kTimes * per);
  }
}

#define INSIDE(label, function, which, word, per) \
  BENCHMARK_CAPTURE(Inside, label, "Inside/" #label, function, which, word, per)->Iterations(1)

// Budgets: a torch, pre-flash or main flash 5,000 beyond its 6-12 writes a chip; SetCCT 3,000.
INSIDE(torch, "CStrobeLM3566::SetTorch(*", 0, 0x2020, 1);
INSIDE(torch_writes, "CSMBusController::EnqueueQuickWrite*", 0, 0x2020, 1);
INSIDE(torch_triggers, "CSMBusController::Trigger(*", 0, 0x2020, 1);
INSIDE(pre_flash, "CStrobeLM3566::SetPreFlash(*", 1, 0x1111, 1);
INSIDE(main_flash, "CStrobeLM3566::SetStrobe(*", 2, 0x3818, 1);
INSIDE(main_flash_writes, "CSMBusController::EnqueueQuickWrite*", 2, 0x3818, 1);
INSIDE(main_flash_triggers, "CSMBusController::Trigger(*", 2, 0x3818, 1);
INSIDE(set_cct, "CStrobeLM3566::SetCCT(*", 3, 3000, 1);

/// Board 172's time-of-flight laser on bus 9 (master 1): a temperature read, die and NTC.
class LaserBench {
 public:
  LaserBench() {
    rig::I2cBus& bus = camera_.i2c_bus(1);
    bus.Attach(0x33, transmitter_);
    bus.Attach(0x34, monitor_);
    bus.Attach(0x10, sensor_);
    bus.Attach(0x51, eeprom_);
    transmitter_.Set(0x3D, 0x3E);
    transmitter_.SetAdcCode(1, 1023);
    transmitter_.SetAdcCode(0, 600);
    transmitter_.SetAdcCode(4, 512);
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    (void)Step("FLbind", 9, 0x590, 5);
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

 private:
  static rig::VrnHost::Settings Settings() {
    rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
    settings.platform_id = 172;
    return settings;
  }
  rig::Board board_{rig::Options{.core_kind = rig::CoreKind::kNative}};
  rig::CameraBoard camera_{board_, kImage, Settings()};
  rig::DebugClient debug_{camera_.host()};
  rig::camera::MoltaneTransmitter transmitter_{board_};
  rig::camera::MoltaneMonitor monitor_{board_};
  rig::camera::LoggedRegisterChip sensor_{board_, 2};
  std::vector<uint8_t> image_ = std::vector<uint8_t>(16, 0);
  rig::camera::ModuleEeprom eeprom_{board_, image_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

/// Budget: 5,000 a laser temperature read beyond its reads (two conversions, three transfers
/// each).
void LaserTemperature(benchmark::State& state, const char* name, const char* function) {
  LaserBench bench;
  (void)bench.Step("FLtemps", kTimes);
  for (auto _ : state) {
    const uint64_t total = rig::CountInstructionsIn(name, kImage, function,
                                                    [&] { (void)bench.Step("FLtemps", kTimes); });
    state.counters["instructions"] = static_cast<double>(total) / static_cast<double>(kTimes);
  }
}
BENCHMARK_CAPTURE(LaserTemperature, laser_temperature, "LaserTemperature/laser_temperature",
                  "CStrobeMoltane::ProjectorTemperatureReadGet(*")
    ->Iterations(1);
BENCHMARK_CAPTURE(LaserTemperature, laser_temperature_reads,
                  "LaserTemperature/laser_temperature_reads", "CSMBusController::Read(*")
    ->Iterations(1);
BENCHMARK_CAPTURE(LaserTemperature, laser_temperature_writes,
                  "LaserTemperature/laser_temperature_writes", "CSMBusController::Write(*")
    ->Iterations(1);

}  // namespace
