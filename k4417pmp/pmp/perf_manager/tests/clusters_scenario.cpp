// CPU clusters: each cluster's power model programs its counter thresholds at the start, and the
// host's power limit becomes one byte a performance state in the cluster's limit words.
#include <cmath>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

/// The cores' switched capacitance of this SoC's clusters, in farads a core.
constexpr double kCapacitance = 1.2641980e-11;

class Clusters : public PerfScenario {
 protected:
  rig::ClusterModel& Model(uint32_t c) { return *clusters.models[c]; }

  /// Sixteen distinct states: the PLL off in state 15, fractions and dividers elsewhere.
  void SetStates(uint32_t c) {
    for (uint32_t k = 0; k < 16; ++k)
      Model(c).SetState(k, {.pll = k != 15,
                            .multiplier = 20 + 13 * k,
                            .fifths = k % 5,
                            .pre_divider = k % 3,
                            .voltage = 40 + 9 * k});
  }

  /// The byte that a limit of `limit` gives state k: the budget over the state's true power
  /// coefficient, truncated and capped at 255.
  uint32_t ExpectedByte(uint32_t c, uint32_t k, uint32_t limit) {
    const double coefficient =
        Model(c).Volts(k) * kCapacitance * Model(c).Hertz(k) * wp::kClusterCores[c];
    return static_cast<uint32_t>(std::min(255.0, std::floor(limit / 1000.0 / coefficient)));
  }

  void Limit(uint32_t c, uint32_t limit) {
    Send(Request(wp::RequestCode::kClusterLimit, 0, c, limit));
    board.RunFor(1ms);
  }
};

TEST_F(Clusters, StartProgramsTheFirstTwoThresholdsOfEachCluster) {
  Start();
  EXPECT_EQ(Model(0).Threshold(4), 0x800Fu);
  EXPECT_EQ(Model(0).Threshold(5), 0x860Fu);
  EXPECT_EQ(Model(1).Threshold(4), 0x8003u);
  EXPECT_EQ(Model(1).Threshold(5), 0x8603u);
  for (uint32_t reg = 6; reg <= 10; ++reg) EXPECT_EQ(Model(0).Threshold(reg), 0u) << reg;
}

TEST_F(Clusters, TurnsTheHostsPowerLimitIntoOneByteAState) {
  SetStates(0);
  SetStates(1);
  Start();
  SetMode(1);
  for (const uint32_t c : {0u, 1u}) {
    for (const uint32_t limit : {700u, 2900u, 65535u}) {
      Limit(c, limit);
      EXPECT_TRUE(Model(c).LimitEnabled()) << c << " " << limit;
      for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(Model(c).LimitByte(k), ExpectedByte(c, k, limit))
            << "cluster " << c << ", limit " << limit << ", state " << k;
    }
  }
}

TEST_F(Clusters, ALimitOfZeroDisablesTheLimitAndKeepsItsBytes) {
  Start();
  SetMode(1);
  Limit(1, 1000);
  const uint32_t before = Model(1).LimitByte(3);
  ASSERT_EQ(before, ExpectedByte(1, 3, 1000));
  Limit(1, 0);
  EXPECT_FALSE(Model(1).LimitEnabled());
  EXPECT_EQ(Model(1).LimitByte(3), before);
  EXPECT_FALSE(Model(0).LimitEnabled()) << "the other cluster untouched";
}

TEST_F(Clusters, IgnoresALimitForAClusterThatIsNotThereOrBeforeAMode) {
  Start();
  Limit(0, 1000);
  EXPECT_FALSE(Model(0).LimitEnabled()) << "mode 0";
  SetMode(1);
  Limit(2, 1000);
  EXPECT_FALSE(Model(0).LimitEnabled());
  EXPECT_FALSE(Model(1).LimitEnabled());
}

}  // namespace
}  // namespace pmp_test
