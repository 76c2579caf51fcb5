// What the controller and its back channel cost the image, in its own instructions: a CONFIG_GET
// from doorbell to reply, the same with its trace record kept, a channel command rejected before
// START, and a batch of 64 trace records sent. The times include the rig.
#include <benchmark/benchmark.h>

#include "q6isp/wire/back_channel.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

class Bench {
 public:
  explicit Bench(uint32_t trace_mask) {
    camera_.Boot();
    client_.AwaitReady();
    camera_.host().channel("IO_T2H").Serve([](const rig::Slot& request) { return request; });
    client_.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
    client_.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = trace_mask});
    board_.RunFor(20ms);
  }

  void ConfigGet() { client_.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}); }
  void Rejected() { client_.Call(CISP_CMD_CH_AE_START, sCIspControllerCmdHdrCh{}); }
  /// 64 records and their batch, which leaves at the 65th.
  void Batch() {
    for (int i = 0; i < 64; ++i) ConfigGet();
    board_.RunFor(20ms);
  }

  rig::Time now() const { return board_.now(); }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_};
  rig::CameraClient client_{camera_.host()};
};

using Round = void (Bench::*)();

void Time(benchmark::State& state, Round round, uint32_t mask) {
  Bench bench(mask);
  const rig::Time start = bench.now();
  for (auto _ : state) (bench.*round)();
  state.counters["virtual_us"] = rig::InSeconds(bench.now() - start) * 1e6 / state.iterations();
}

void Instructions(benchmark::State& state, const char* name, Round round, uint32_t mask) {
  Bench bench(mask);
  (bench.*round)();
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage(name, "q6isp", "alloc", [&] { (bench.*round)(); });
    state.counters["instructions"] = static_cast<double>(cost.instructions);
    state.counters["allocations"] = static_cast<double>(cost.calls);
  }
}

constexpr uint32_t kNoTraces = 0;
constexpr uint32_t kCommandTraces = 0x200;

BENCHMARK_CAPTURE(Time, config_get, &Bench::ConfigGet, kNoTraces);
BENCHMARK_CAPTURE(Instructions, config_get, "Instructions/config_get", &Bench::ConfigGet, kNoTraces)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, config_get_traced, "Instructions/config_get_traced",
                  &Bench::ConfigGet, kCommandTraces)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, rejected_channel_command, "Instructions/rejected_channel_command",
                  &Bench::Rejected, kNoTraces)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, batch_of_64, "Instructions/batch_of_64", &Bench::Batch,
                  kCommandTraces)
    ->Iterations(1);

}  // namespace
