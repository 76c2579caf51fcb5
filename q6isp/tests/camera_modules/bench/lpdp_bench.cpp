// What the IMX303 and IMX405 cost the image a frame: the exposure, analog gain, digital gain and
// frame-length updates that the exposure control gives each frame, in the drivers' own
// instructions and with the bus master's staging, on their chip models of board 174.
#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/sensors/imx303/imx303_model.h"
#include "rig/devices/camera/sensors/imx405/imx405_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "camera_modules";
constexpr uint64_t kFrames = 20;

enum Chip : uint64_t { kImx303 = 0, kImx405 = 1 };

/// The camera-module image with the IMX303 model on bus 0 and the IMX405 model on bus 2, the
/// chip's driver made, its module read and mode 0 set.
class Bench {
 public:
  explicit Bench(Chip chip) : chip_(chip) {
    camera_.i2c_bus(0).Attach(0x10, imx303_);
    camera_.i2c_bus(2).Attach(0x10, imx405_);
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    if (chip == kImx303) {
      (void)Step("l303bus", 0);
      (void)Step("l303cfg", 0);
    } else {
      (void)Step("l405prb", 2, 0);
      (void)Step("l405mod");
      (void)Step("l405cfg", 0);
    }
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
  void Frames() {
    (void)Step("lpdpfrm", chip_, kFrames);
    board_.RunFor(5ms);
  }

 private:
  Chip chip_;
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImage};
  rig::DebugClient debug_{camera_.host()};
  rig::camera::sensors::Imx303Model imx303_{board_, 2};
  rig::camera::sensors::Imx405Model imx405_{board_, {}};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

/// The instructions inside `function` over kFrames frames, a frame each (`per` = 1) or an update
/// each (`per` = the updates of a frame that call it).
void Inside(benchmark::State& state, Chip chip, const char* name, const char* function,
            uint64_t per) {
  Bench bench(chip);
  bench.Frames();
  for (auto _ : state) {
    const uint64_t total =
        rig::CountInstructionsIn(name, kImage, function, [&] { bench.Frames(); });
    state.counters["instructions"] = static_cast<double>(total) / (kFrames * per);
  }
}

#define INSIDE(label, chip, function, per) \
  BENCHMARK_CAPTURE(Inside, label, chip, "Inside/" #label, function, per)->Iterations(1)

// Budgets: 400 an update beyond EnqueueQuickWrite and Trigger; 6,000 a frame's updates with them.
INSIDE(imx303_frame_updates, kImx303, "(anonymous namespace)::LpdpFrameUpdates*", 1);
INSIDE(imx303_exposure, kImx303, "CImageSensorIMX303::ExposureUpdate(*", 1);
INSIDE(imx303_analog_gain, kImx303, "CImageSensorIMX303::AnalogGainUpdate(*", 1);
INSIDE(imx303_digital_gain, kImx303, "CImageSensorIMX303::DigitalGainUpdate(*", 1);
INSIDE(imx303_frame_length, kImx303, "CImageSensorIMX303::ExposureWithTotalVUpdate(*", 1);
INSIDE(imx405_frame_updates, kImx405, "(anonymous namespace)::LpdpFrameUpdates*", 1);
INSIDE(imx405_exposure, kImx405, "CImageSensorIMX405::ExposureUpdate(unsigned int)*", 1);
INSIDE(imx405_analog_gain, kImx405, "CImageSensorIMX405::AnalogGainUpdate(uBTColorEntry16)*", 1);
INSIDE(imx405_digital_gain, kImx405, "CImageSensorIMX405::DigitalGainUpdate(uBTColorEntry16)*", 1);
INSIDE(imx405_frame_length, kImx405,
       "CImageSensorIMX405::ExposureWithTotalVUpdate(unsigned int, unsigned int)*", 1);
INSIDE(lpdp_enqueue_quick_write, kImx303, "CSMBusController::EnqueueQuickWrite*", 4);
INSIDE(lpdp_trigger, kImx303, "CSMBusController::Trigger(*", 4);

}  // namespace
