// What the video flow and the synchronising sink cost the graph test image a frame, in its own
// instructions, on the flow and sink of their own (cf_fixture.h, cf_sink_fixture.h): a frame of
// pipeline mode 5 (its intake with the job record and the preparation that starts the engine's
// direct path, then its completion with the outputs and the resources returned), counted inside
// the flow's intake and inside its completion handler, and a frame of the sink (a record of host
// metadata and raw handed to the host with its checksum refreshed). The AFE unit's interrupt
// handlers have no path here: AFE processing of its own has no phase-detection sensor, so its
// frames never reach the unit.
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/filters/Flow/flow_records.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kBackEndScaler = 1u << 9;
/// The multi-scale back end's one-time set-up source: it takes its set-up at once.
constexpr unsigned kMsBESetupSource = 27;
/// Frames before the measured one, so that every pool and manager has been used once.
constexpr uint64_t kWarmFrames = 3;
/// "cfskpost" kinds: host metadata and raw; a checksum over 256 bytes of the input section.
constexpr uint64_t kSinkMetaAndRaw = 1u << 0 | 1u << 3, kSinkChecksumBytes = 256;

class Bench {
 public:
  Bench() {
    camera_.configuration().OnGo(kMsBESetupSource,
                                 [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
    camera_.Boot();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  void RunFor(rig::Duration span) { board_.RunFor(span); }

  /// Channel 0 of the flow set up and started in mode 5 with one stream to the sink.
  void StartDirectCopy() {
    (void)Step("cfsetup", flow_pipeline::kDirectCopy, kBackEndScaler, 1);
    (void)Step("cfstart", 0);
  }
  /// One frame through the direct path, its outputs taken off the flow's pipes.
  void FlowFrame(uint64_t number) {
    (void)Step("cfframe", number, 0, 0);
    RunFor(20ms);
    (void)Step("cfout0");
    (void)Step("cfout1");
  }
  /// One sink record: host metadata and raw on input 3, handed on at once.
  void SinkFrame(uint64_t number) {
    (void)Step("cfskpost", 3, kSinkMetaAndRaw, number | kSinkChecksumBytes << 16);
    RunFor(1ms);
    (void)Step("cfskgot");
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, graph_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

/// A flow frame, counted inside `function`: the intake (GetPplInfo and PrepareIspEngJob) or the
/// completion. The budget is their sum, 60,000.
void FlowFrame(benchmark::State& state, const char* name, const char* function) {
  Bench bench;
  bench.StartDirectCopy();
  for (uint64_t n = 0; n < kWarmFrames; ++n) bench.FlowFrame(n);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, graph_test::kImageName, function, [&] { bench.FlowFrame(kWarmFrames); }));
  }
}
BENCHMARK_CAPTURE(FlowFrame, intake, "FlowFrame/intake", "CFlowBase::BufferProcessor(*")
    ->Iterations(1);
BENCHMARK_CAPTURE(FlowFrame, completion, "FlowFrame/completion",
                  "CVideoFlowQ8::ProcessIspEngJobDone(*")
    ->Iterations(1);

/// A sink record from intake to the host, checksum included; the budget is 5,000.
void SinkFrame(benchmark::State& state) {
  Bench bench;
  for (uint64_t n = 0; n < kWarmFrames; ++n) bench.SinkFrame(n);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "SinkFrame", graph_test::kImageName, "CSyncSink::BufferProcessor(*",
        [&] { bench.SinkFrame(kWarmFrames); }));
  }
}
BENCHMARK(SinkFrame)->Iterations(1);

}  // namespace
