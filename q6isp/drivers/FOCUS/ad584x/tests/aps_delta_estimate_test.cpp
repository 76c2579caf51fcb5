/*
 * Checks the lens position estimate stage by stage, then as a whole against the simulated chip.
 * The first tests feed hand-picked samples through a model whose curves are the identity or a
 * simple quadratic, so that each correction can be worked out by hand. The module test writes a
 * drive over the bus, decodes the resulting frame and expects the held lens position back. The
 * last test covers the frame's temperature code and sample encoding on their own.
 */
#include "q6isp/drivers/FOCUS/ad584x/aps_delta_estimate.h"

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace ad584x {
namespace {

// With the sensor curve and the linear fit both the identity, a position in µm equals the
// corrected counts. Tests add one correction at a time to this, and their numbers rely on the
// other defaults being neutral.
ApsDeltaModel Plain() {
  ApsDeltaModel model;
  model.sensor = {0.0f, 1.0f, 0.0f};
  model.linC1 = 1.0f;
  return model;
}

TEST(ApsDeltaEstimate, HalfSumFollowsTheSensorSign) {
  struct Case {
    uint8_t sensorSign;
    float counts;
  };
  // A = 100, B = 60: added (100 + 60) / 2 = 80; B subtracted (100 - 60) / 2 = 20.
  const Case cases[] = {{0x00, 80.0f}, {0x03, 80.0f}, {0x01, 20.0f}, {0x02, 20.0f}};
  // What counts is whether the two low sign bits agree: 0x03 gives +80 like 0x00, not -80.
  for (const Case& c : cases) {
    q6isp::sApsCalData calibration{};
    calibration.sensorSign = c.sensorSign;
    ApsDeltaModel model = ApsDeltaModel::From(calibration);
    // Only the sign is set in the calibration, so the identity curve is put in here to make
    // apsPosition the counts in Q8, 80 x 256 = 20480.
    model.sensor = {0.0f, 1.0f, 0.0f};
    CApsDeltaEstimate estimate;
    estimate.SetModel(model);
    estimate.Estimate(100, 60, 0.0f, {}, {});
    EXPECT_FLOAT_EQ(estimate.lastCorrectedCounts(), c.counts) << int{c.sensorSign};
    EXPECT_EQ(estimate.apsPosition(), static_cast<int32_t>(c.counts * 256));
  }
}

TEST(ApsDeltaEstimate, CoilTermsOffsetsAndTemperatureComeOff) {
  ApsDeltaModel model = Plain();
  model.beta = 2.0f;
  model.rho = 0.01f;
  model.gainA1 = 0.5f;
  model.initialTemp = 25.0f;
  CApsDeltaEstimate estimate;
  estimate.SetModel(model);
  estimate.SetEndstopOffset(3.0f);
  estimate.SetBottomStopOffset(1.0f);
  // x = 80 - P 4 - S 6 = 70; u = 70 - D 2 - 3 - 1 = 64; at 30 °C v = 64 - 5 x 2 = 54;
  // zq = 54, w = 54 - 5 x 0.01 x 54 x 0.5 = 52.65.
  estimate.Estimate(100, 60, 30.0f,
                    {.stabiliserPosition = 4, .stabiliserDrive = 2, .selfCoupling = 6}, {});
  // The last two steps in numbers: 5 °C at beta 2 takes 10 from 64, and the gain term takes 5 x
  // 0.01 x 54 x 0.5 = 1.35 from 54.
  EXPECT_NEAR(estimate.lastCorrectedCounts(), 52.65f, 1e-4f);
  // The samples record the stages in Q8: 64 is 16384 after the offsets, 54 is 13824 after the
  // drift, and 52.65 is truncated to 13478.
  EXPECT_EQ(estimate.samples()[7], 64 * 256);
  EXPECT_EQ(estimate.samples()[8], 54 * 256);
  EXPECT_EQ(estimate.samples()[9], static_cast<int32_t>(52.65f * 256));
  EXPECT_EQ(estimate.samples()[11], 256);
}

TEST(ApsDeltaEstimate, StopsLimitOnlyTheTemperatureGainAndOnlyWithATopStop) {
  ApsDeltaModel model = Plain();
  model.rho = 0.01f;
  model.gainA1 = 1.0f;
  // A top stop of 0 means none, so the bottom stop given here must not bring in a limit at 0.
  model.bottomStop = -10.0f;
  model.topStop = 0.0f;
  CApsDeltaEstimate estimate;
  estimate.SetModel(model);
  // dT = 10: w = v - 0.1 zq. v = 200: no top stop, zq = 200, w = 180.
  estimate.Estimate(200, 200, 10.0f, {}, {});
  EXPECT_NEAR(estimate.lastCorrectedCounts(), 180.0f, 1e-3f);
  // Top stop 150: zq = 150, w = 185.
  model.topStop = 150.0f;
  estimate.SetModel(model);
  estimate.Estimate(200, 200, 10.0f, {}, {});
  // Only zq is held at 150, which cuts the gain term from 20 to 15. The result of 185 still lies
  // above the stop.
  EXPECT_NEAR(estimate.lastCorrectedCounts(), 185.0f, 1e-3f);
}

TEST(ApsDeltaEstimate, InnerLoopReadingScalesTheFirstSample) {
  ApsDeltaModel model = Plain();
  CApsDeltaEstimate estimate;
  estimate.SetModel(model);
  // Scale 2.0 (Q14 32768): 100 / 2 x 0.5 = 25, less S = 5 unless the chip removes it.
  estimate.Estimate(100, 0, 0.0f, {.selfCoupling = 5}, {.used = true, .scale = 32768});
  EXPECT_FLOAT_EQ(estimate.lastCorrectedCounts(), 20.0f);
  // The same self-coupling of 5 is passed again and must now be left alone, or it would be taken
  // off twice.
  model.selfCouplingInChip = true;
  estimate.SetModel(model);
  estimate.Estimate(100, 0, 0.0f, {.selfCoupling = 5}, {.used = true, .scale = 32768});
  EXPECT_FLOAT_EQ(estimate.lastCorrectedCounts(), 25.0f);
  // A negative 20-bit scale: 0xF0000 is -65536, -4.0.
  estimate.Estimate(100, 0, 0.0f, {}, {.used = true, .scale = 0xF0000});
  // 100 / -4 x 0.5 = -12.5. Read as unsigned, 0xF0000 would be a scale of 60 and give about 0.83.
  EXPECT_FLOAT_EQ(estimate.lastCorrectedCounts(), -12.5f);
}

TEST(ApsDeltaEstimate, HybridFeedbackFollowsTheTangentsOutsideTheLinearRange) {
  ApsDeltaModel model = Plain();
  model.sensor = {10.0f, 0.5f, -0.001f};
  model.linC0 = 10.0f;
  model.linC1 = 0.4f;
  CApsDeltaEstimate estimate;
  estimate.SetModel(model);
  // The tangents are taken at the same 0 and 100 that SetHybrid gets as limits, so the feedback
  // has no jump where curve and line meet: 10 and 50 µm.
  const auto bottom = closed_loop::TangentAt(model.sensor, 0.0f);
  const auto top = closed_loop::TangentAt(model.sensor, 100.0f);
  estimate.SetHybrid(true, 0.0f, 100.0f, bottom, top);
  struct Case {
    int16_t counts;
    float um;
  };
  // Inside: the quadratic; below 0: 10 + 0.5 x; above 100: 50 + 0.3 (x - 100).
  const Case cases[] = {{50, 32.5f}, {-40, -10.0f}, {200, 80.0f}};
  // The outer cases tell the tangents from the curve, since the quadratic itself would give -11.6
  // at -40 and 70 at 200.
  for (const Case& c : cases) {
    // Equal samples make the half sum the count itself.
    estimate.Estimate(c.counts, c.counts, 0.0f, {}, {});
    EXPECT_NEAR(estimate.feedbackPosition(), c.um * 256, 1) << c.counts;
  }
  // With hybrid off the feedback is the linear fit even outside the range: 10 + 0.4 x 200 = 90,
  // not the tangent's 80.
  estimate.SetHybrid(false, 0.0f, 100.0f, bottom, top);
  estimate.Estimate(200, 200, 0.0f, {}, {});
  EXPECT_EQ(estimate.feedbackPosition(), estimate.linearPosition());
  EXPECT_EQ(estimate.linearPosition(), 90 * 256);
}

// The rig's module and its calibration, each the other's inverse.
q6isp::sApsCalData SyntheticCalibration(const rig::camera::Ad584xModule& module) {
  q6isp::sApsCalData calibration{};
  calibration.APS_Delta_C0 = static_cast<float>(module.sensorQuadratic[0]);
  calibration.APS_Delta_C1 = static_cast<float>(module.sensorQuadratic[1]);
  calibration.APS_Delta_C2 = static_cast<float>(module.sensorQuadratic[2]);
  // The same 25 °C that the test sets on the chip, which leaves the temperature terms next to
  // nothing to correct.
  calibration.ApsInitialTemp_Delta = 25.0f;
  calibration.Bz_emCoupling_p_Delta = static_cast<float>(module.selfCouplingPositive);
  calibration.Bz_emCoupling_n_Delta = static_cast<float>(module.selfCouplingNegative);
  // Both stops lie well outside the tested 20 to 220 µm.
  calibration.aps_bottomEndStop_zPos = -100.0f;
  calibration.aps_topEndStop_zPos = 450.0f;
  return calibration;
}

TEST(ApsDeltaEstimate, MatchesTheModuleWhereverTheLensIs) {
  rig::Board board;
  rig::I2cBus bus;
  const rig::camera::Ad584xModule module;
  rig::camera::Ad584xChip chip(board, rig::camera::kAD5844, true, module);
  chip.Attach(bus);
  CApsDeltaEstimate estimate;
  const ApsDeltaModel model = ApsDeltaModel::From(SyntheticCalibration(module));
  estimate.SetModel(model);

  for (int16_t drive : {0, 600, -600}) {
    // The coil's field through the frame, as the chip adds it.
    const uint16_t word = static_cast<uint16_t>(0x1000 | (drive & 0x7FF));
    // Register 0x06 takes the word high byte first. The drive is 11-bit two's complement: -600 is
    // 0x5A8, so the bytes are 0x15 and 0xA8.
    ASSERT_TRUE(bus.Start(0x1C << 1));
    for (uint8_t byte :
         {uint8_t{0x06}, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)}) {
      (void)bus.Write(byte);
    }
    bus.Stop();
    for (double z : {20.0, 85.0, 150.0, 220.0}) {
      // The lens is held at z whatever the drive, so the drive can disturb the reading only
      // through the coil's field, which the self-coupling term has to cancel.
      chip.HoldLens(z);
      chip.SetTemperature(25.0);
      const std::vector<uint8_t> frame = chip.Frame();
      const FrameSamples samples = DecodeFrame(frame);
      const float s =
          drive == 0 ? 0.0f : SelfCouplingCoefficient(model, drive, -448.0f, 896.0f) * drive;
      estimate.Estimate(samples.aps1, samples.aps2, AD5844LensTemperature(samples.temperatureCode),
                        {.selfCoupling = s}, {});
      EXPECT_NEAR(estimate.apsPosition() / 256.0, z, 0.1) << z << " at drive " << drive;
    }
  }
}

TEST(Ad584xFrame, TemperatureCodes) {
  // 45 °C: 1569 + 257.4 -> 1826, read back as 257 / 5.72 = 44.93 °C.
  std::vector<uint8_t> frame(14, 0);
  // Bytes 7 and 8 carry the code, high byte first: 0x0722 = 1826.
  frame[7] = 0x07;
  frame[8] = 0x22;
  EXPECT_EQ(DecodeFrame(frame).temperatureCode, 1826);
  EXPECT_NEAR(AD5844LensTemperature(1826), 44.93f, 0.01f);
  EXPECT_FLOAT_EQ(AD5844LensTemperature(1569), 0.0f);
  EXPECT_NEAR(AD5844LensTemperature(1741), 30.07f, 0.01f);
  // The AD5842's six bytes carry no temperature.
  EXPECT_EQ(DecodeFrame(std::span(frame).first(6)).temperatureCode, 0);

  // A negative sample checks that the sign survives encoding and decoding.
  EncodeSensorSamples(frame, -5, 2047);
  const FrameSamples samples = DecodeFrame(frame);
  EXPECT_EQ(samples.aps1, -5);
  EXPECT_EQ(samples.aps2, 2047);
}

}  // namespace
}  // namespace ad584x
