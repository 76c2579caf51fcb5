// Device state: a device's power state, read from the power-domain window when its state line
// rises, raises the domains through its floor table, and starts or stops the load sampling.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

using wp::RequestCode;

constexpr uint32_t kEfficiencyLine = 16, kPerformanceLine = 17;
constexpr uint32_t kGpuId = 0x81, kIspId = 0x82;
/// Device indexes of the board's table.
constexpr uint32_t kCpuDevice = 0, kGpuDevice = 3, kIspDevice = 4, kDeviceCount = 14;

class DeviceState : public PerfScenario {
 protected:
  void SetCluster(uint32_t kind, uint32_t line, uint32_t state) {
    Write(wp::pd::kClusterState + 4 * kind, state);
    Raise(line);
    board.RunFor(100us);
  }
  /// Host request 15: device d's floors for domain k from state 1 on.
  static uint64_t Override(uint32_t d, uint32_t k, uint32_t level) {
    return Request(RequestCode::kFloorOverride, k, level, 0) | wp::request::kDevice.of(d);
  }
  /// Host request 14, which is never answered.
  void Notice(uint32_t host_id, uint32_t on) {
    Send(Request(RequestCode::kDevicePowerQuiet, 0, host_id, on));
  }
  void ExpectNoAnswer() {
    board.RunFor(500us);
    EXPECT_FALSE(pmp.pmp().TryReceive().has_value());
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

TEST_F(DeviceState, QuietPowerNoticeSwitchesADeviceAndIsNeverAnswered) {
  Start();
  Notice(kIspId, 1);
  ExpectNoAnswer();
  EXPECT_EQ(Level(kDcs), 0u) << "dropped in mode 0";
  SetMode(1);
  // Host id 0 names no device, though the CPU's is 0; the GPU comes on only by its state line.
  Notice(0, 1);
  Notice(kGpuId, 1);
  ExpectNoAnswer();
  board.RunFor(1ms);
  EXPECT_EQ(Samples(), 0u) << "nothing came on";

  Notice(kIspId, 1);
  AwaitLevel(kDcs, 1);  // ISP's DCS floor at state 1
  board.RunFor(1ms);
  EXPECT_GT(Samples(), 0u);
  Notice(kIspId, 0);
  AwaitLevel(kDcs, 0);
  ExpectNoAnswer();

  // The GPU's power-off may come from the host.
  SetGpu(2);
  EXPECT_EQ(Level(kSoc), 1u);
  Notice(kGpuId, 0);
  AwaitLevel(kSoc, 0);
  AwaitLevel(kDcs, 0);
  ExpectNoAnswer();
}

TEST_F(DeviceState, FloorOverrideHoldsADevicesStatesAtALevelAndResetsWhereTheTableSaysSo) {
  Start();
  SetMode(1);
  SetCluster(2, kEfficiencyLine, 1);  // the CPU complex comes on with its cluster
  Send(Override(kCpuDevice, kSoc, 2));
  AwaitLevel(kSoc, 2);
  Send(Override(kCpuDevice, kSoc, 3));
  AwaitLevel(kSoc, 0);  // a level at the level count is 0
  // A device without a table for the domain, and no device: nothing.
  Send(Override(kIspDevice, kSoc, 2));
  Send(Override(kDeviceCount, kSoc, 2));
  ExpectNoAnswer();
  EXPECT_EQ(Level(kSoc), 0u);

  // The GPU's DCS table: 1 from state 1 on, so state 3 no longer asks 2; its SOC table is as it
  // was.
  Send(Override(kGpuDevice, kDcs, 1));
  ExpectNoAnswer();
  SetGpu(3);
  EXPECT_EQ(Level(kDcs), 1u);
  EXPECT_EQ(Level(kSoc), 2u);
  Send(Override(kCpuDevice, kDcs, 2));
  AwaitLevel(kDcs, 2);

  // Leaving the active modes clears the CPU's tables, which carry the reset flag, not the GPU's.
  SetMode(0);
  SetMode(1);
  SetCluster(2, kEfficiencyLine, 1);
  board.RunFor(500us);
  EXPECT_EQ(Level(kDcs), 0u);
  EXPECT_EQ(Level(kSoc), 0u);
  SetGpu(3);
  EXPECT_EQ(Level(kDcs), 1u);
  EXPECT_EQ(Level(kSoc), 2u);
}

}  // namespace
}  // namespace pmp_test
