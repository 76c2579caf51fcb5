// The world's truth against what its own script implies: rates integrate to the angles turned, and
// the acceleration of a lift integrates twice to the height it rises.
#include "rig/devices/aop/motion_world.h"

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

namespace rig {
namespace {

using namespace std::chrono_literals;
using Vector = MotionWorld::Vector;

constexpr double kStep = 1e-4;  // Seconds.

/// The world vector that `v` in the body frame is.
Vector IntoWorld(const MotionWorld::Quaternion& q, const Vector& v) {
  // v + 2w(u x v) + 2u x (u x v), with u the vector part.
  const Vector u{q[1], q[2], q[3]};
  auto cross = [](const Vector& a, const Vector& b) {
    return Vector{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const Vector uv = cross(u, v);
  const Vector uuv = cross(u, uv);
  return {v[0] + 2 * (q[0] * uv[0] + uuv[0]), v[1] + 2 * (q[0] * uv[1] + uuv[1]),
          v[2] + 2 * (q[0] * uv[2] + uuv[2])};
}

TEST(MotionWorld, RestsFaceUpReadingOneG) {
  MotionWorld world;
  world.Rest(1s);
  const MotionWorld::Truth truth = world.At(500ms);
  EXPECT_EQ(truth.specific_force, (Vector{0, 0, 1}));
  EXPECT_EQ(truth.rate, (Vector{0, 0, 0}));
}

TEST(MotionWorld, TurnsAtItsRateAndKeepsTheAttitudeItReached) {
  MotionWorld world;
  world.Rest(1s).Turn({1, 0, 0}, 90, 45);
  EXPECT_EQ(world.end(), 3s);
  EXPECT_NEAR(world.At(2s).rate[0], 45, 1e-12);
  double angle = 0;
  for (double t = 1 + kStep / 2; t < 3; t += kStep)
    angle +=
        world.At(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(t))).rate[0] *
        kStep;
  EXPECT_NEAR(angle, 90, 1e-6);
  // Top up: gravity lies along the body's y axis.
  const MotionWorld::Truth after = world.At(5s);
  EXPECT_NEAR(after.specific_force[0], 0, 1e-12);
  EXPECT_NEAR(after.specific_force[1], 1, 1e-12);
  EXPECT_NEAR(after.specific_force[2], 0, 1e-12);
  EXPECT_EQ(after.rate, (Vector{0, 0, 0}));
}

TEST(MotionWorld, LiftRisesByItsHeightAndEndsTilted) {
  MotionWorld world;
  world.Lift(1s, 60, 0.3);
  double angle = 0, speed = 0, height = 0;
  for (double t = kStep / 2; t < 1; t += kStep) {
    const MotionWorld::Truth truth =
        world.At(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(t)));
    angle += truth.rate[0] * kStep;
    const double upward = (IntoWorld(truth.attitude, truth.specific_force)[2] - 1) * 9.80665;
    speed += upward * kStep;
    height += speed * kStep;
  }
  EXPECT_NEAR(angle, 60, 1e-4);
  EXPECT_NEAR(speed, 0, 1e-6);
  EXPECT_NEAR(height, 0.3, 1e-4);
  const Vector rest = world.At(2s).specific_force;
  EXPECT_NEAR(rest[1], std::sin(60 * 3.14159265358979 / 180), 1e-9);
  EXPECT_NEAR(rest[2], std::cos(60 * 3.14159265358979 / 180), 1e-9);
}

}  // namespace
}  // namespace rig
