#include "q6isp/drivers/FOCUS/ad584x/focus_moves.h"

#include <gtest/gtest.h>

#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace ad584x {
namespace {

// The synthetic module's straight coil: 1.2 µm per mA about 85 µm, sag 50 µm each way.
FocusMoveModel Linear() {
  FocusMoveModel model;
  model.currentOfPosition = {0.0f, 1.0f / 1.2f, 0.0f, 0.0f};
  model.positionOfCurrent = {85.0f, 1.2f, 0.0f, 0.0f};
  model.neutral = 85 * 256;
  model.gravitySag = 50 * 256;
  model.nominalSlope = 1.0f / 1.2f;
  return model;
}

TEST(FocusMoves, OpenLoopSettlesTheModuleOnTarget) {
  rig::Board board;
  rig::I2cBus bus;
  rig::camera::Ad584xChip chip(board, rig::camera::kAD5844, false);
  chip.Attach(bus);
  struct Case {
    float g;
    int32_t target;
    int16_t drive;
  };
  // drive = trunc((z - r(g)) / 1.2 x 6.8233333): r(1) = 85, r(-1) = 185 µm.
  const Case cases[] = {
      {1.0f, 30720, 199}, {1.0f, 10240, -255}, {-1.0f, 30720, -369}, {-1.0f, 10240, -824}};
  for (const Case& c : cases) {
    const Drive drive = OpenLoopDrive(Linear(), c.target, c.g);
    EXPECT_EQ(drive.drive, c.drive) << c.g << " " << c.target;
    chip.SetGravity(c.g);
    const uint16_t word = static_cast<uint16_t>((drive.drive & 0x7FF) | 0x1000);
    ASSERT_TRUE(bus.Start(0x3C << 1));
    for (uint8_t byte :
         {uint8_t{0x06}, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)}) {
      (void)bus.Write(byte);
    }
    bus.Stop();
    board.RunFor(std::chrono::milliseconds(50));
    EXPECT_NEAR(chip.lensUm(), c.target / 256.0, 0.5) << c.g << " " << c.target;
    // The reported drive value is the displacement that the drive commands.
    EXPECT_NEAR(DriveValue(drive.drive, drive.slope) / 256.0,
                (c.target - RestPosition(Linear(), c.g)) / 256.0, 0.2);
  }
}

TEST(FocusMoves, OpenLoopClampsToTheStopsAndTheDriveRange) {
  FocusMoveModel model = Linear();
  model.bottomStop = -10.0f;
  model.topStop = 250.0f;
  // Below the bottom stop: the target is raised to -10 µm first: (-10 - 85) / 1.2 x 6.82333.
  EXPECT_EQ(OpenLoopDrive(model, -50 * 256, 1.0f).drive, -540);
  // Far beyond the top: the stop (250 µm) still needs more than full drive.
  EXPECT_EQ(OpenLoopDrive(model, 600 * 256, 1.0f).drive, 938);
  model.topStop = 0.0f;
  EXPECT_EQ(OpenLoopDrive(model, 600 * 256, 1.0f).drive, 1023);
}

TEST(FocusMoves, PredictionInvertsTheDriveInsideTheLinearRange) {
  FocusMoveModel model = Linear();
  model.gravityDriveSpan = 100.0f;
  // 199 counts = 29.1646 mA: 85 + 35.0 µm. At g = -1 the drive is referred back by the span.
  EXPECT_EQ(PredictOpenLoop(model, 199, 1.0f).z, 30719);
  EXPECT_EQ(PredictOpenLoop(model, 199, -1.0f).z,
            static_cast<int32_t>(256.0f * (85.0f + 1.2f * (99.0f / kDriveCountsPerMa))));
  // Beyond the top linear drive the tangent at its end continues.
  model.topLinearDrive = 500;
  model.topLinearPosition =
      static_cast<int32_t>(256.0f * (85.0f + 1.2f * 500.0f / kDriveCountsPerMa));
  const int32_t beyond = PredictOpenLoop(model, 700, 1.0f).z;
  EXPECT_NEAR(beyond / 256.0, 85.0 + 1.2 * 700.0 / kDriveCountsPerMa, 0.01);
  // Near the bottom (at most the middle of the laser range): region 1 face up, 2 face down.
  model.zLaserBottom = 40 * 256;
  model.zLaserTop = 200 * 256;
  EXPECT_EQ(PredictOpenLoop(model, 0, 1.0f).region, 1);
  EXPECT_EQ(PredictOpenLoop(model, 0, -1.0f).region, 2);
  EXPECT_EQ(PredictOpenLoop(model, 450, 1.0f).region, 0);
}

TEST(FocusMoves, ClosedLoopUsesTheBoundedLocalSlope) {
  FocusMoveModel model = Linear();
  EXPECT_EQ(ClosedLoopDrive(model, 0, 85 * 256).drive, 0);
  // 10 µm at 0.8333 mA per µm: 56.86 counts.
  EXPECT_EQ(ClosedLoopDrive(model, 2560, 85 * 256).drive, 56);
  // A slope of 2 mA per µm is bounded to 1.2 x 0.8333 = 1.0.
  model.currentOfPosition.c1 = 2.0f;
  EXPECT_EQ(ClosedLoopDrive(model, 2560, 85 * 256).drive, 68);
  model.loopGain = 0.5f;
  EXPECT_EQ(ClosedLoopDrive(model, 2560, 85 * 256).drive, 34);
  // The displacement for z - z0 through the loop gain.
  EXPECT_EQ(PositionToDrive(Linear(), 100 * 256, 90 * 256), 56);
}

TEST(FocusMoves, VelocityOpenLoopHoldsZeroWhileTheFilterSettles) {
  closed_loop::CVelocityFilter filter;
  const int16_t expectedFirst[] = {0, 0, 0};
  for (int16_t expected : expectedFirst) {
    EXPECT_EQ(VelocityOpenLoopStep(Linear(), filter, -1.5f, 120 * 256, 85 * 256, 1.0f).drive,
              expected);
  }
  // Step 4 drives the filtered target, undamped; its filter has moved most of the way.
  const Drive fourth = VelocityOpenLoopStep(Linear(), filter, -1.5f, 120 * 256, 85 * 256, 1.0f);
  EXPECT_GT(fourth.drive, 150);
  EXPECT_LE(fourth.drive, 199);
  EXPECT_EQ(filter.steps(), 4);
  // From then on a lens moving up damps the drive.
  (void)VelocityOpenLoopStep(Linear(), filter, -1.5f, 120 * 256, 85 * 256, 1.0f);
  closed_loop::CVelocityFilter twin = filter;
  const Drive moving = VelocityOpenLoopStep(Linear(), twin, -1.5f, 120 * 256, 95 * 256, 1.0f);
  const Drive steady = VelocityOpenLoopStep(Linear(), filter, -1.5f, 120 * 256, 85 * 256, 1.0f);
  EXPECT_LT(moving.drive, steady.drive);
}

}  // namespace
}  // namespace ad584x

namespace ad584x {
namespace {

TEST(LogicalMoves, DriveAndGravityMappings) {
  const LogicalRange range{
      .minHWPos = 100, .maxHWPosLimited = 1123, .lowerDac = 356, .upperDac = 868};
  // Drive 0 = code 1024: (1024 - 100) x 256 / 1024 = 231; drives beyond the range are limited.
  EXPECT_EQ(LogicalOfDrive(range, 0), 231);
  EXPECT_EQ(LogicalOfDrive(range, -1023), 0);
  EXPECT_EQ(LogicalOfDrive(range, 1023), 255);
  // lo = 256 x 256 / 1024 = 64, hi = 768 x 256 / 1024 = 192. At g = 1: a = 64, top = 191 + 192.
  EXPECT_EQ(LogicalOfGravity(range, 64, 1.0f), 0);
  EXPECT_EQ(LogicalOfGravity(range, 100, 1.0f), 36);
  // At g = -1: a = 0, top = hi = 192.
  EXPECT_EQ(LogicalOfGravity(range, 100, -1.0f), 100);
  EXPECT_EQ(LogicalOfGravity(range, 192, -1.0f), 255);
}

TEST(LogicalMoves, AnEmptyRangeGivesZero) {
  // maxHWPosLimited one below minHWPos: a span of 0, so both limits are 0 and z passes below 255.
  const LogicalRange empty{.minHWPos = 1, .maxHWPosLimited = 0, .lowerDac = 0, .upperDac = 0};
  EXPECT_EQ(LogicalOfDrive(empty, 0), 0);
  EXPECT_EQ(LogicalOfGravity(empty, 0, 1.0f), 0);
  EXPECT_EQ(LogicalOfGravity(empty, 200, 1.0f), 200);
  EXPECT_EQ(LogicalOfGravity(empty, 255, 1.0f), 255);
}

}  // namespace
}  // namespace ad584x
