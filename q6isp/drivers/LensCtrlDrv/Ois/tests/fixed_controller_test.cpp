// The fixed-coefficient controllers: one step is y = C x + D u from the state before it, then
// x = A x + B u; the pure-integrator members integrate step x error.
#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerPositionStabilization.h"

namespace {

class Plain final : public COisFixedStateSpace<5> {
 public:
  using COisFixedStateSpace<5>::COisFixedStateSpace;
  const char* name() const override { return "plain"; }
};

TEST(COisFixedStateSpace, OutputFromTheOldStateThenTheUpdate) {
  sOisFixedCoefficients<5> table{};
  for (int i = 0; i < 5; ++i) {
    table.A[i * 5 + i] = 0.5f;
    table.A[i * 5 + (i + 1) % 5] = 0.25f;
    table.B[i * 2] = static_cast<float>(i + 1);
    table.B[i * 2 + 1] = -1.0f;
    table.C[i] = static_cast<float>(10 * (i + 1));
  }
  Plain controller(table);
  // Step 1 from x = 0: y = 0, x = B (2, 3) = (i + 1) * 2 - 3.
  EXPECT_EQ(controller.run(2, 3), 0.0f);
  float x[5];
  for (int i = 0; i < 5; ++i) {
    x[i] = (i + 1) * 2.0f - 3.0f;
    EXPECT_FLOAT_EQ(controller.state(i), x[i]);
  }
  // Step 2: y = C x; x' = 0.5 x_i + 0.25 x_{i+1} + B u.
  float expected = 0;
  for (int i = 0; i < 5; ++i) expected += 10.0f * (i + 1) * x[i];
  EXPECT_FLOAT_EQ(controller.run(-1, 1), expected);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(controller.state(i), 0.5f * x[i] + 0.25f * x[(i + 1) % 5] - (i + 1) - 1);
  }
  controller.reset();
  EXPECT_EQ(controller.lastOutput(), expected);
  EXPECT_EQ(controller.run(0, 0), 0.0f);
}

TEST(COisControllerPositionStabilization, PureIntegratorsGrowByStepTimesError) {
  struct Case {
    COisFixedStateSpace<5>* controller;
    float step;
  };
  COisControllerPositionStabilizationLQGv14 v14;
  COisControllerPositionStabilizationLQGv17 v17;
  COisControllerPositionStabilizationLQGv18 v18;
  COisControllerPositionStabilizationLQIvM4p1X m4;
  for (const Case c :
       {Case{&v14, 0.03125f}, Case{&v17, 0.015625f}, Case{&v18, 0.0078125f}, Case{&m4, 0.001f}}) {
    for (int k = 1; k <= 4; ++k) {
      c.controller->run(1000, 400);
      EXPECT_NEAR(c.controller->state(0), k * c.step * 600, 1e-3);
    }
  }
  EXPECT_STREQ(v14.name(), "LQGv14");
  EXPECT_STREQ(m4.name(), "LQIvM4p1X");
}

}  // namespace
