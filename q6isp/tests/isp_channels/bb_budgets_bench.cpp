// What a channel command's route costs the channel test image, in its own instructions: from the
// channel state machine's action through the generation's, the Q4 and the base layer to the row
// that serves it. The base's fixed answer (0x0112) is a row whose handler only answers, so its
// figure is the route alone; 0x0A31's route reaches the shading filter's post, which its own
// figure shows apart. The face-detection parameters of a zoom (ComputeFDParam) are counted on a
// zoom of 3.5 over a 4000 x 3000 sensor. Budgets: the route 2,000, ComputeFDParam 500.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/isp_channels/isp_channels_bench.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_client.h"

namespace {

constexpr uint64_t kChannel = 0;
constexpr uint32_t kChannelWord = rig::CameraClient::ChannelWord(0);
constexpr const char* kAction = "CDualStreamControllerBase::ChannelCmd(*";

/// Board 174 after the host's system start.
class Bench : public channels_test::BenchBoard {
 public:
  Bench() { (void)client().Call(q6isp::wire::CISP_CMD_START, q6isp::wire::StartStopCommand{}); }
  /// Command `id` on channel 0 with the value 0 in a 16-byte record.
  void Send(uint16_t id) {
    q6isp::wire::sCIspCmdChValue<uint32_t> record{};
    (void)client().Channel(id, kChannelWord, record);
  }
};

void Route(benchmark::State& state, const char* name, uint16_t id, const char* function) {
  Bench bench;
  bench.Send(id);  // the first command's one-off work
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, channels_test::kImageName, function, [&] { bench.Send(id); }));
  }
}

// The zoom inlines ComputeFDParam where it is linked whole, so the figure is that of the harness
// step that calls it once on the zoom's crop: the function and the step's own few instructions.
void FaceDetectionParameters(benchmark::State& state) {
  Bench bench;
  (void)bench.Step("gmgeo", kChannel);
  (void)bench.Step("gmzoom", kChannel, 2048);
  (void)bench.Step("gmzoom", kChannel, 3584);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("FaceDetectionParameters", channels_test::kImageName,
                                 "(anonymous namespace)::FaceDetectionParam(*",
                                 [&] { (void)bench.Step("gmfdprm", kChannel); }));
  }
}

BENCHMARK_CAPTURE(Route, fixed_answer_route, "Route/fixed_answer_route", 0x0112, kAction)
    ->Iterations(1);
BENCHMARK_CAPTURE(Route, shading_row_route, "Route/shading_row_route", 0x0A31, kAction)
    ->Iterations(1);
BENCHMARK_CAPTURE(Route, shading_row_callee, "Route/shading_row_callee", 0x0A31,
                  "OutputCommands::LscModulationEnableSet(*")
    ->Iterations(1);
BENCHMARK(FaceDetectionParameters)->Iterations(1);

}  // namespace
