// What one sampling period of the performance manager costs with the board's default devices all
// powered: the eleven that are sampled read their counters and run their controllers while DRAM
// and device traffic keep the controllers moving. The times include the rig; the instruction
// count is the image's alone, against the period's budget of 10,000. The host does not trace.
#include <chrono>
#include <set>

#include <benchmark/benchmark.h>

#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/devices/pmp/activity_counters.h"
#include "rig/hosts/pmp/pmp_board.h"

namespace {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;
namespace wp = pw::performance;

constexpr rig::Duration kPeriod = 250us;
/// The host ids of the sampled devices that the host powers; the GPU and the clusters (and with
/// them "CPU") follow their state lines, and "DISP0", "PCIE" and "SBR" are excluded from sampling.
constexpr uint32_t kHostPowered[] = {0x82, 0x83, 0x84, 0x78, 0x79, 0x85, 0xF6};
constexpr uint32_t kClusterLines[] = {16, 17};
constexpr uint32_t kGpuLine = 48;
/// A powered GPU state whose floors ask for no level.
constexpr uint32_t kGpuOn = 1;
constexpr size_t kDefaultDevices = 11;
/// A device's first statistics record is 0x86100000 + (trace index << 18).
constexpr uint32_t kFirstStatistics = 0x86100000;
constexpr uint32_t kTraceIndexShift = 18;
constexpr uint32_t kLastTraceIndex = 14;

uint64_t Request(wp::RequestCode code, uint32_t a, uint32_t b) {
  return pw::WideWord(pw::Type::kPerformance, wp::request::kCode.of(static_cast<uint8_t>(code)) |
                                                  wp::request::kValueA.of(a) |
                                                  wp::request::kValueB.of(b));
}

class Bench {
 public:
  explicit Bench(bool traced = false) {
    pmp_.Boot();
    if (traced) pmp_.host().trace().Start();
    pmp_.pmp().SetUp();
    Call(Request(wp::RequestCode::kMode, 1, 0));
    for (const uint32_t id : kHostPowered) Call(Request(wp::RequestCode::kDevicePower, id, 1));
    for (uint32_t c = 0; c < 2; ++c) {
      board_.bus().Write32(pw::address::kPowerDomains + wp::pd::kClusterState + 4 * (c + 2), 1);
      pmp_.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kClusterLines[c]));
    }
    board_.bus().Write32(pw::address::kPowerDomains + wp::pd::kGpuState,
                         wp::pd::kGpuStateField.of(kGpuOn));
    pmp_.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kGpuLine));
    for (auto& controller : pmp_.dram_counters()) {
      controller->SetRate(wp::kDramReadBytes, 4e9);
      controller->SetRate(wp::kDramWriteBytes, 2e9);
    }
    for (uint32_t counter = 1; counter < 34; ++counter)
      pmp_.device_counters().SetRate(8 * counter, 1e9 + 1e7 * counter);
    board_.RunFor(10ms);
  }

  void Sample() { board_.RunFor(kPeriod); }

  /// The trace indexes of the devices that one period sampled; needs a traced bench.
  std::set<uint32_t> SampledDevices() {
    pmp_.host().trace().Drain();
    pmp_.host().trace().ForgetRecords();
    Sample();
    std::set<uint32_t> sampled;
    for (const auto& record : pmp_.host().trace().Drain()) {
      const uint32_t offset = record.code - kFirstStatistics;
      if (record.code >= kFirstStatistics && offset % (1u << kTraceIndexShift) == 0 &&
          (offset >> kTraceIndexShift) <= kLastTraceIndex)
        sampled.insert(offset >> kTraceIndexShift);
    }
    return sampled;
  }
  rig::Time now() const { return board_.now(); }

 private:
  void Call(uint64_t request) {
    if (pw::TypeOf(pmp_.pmp().Call(request)) != pw::Type::kPerformance)
      rig::Fail("the manager did not answer 0x%llx", static_cast<unsigned long long>(request));
  }

  rig::Board board_;
  rig::PmpBoard pmp_{board_};
};

void Time(benchmark::State& state) {
  Bench bench;
  const rig::Time start = bench.now();
  for (auto _ : state) bench.Sample();
  state.counters["virtual_us"] = rig::InSeconds(bench.now() - start) * 1e6 / state.iterations();
}

void Instructions(benchmark::State& state) {
  if (const size_t sampled = Bench(/*traced=*/true).SampledDevices().size();
      sampled != kDefaultDevices)
    rig::Fail("a period sampled %zu devices, not the %zu default ones", sampled, kDefaultDevices);
  Bench bench;
  bench.Sample();
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage("Instructions", "k4417pmp", "allocateBlock", [&] { bench.Sample(); });
    state.counters["per_sample"] = static_cast<double>(cost.instructions);
    state.counters["allocations"] = static_cast<double>(cost.calls);
  }
}

BENCHMARK(Time);
BENCHMARK(Instructions)->Iterations(1);

}  // namespace
