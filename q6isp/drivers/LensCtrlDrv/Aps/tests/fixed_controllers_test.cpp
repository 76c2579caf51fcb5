// The fixed-coefficient controllers: their interface slots, and each one closing the loop on the
// board's focus plant (70 Hz, Q 20, the command one sample late), simulated apart from them.
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"

namespace {

struct Member {
  const char* name;
  std::unique_ptr<CApsController> (*make)();
};

template <typename T>
std::unique_ptr<CApsController> Make() {
  return std::make_unique<T>();
}

const Member kMembers[] = {
    {"ApsControllerNV", Make<CApsControllerPositionStabilizationv01>},
    {"ApsControllerUT", Make<CApsControllerPositionStabilizationv03>},
    {"ApsControllerUTv04", Make<CApsControllerPositionStabilizationv04>},
    {"APS_NV_HighFreq", Make<CApsControllerPositionStabilizationHighFreq>},
    {"75hz notch 145 160", Make<CApsControllerPositionStabilization75HzNotch145_160>},
    {"85hz notch 150 190", Make<CApsControllerPositionStabilization85HzNotch150_190>},
};

TEST(ApsFixedControllers, RestIsZeroAndTheInheritedSlotsDoNothing) {
  for (const Member& member : kMembers) {
    auto controller = member.make();
    EXPECT_STREQ(controller->getName(), member.name);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(controller->run(0.0f, 0.0f), 0.0f) << member.name;
    // Stepping away, then a reset: the states are gone, the coefficients kept.
    const float first = controller->run(3.0f, 1.0f);
    for (int i = 0; i < 20; ++i) controller->run(3.0f, 1.0f);
    controller->reset();
    EXPECT_EQ(controller->run(0.0f, 0.0f), 0.0f) << member.name;
    controller->reset();
    EXPECT_EQ(controller->run(3.0f, 1.0f), first) << member.name;

    float untouched = 42.0f;
    controller->run(1.0f, 0.0f, &untouched);
    EXPECT_EQ(untouched, 42.0f);
    EXPECT_FALSE(controller->queryFFWDEnabled());
    EXPECT_EQ(controller->getILGain(5.0f), 0.0f);
    sInnerLoopParams loop;
    std::memset(&loop, 0x5A, sizeof loop);
    controller->getInnerLoopParam(&loop);
    EXPECT_EQ(loop.enabled, 0);
    EXPECT_EQ(loop.reserved[0], 0x5A);
    controller->getInnerLoopParam(nullptr);
  }
}

TEST(ApsFixedControllers, FourStateIntegratorTakesTsOfTheError) {
  // From rest with u = (1, 0): step 1 leaves x = B·u = (0, 0, 0, 0.001), so step 2 gives
  // C4·0.001; step 3 also sees x3 = y2 and the resonance states fed by it.
  CApsControllerPositionStabilizationv04 v04;
  EXPECT_EQ(v04.run(1.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(v04.run(1.0f, 0.0f), 634.464661f * 0.001f);
  CApsControllerPositionStabilizationHighFreq high;
  high.run(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(high.run(1.0f, 0.0f), 810.848999f * 0.001f);
}

TEST(ApsFixedControllers, EightyFiveHertzInitStartsFromZero) {
  CApsControllerPositionStabilization85HzNotch150_190 controller;
  controller.init(37.5f);
  EXPECT_NEAR(controller.run(0.0f, 0.0f), 0.0f, 1e-4f);
  controller.reset();
  EXPECT_EQ(controller.run(0.0f, 0.0f), 0.0f);
}

TEST(ApsFixedControllers, EachFollowsAStepOnTheBoardPlant) {
  for (const Member& member : kMembers) {
    auto controller = member.make();
    aps_test::DelayedPlant plant(70.0, 20.0);
    double worst = 0.0;
    for (int n = 0; n < 600; ++n) {
      const float command = controller->run(100.0f, static_cast<float>(plant.position()));
      plant.Step(command);
      if (n > 400) worst = std::fmax(worst, std::fabs(plant.position() - 100.0));
    }
    EXPECT_LT(worst, 1.0) << member.name;
  }
}

}  // namespace
