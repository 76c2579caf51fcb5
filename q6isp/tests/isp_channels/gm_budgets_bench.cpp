// What a zoom costs the channel test image, in its own instructions: ApplyZoomFactor on a channel
// with the FSCL (the mapping, the channel's crops, the update record, the face-detection crop, the
// statistics zoom and the two posts), and the mapping alone. The budget of ApplyZoomFactor is
// 5,000.
#include <benchmark/benchmark.h>

#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/isp_channels/isp_channels_bench.h"
#include "rig/bench/instructions.h"

namespace {

constexpr uint64_t kChannel = 0;
constexpr uint64_t kZoom = 3584;

/// Board 174 with channel 0's crops and output set up, after one zoom.
class Bench : public channels_test::BenchBoard {
 public:
  Bench() {
    (void)Step("gmgeo", kChannel);
    (void)Step("gmzoom", kChannel, 2048);  // the first post's one-off work
  }
  uint64_t Run(const char* step) { return Step(step, kChannel, kZoom); }
};

void Within(benchmark::State& state, const char* name, const char* step, const char* function) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, channels_test::kImageName, function, [&] { (void)bench.Run(step); }));
  }
}

BENCHMARK_CAPTURE(Within, apply_zoom_factor, "Within/apply_zoom_factor", "gmzoom",
                  "CDSControllerQ4::ApplyZoomFactor(*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, map_zoom_factor, "Within/map_zoom_factor", "gmmap",
                  "CDSControllerQ4::MapZoomFactor(*")
    ->Iterations(1);

}  // namespace
