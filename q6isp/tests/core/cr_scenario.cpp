// The core fixture itself: the real image boots on board 174 with both cameras placed, and the
// frame host's books hold what it lent.
#include "q6isp/tests/core/core_fixture.h"

namespace {

using namespace core_test;

class CoreFixture : public CoreScenario {};

TEST_F(CoreFixture, BootsAndStartsWithBothCamerasPlaced) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(StartSystem());
  EXPECT_FALSE(wide.streaming());
  EXPECT_FALSE(front.streaming());
  EXPECT_EQ(frames().outstanding(), 0u);
}

}  // namespace
