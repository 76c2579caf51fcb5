// Parking the lens: an actuator that never reports standby does not hold the caller, and one
// that does is asked no more than it needs.
#include "q6isp/filters/IC/focus_park.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "vrn/core/CLogger.h"

namespace {

std::string printed;

int Capture(const char* format, va_list arguments) {
  char line[256];
  const int n = std::vsnprintf(line, sizeof(line), format, arguments);
  printed += line;
  return n;
}

/// An actuator that reports standby at its `doneAt`-th ask (0: never), always without a delay.
class StandbyActuator final : public CAutoFocusDevice {
 public:
  explicit StandbyActuator(int doneAt)
      : CAutoFocusDevice("Park", nullptr, nullptr, 0), doneAt_(doneAt) {}
  int MoveToPosition(unsigned short) override { return 0; }
  int InfinityToStandby(unsigned int* delay) override {
    *delay = 0;
    ++asks;
    return doneAt_ != 0 && asks >= doneAt_ ? 1 : 0;
  }
  int asks = 0;

 private:
  int doneAt_;
};

class FocusPark : public testing::Test {
 protected:
  FocusPark() { printed.clear(); }
  CLogger logger{&Capture, &std::vsnprintf};
};

TEST_F(FocusPark, ASilentActuatorIsTakenAsParkedAfterSixteenAsksWithOneLine) {
  StandbyActuator actuator(0);
  unsigned int delay = 0;
  const int first = actuator.InfinityToStandby(&delay);
  EXPECT_EQ(q6isp::ic_focus::ParkPollsUntilDone(actuator, "FrontRGB", first), 16);
  EXPECT_EQ(actuator.asks, 16);
  EXPECT_EQ(printed, "FrontRGB: lens park not confirmed after 16 polls\n");
}

TEST_F(FocusPark, AnActuatorThatReportsStandbyIsAskedNoFurther) {
  struct Case {
    int doneAt, asks;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{16, 16}}) {
    StandbyActuator actuator(c.doneAt);
    unsigned int delay = 0;
    const int first = actuator.InfinityToStandby(&delay);
    EXPECT_EQ(q6isp::ic_focus::ParkPollsUntilDone(actuator, "FrontRGB", first), c.asks) << c.doneAt;
    EXPECT_EQ(actuator.asks, c.asks) << c.doneAt;
  }
  EXPECT_EQ(printed, "");
}

}  // namespace
