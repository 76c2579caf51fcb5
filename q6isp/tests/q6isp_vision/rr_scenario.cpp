// The camera services' doubles hold to what the services take: a region node not newer than its
// kind's newest is refused, and a channel or region kind past the last stops the run.
#include <string>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

using ServiceDoubles = vision_test::VisionScenario;
constexpr uint64_t kRefused = ~uint64_t{0};

TEST_F(ServiceDoubles, ARegionNodeNotNewerThanItsKindsNewestIsRefused) {
  Boot();
  struct Case {
    uint64_t kind, timestamp, answer;
  };
  const Case cases[] = {
      {1, 1'000, 0}, {1, 1'000, kRefused}, {1, 999, kRefused}, {2, 5, 0},  // another kind's history
      {1, 1'001, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Step("rrroi", cases[i].kind, cases[i].timestamp), cases[i].answer);
    EXPECT_EQ(Step("rrroia", i), cases[i].answer);
  }
  EXPECT_EQ(Step("prroin"), std::size(cases)) << "every call is kept, refused or not";
}

TEST_F(ServiceDoubles, AnswersTheLastChannel) {
  Boot();
  EXPECT_EQ(Step("rrwin", 5), 1280u);
  EXPECT_EQ(Step("rrmap", 5), 20u);
}

struct StopCase {
  const char* step;
  uint64_t a;
  const char* failure;
};

class ServiceDoublesPastTheLast : public vision_test::VisionScenario,
                                  public testing::WithParamInterface<StopCase> {};

TEST_P(ServiceDoublesPastTheLast, StopsTheRunNamingTheCall) {
  Boot();
  EXPECT_NE(
      rig::FailureOf([&] { (void)Step(GetParam().step, GetParam().a); }).find(GetParam().failure),
      std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ServiceDoublesPastTheLast,
    testing::Values(StopCase{"rrwin", 6, "ProcWindowOutputSizeGet past the last channel"},
                    StopCase{"rrmap", 6, "MapAbsoluteRect past the last channel"},
                    StopCase{"rrroi", 3, "AddROI of a region kind past the last"}));

}  // namespace
