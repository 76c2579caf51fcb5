// What the controller and its back channel cost the image, in its own instructions: a CONFIG_GET
// from doorbell to reply, with its trace record kept, masked out or disabled; a channel command
// rejected before START; the flush of 64 kept trace records and its one exchange; a notification
// from its pipe to the host. The times include the rig. The trace record alone is the difference
// of two CONFIG_GETs, the flush that of 20 ms with and without it; the notification is counted
// inside the controller's signal processor, from its pipe to the back channel's send.
#include <benchmark/benchmark.h>

#include "q6isp/tests/harness/harness_client.h"
#include "q6isp/wire/back_channel.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

class Bench {
 public:
  /// `rpc` is the host's enable word; the back channel is answered by the rig's back-channel host.
  explicit Bench(uint32_t trace_mask, uint32_t rpc = 1, const char* image = "q6isp")
      : camera_(board_, image) {
    camera_.Boot();
    client_.AwaitReady();
    client_.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = rpc});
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
  /// Fills the current trace buffer; the flush timer runs.
  void Fill() {
    for (int i = 0; i < 64; ++i) ConfigGet();
  }
  /// The flush timer's expiry, the batch and its exchange.
  void Flush() { board_.RunFor(20ms); }
  /// Harness: a frame-done time-out of channel 2 into its notification pipe, and a command that
  /// the harness does not know.
  void Notify() { Harness(q6isp::harness::kNotify, 0, 2); }
  void HarnessNothing() { Harness(0); }
  void Nothing() {}

  rig::Time now() const { return board_.now(); }
  size_t exchanges() { return camera_.back_channel().records().size(); }

 private:
  void Harness(uint32_t action, uint32_t a = 0, uint32_t b = 0) {
    (void)q6isp::harness::Harness(client_, action, a, b);
    board_.RunFor(1ms);
  }

  rig::Board board_;
  rig::CameraBoard camera_;
  rig::CameraClient client_{camera_.host()};
};

using Round = void (Bench::*)();

void Time(benchmark::State& state, Round round, uint32_t mask) {
  Bench bench(mask);
  const rig::Time start = bench.now();
  for (auto _ : state) (bench.*round)();
  state.counters["virtual_us"] = rig::InSeconds(bench.now() - start) * 1e6 / state.iterations();
}

/// The firmware heap's allocator, behind operator new and malloc.
constexpr char kAllocator[] = "_vrnMalloc";

/// How a round is measured: its bench, what comes before it, and the image's module.
struct Setting {
  uint32_t mask;
  uint32_t rpc = 1;
  const char* image = "q6isp";
  Round before = &Bench::Nothing;
};

void Instructions(benchmark::State& state, const char* name, Round round, Setting setting) {
  Bench bench(setting.mask, setting.rpc, setting.image);
  (bench.*round)();
  (bench.*setting.before)();
  for (auto _ : state) {
    const size_t exchanges = bench.exchanges();
    const rig::ImageCost cost =
        rig::MeasureImage(name, setting.image, kAllocator, [&] { (bench.*round)(); });
    state.counters["instructions"] = static_cast<double>(cost.instructions);
    state.counters["allocations"] = static_cast<double>(cost.calls);
    state.counters["exchanges"] = static_cast<double>(bench.exchanges() - exchanges);
  }
}

/// The instructions spent inside `function` (callgrind's pattern) while `round` runs.
void Within(benchmark::State& state, const char* name, const char* function, Round round,
            Setting setting) {
  Bench bench(setting.mask, setting.rpc, setting.image);
  (bench.*round)();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, setting.image, function, [&] { (bench.*round)(); }));
  }
}

constexpr uint32_t kNoTraces = 0;
constexpr uint32_t kCommandTraces = 0x200;
constexpr Setting kPlain{.mask = kNoTraces};
constexpr Setting kTraced{.mask = kCommandTraces};
constexpr Setting kDisabled{.mask = kCommandTraces, .rpc = 0};
constexpr Setting kFull{.mask = kCommandTraces, .before = &Bench::Fill};
constexpr Setting kHarness{.mask = kNoTraces, .image = "q6isp_harness"};

BENCHMARK_CAPTURE(Time, config_get, &Bench::ConfigGet, kNoTraces);
BENCHMARK_CAPTURE(Instructions, config_get, "Instructions/config_get", &Bench::ConfigGet, kPlain)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, config_get_traced, "Instructions/config_get_traced",
                  &Bench::ConfigGet, kTraced)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, config_get_disabled, "Instructions/config_get_disabled",
                  &Bench::ConfigGet, kDisabled)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, rejected_channel_command, "Instructions/rejected_channel_command",
                  &Bench::Rejected, kPlain)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, batch_of_64, "Instructions/batch_of_64", &Bench::Batch, kTraced)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, flush_of_64, "Instructions/flush_of_64", &Bench::Flush, kFull)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, idle_20ms, "Instructions/idle_20ms", &Bench::Flush, kTraced)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, harness_command, "Instructions/harness_command",
                  &Bench::HarnessNothing, kHarness)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, harness_notification, "Instructions/harness_notification",
                  &Bench::Notify, kHarness)
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, notification, "Within/notification",
                  "*CDualStreamControllerBase::SignalProcessor*", &Bench::Notify, kHarness)
    ->Iterations(1);

}  // namespace
