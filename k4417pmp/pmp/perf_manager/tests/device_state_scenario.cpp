// Device state: a device's power state, read from the power-domain window when its state line
// rises, raises the domains through its floor table, and starts or stops the load sampling.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"
#include "kernel/dev/wire/interrupt_id.h"

namespace pmp_test {
namespace {

constexpr uint32_t kGpuLine = 48, kEfficiencyLine = 16, kPerformanceLine = 17;

class DeviceState : public PerfScenario {
 protected:
  void Write(uint64_t offset, uint32_t value) {
    board.bus().Write32(pw::address::kPowerDomains + offset, value);
  }
  void Raise(uint32_t line) {
    pmp.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(line));
  }
  void SetGpu(uint32_t state) {
    Write(wp::pd::kGpuState, wp::pd::kGpuStateField.of(state));
    Raise(kGpuLine);
    board.RunFor(500us);
  }
  void SetCluster(uint32_t kind, uint32_t line, uint32_t state) {
    Write(wp::pd::kClusterState + 4 * kind, state);
    Raise(line);
    board.RunFor(100us);
  }
  /// The samples counted in "Sampling Delay".
  uint64_t Samples() {
    uint64_t total = 0;
    const rig::Report report = pmp.host().reports().Refresh();
    for (const rig::ReportChannel::Value& bucket : report["Sampling Delay", "ALL"].values)
      total += bucket.value & ((uint64_t{1} << 36) - 1);
    return total;
  }
};

TEST_F(DeviceState, GpuStateRaisesSocAndDcsThroughItsFloorsAndStateZeroReleases) {
  Start();
  SetMode(1);
  SetGpu(2);
  EXPECT_EQ(Level(kSoc), 1u);
  EXPECT_EQ(Level(kDcs), 1u);
  SetGpu(3);
  EXPECT_EQ(Level(kSoc), 2u);
  EXPECT_EQ(Level(kDcs), 2u);
  // States past the floor table's last entry read its last entry, 0.
  SetGpu(15);
  EXPECT_EQ(Level(kSoc), 0u);
  SetGpu(2);
  SetGpu(0);
  EXPECT_EQ(Level(kSoc), 0u);
  EXPECT_EQ(Level(kDcs), 0u);
  EXPECT_EQ(CodesOf(kSoc), (std::vector<uint32_t>{2, 3, 4, 3, 2, 3, 2}));
}

TEST_F(DeviceState, GpuStateIsIgnoredInModeZero) {
  Start();
  SetGpu(3);
  EXPECT_EQ(CodesOf(kSoc), (std::vector<uint32_t>{2}));
}

TEST_F(DeviceState, SamplingRunsWhileEitherClusterIsOnAndStopsWithTheLast) {
  Start();
  SetMode(1);
  EXPECT_EQ(Samples(), 0u);
  SetCluster(2, kEfficiencyLine, 1);
  SetCluster(3, kPerformanceLine, 0xFFFFFFFF);  // any state but 0 is on
  board.RunFor(2ms);
  const uint64_t running = Samples();
  EXPECT_NEAR(static_cast<double>(running), 8, 1) << "one sample every 250 us";
  SetCluster(2, kEfficiencyLine, 0);
  board.RunFor(1ms);
  EXPECT_NEAR(static_cast<double>(Samples() - running), 4, 1) << "one cluster still samples";
  SetCluster(3, kPerformanceLine, 0);
  const uint64_t stopped = Samples();
  board.RunFor(2ms);
  EXPECT_EQ(Samples(), stopped);
}

TEST_F(DeviceState, StoppingTheLastSampledDeviceDropsTheDramRequest) {
  Start();
  SetMode(1);
  for (auto& controller : dram) controller->SetRate(wp::kDramReadBytes, 2.5e6 / 250e-6 / 8);
  SetCluster(2, kEfficiencyLine, 1);
  board.RunFor(2ms);
  EXPECT_EQ(Level(kDcs), 1u) << "the DRAM-bandwidth controller asks level 1";
  SetCluster(2, kEfficiencyLine, 0);
  board.RunFor(1ms);
  EXPECT_EQ(Level(kDcs), 0u) << "its request goes with the sampling";
}

}  // namespace
}  // namespace pmp_test
