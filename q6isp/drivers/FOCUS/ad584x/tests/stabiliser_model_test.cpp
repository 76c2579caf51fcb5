/*
 * Checks the stabiliser model against a simulated chip whose module matrices are known, so drives
 * and positions can be worked out independently. A helper turns those matrices into the
 * calibration that the model takes. The first test sends a position through the model to drive
 * codes, over the simulated bus into the chip, and back through a decoded measurement frame. The
 * other tests use the model alone, for drive limits and degenerate calibrations.
 */
#include "q6isp/drivers/FOCUS/ad584x/stabiliser_model.h"

#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace ad584x {
namespace {

// The stabiliser calibration of the rig's module: each matrix column as a direction and a scale.
StabiliserCalibration SyntheticCalibration(const rig::camera::Ad584xModule& module) {
  StabiliserCalibration c;
  const auto& hp = module.hallPerPosition;
  const double det = hp[0][0] * hp[1][1] - hp[0][1] * hp[1][0];
  // Hall counts to Q8 µm: 256 x the inverse of the module's position-to-Hall matrix.
  const double h[2][2] = {{256 * hp[1][1] / det, -256 * hp[0][1] / det},
                          {-256 * hp[1][0] / det, 256 * hp[0][0] / det}};
  const auto& bp = module.positionPerDrive;
  for (int axis = 0; axis < 2; ++axis) {
    c.radiansFromXtoH[axis] = static_cast<float>(std::atan2(h[1][axis], h[0][axis]));
    // The column h is already in Q8 µm per count, so the further 256 stores its length as µm per
    // count times 65536.
    c.hToMicrons[axis] =
        static_cast<int32_t>(std::lround(256 * std::hypot(h[0][axis], h[1][axis])));
    const double bx = 256 * bp[0][axis], by = 256 * bp[1][axis];
    c.radiansFromXtoB[axis] = static_cast<float>(std::atan2(by, bx));
    // The length of (bx, by) is in Q8 µm per code, so this is codes per µm times 256. The column
    // (0.1, -0.003) has length 25.61 and gives 2559.
    c.micronsToB[axis] = static_cast<int16_t>(std::lround(65536 / std::hypot(bx, by)));
    c.emCoupling[axis] = static_cast<int32_t>(std::lround(module.emCoupling[axis] * 65536));
    c.neutralHallPosition[axis] = static_cast<int32_t>(std::lround(module.neutralHall[axis] * 256));
  }
  return c;
}

TEST(StabiliserModel, OpenLoopDriveThenPositionMatchTheModule) {
  const rig::camera::Ad584xModule module;
  CStabiliserModel model;
  model.Set(SyntheticCalibration(module));
  // B^-1 x (50, -30) µm with B = [[0.1, 0.004], [-0.003, 0.095]] µm per code: (511.98, -299.62).
  const StabiliserDrive drive = model.OpenLoopDrive(12800, -7680, false, 2046);
  EXPECT_NEAR(drive.x, 511.98, 1.0);
  EXPECT_NEAR(drive.y, -299.62, 1.0);

  rig::Board board;
  rig::I2cBus bus;
  rig::camera::Ad584xChip chip(board, rig::camera::kAD5844, false, module);
  chip.Attach(bus);
  // The frame address is one above the register address 0x3C; the shift leaves the direction bit
  // at 0, a write.
  ASSERT_TRUE(bus.Start(0x3D << 1));
  for (uint8_t byte : EncodeFastFrame(2, drive.x, drive.y)) (void)bus.Write(byte);
  bus.Stop();
  EXPECT_EQ(chip.stabiliserDrive(), (std::array<int16_t, 2>{drive.x, drive.y}));

  const FrameSamples samples = DecodeFrame(chip.Frame());
  const StabiliserPosition position =
      model.Position(samples.hallA, samples.hallB, drive.x, drive.y, 0.0f, 0.0f);
  const std::array<double, 2> truth = chip.stabiliserUm();
  EXPECT_NEAR(position.x / 256.0, truth[0], 1.0);
  EXPECT_NEAR(position.y / 256.0, truth[1], 1.0);
  // This estimate takes the drive codes alone, without Hall samples, and is held to a tighter
  // tolerance.
  EXPECT_NEAR(model.PositionOfDrive(drive.x, drive.y).x / 256.0, truth[0], 0.05);
}

TEST(StabiliserModel, DrivesAreLimitedPerAxisAndInSum) {
  const rig::camera::Ad584xModule module;
  CStabiliserModel model;
  model.Set(SyntheticCalibration(module));
  // Sum 511 + 299 = 810 over a limit of 800: both x 800 / 810.
  const StabiliserDrive scaled = model.OpenLoopDrive(12800, -7680, false, 800);
  const StabiliserDrive full = model.OpenLoopDrive(12800, -7680, false, 2046);
  // The ratio comes from whole codes and the casts cut toward zero, so the sum cannot pass the
  // limit: 511 becomes 504 and 299 becomes 295, 799 in all.
  const float factor = 800.0f / static_cast<float>(std::abs(full.x) + std::abs(full.y));
  EXPECT_EQ(scaled.x, static_cast<int16_t>(full.x * factor));
  EXPECT_EQ(scaled.y, static_cast<int16_t>(full.y * factor));
  EXPECT_LE(std::abs(scaled.x) + std::abs(scaled.y), 800);
  // 150 µm on X needs about 1500 codes: 784, or 1023 boosted.
  EXPECT_EQ(model.OpenLoopDrive(150 * 256, 0, false, 2046).x, 784);
  EXPECT_EQ(model.OpenLoopDrive(150 * 256, 0, true, 2046).x, 1023);
  EXPECT_EQ(model.OpenLoopDrive(-150 * 256, 0, false, 2046).x, -784);
}

TEST(StabiliserModel, ZeroDriveScalesGiveNoDriveAndPositionsStayInRange) {
  CStabiliserModel model;
  StabiliserCalibration calibration;
  // The quarter turn between the directions lets Hall A act on X and Hall B on Y, so samples at
  // opposite extremes push the axes to opposite limits.
  calibration.hToMicrons = {1 << 30, 1 << 30};
  calibration.radiansFromXtoH = {0.0f, 1.5707964f};
  model.Set(calibration);
  // A zero determinant leaves the drive matrix without an inverse, so the drive must come out as
  // zero and not as a quotient.
  EXPECT_EQ(model.determinant(), 0.0f);
  const StabiliserDrive drive = model.OpenLoopDrive(12800, -7680, false, 2046);
  EXPECT_EQ(drive.x, 0);
  EXPECT_EQ(drive.y, 0);
  // A huge Hall gain: the position is held at ±500 µm.
  const StabiliserPosition position = model.Position(2047, -2048, 0, 0, 0.0f, 0.0f);
  EXPECT_EQ(position.x, CStabiliserModel::kPositionLimit);
  EXPECT_EQ(position.y, -CStabiliserModel::kPositionLimit);
}

}  // namespace
}  // namespace ad584x
