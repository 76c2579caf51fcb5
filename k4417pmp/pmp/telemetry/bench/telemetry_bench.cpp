// What the telemetry costs: the rail ADC's window of 16 rows every millisecond, each traced and its
// rails accounted in the energy hub with a ring attached. The instruction count is the image's
// alone, everything it runs in a span of windows (interrupts, scheduling and idle included)
// divided by the windows in it, with nothing else at work, against a window's budget of 10,000.
// The speed is virtual time against the wall clock, for the whole board, with the performance
// manager sampling the devices every 250 µs beside the windows.
#include <benchmark/benchmark.h>

#include "k4417pmp/wire/energy_hub.h"
#include "k4417pmp/wire/message.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/hosts/pmp/pmp_board.h"

namespace {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;

/// The first 16 rows of the rail ADC, the most that one window converts.
constexpr uint64_t kRows = 0xFFFF;
/// The rails' nodes of the hub: all but the battery.
constexpr uint64_t kRailNodes = 0x3FE;
constexpr uint32_t kPcpuNode = 1;
constexpr uint32_t kRingRecords = 256;
/// Windows of the first group, "VDD_MAIN", are one a window.
constexpr uint32_t kFirstGroupCode = 0x86C00000;
constexpr rig::Duration kSpan = 10ms;
/// The host's requests that put the manager in its mode of host requests, and power VENC on.
constexpr uint64_t kManagerMode = 0x0020200000010000;
constexpr uint64_t kPowerVenc = 0x0020800000830001;

class Bench {
 public:
  explicit Bench(bool manager) {
    pmp_.Boot();
    pmp_.pmp().SetUp({.hardware = {1000, 10000}, .software = {1000, 10000}});
    pmp_.host().trace().Start();
    // A steady load on every rail, so that each window accounts power.
    for (uint8_t code = 0; code < 128; ++code) pmp_.pmu().SetCode(code, 1500);
    // The manager takes the host's requests, and VENC is powered on: the manager samples its
    // devices from then on.
    if (manager) {
      pmp_.pmp().Call(kManagerMode);
      pmp_.pmp().Call(kPowerVenc);
    } else {
      // The manager's sampling holds the power; alone, the windows would have the co-processor
      // sleep between them, which is the sleep's cost and not theirs.
      pmp_.host().management().TakePowerHold();
    }
    Subscribe();
    board_.RunFor(5ms);
    Drain();
  }

  /// One span of virtual time; answers the windows that it held.
  uint64_t Run() {
    board_.RunFor(kSpan);
    return Drain();
  }

  rig::Time now() const { return board_.now(); }

 private:
  void Subscribe() {
    ring_ = pmp_.host().Allocate(kRingRecords * sizeof(pw::hub::RingEntry));
    const uint64_t subscribe = pw::WideWord(pw::Type::kTelemetry, 0) |
                               pw::telemetry::kSubscribe.mask() |
                               pw::telemetry::kChannels.of(kRows);
    if (pw::telemetry::kChannels.in(pmp_.pmp().Call(subscribe)) != kRows)
      rig::Fail("the rail ADC refused its rows");
    pmp_.pmp().Call(pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kEnable, kRailNodes));
    pmp_.pmp().Call(pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kAttach,
                             pw::energy::kNode.of(kPcpuNode) |
                                 pw::energy::kRingPage.of(ring_.address >> 12) |
                                 pw::energy::kRecordCount.of(kRingRecords)));
  }

  uint64_t Drain() {
    const uint64_t windows = pmp_.host().trace().Drain(kFirstGroupCode).size();
    pmp_.host().trace().Drain();
    pmp_.host().trace().ForgetRecords();
    return windows;
  }

  rig::Board board_;
  rig::PmpBoard pmp_{board_};
  rig::HostBuffer ring_;
};

/// Virtual seconds a wall second, with the windows and the manager running.
void Speed(benchmark::State& state) {
  Bench bench(/*manager=*/true);
  const rig::Time start = bench.now();
  uint64_t windows = 0;
  for (auto _ : state) windows += bench.Run();
  const double virtual_seconds = rig::InSeconds(bench.now() - start);
  state.counters["real_time_factor"] =
      benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
  state.counters["windows_per_virtual_s"] = windows / virtual_seconds;
}

/// Instructions of the image in a span of windows, per window, and its calls to its heap, where
/// there should be none.
void Instructions(benchmark::State& state) {
  Bench bench(/*manager=*/false);
  for (auto _ : state) {
    uint64_t held = 0;
    const rig::ImageCost cost =
        rig::MeasureImage("Instructions", "k4417pmp", "allocateBlock", [&] { held = bench.Run(); });
    if (held == 0) rig::Fail("the span held no window");
    state.counters["per_window"] =
        static_cast<double>(cost.instructions) / static_cast<double>(held);
    state.counters["allocations"] = static_cast<double>(cost.calls);
    state.counters["windows"] = static_cast<double>(held);
  }
}

BENCHMARK(Speed)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Instructions)->Iterations(1);

}  // namespace
