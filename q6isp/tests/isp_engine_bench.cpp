// What one engine request costs the image, in its own instructions, when neither bank needs a
// reload: the client's SourceGo, the server's bank reservation and load, the execution loop's
// start, the source-done path through the resource service, the completion callback, the bank
// release and the job's own wait and log line around it. Data source 31 runs 1 ms a request. The
// parts are each measured apart: a function's figure includes what it calls. Section 38 is not one
// of the back-end domain's sections, so once the first release has powered the idle domain down,
// the rounds leave it off and no bank restamps a section.
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/isp_engine_jobs.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/configuration_jobs.h"
#include "rig/hosts/camera/camera_board.h"

namespace {

using namespace std::chrono_literals;
using namespace engine_test;

constexpr char kImage[] = "isp_engine";
/// Rounds 0 and 1 load banks 0 and 1; the rounds after them reload nothing.
constexpr uint32_t kMeasuredRound = 3;

/// Boots the image into its request rounds and runs up to the round before the measured one.
class Rounds {
 public:
  Rounds() {
    jobs_.Serve(kRequestSource, 1ms);
    camera_.host().settings().boot_arguments.at(kJobArgument) =
        static_cast<uint32_t>(Job::kRequestRounds);
    camera_.Boot();
    camera_.host().AwaitLog(Round(kMeasuredRound - 1));
  }
  void RunRound() { camera_.host().AwaitLog(Round(kMeasuredRound)); }

 private:
  static std::string Round(uint32_t round) { return "round " + std::to_string(round) + "\n"; }

  rig::Board board_;
  rig::CameraBoard camera_{board_, kImage};
  rig::camera::ConfigurationJobs jobs_{board_, camera_.banks()};
};

/// The whole round, the job's wait, log line and pause included.
void Round(benchmark::State& state, const char* name) {
  Rounds rounds;
  for (auto _ : state) {
    state.counters["instructions"] =
        static_cast<double>(rig::CountInstructions(name, kImage, [&] { rounds.RunRound(); }));
  }
}

/// The instructions spent inside `function` during one round.
void Within(benchmark::State& state, const char* name, const char* function) {
  Rounds rounds;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, kImage, function, [&] { rounds.RunRound(); }));
  }
}

/// How often the image calls the functions whose names contain `callee` during one round.
void Calls(benchmark::State& state, const char* name, const char* callee) {
  Rounds rounds;
  for (auto _ : state) {
    state.counters["calls"] = static_cast<double>(
        rig::MeasureImage(name, kImage, callee, [&] { rounds.RunRound(); }).calls);
  }
}

/// The log lines just before and just after the engine's creation.
constexpr char kBeforeEngine[] = "mmu logger : enabled\n", kAfterEngine[] = "engine created\n";

/// Boots the image into a job that does little after the engine is created, up to `line`.
void BootTo(rig::CameraBoard& camera, const char* line) {
  camera.host().settings().boot_arguments.at(kJobArgument) =
      static_cast<uint32_t>(Job::kHardwareState);
  camera.Boot();
  camera.host().AwaitLog(line);
}

/// Engine creation in the job task's instructions (the test support's CreateISPEngine is inlined
/// into it).
void Creation(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    rig::Board board;
    rig::CameraBoard camera{board, kImage};
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, kImage, "*RunJob*", [&] { BootTo(camera, kAfterEngine); }));
  }
}

/// The real time of the boot up to the line before the engine's creation and up to the one after
/// it, model included: the creation takes the difference.
void CreationTime(benchmark::State& state, const char* line) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      rig::Board board;
      rig::CameraBoard camera{board, kImage};
      state.ResumeTiming();
      BootTo(camera, line);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(Creation, Creation, "Creation/Creation")->Iterations(1);
BENCHMARK_CAPTURE(CreationTime, BootOnly, kBeforeEngine)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreationTime, BootAndEngine, kAfterEngine)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Round, WholeRound, "Round/WholeRound")->Iterations(1);
BENCHMARK_CAPTURE(Within, ClientSubmit, "Within/ClientSubmit", "*CIspEngineClientQ8::Submit*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, ServerRequest, "Within/ServerRequest",
                  "*CIspEngineServerQ8::DataProcessor*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, HandOver, "Within/HandOver", "*CIspEngineExeLoopQ8::SendHWRequest*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, Reserve, "Within/Reserve", "*CIspHwResourceServiceQ8::Acquire*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, Release, "Within/Release", "*CIspHwResourceServiceQ8::Release*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, PowerDown, "Within/PowerDown", "*CIspHWStateQ8::PowerOffOneDomain*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, SectionLoad, "Within/SectionLoad", "*CIspHWRegConfigQ8::CopySectionFrom*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, PioWait, "Within/PioWait", "*CIspHWRegConfigQ8::RunPio*")->Iterations(1);
BENCHMARK_CAPTURE(Within, LoopRequest, "Within/LoopRequest", "*CIspEngineExeLoopQ8::DataProcessor*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, LoopDone, "Within/LoopDone", "*CIspEngineExeLoopQ8::SignalProcessor*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, ServiceDelivery, "Within/ServiceDelivery",
                  "*CIspHwResourceServiceQ8::SignalProcessor*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, DoneInterrupt, "Within/DoneInterrupt",
                  "*CIspHwResourceServiceQ8::SourceDoneISR2Be*")
    ->Iterations(1);
// Interrupt context: the configuration block's ServiceRoutine with the source-done handler it
// calls, and the PIO engines' completion handler.
BENCHMARK_CAPTURE(Within, ServiceRoutine, "Within/ServiceRoutine", "*CConfigDrvQ8::ServiceRoutine*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, PioInterrupt, "Within/PioInterrupt", "*CPIODMA::isrHandler*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Calls, ServiceRoutine, "Calls/ServiceRoutine", "CConfigDrvQ8::ServiceRoutine")
    ->Iterations(1);
BENCHMARK_CAPTURE(Calls, DoneInterrupt, "Calls/DoneInterrupt", "SourceDoneISR2Be")->Iterations(1);
BENCHMARK_CAPTURE(Calls, PioInterrupt, "Calls/PioInterrupt", "CPIODMA::isrHandler")->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
