// What the neural-engine client's completion path and the small decomposition cost the vision test
// image, in its own native instructions: a call's reply from the client's pipe to the registered
// callback (the client's task; its copy in the bus's task apart), averaged over 100 calls of the
// detector, and one decomposition of the surface fit's 9 x 9 matrix, averaged over 100.
#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_peer.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using vision_test::kImageName;
constexpr uint64_t kRuns = 100;

class ClientRig {
 public:
  ClientRig() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
  }
  void Link() {
    (void)engine_.Endpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET);
    board_.RunFor(std::chrono::milliseconds(100));
    (void)Step("clinit", 0, 5);
    (void)Step("clalloc", 0);
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0) {
    return steps_.Run(name, a, b, 0);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::NeuralEnginePeer engine_{camera_, client_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

void Completion(benchmark::State& state, const char* name, const char* function) {
  ClientRig rig;
  rig.Link();
  const auto calls = [&] { (void)rig.Step("clcalln", 0, kRuns); };
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructionsIn(name, kImageName, function, calls);
    state.counters["instructions/reply"] = static_cast<double>(instructions) / kRuns;
  }
}

void Decomposition(benchmark::State& state) {
  ClientRig rig;
  const auto runs = [&] { (void)rig.Step("clsvd", kRuns); };
  for (auto _ : state) {
    // The whole step: the decompositions and the matrix fills, with the harness's dispatch once.
    const uint64_t instructions = rig::CountInstructions("Decomposition", kImageName, runs);
    state.counters["instructions/svd9"] = static_cast<double>(instructions) / kRuns;
  }
}

BENCHMARK_CAPTURE(Completion, ClientTask, "Completion/ClientTask",
                  "COmbrelClient::BufferProcessor*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Completion, BusTask, "Completion/BusTask", "COmbrelClient::SapReceive*")
    ->Iterations(1);
BENCHMARK(Decomposition)->Iterations(1);

}  // namespace
