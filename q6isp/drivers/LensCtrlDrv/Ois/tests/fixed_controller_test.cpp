// The fixed-coefficient controllers: one step is y = C x + D u from the state before it, then
// x = A x + B u; the pure-integrator members integrate step x error.
#include <cmath>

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

/// The plant each member is designed for: a resonance of unit static gain, discretised exactly
/// at 1 ms (zero-order hold), whose command takes effect one sample late.
class Resonance {
 public:
  Resonance(double f0, double q) {
    const double w = 2 * M_PI * f0, zeta = 0.5 / q, beta = std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * w * 0.001), s = std::sin(w * beta * 0.001),
                 c = std::cos(w * beta * 0.001);
    phi_[0][0] = e * (zeta * s / beta + c);
    phi_[0][1] = e * s / (w * beta);
    phi_[1][0] = -w * e * s / beta;
    phi_[1][1] = e * (c - zeta * s / beta);
    gamma_[0] = 1 - phi_[0][0];
    gamma_[1] = -phi_[1][0];
  }
  double position() const { return x_[0]; }
  void Step(double command) {
    const double p = phi_[0][0] * x_[0] + phi_[0][1] * x_[1] + gamma_[0] * pending_;
    const double v = phi_[1][0] * x_[0] + phi_[1][1] * x_[1] + gamma_[1] * pending_;
    x_[0] = p;
    x_[1] = v;
    pending_ = command;
  }

 private:
  double phi_[2][2];
  double gamma_[2];
  double x_[2] = {0, 0};
  double pending_ = 0;
};

template <typename Controller>
void ExpectTracks(double f0, double q, const char* name) {
  Controller controller;
  EXPECT_STREQ(controller.name(), name);
  Resonance plant(f0, q);
  double worst = 0;
  for (int k = 0; k < 600; ++k) {
    const float u = controller.run(2560, static_cast<float>(plant.position()));
    plant.Step(u);
    worst = std::max(worst, std::fabs(plant.position()));
  }
  EXPECT_NEAR(plant.position(), 2560, 26) << name;  // Within 1 % after 600 ms.
  EXPECT_LT(worst, 2 * 2560) << name;
}

/// Each member in closed loop with the resonance it was designed for reaches a 10 µm target.
TEST(COisControllerPositionStabilization, EveryMemberTracksItsPlant) {
  ExpectTracks<COisControllerPositionStabilizationLQGv14>(80, 8, "LQGv14");
  ExpectTracks<COisControllerPositionStabilizationLQGv15>(75, 6, "LQGv15");
  ExpectTracks<COisControllerPositionStabilizationLQGv16>(85, 12, "LQGv16");
  ExpectTracks<COisControllerPositionStabilizationLQGv17>(70, 18, "LQGv17");
  ExpectTracks<COisControllerPositionStabilizationLQGv18>(90, 25, "LQGv18");
  ExpectTracks<COisControllerPositionStabilizationLQIvA3p11X>(75, 6, "LQIvA3p11X");
  ExpectTracks<COisControllerPositionStabilizationLQIvA3p11Y>(77, 6, "LQIvA3p11Y");
  ExpectTracks<COisControllerPositionStabilizationLQIvA5p0X>(70, 15, "LQIvA5p0X");
  ExpectTracks<COisControllerPositionStabilizationLQIvA5p0Y>(72, 15, "LQIvA5p0Y");
  ExpectTracks<COisControllerPositionStabilizationLQIvM3p05X>(85, 25, "LQIvM3p05X");
  ExpectTracks<COisControllerPositionStabilizationLQIvM3p05Y>(83, 25, "LQIvM3p05Y");
  ExpectTracks<COisControllerPositionStabilizationLQIvM4p1X>(80, 10, "LQIvM4p1X");
  ExpectTracks<COisControllerPositionStabilizationLQIvM4p1Y>(82, 10, "LQIvM4p1Y");
}

}  // namespace
