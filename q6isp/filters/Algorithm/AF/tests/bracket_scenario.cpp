// The bracket hold through a bracketing capture's helper, which asks the focus filter from a task
// of its own to focus and hold. A deferred acknowledgement survives other commands: after a
// manual move the helper is answered only on the first frame whose echo shows the move done, while
// the debug agent's task reads a property and the window weights meanwhile. The frame's bracket
// capture decides when a settled lens holds, its capture-done flag releases the hold, and a hold
// that never comes while frames do is given up within the bracket's longest wait. Judged by the
// capture stand-in's echo, the lens model and times worked out from the frame period.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kReturned = uint64_t{1} << 32;
constexpr uint32_t kPropertySpeedMode = 0x702, kPropertyBracketRelease = 0x712;
constexpr uint32_t kModeEarlyRelease = 2;

class BracketHold : public focus_test::LoopScenario {
 protected:
  bool Returned() { return (rig.Step("bhstate") & kReturned) != 0; }
  uint32_t Status() { return static_cast<uint32_t>(rig.Step("bhstate")); }
  uint64_t HoldProperty() { return rig.Step("afpropr", 0, kPropertyBracketRelease) >> 32; }
  /// Boots over a plane in focus at 142 with channel 0 started, as a camera on its own.
  void StartChannel() {
    Start(142);
    ASSERT_EQ(rig.Step("afpropw", 0, 0x72B, 0), 0u);
  }
  /// Starts the helper's call and notes when, then lets 10 ms pass so that no frame comes with
  /// the request.
  void StartBracket() {
    requestedAt_ = board.now();
    ASSERT_EQ(rig.Step("bhstart", 0), 0u);
    board.RunFor(10ms);
  }
  /// Board time since the request.
  rig::Duration SinceRequest() const { return board.now() - requestedAt_; }
  /// One frame; when it was handed in, from the request on.
  rig::Duration TimedFrame() {
    const rig::Duration at = SinceRequest();
    Frame();
    return at;
  }
  /// Frames until the helper's call returns, at most `limit`; the index of the frame after which
  /// it had returned, -1 if it had not. With `holds`, each frame's result holds the channel
  /// exactly from that frame on; without, none does. `frameAt` gets each frame's time.
  int FramesUntilReturned(int limit, bool holds = true) {
    frameAt.clear();
    for (int i = 0; i < limit; ++i) {
      frameAt.push_back(TimedFrame());
      const bool returned = Returned();
      EXPECT_EQ(rig.exchange().result.bracketLock, holds && returned ? 1 : 0) << "frame " << i;
      if (returned) return i;
    }
    return -1;
  }

  std::vector<rig::Duration> frameAt;

 private:
  rig::Time requestedAt_{};
};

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

// The frame's bracket capture decides which settled frame holds: any mode but early release the
// first settled frame; early release with a frame word of 0 the first frame past `bracketTimeout`
// (500 ms) after the request, with the word set the first past `bracketMaxTime` (3.9 s), and a
// word that clears past the timeout the frame it clears on. Frames come every 33.3 ms: the hold's
// frame comes past its time and the frame before it does not (each within the 2 ms that a frame's
// hand-over takes).
struct BracketCase {
  const char* name;
  uint32_t mode;
  int16_t frameWord;
  int wordClearsAt;  ///< The frame from which the word is 0; -1 never.
  rig::Duration holdsAfter;
};

void PrintTo(const BracketCase& c, std::ostream* out) { *out << c.name; }

class BracketCapture : public BracketHold, public ::testing::WithParamInterface<BracketCase> {};

TEST_P(BracketCapture, HoldsOnTheFirstFrameItsModeAndFrameWordAllow) {
  constexpr rig::Duration kHandOver = 2ms;
  const BracketCase& c = GetParam();
  StartChannel();
  ASSERT_EQ(rig.Step("bkframe", c.mode, static_cast<uint16_t>(c.frameWord), 0), 0u);
  StartBracket();
  int holdsAt = -1;
  frameAt.clear();
  for (int i = 0; SinceRequest() < 4100ms && holdsAt < 0; ++i) {
    if (i == c.wordClearsAt) ASSERT_EQ(rig.Step("bkframe", c.mode, 0, 0), 0u);
    frameAt.push_back(TimedFrame());
    const bool returned = Returned();
    EXPECT_EQ(rig.exchange().result.bracketLock, returned ? 1 : 0) << "frame " << i;
    if (returned) holdsAt = i;
  }
  ASSERT_GE(holdsAt, 0) << "no hold";
  EXPECT_GT(frameAt[holdsAt] + kHandOver, c.holdsAfter) << "frame " << holdsAt;
  if (c.wordClearsAt >= 0 && frameAt[c.wordClearsAt] > c.holdsAfter + kHandOver) {
    EXPECT_EQ(holdsAt, c.wordClearsAt);
  } else if (holdsAt > 0) {
    EXPECT_LE(frameAt[holdsAt - 1], c.holdsAfter + kHandOver) << "frame " << holdsAt - 1;
  }
  EXPECT_EQ(Status(), 0u) << "the call's status";
  EXPECT_EQ(HoldProperty(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BracketCapture,
    ::testing::Values(
        BracketCase{"OtherMode", 1, 5, -1, 0ms},
        BracketCase{"EarlyReleaseWithoutFrameWord", kModeEarlyRelease, 0, -1, 500ms},
        BracketCase{"EarlyReleaseWithFrameWord", kModeEarlyRelease, 5, -1, 3900ms},
        // Frame 40 comes at about 1.35 s, past the timeout.
        BracketCase{"EarlyReleaseFrameWordClearsLate", kModeEarlyRelease, 5, 40, 500ms},
        // Frame 4 comes at about 0.14 s, before it.
        BracketCase{"EarlyReleaseFrameWordClearsEarly", kModeEarlyRelease, 5, 4, 500ms}),
    [](const ::testing::TestParamInfo<BracketCase>& info) { return info.param.name; });

TEST_F(BracketHold, TheCaptureDoneFlagReleasesTheHold) {
  StartChannel();
  StartBracket();
  ASSERT_EQ(FramesUntilReturned(2), 0);
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(rig.exchange().result.bracketLock, 1) << "held, frame " << i;
  }
  EXPECT_EQ(HoldProperty(), 1u);
  ASSERT_EQ(rig.Step("bkframe", 0, 0, 1), 0u);
  Frame();
  EXPECT_EQ(rig.exchange().result.bracketLock, 0) << "the frame that carries the flag";
  EXPECT_EQ(HoldProperty(), 0u);
}

// A lens that never echoes its request count: every frame comes, none settles, and the caller
// gives up. Its frames count for 3.9 s (`bracketMaxTime`); its wait's first 4.4-s span sees them
// move, the second none, so it answers -1 two spans after the request, at 8.8 s, seen after the
// frame under way then. Freed later, the lens settles and the hold comes with no one waiting; a
// new request is answered on its first frame.
TEST_F(BracketHold, ACallerWhoseHoldNeverComesWhileFramesDoIsAnswered) {
  StartChannel();
  ASSERT_EQ(rig.Step("lenstuck", 1), 0u);
  ASSERT_EQ(rig.Step("manpos", 0, 150, 0), 0u);
  ASSERT_EQ(Frame() & focus_test::posted::kLensMoved, 0u);
  ASSERT_NE(rig.exchange().result.requestCount, rig.exchange().meta.focus.result.requestCount);
  StartBracket();
  const int returnedAt = FramesUntilReturned(300, false);
  ASSERT_GE(returnedAt, 0) << "no answer in 10 s of frames";
  EXPECT_LE(frameAt[returnedAt], 8800ms) << "answered after the frame under way at 8.8 s";
  EXPECT_GT(SinceRequest(), 8800ms);
  EXPECT_EQ(Status(), 0xFFFF'FFFFu) << "the call gave up";
  EXPECT_EQ(HoldProperty(), 0u);

  ASSERT_EQ(rig.Step("lenstuck", 0), 0u);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(HoldProperty(), 1u) << "the late hold";
  StartBracket();
  EXPECT_FALSE(Returned()) << "the late hold's answer reached the new caller";
  EXPECT_EQ(FramesUntilReturned(2), 0);
  EXPECT_EQ(Status(), 0u);
}

// A request after a give-up, the lens still stuck, is a bracket of its own: its frames count for
// 3.9 s from it, not from the first request, so it too is answered -1 two spans after it, and not
// before a frame comes. Each caller that gave up is answered once only.
TEST_F(BracketHold, ARequestAfterAGiveUpWaitsItsOwnTwoSpans) {
  StartChannel();
  ASSERT_EQ(rig.Step("lenstuck", 1), 0u);
  ASSERT_EQ(rig.Step("manpos", 0, 150, 0), 0u);
  ASSERT_EQ(Frame() & focus_test::posted::kLensMoved, 0u);
  for (int request = 0; request < 2; ++request) {
    SCOPED_TRACE("request " + std::to_string(request));
    StartBracket();
    EXPECT_FALSE(Returned()) << "answered before any frame";
    const int returnedAt = FramesUntilReturned(300, false);
    ASSERT_GE(returnedAt, 0) << "no answer in 10 s of frames";
    EXPECT_LE(frameAt[returnedAt], 8800ms);
    EXPECT_GT(SinceRequest(), 8800ms);
    EXPECT_EQ(Status(), 0xFFFF'FFFFu);
    EXPECT_EQ(HoldProperty(), 0u);
  }
}

// Frames slower than the wait's span: 0.2 frames a second (51 in 8.8, a frame every 5,019.6 ms)
// make the span two of them and the half second, 10.54 s, held to the hold's own 10 s. The hold
// comes on the first frame, 5 s after the request, past the 4.4 s that frames of 30 a second give.
// With the lens stuck no round counts (both frames come past the 3.9 s of `bracketMaxTime`), and
// the caller gives up at the span's end, 10 s.
class SlowFrames : public BracketHold {
 protected:
  static constexpr uint16_t kRate = 51;  ///< 8.8.
  static constexpr rig::Duration kPeriod = 5'019'608us;

  /// One frame, then the rest of its period.
  void SlowFrame() {
    Frame();
    board.RunFor(kPeriod - kFrame);
  }
  /// A bracket requested just after a frame, then frames a period apart until the caller returns
  /// or `limit` passes: the time since the request at which the return was seen, looked for after
  /// each frame and every 100 ms between them.
  rig::Duration ReturnSeen(rig::Duration limit) {
    StartBracket();
    rig::Duration nextFrame = kPeriod;
    while (SinceRequest() < limit) {
      const rig::Duration now = SinceRequest();
      if (now >= nextFrame) {
        Frame();
        nextFrame += kPeriod;
      } else {
        board.RunFor(std::min<rig::Duration>(100ms, nextFrame - now));
      }
      if (Returned()) return SinceRequest();
    }
    return rig::Duration::max();
  }
  void StartSlowChannel() {
    StartChannel();
    ASSERT_EQ(rig.Step("afrate", kRate), 0u);
    SlowFrame();
  }
};

TEST_F(SlowFrames, TheHoldOnTheFirstFrameAnswersTheCaller) {
  StartSlowChannel();
  const rig::Duration seen = ReturnSeen(12s);
  EXPECT_GE(seen, kPeriod);
  EXPECT_LE(seen, kPeriod + kFrame + 5ms) << "answered on the first frame";
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(rig.exchange().result.bracketLock, 1);
}

TEST_F(SlowFrames, AHoldThatNeverComesIsGivenUpAtTheSpansEnd) {
  StartSlowChannel();
  ASSERT_EQ(rig.Step("lenstuck", 1), 0u);
  ASSERT_EQ(rig.Step("manpos", 0, 150, 0), 0u);
  SlowFrame();
  const rig::Duration seen = ReturnSeen(12s);
  EXPECT_GT(seen, 10s);
  EXPECT_LE(seen, 10s + 110ms) << "answered at the span's end";
  EXPECT_EQ(Status(), 0xFFFF'FFFFu);
}

}  // namespace
