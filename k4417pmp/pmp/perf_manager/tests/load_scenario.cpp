// Load: DRAM traffic that the model counts moves DCS through the DRAM-bandwidth controller, the
// DRAM byte channels follow the model's bytes at each level, and the controller's thresholds are
// parameters.
#include <numeric>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

using wp::kDramReadBytes, wp::kDramWriteBytes;
constexpr rig::Duration kPeriod = 250us;
constexpr uint64_t kVencOn = 0x0020800000830001;

class Load : public PerfScenario {
 protected:
  void PowerVenc() {
    Start();
    SetMode(1);
    ASSERT_EQ(Call(kVencOn), 0x0020900000830001u);
  }

  /// `bytes` per sampling period, three fifths read, spread over the eight controllers.
  void Traffic(double bytes) {
    const double per_second = bytes / rig::InSeconds(kPeriod) / dram.size();
    for (auto& controller : dram) {
      controller->SetRate(kDramReadBytes, per_second * 3 / 5);
      controller->SetRate(kDramWriteBytes, per_second * 2 / 5);
    }
  }

  uint64_t ModelBytes(uint64_t counter) {
    uint64_t total = 0;
    for (auto& controller : dram) total += controller->Value(counter);
    return total;
  }

  /// The DRAM bytes of one frequency, as the host reads them.
  uint64_t ChannelBytes(const char* direction, uint32_t level) {
    const rig::Report report = pmp.host().reports().Refresh();
    return report["DRAM Bandwidth", "F" + std::to_string(level) + " " + direction].value();
  }
};

TEST_F(Load, TrafficStepsDcsUpAndBackDownOneLevelPerTwoSamples) {
  PowerVenc();
  Traffic(2.5e6);
  board.RunFor(2ms);
  EXPECT_EQ(Level(kDcs), 1u) << "9536 MiB/s is above the first threshold only";
  Traffic(5e6);
  board.RunFor(2ms);
  EXPECT_EQ(Level(kDcs), 2u);
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4, 5, 6}));

  Traffic(1e6);
  const rig::Time low = board.now();
  AwaitLevel(kDcs, 1);
  const rig::Duration first = board.now() - low;
  AwaitLevel(kDcs, 0);
  const rig::Duration second = board.now() - low - first;
  // Two samples below the threshold, the first of them possibly still measuring the old traffic,
  // then the model's step time.
  for (const rig::Duration step : {first, second}) {
    EXPECT_GT(step, kPeriod + levels.step_time());
    EXPECT_LE(step, 3 * kPeriod + levels.step_time() + 20us);
  }
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4, 5, 6, 5, 4}));
}

TEST_F(Load, DramByteChannelsMatchTheModelsBytesAtEachLevel) {
  PowerVenc();
  const rig::Time start = board.now();
  Traffic(2.5e6);
  board.RunFor(3ms);
  Traffic(5e6);
  board.RunFor(3ms);
  Traffic(0);
  board.RunFor(1ms);
  // The model's rates were constant per phase: its bytes at a level are its rate times the time
  // that the level controller ran the level's code.
  const double rates[] = {2.5e6, 5e6};
  const rig::Duration phase = 3ms;
  for (uint32_t level = 0; level < 3; ++level) {
    double expected = 0;
    for (int p = 0; p < 2; ++p) {
      const rig::Time from = start + p * phase;
      expected += rates[p] / rig::InSeconds(kPeriod) *
                  rig::InSeconds(levels.TimeAt(kDcs, kFirstCode[kDcs] + level, from, from + phase));
    }
    const double read = ChannelBytes("RD", level);
    const double write = ChannelBytes("WR", level);
    const double slack = 5e6 + 1;  // one sample of the heaviest traffic
    EXPECT_NEAR(read, expected * 3 / 5, slack * 3 / 5) << "level " << level;
    EXPECT_NEAR(write, expected * 2 / 5, slack * 2 / 5) << "level " << level;
  }
  uint64_t total = 0;
  for (uint32_t level = 0; level < 3; ++level)
    total += ChannelBytes("RD", level) + ChannelBytes("WR", level);
  EXPECT_EQ(total, ModelBytes(kDramReadBytes) + ModelBytes(kDramWriteBytes))
      << "no traffic since the last sample, so every byte is counted";
}

TEST_F(Load, RaisingTheFirstThresholdRemovesTheFirstStep) {
  PowerVenc();
  // Entry 9 of the table is "pm-dcs-bw-threshold-vmin-up-level": a third higher.
  ASSERT_EQ(pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kSetParameter,
                                    pw::parameter::kIndex.of(9u) | (9472 * 4 / 3))),
            pw::Word(pw::Type::kSystem, pw::SystemSubtype::kParameterSet,
                     pw::parameter::kIndex.of(9u) | (9472 * 4 / 3)));
  Traffic(2.5e6);
  board.RunFor(3ms);
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4}));
  Traffic(5e6);
  board.RunFor(3ms);
  EXPECT_EQ(Level(kDcs), 2u);
}

class DeviceLoad : public PerfScenario {
 protected:
  /// What a sample reports of a counter counting `per_second`: counts a second over 2^20, from
  /// one period's growth, 6000 ticks of 24 MHz.
  static uint32_t Reported(double per_second) {
    constexpr uint64_t kTicks = 6000;
    const auto delta = static_cast<uint64_t>(per_second * rig::InSeconds(kPeriod));
    return static_cast<uint32_t>(((delta * 32) / kTicks) * 46875 >> 16);
  }
  /// The counts of a channel's buckets.
  static std::vector<uint64_t> Counts(const rig::ReportChannel& channel) {
    std::vector<uint64_t> counts;
    for (const rig::ReportChannel::Value& bucket : channel.values)
      counts.push_back(bucket.value & ((uint64_t{1} << 36) - 1));
    return counts;
  }
};

TEST_F(DeviceLoad, GpuThirdCounterShowsInItsThirdBandwidthAndItsMissRatio) {
  // The GPU's read, write and third counters of the device window, as MiB/s.
  constexpr uint64_t kRead = 7 * 8, kWrite = 8 * 8, kThird = 3 * 8;
  constexpr double kMiB = 1 << 20;
  Start();
  SetMode(1);
  rig::ActivityCounters& counters = pmp.device_counters();
  counters.SetRate(kRead, 3000 * kMiB);
  counters.SetRate(kWrite, 1000 * kMiB);
  counters.SetRate(kThird, 2500 * kMiB);
  SetGpu(2);
  board.RunFor(5ms);

  const uint32_t read = Reported(3000 * kMiB);
  const uint32_t write = Reported(1000 * kMiB);
  const uint32_t third = Reported(2500 * kMiB);
  const uint32_t miss = third * 100 / (read + write);
  ASSERT_EQ(third / 1000, 2u) << "the value lies inside a bucket of 1000 MiB/s";
  ASSERT_EQ(miss / 10, 6u) << "and the ratio inside one of 10 %";

  const rig::Report report = pmp.host().reports().Refresh();
  std::vector<const rig::ReportChannel*> bandwidth;
  for (const rig::ReportChannel& channel : report.channels())
    if (channel.group == "Bandwidth" && channel.subgroup == "GPU") bandwidth.push_back(&channel);
  ASSERT_EQ(bandwidth.size(), 3u) << "read, write and the third counter";
  const std::vector<uint64_t> counted = Counts(*bandwidth[2]);
  const std::vector<uint64_t> ratios = Counts(report["Miss Ratio", "GPU"]);
  const uint64_t samples = std::accumulate(counted.begin(), counted.end(), uint64_t{0});
  EXPECT_NEAR(static_cast<double>(samples), 20, 2) << "one a sample";
  // The first sample may measure part of a period.
  EXPECT_GE(counted[third / 1000], samples - 1);
  EXPECT_GE(ratios[miss / 10], samples - 1);
  EXPECT_GE(Counts(*bandwidth[0])[read / 1000], samples - 1);
}

}  // namespace
}  // namespace pmp_test
