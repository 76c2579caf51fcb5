// CPU clusters: each cluster's power model programs its counter thresholds at the start.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

class Clusters : public PerfScenario {
 protected:
  rig::ClusterModel& Model(uint32_t c) { return *clusters.models[c]; }
};

TEST_F(Clusters, StartProgramsTheFirstTwoThresholdsOfEachCluster) {
  Start();
  EXPECT_EQ(Model(0).Threshold(4), 0x800Fu);
  EXPECT_EQ(Model(0).Threshold(5), 0x860Fu);
  EXPECT_EQ(Model(1).Threshold(4), 0x8003u);
  EXPECT_EQ(Model(1).Threshold(5), 0x8603u);
  for (uint32_t reg = 6; reg <= 10; ++reg) EXPECT_EQ(Model(0).Threshold(reg), 0u) << reg;
}

}  // namespace
}  // namespace pmp_test
