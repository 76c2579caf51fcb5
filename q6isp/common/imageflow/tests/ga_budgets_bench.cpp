// What the graph costs the test image in memory and tasks: the firmware heap that its
// construction and the controller's set-up take (graph-wide), the heap that one channel's set-up
// (Init to Bind) adds, and the tasks in use after the boot and with the two sensor channels set
// up.
#include <charconv>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using graph_test::kImageName;

class GraphRig {
 public:
  GraphRig() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(const char* name, uint64_t a = 0) { return steps_.Run(name, a, 0, 0); }
  /// The tasks that the task pool has handed out.
  double TasksInUse() {
    const std::string info = debug_.Info("TaskPool");
    const std::string key = "in-use = ";
    const size_t at = info.find(key);
    int tasks = 0;
    if (at != std::string::npos) {
      std::from_chars(info.data() + at + key.size(), info.data() + info.size(), tasks);
    }
    return tasks;
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  drv_test::HarnessSteps steps_{host_, debug_};
};

void Memory(benchmark::State& state) {
  for (auto _ : state) {
    GraphRig rig;
    state.counters["graph-wide heap bytes"] = static_cast<double>(rig.Step("gaheap", 1));
    state.counters["tasks after boot"] = rig.TasksInUse();
    const uint64_t before = rig.Step("gaheap");
    (void)rig.Step("gaup", 0);
    state.counters["channel 0 heap bytes"] = static_cast<double>(rig.Step("gaheap") - before);
    (void)rig.Step("gaup", 2);
    state.counters["tasks with channels 0 and 2"] = rig.TasksInUse();
    state.counters["heap with channels 0 and 2"] = static_cast<double>(rig.Step("gaheap"));
  }
}
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
