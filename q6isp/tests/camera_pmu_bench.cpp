// What the SPMI controller and a bridge master cost the image, in its own instructions: the
// controller's interrupt for a slave line whose semaphore nobody waits on, whole and its handler
// alone; a one-byte SPMI read of the PMU; a one-byte read through the base revision's bridge
// "Smb10", whose SPMI traffic is a posted packet write, the LAST_INT_CMD_ID read and the read FIFO
// drain. Each step of the bench job is woken by a slave line, so a read's own cost is its step
// less a step that does nothing.
#include <benchmark/benchmark.h>

#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/tests/camera_pmu_jobs.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/pmu/camera_pmu.h"
#include "rig/hosts/camera/camera_board.h"

namespace {

using namespace pmu_test;
using namespace std::chrono_literals;

class Bench {
 public:
  Bench() {
    host_.settings().platform_id = 172;
    host_.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(Job::kBench);
    pmu2_.bus(2).Attach(kBenchDevice, chip_);
    camera_.Boot();
    host_.AwaitLog("bench ready\n");
    // Once each, so that the measured round finds everything touched before.
    for (const BenchOperation operation :
         {BenchOperation::kNothing, BenchOperation::kSpmiRead, BenchOperation::kBridgeRead}) {
      Step(operation);
    }
    IdleLine();
  }

  void Step(BenchOperation operation) {
    host_.SetScratch(kStepRegister, static_cast<uint32_t>(operation));
    camera_.spmi(0).RaiseSlaveLine(kBenchLine);
    const uint32_t step = ++steps_;
    board_.RunUntil([&] { return host_.Scratch(kDoneRegister) == step; }, 100ms, "a bench step");
  }
  void Nothing() { Step(BenchOperation::kNothing); }
  void SpmiRead() { Step(BenchOperation::kSpmiRead); }
  void BridgeRead() { Step(BenchOperation::kBridgeRead); }
  /// The interrupt alone: an idle image spends nothing else in 50 us.
  void IdleLine() {
    camera_.spmi(0).RaiseSlaveLine(kIdleLine);
    board_.RunFor(50us);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, "q6isp_camera_pmu_image"};
  rig::VrnHost& host_ = camera_.host();
  rig::camera::CameraPmu pmu1_{board_, camera_.spmi(0), q6isp::wire::pemberk::kRevisionB0Alt};
  rig::camera::CameraPmu pmu2_{board_, camera_.spmi(1), q6isp::wire::pemberk::kRevisionA0Alt};
  rig::I2cRegisterChip chip_{1};
  uint32_t steps_ = 0;
};

using Round = void (Bench::*)();

/// The firmware heap's allocator, behind operator new and malloc.
constexpr char kAllocator[] = "_vrnMalloc";

void Instructions(benchmark::State& state, const char* name, Round round) {
  Bench bench;
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage(name, "q6isp_camera_pmu_image", kAllocator, [&] { (bench.*round)(); });
    state.counters["instructions"] = static_cast<double>(cost.instructions);
    state.counters["allocations"] = static_cast<double>(cost.calls);
  }
}

BENCHMARK_CAPTURE(Instructions, slave_line_interrupt, "Instructions/slave_line_interrupt",
                  &Bench::IdleLine)
    ->Iterations(1);

/// The controller's interrupt handler alone, with what it calls, as the I2C master's is measured:
/// the rest of a slave line's interrupt is the interrupt manager's dispatch. Budget 400.
void Inside(benchmark::State& state, const char* name, const char* function, Round round) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructionsIn(name, "q6isp_camera_pmu_image", function,
                                                           [&] { (bench.*round)(); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}

BENCHMARK_CAPTURE(Inside, spmi_isr, "Inside/spmi_isr", "CSpmiController::SpmiISR*",
                  &Bench::IdleLine)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, woken_step, "Instructions/woken_step", &Bench::Nothing)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, spmi_read_step, "Instructions/spmi_read_step", &Bench::SpmiRead)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, bridge_read_step, "Instructions/bridge_read_step",
                  &Bench::BridgeRead)
    ->Iterations(1);

}  // namespace
