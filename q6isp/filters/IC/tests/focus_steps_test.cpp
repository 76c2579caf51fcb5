// Stepped focus moves: which step set paces a move, and how a small move lands on its target in
// quarter steps with the fraction carried from one step to the next.
#include "q6isp/filters/IC/focus_steps.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using q6isp::ic_focus::FocusStep;
using q6isp::ic_focus::FocusStepRequest;
using q6isp::ic_focus::NextFocusStep;

/// The reset step sets: down 3 positions after 3,000 us, up 3 after 1,000 us.
constexpr q6isp::ic_focus::FocusStepping kDown{.maximumStep = 3, .stepDelayUs = 3000};
constexpr q6isp::ic_focus::FocusStepping kUp{.maximumStep = 3, .stepDelayUs = 1000};
/// A small move's delay: 3,000 x 0.95 x 0.25 = 712.5, truncated.
constexpr uint32_t kSmallDelay = 712;

FocusStepRequest Move(uint16_t from, uint16_t to, bool fine, bool fast = false) {
  return {.current = uint32_t{from} << 16,
          .target = to,
          .startDelta = static_cast<int16_t>(from - to),
          .down = kDown,
          .up = kUp,
          .fastMove = fast,
          .fineAllowed = fine};
}

/// The positions (16.16) one move passes through, the lens following every step, until it rests
/// on the target with no fraction.
std::vector<uint32_t> Walk(FocusStepRequest request, uint32_t* delay) {
  std::vector<uint32_t> landed;
  const uint32_t target = uint32_t{request.target} << 16;
  while (request.current != target && landed.size() < 16) {
    const FocusStep step = NextFocusStep(request);
    request.current = step.position << 16 | step.fraction;
    landed.push_back(request.current);
    *delay = step.delayUs;
  }
  return landed;
}

TEST(FocusSteps, SmallMovesLandInQuarterStepsWhenFineSteppingIsAllowed) {
  uint32_t delay = 0;
  EXPECT_EQ(Walk(Move(12, 10, true), &delay),
            (std::vector<uint32_t>{0xB8000, 0xB0000, 0xA8000, 0xA0000}));
  EXPECT_EQ(delay, kSmallDelay);
  EXPECT_EQ(Walk(Move(8, 10, true), &delay),
            (std::vector<uint32_t>{0x88000, 0x90000, 0x98000, 0xA0000}));
  EXPECT_EQ(delay, kSmallDelay);
  // One position away: quarter positions.
  EXPECT_EQ(Walk(Move(11, 10, true), &delay),
            (std::vector<uint32_t>{0xAC000, 0xA8000, 0xA4000, 0xA0000}));
}

TEST(FocusSteps, EveryOtherMoveGoesToTheTargetInOneStep) {
  struct Case {
    const char* what;
    FocusStepRequest request;
    uint32_t delayUs;
  };
  const Case cases[] = {
      {"small, fine stepping off", Move(12, 10, false), kSmallDelay},
      {"ten down: the down set", Move(20, 10, true), 3000},
      {"ten up: the up set", Move(0, 10, true), 1000},
      {"fast up: the longer delay", Move(0, 10, false, true), 3000},
      {"fast and small: one step", Move(12, 10, true, true), 3000},
      {"at the target", Move(10, 10, true), 16667},
  };
  for (const Case& c : cases) {
    const FocusStep step = NextFocusStep(c.request);
    EXPECT_EQ(step.position, 10u) << c.what;
    EXPECT_EQ(step.fraction, 0u) << c.what;
    EXPECT_EQ(step.delayUs, c.delayUs) << c.what;
  }
}

}  // namespace
