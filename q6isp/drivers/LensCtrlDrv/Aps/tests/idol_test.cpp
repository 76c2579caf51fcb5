// The open-loop controller and the temperature plant model: the laws written out by hand from
// their coefficients, and the controller's unit static gain.
#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsIDOLModel.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"

namespace {

CNVMAPSControllerParam TwoEndRecord() {
  CNVMAPSControllerParam p{};
  p.endA = {0.002f, 0.03f, 1.5f, 0.2f, 40.0f};
  p.endB = {0.003f, 0.04f, 1.2f, 0.1f, 40.0f};
  p.f0 = 60.0f;
  p.q = 2.0f;
  p.f0Second = 62.0f;
  p.qSecond = 4.0f;
  p.endAPosition = 50.0f;
  p.endBPosition = 250.0f;
  p.idolFlag = 1;
  p.secondEndFlag = 1;
  return p;
}

/// The Tustin lead's k.
float LeadK(float tau, float g) { return 2.0f * g * tau / (2.0f * tau + 0.001f); }
float LeadA(float tau) { return (2.0f * tau - 0.001f) / (2.0f * tau + 0.001f); }

TEST(ApsIdolModel, TwoEndModuleAtItsReferenceTemperatureIsNominal) {
  CApsIDOLModel model(CApsIDOLModel::kVersion19);
  CNVMAPSControllerParam p = TwoEndRecord();
  model.setNVMParameters(&p);
  idolModel_t m;
  model.useTemperature(50.0f, &m);  // end A exactly
  EXPECT_FLOAT_EQ(m.f0, 62.0f);
  EXPECT_FLOAT_EQ(m.zeta, 0.125f);  // 0.5 / Q with Q = 0.5 / (0.5 / 4)
  EXPECT_FLOAT_EQ(m.gainScale, 1.0f);
  EXPECT_FLOAT_EQ(m.creep1.k, LeadK(0.002f, 1.5f));
  EXPECT_FLOAT_EQ(m.creep1.a, LeadA(0.002f));
  EXPECT_FLOAT_EQ(m.creep2.k, LeadK(0.03f, 0.2f));
  EXPECT_EQ(m.position, 50.0f);
  // Below end A: end A; half-way: the mean of the ends; beyond end B: extrapolated.
  model.useTemperature(0.0f, &m);
  EXPECT_FLOAT_EQ(m.creep1.k, LeadK(0.002f, 1.5f));
  model.useTemperature(150.0f, &m);
  EXPECT_NEAR(m.creep1.k, 0.5f * (LeadK(0.002f, 1.5f) + LeadK(0.003f, 1.2f)), 1e-6f);
  model.useTemperature(450.0f, &m);
  EXPECT_NEAR(m.creep1.k, LeadK(0.002f, 1.5f) + 2.0f * (LeadK(0.003f, 1.2f) - LeadK(0.002f, 1.5f)),
              1e-5f);
}

TEST(ApsIdolModel, TemperatureLawsAndTheirLimit) {
  CApsIDOLModel model(CApsIDOLModel::kVersion19);
  CNVMAPSControllerParam p = TwoEndRecord();
  model.setNVMParameters(&p);
  // End A: Tref 40, d0 = 10. k1's law (c2, c1) = (9.0905502e-05, −0.01374362): re-centred
  // c1' = c1 + 2·d0·c2, s = k1 / (c2·d0² + c1·d0 + 1); Q's law likewise.
  const double c2k = 9.0905502e-05, c1k = -0.01374362 + 20.0 * 9.0905502e-05;
  const double k1 = LeadK(0.002f, 1.5f);
  const double sk = k1 / (9.0905502e-05 * 100.0 - 0.01374362 * 10.0 + 1.0);
  const double c2q = 5.3643042e-05, c1q = 0.015847269 + 20.0 * 5.3643042e-05;
  const double q = 4.0, sq = q / (5.3643042e-05 * 100.0 + 0.015847269 * 10.0 + 1.0);
  // The limit: the nearer vertex of k1's and k2's parabolas.
  const double c2k2 = 0.00013385181, c1k2 = -0.01644651 + 20.0 * 0.00013385181;
  const double dTmax =
      std::fmin(std::fmax(-0.5 * c1k / c2k, 0.0), std::fmax(-0.5 * c1k2 / c2k2, 0.0));
  for (const float t : {45.0f, 40.0f + static_cast<float>(dTmax) + 30.0f}) {
    model.setTemperature(t);
    idolModel_t m;
    model.useTemperature(50.0f, &m);
    const double dT = std::fmin(t - 40.0, dTmax);
    const double qNow = q + sq * (c2q * dT * dT + c1q * dT);
    EXPECT_NEAR(m.creep1.k, k1 + sk * (c2k * dT * dT + c1k * dT), 1e-5) << t;
    EXPECT_NEAR(m.zeta, 0.5 / qNow, 1e-6) << t;
    EXPECT_NEAR(m.gainScale, qNow / q, 1e-6) << t;
  }
}

TEST(ApsIdolModel, OneEndModuleUsesEndAWhateverThePosition) {
  CApsIDOLModel model(CApsIDOLModel::kVersion18);
  CNVMAPSControllerParam p = TwoEndRecord();
  p.secondEndFlag = 0;
  model.setNVMParameters(&p);
  idolModel_t near, far;
  model.useTemperature(50.0f, &near);
  model.useTemperature(900.0f, &far);
  EXPECT_EQ(near.creep1.k, far.creep1.k);
  EXPECT_EQ(near.zeta, far.zeta);
  // Base ζ = 0.5 / (3·Q) of the record's Q; creep weighted 0.9 end A, 0.1 end B.
  EXPECT_FLOAT_EQ(near.zeta, 0.5f / 6.0f);
  EXPECT_FLOAT_EQ(near.creep1.k, LeadK(0.9f * 0.002f + 0.1f * 0.003f, 0.9f * 1.5f + 0.1f * 1.2f));
}

TEST(ApsIdolController, ConstantTargetIsFollowed) {
  CApsControllerIDOL c;
  EXPECT_STREQ(c.getName(), "IDOL Controller");
  idolModel_t m{61.0f, 0.13f, 1.0f, {1.39582407f, 0.579831958f}, {0.152488694f, 0.970685601f}, 0};
  c.setPlantModel(&m);
  float out = 0.0f;
  for (int n = 0; n < 3000; ++n) out = c.run(80.0f, 12345.0f);
  EXPECT_NEAR(out, 80.0f, 0.01f);
  c.reset();
  EXPECT_EQ(c.run(0.0f, 0.0f), 0.0f);
}

// Without creep, the inverse of the model delayed one sample, driving a plant that is the model,
// leaves the reference model one sample late: the 70 Hz, ζ 0.9 resonance taking the target one
// sample after it is given.
TEST(ApsIdolController, ModelPlantFollowsTheReferenceOneSampleLate) {
  CApsControllerIDOL c;
  idolModel_t m{61.0f, 0.13f, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, 0};
  c.setPlantModel(&m);
  const aps_test::Hold h = aps_test::ZeroOrderHold(61.0, 0.13, 0.001);
  double x[2] = {};
  aps_test::DelayedPlant reference(70.0, 0.5 / 0.9);
  for (int n = 0; n < 200; ++n) {
    const float target = n < 100 ? 40.0f : -15.0f;
    EXPECT_NEAR(x[0], reference.position(), 2e-3) << n;
    const double v = c.run(target, 0.0f);
    const double x0 = h.phi[0][0] * x[0] + h.phi[0][1] * x[1] + h.gamma[0] * v;
    x[1] = h.phi[1][0] * x[0] + h.phi[1][1] * x[1] + h.gamma[1] * v;
    x[0] = x0;
    reference.Step(target);
  }
}

}  // namespace
