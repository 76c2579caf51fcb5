// One step of a stepped focus move: how far the lens goes next and how long it then waits.
// Positions are 16.16 fixed point, the actuator's integer position with the move's fraction.
#pragma once

#include <cstdint>

namespace q6isp::ic_focus {

/// One direction's stepping: the largest step, in positions, and the delay after each.
struct FocusStepping {
  uint32_t maximumStep;
  uint32_t stepDelayUs;
};

struct FocusStepRequest {
  uint32_t current;    ///< The actuator's position with the move's fraction, 16.16.
  uint16_t target;     ///< Whole positions.
  int16_t startDelta;  ///< Start position - target.
  FocusStepping down;  ///< Toward lower positions.
  FocusStepping up;    ///< Toward higher positions.
  bool fastMove;       ///< One largest step, after the longer of the two delays.
  bool fineAllowed;    ///< Both sets, the lens service, the fine-focus switch, ringing control.
};

struct FocusStep {
  uint32_t position;  ///< Whole positions.
  uint16_t fraction;  ///< Of the position, 16.16.
  uint32_t delayUs;
  float size;          ///< Of the step, positions.
  int64_t difference;  ///< Current - target, 16.16.
  bool finished;       ///< The step lands on the target.
};

/// The next step toward the target. Moves of at most two positions go in quarter steps of the
/// start distance when fine stepping is allowed, each landing short of or on the target; every
/// other move goes to the target at once.
FocusStep NextFocusStep(const FocusStepRequest& request);

}  // namespace q6isp::ic_focus
