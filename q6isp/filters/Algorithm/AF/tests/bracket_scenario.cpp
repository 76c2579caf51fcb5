// A deferred acknowledgement that survives other commands: a bracketing capture's helper asks the
// focus filter, from a task of its own, to focus and hold after a manual move, and is answered
// only on the first frame whose echo shows the move done, while the debug agent's task reads a
// property and the window weights meanwhile. Judged by the capture stand-in's echo and the lens
// model.
#include <chrono>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kReturned = uint64_t{1} << 32;
constexpr uint32_t kPropertySpeedMode = 0x702, kPropertyBracketRelease = 0x712;

class BracketHold : public focus_test::LoopScenario {};

TEST_F(BracketHold, TheBracketCallerReturnsOnTheFrameThatEchoesTheMoveDone) {
  Start(142);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x72B, 0), 0u);
  ASSERT_EQ(rig.Step("manpos", 0, 150, 0), 0u);
  // The frame that asks for the move; the helper asks for the hold once the move is under way.
  ASSERT_NE(Frame() & focus_test::posted::kLensMoved, 0u);
  ASSERT_EQ(rig.Step("bhstart", 0), 0u);

  int returnedAt = -1, echoedAt = -1;
  for (int i = 0; i < 10 && returnedAt < 0; ++i) {
    Frame();
    const q6isp::sAFMetaData& echo = rig.exchange().meta.focus.result;
    if (echoedAt < 0 && echo.position == 150 && echo.focusRequestWord == 0 &&
        echo.lensMoving == 0) {
      echoedAt = i;
    }
    if ((rig.Step("bhstate") & kReturned) != 0) {
      returnedAt = i;
      break;
    }
    // Other commands while the caller waits: each is answered.
    EXPECT_EQ(rig.Step("afpropr", 0, kPropertySpeedMode) >> 32, 3u) << "frame " << i;
    EXPECT_EQ(rig.Step("afweight", 0), 255u) << "frame " << i;
  }
  ASSERT_GE(echoedAt, 0) << "the capture line echoed the move";
  EXPECT_EQ(returnedAt, echoedAt);
  EXPECT_EQ(static_cast<uint32_t>(rig.Step("bhstate")), 0u) << "the call's status";
  EXPECT_NEAR(rig.LensIn(0us), 150, 1) << "the lens model";
  EXPECT_EQ(rig.Step("afpropr", 0, kPropertyBracketRelease) >> 32, 1u);
}

}  // namespace
