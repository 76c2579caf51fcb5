// The handset as a rigid body that a scenario moves: held still, turned about an axis at a steady
// rate, or lifted while it tilts. The chip models sample it; scenarios check the hub against it.
//
// Its truth is worked out here in double precision from the script alone, in closed form for each
// step, and shares nothing with the firmware's maths. The body frame is the handset's: x to the
// right, y to the top, z out of the screen. The world's z points up; at rest, face up, the body and
// world frames agree and an accelerometer reads +1 g on z.
//
//   MotionWorld world;
//   world.Rest(2s).Turn({0, 0, 1}, 90, 45).Lift(1s, 60, 0.3);
//   const MotionWorld::Truth truth = world.At(board.now());
#pragma once

#include <array>
#include <vector>

#include "rig/board/time.h"

namespace rig {

class MotionWorld {
 public:
  using Vector = std::array<double, 3>;
  /// A unit rotation, w first.
  using Quaternion = std::array<double, 4>;

  struct Truth {
    Quaternion attitude;    ///< Body to world.
    Vector rate;            ///< Angular rate in the body frame, degrees per second.
    Vector specific_force;  ///< What an ideal accelerometer reads in the body frame, in g.
    Vector magnetic_field;  ///< The earth's field in the body frame, µT.
  };

  /// The script starts at `start`; before it and after its last step the body is still.
  /// The earth's field in the world frame (x east, y north, z up), µT.
  static constexpr Vector kEarthField{0, 22, -42};

  explicit MotionWorld(Time start = Time::zero()) : start_(start) {}

  void Restart(Time start) { start_ = start; }
  MotionWorld& Rest(Duration span);
  /// About a body axis, `degrees` at `rate` degrees per second.
  MotionWorld& Turn(const Vector& axis, double degrees, double rate);
  /// Raised by `metres` and tilted top towards the user by `degrees` about the body's x axis,
  /// both along a half cosine, so that the motion starts and ends at rest.
  MotionWorld& Lift(Duration span, double degrees, double metres);

  /// Bounced up and down at `hertz`, `g` at the peaks of its acceleration, attitude held: a
  /// walker's gait at about 2 Hz, a shake at a few hertz and a g or more.
  MotionWorld& Bounce(Duration span, double hertz, double g);

  Truth At(Time time) const;
  /// The mean of the truth over [from, to), by the midpoint rule at `step`.
  Vector MeanRate(Time from, Time to, Duration step) const;
  Vector MeanForce(Time from, Time to, Duration step) const;
  Vector MeanField(Time from, Time to, Duration step) const;
  /// When the script's last step ends.
  Time end() const;

 private:
  enum class Kind { kRest, kTurn, kLift, kBounce };
  struct Step {
    Kind kind;
    double seconds;
    Vector axis;  ///< Unit, body frame.
    double degrees;
    double metres;
    double hertz = 0;
    double peak = 0;   ///< g.
    Quaternion start;  ///< The attitude as the step begins.
  };

  /// The attitude that `step` ends with.
  static Quaternion EndOf(const Step& step);
  static Truth Within(const Step& step, double seconds);
  /// The attitude, rate and force at `time`.
  Truth Moving(Time time) const;
  MotionWorld& Append(Step step);

  Time start_;
  std::vector<Step> steps_;
};

}  // namespace rig
