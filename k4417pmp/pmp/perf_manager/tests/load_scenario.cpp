// Load: DRAM traffic that the model counts moves DCS through the DRAM-bandwidth controller, the
// DRAM byte channels follow the model's bytes at each level, and the controller's thresholds are
// parameters.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

using wp::RequestCode;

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

}  // namespace
}  // namespace pmp_test
