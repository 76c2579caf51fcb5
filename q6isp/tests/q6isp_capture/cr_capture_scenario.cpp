// The capture test image boots on its own board table with either second chip placed.
#include "q6isp/tests/q6isp_capture/capture_fixture.h"

namespace {

using namespace core_test;

class CaptureWithSecondWide : public CaptureScenario {
 protected:
  CaptureWithSecondWide() : CaptureScenario(Second::kWide) {}
};

class CaptureWithTimeOfFlight : public CaptureScenario {
 protected:
  CaptureWithTimeOfFlight() : CaptureScenario(Second::kTimeOfFlight) {}
};

TEST_F(CaptureWithSecondWide, BootsAndStarts) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(StartSystem());
  EXPECT_FALSE(tele->streaming());
}

TEST_F(CaptureWithTimeOfFlight, BootsAndStarts) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(StartSystem());
  EXPECT_FALSE(tof->streaming());
}

}  // namespace
