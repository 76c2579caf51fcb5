// What the pipeline clock's request costs with six channels streaming, and the reprocessed frame's
// configuration update of a set-up channel, in the image's own instructions: each with what it
// calls (the configurator's clock and dithering, the filters' posts and acknowledgements).
#include <benchmark/benchmark.h>

#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/isp_channels/isp_channels_bench.h"
#include "q6isp/wire/command.h"
#include "rig/bench/instructions.h"

namespace {

constexpr char kRequest[] = "*CDSControllerQ8::PipelineFrequencyRequest*";
constexpr char kRawUpdate[] = "*CDSControllerQ8::RawReprocessConfigurationUpdate*";

class Bench : public channels_test::BenchBoard {
 public:
  uint64_t Clock(uint64_t fps) { return Step("lfclock", fps); }
  /// Sets up channels 0 and 1 as the host's start does.
  void Start() {
    (void)client().Call(
        q6isp::wire::CISP_CMD_START,
        q6isp::wire::StartStopCommand{.selection = channels_test::kStartWideAndTele});
    (void)RawUpdate(kWidths[0]);  // the first posts' one-off work
  }
  /// A reprocessed frame whose input section gives a sensor `width` wide.
  uint64_t RawUpdate(uint64_t width) { return Step("lfraw", 0, width); }
  /// Two sensor widths, so that a frame can change the channel's geometry.
  static constexpr uint64_t kWidths[] = {4208, 2104};
};

void PipelineFrequencyRequest(benchmark::State& state, const char* name, uint64_t fps) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, channels_test::kImageName, kRequest, [&] { (void)bench.Clock(fps); }));
  }
}

BENCHMARK_CAPTURE(PipelineFrequencyRequest, six_channels_30fps,
                  "PipelineFrequencyRequest/six_channels_30fps", 30)
    ->Iterations(1);
BENCHMARK_CAPTURE(PipelineFrequencyRequest, six_channels_120fps,
                  "PipelineFrequencyRequest/six_channels_120fps", 120)
    ->Iterations(1);

/// The update's own work; the reprocessing command waits its 10 ticks after it. A frame of the
/// geometry of the one before, or of the other sensor width, which sets the crops anew.
void RawReprocessConfigurationUpdate(benchmark::State& state, const char* name, size_t width) {
  Bench bench;
  bench.Start();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, channels_test::kImageName, kRawUpdate,
                                 [&] { (void)bench.RawUpdate(Bench::kWidths[width]); }));
  }
}

BENCHMARK_CAPTURE(RawReprocessConfigurationUpdate, channel_0,
                  "RawReprocessConfigurationUpdate/channel_0", 0)
    ->Iterations(1);
BENCHMARK_CAPTURE(RawReprocessConfigurationUpdate, channel_0_new_geometry,
                  "RawReprocessConfigurationUpdate/channel_0_new_geometry", 1)
    ->Iterations(1);

}  // namespace
