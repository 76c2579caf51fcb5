// The lens on a voice coil, open loop: it settles toward z0 + sensitivity x I(code) + sag(g)
// with one time constant, or, given a second-order plant, swings toward z0 + gain x sensitivity x
// I(code) + the plant's sag x g with the plant's f0 and Q. Micrometres along the optical axis,
// positive toward macro. A held lens takes its codes and stays where it is; released, it heads for
// the last code it was given.
#pragma once

#include <cstdint>
#include <optional>

#include "rig/board/time.h"
#include "rig/devices/camera/chips/second_order_plant.h"

namespace rig {

class Board;

class VcmLens {
 public:
  struct Physics {
    double z0 = 0;                ///< um, with no current and no gravity.
    double micronsPerCode = 0.1;  ///< Sensitivity x mA a code.
    double sagPerG = 0;           ///< um a g along the axis.
    Duration settling = 2ms;      ///< Time constant.
  };

  VcmLens(const Board& board, Physics physics)
      : board_(board), physics_(physics), start_(physics.z0) {}

  /// The driver's code from now on (0 with the coil off).
  void Drive(uint32_t code);
  void SetGravity(double g);
  /// The lens swings with `plant` from now on, from where it is.
  void SetPlant(const camera::PlantParameters& plant);
  /// Holds the lens where it is, or releases it.
  void SetHold(bool hold);
  /// Where the lens is now.
  double position() const;
  /// Where it is, was or will be at `at`, as long as nothing changes after `at` (before the last
  /// change it answers where the lens was at that change).
  double PositionAt(Time at) const;
  /// Where it is going.
  double target() const;
  uint32_t code() const { return code_; }
  const Physics& physics() const { return physics_; }
  bool held() const { return held_; }

 private:
  void Restart();

  const Board& board_;
  Physics physics_;
  uint32_t code_ = 0;
  double gravity_ = 0;
  bool held_ = false;
  double start_ = 0;  ///< Position at the last change.
  Time since_{};
  std::optional<camera::SecondOrderPlant> plant_;  ///< Its state at the last change.
};

}  // namespace rig
