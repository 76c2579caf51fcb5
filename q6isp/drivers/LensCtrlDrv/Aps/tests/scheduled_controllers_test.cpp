// The scheduled observer controllers: the schedule's lookup and interpolation read through the
// outputs of their first steps, gravity and sag, the architectures of the feed-forward member, and
// the loop closed on the board's plant.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"

namespace {

// From rest, step 1 with u = (1, 0) leaves x = (0, 0, 0, Ts), so step 2 returns Ts·g3.
float IntegralWeight(CApsController& c) {
  c.reset();
  c.run(1.0f, 0.0f);
  return c.run(1.0f, 0.0f) / 0.001f;
}

TEST(ApsScheduledControllers, ScheduleInterpolatesBetweenBreakpoints) {
  struct Case {
    float f;
    float expected;  // g3 by the table
  };
  // K6W: breakpoints 55 … 95 Hz; g3 481.299866, 406.171265, … , 186.469894, 168.452347.
  const Case cases[] = {
      {50.0f, 0.98f * 481.299866f + 0.02f * 406.171265f},  // below: bp[0] + 0.1
      {55.0f, 0.98f * 481.299866f + 0.02f * 406.171265f},  // at the first breakpoint
      {62.5f, 0.5f * 406.171265f + 0.5f * 347.688629f},
      {95.0f, 0.02f * 186.469894f + 0.98f * 168.452347f},  // at the last: bp[last] − 0.1
      {120.0f, 0.02f * 186.469894f + 0.98f * 168.452347f},
  };
  for (const Case& c : cases) {
    CApsControllerK6WKA01 k6w;
    k6w.setF0(c.f);
    EXPECT_NEAR(IntegralWeight(k6w), c.expected, 2e-3f * c.expected) << c.f;
  }
}

// The schedule's matrices against the resonance's hold by the matrix exponential: at a breakpoint
// the rows are the table's, A = [[Φ − l·e1ᵀ, Γ, 0], [g], [0, 0, 0, 1]] and B = [[0, l, Γ·sag],
// [0, 0, 0], [Ts, −Ts, 0]], stepped in double from a position impulse under a constant gravity.
TEST(ApsScheduledControllers, ScheduledMatricesAreTheResonanceHold) {
  struct Case {
    CApsController* controller;
    double q, sag, gravityInput;
    double g[4], l[2];
  };
  CApsControllerK6WKA01 k6w;
  CApsControllerM3jMTM mtm;
  mtm.setGravity(1.5f);  // 256·(g − 1) = 128, which the K6W step does not feed
  k6w.setGravity(1.5f);
  const Case cases[] = {
      {&k6w,
       20.0,
       0.0,
       0.0,
       {-0.60160768, -0.00670099072, -1.23998439, 301.274445},
       {0.153966323, -17.3455353}},
      {&mtm,
       0.9,
       40.0,
       128.0,
       {-1.993173, -0.00457192678, -0.939018309, 527.654236},
       {0.0330426171, -4.72162199}},
  };
  for (const Case& c : cases) {
    c.controller->setF0(70.0f);
    const aps_test::Hold h = aps_test::ZeroOrderHold(70.0, 0.5 / c.q, 0.001);
    const double a[4][4] = {{h.phi[0][0] - c.l[0], h.phi[0][1], h.gamma[0], 0.0},
                            {h.phi[1][0] - c.l[1], h.phi[1][1], h.gamma[1], 0.0},
                            {c.g[0], c.g[1], c.g[2], c.g[3]},
                            {0.0, 0.0, 0.0, 1.0}};
    const double b[4][3] = {{0.0, c.l[0], h.gamma[0] * c.sag},
                            {0.0, c.l[1], h.gamma[1] * c.sag},
                            {0.0, 0.0, 0.0},
                            {0.001, -0.001, 0.0}};
    double x[4] = {};
    double expected[24], largest = 0.0;
    for (int n = 0; n < 24; ++n) {
      const double u[3] = {0.0, n == 0 ? 1.0 : 0.0, c.gravityInput};
      expected[n] = 0.0;
      for (int i = 0; i < 4; ++i) expected[n] += c.g[i] * x[i];
      double next[4] = {};
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) next[i] += a[i][j] * x[j];
        for (int j = 0; j < 3; ++j) next[i] += b[i][j] * u[j];
      }
      std::memcpy(x, next, sizeof x);
      largest = std::fmax(largest, std::fabs(expected[n]));
    }
    ASSERT_GT(largest, 0.0);
    for (int n = 0; n < 24; ++n) {
      EXPECT_NEAR(c.controller->run(0.0f, n == 0 ? 1.0f : 0.0f), expected[n], 2e-4 * largest)
          << c.controller->getName() << " step " << n;
    }
  }
}

TEST(ApsScheduledControllers, ProductsNamesAndInnerLoops) {
  CApsControllerK6WKA01 ka;
  CApsControllerK6WQF01 qf;
  CApsControllerK6WHZ01 hz;
  CApsControllerK6WYB01 yb;
  CApsControllerM3jMTM mtm;
  CApsControllerM3jALPS alps;
  CApsControllerM3jALPSLowQ lowQ;
  CApsControllerM3jC40 c40;
  CApsControllerM3jC41 c41;
  CApsControllerM3jQFP qfp;
  const struct {
    CApsController* c;
    const char* name;
    bool innerLoop;
  } rows[] = {{&ka, "KA controller 01", false},
              {&qf, "QF controller 01", false},
              {&hz, "HZ controller 01", false},
              {&yb, "YB controller 01", false},
              {&mtm, "M3j Controller: MTM", false},
              {&alps, "M3j Controller: ALPS", false},
              {&lowQ, "M3j Controller: ALPS Low Q", false},
              {&c40, "M3j Controller ALPS+MTM: C4.0", false},
              {&c41, "M3j Controller ALPS+MTM: C4.1 w/ inner-loop", true},
              {&qfp, "M3j Controller QF-P: C4.1 w/ inner-loop", true}};
  for (const auto& row : rows) {
    EXPECT_STREQ(row.c->getName(), row.name);
    sInnerLoopParams loop;
    std::memset(&loop, 0x77, sizeof loop);
    row.c->getInnerLoopParam(&loop);
    EXPECT_EQ(loop.enabled, row.innerLoop ? 1 : 0) << row.name;
    if (row.innerLoop) {
      EXPECT_EQ(loop.gain, 3.7738f);
      EXPECT_EQ(loop.second, -0.5095f);
      EXPECT_EQ(loop.notch1.enable, 0);
      EXPECT_EQ(loop.notch1.coefficient[0], 1.0f);
      EXPECT_EQ(row.c->getILGain(0.0f), 3.7738f);
    }
    row.c->getInnerLoopParam(nullptr);
  }
}

TEST(ApsScheduledControllers, FixedM3jProductsIgnoreTheResonance) {
  CApsControllerM3jALPSLowQ before, after;
  after.setF0(80.0f);
  for (int n = 0; n < 50; ++n) {
    const float p = 0.5f * n;
    EXPECT_EQ(before.run(40.0f, p), after.run(40.0f, p));
  }
  // An error compensator: C0 times the first state, fed by (target − position).
  CApsControllerM3jC41 c41;
  c41.run(2.0f, 1.0f);
  EXPECT_FLOAT_EQ(c41.run(2.0f, 1.0f), 816.419495f * 0.00014393896f);
}

TEST(ApsScheduledControllers, GravityEntersThroughTheSagAtTheNextSchedule) {
  // With u = (0, 0, 256·(g − 1)) one step leaves x = (Γ1, Γ2, 0, 0)·sag·256·(g − 1); the next
  // output is proportional to the sag.
  const auto response = [](float sag, bool setSag) {
    CApsControllerM3jMTM mtm;
    if (setSag) mtm.setGravitySag(sag);
    mtm.setF0(70.0f);
    mtm.setGravity(2.0f);
    mtm.run(0.0f, 0.0f);
    return mtm.run(0.0f, 0.0f);
  };
  const float at40 = response(0.0f, false);
  ASSERT_NE(at40, 0.0f);
  EXPECT_EQ(response(0.0f, true), at40);
  EXPECT_EQ(response(-0.0f, true), at40);
  EXPECT_FLOAT_EQ(response(-30.0f, true), at40 * 0.75f);
  // Without gravity nothing moves.
  CApsControllerM3jMTM level;
  level.setF0(70.0f);
  level.setGravity(1.0f);
  level.run(0.0f, 0.0f);
  EXPECT_EQ(level.run(0.0f, 0.0f), 0.0f);
}

TEST(ApsScheduledControllers, FeedForwardArchitectures) {
  CNVMAPSControllerParam params{};
  params.f0 = 70.0f;
  params.q = 20.0f;

  CApsControllerK6WKA01 k6w;
  k6w.setF0(70.0f);
  k6w.setNVMParameters(&params);
  EXPECT_FALSE(k6w.queryFFWDEnabled());
  float f = -1.0f;
  k6w.setControlArch(static_cast<APSControlArchTypes>(4));
  EXPECT_TRUE(k6w.queryFFWDEnabled());
  EXPECT_EQ(k6w.run(10.0f, 3.0f, &f), 0.0f);
  EXPECT_NE(f, 0.0f);
  k6w.setControlArch(static_cast<APSControlArchTypes>(5 + 16));  // only the low four bits count
  EXPECT_EQ(k6w.run(10.0f, 3.0f, &f), 0.0f);
  EXPECT_EQ(f, 10.0f);

  // Architecture 3 with a constant target: the feed-forward settles at the target, both models
  // having unit static gain.
  k6w.reset();
  k6w.setControlArch(static_cast<APSControlArchTypes>(3));
  for (int n = 0; n < 2000; ++n) k6w.run(25.0f, 25.0f, &f);
  EXPECT_NEAR(f, 25.0f, 0.05f);

  // Architecture 0: the plain step, no feed-forward.
  CApsControllerK6WKA01 plain, three;
  plain.setF0(70.0f);
  three.setF0(70.0f);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(three.run(5.0f, 1.0f, &f), plain.run(5.0f, 1.0f));
  EXPECT_EQ(f, 0.0f);
}

/// A zero-order-hold plant that takes each command at once.
class HeldPlant {
 public:
  HeldPlant(double f0, double q) : hold_(aps_test::ZeroOrderHold(f0, 0.5 / q, 0.001)) {}
  double position() const { return x_[0]; }
  void Step(double command) {
    const double x0 = hold_.phi[0][0] * x_[0] + hold_.phi[0][1] * x_[1] + hold_.gamma[0] * command;
    x_[1] = hold_.phi[1][0] * x_[0] + hold_.phi[1][1] * x_[1] + hold_.gamma[1] * command;
    x_[0] = x0;
  }

 private:
  aps_test::Hold hold_;
  double x_[2] = {};
};

// The feed-forward is the reference model (80 Hz, ζ 0.9, held) times the inverse plant: on the
// calibrated plant alone (architecture 4, no feedback) the lens moves as the reference model does.
TEST(ApsScheduledControllers, FeedForwardMovesTheCalibratedPlantAsTheReferenceModel) {
  CNVMAPSControllerParam params{};
  params.f0 = 65.0f;
  params.q = 3.0f;
  CApsControllerK6WKA01 k6w;
  k6w.setF0(65.0f);
  k6w.setNVMParameters(&params);
  k6w.setControlArch(static_cast<APSControlArchTypes>(4));
  HeldPlant plant(65.0, 3.0), reference(80.0, 0.5 / 0.9);
  for (int n = 0; n < 200; ++n) {
    const float target = n < 100 ? 30.0f : -10.0f;
    EXPECT_NEAR(plant.position(), reference.position(), 2e-3) << n;
    float f = 0.0f;
    EXPECT_EQ(k6w.run(target, static_cast<float>(plant.position()), &f), 0.0f);
    plant.Step(f);
    reference.Step(target);
  }
}

// The observer's inverse is the low-pass times the inverse plant with one sample of delay: on a
// plant that is its model and takes each command one sample late, the position it reads back is
// the low-passed command of two samples before, so its estimate stays 0 and the loop runs as the
// plain one does.
TEST(ApsScheduledControllers, DisturbanceObserverOnItsOwnPlantEstimatesNothing) {
  CNVMAPSControllerParam params{};
  params.f0 = 70.0f;
  params.q = 20.0f;
  CApsControllerK6WKA01 plain, observed;
  for (CApsControllerK6WKA01* c : {&plain, &observed}) {
    c->setF0(70.0f);
    c->setNVMParameters(&params);
  }
  observed.setControlArch(static_cast<APSControlArchTypes>(1));
  EXPECT_FALSE(observed.queryFFWDEnabled());
  aps_test::DelayedPlant plantA(70.0, 20.0), plantB(70.0, 20.0);
  double worst = 0.0, largest = 0.0;
  for (int n = 0; n < 300; ++n) {
    float f = -1.0f;
    const float u = plain.run(100.0f, static_cast<float>(plantA.position()), &f);
    const float v = observed.run(100.0f, static_cast<float>(plantB.position()), &f);
    EXPECT_EQ(f, 0.0f);
    plantA.Step(u);
    plantB.Step(v);
    worst = std::fmax(worst, std::fabs(double{u} - v));
    largest = std::fmax(largest, std::fabs(double{u}));
  }
  EXPECT_LT(worst, 1e-3 * largest);
}

TEST(ApsScheduledControllers, LoopsCloseOnTheBoardPlant) {
  CApsControllerK6WKA01 k6w;
  CApsControllerM3jQFP qfp;
  k6w.setF0(70.0f);
  qfp.setF0(70.0f);
  for (CApsController* c :
       {static_cast<CApsController*>(&k6w), static_cast<CApsController*>(&qfp)}) {
    aps_test::DelayedPlant plant(70.0, c == &k6w ? 20.0 : 1.0);
    double worst = 0.0;
    for (int n = 0; n < 800; ++n) {
      plant.Step(c->run(100.0f, static_cast<float>(plant.position())));
      if (n > 600) worst = std::fmax(worst, std::fabs(plant.position() - 100.0));
    }
    EXPECT_LT(worst, 1.0) << c->getName();
  }
}

}  // namespace
