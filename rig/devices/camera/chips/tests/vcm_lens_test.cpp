// The voice coil's lens given a second-order plant: its step against the textbook form, the
// instant asked ahead agreeing with the instant reached, gravity's sag, and the hold.
#include "rig/devices/camera/chips/vcm_lens.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "rig/board/board.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

/// The under-damped unit step from rest.
double Step(double f0, double q, double t) {
  const double w0 = 2 * std::numbers::pi * f0, zeta = 1 / (2 * q);
  const double root = std::sqrt(1 - zeta * zeta);
  return 1 - std::exp(-zeta * w0 * t) / root * std::sin(w0 * root * t + std::acos(zeta));
}

TEST(VcmLensPlant, SwingsToItsCodeAndAnswersAheadWhatItReaches) {
  Board board;
  VcmLens lens{board, {.z0 = 3, .micronsPerCode = 0.25, .sagPerG = 0, .settling = 4ms}};
  lens.SetPlant({.f0Hz = 100, .q = 4, .gain = 2, .sagUmPerG = -10});
  EXPECT_EQ(lens.position(), 3);
  lens.Drive(200);  // rest 3 + 2 x 0.25 x 200 = 103 um
  const double ahead = lens.PositionAt(board.now() + 3ms);
  board.RunFor(3ms);
  EXPECT_NEAR(lens.position(), 3 + 100 * Step(100, 4, 3e-3), 1e-9);
  EXPECT_DOUBLE_EQ(lens.position(), ahead);
  board.RunFor(300ms);  // 24 time constants of the decay, 2Q / w0
  EXPECT_NEAR(lens.position(), 103, 1e-6);
  lens.SetGravity(1);
  board.RunFor(300ms);
  EXPECT_NEAR(lens.position(), 93, 1e-6) << "the plant's sag";
  lens.SetHold(true);
  const double held = lens.position();
  lens.Drive(0);
  board.RunFor(5ms);
  EXPECT_EQ(lens.position(), held);
  lens.SetHold(false);
  board.RunFor(1ms);
  EXPECT_NEAR(lens.position(), -7 + (held + 7) * (1 - Step(100, 4, 1e-3)), 1e-9)
      << "from rest where it was held, toward code 0";
}

}  // namespace
}  // namespace rig
