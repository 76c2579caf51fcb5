// What a zoom costs the channel test image, in its own instructions: ApplyZoomFactor on a channel
// with the FSCL (the mapping, the channel's crops, the update record, the face-detection crop, the
// statistics zoom and the two posts), and the mapping alone. The budget of ApplyZoomFactor is
// 5,000.
#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

constexpr uint64_t kChannel = 0;
constexpr uint64_t kZoom = 3584;

class Bench {
 public:
  Bench() {
    // As the image's scenarios board it: the multi-scale back end takes its set-up at once.
    camera_.configuration().OnGo(test_support::kMsBESetupSource,
                                 [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(channels_test::kReady);
    steps_.FindHarness();
    (void)steps_.Run("gmgeo", kChannel, 0, 0);
    (void)steps_.Run("gmzoom", kChannel, 2048, 0);  // the first post's one-off work
  }
  uint64_t Run(const char* step) { return steps_.Run(step, kChannel, kZoom, 0); }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, channels_test::kImageName};
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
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
