// AFE processing on its own in the graph test image (cf_afe_fixture.h): the capture filter's wait
// on semaphore A ends for every frame, and a frame without phase-detection output (no sensor, or a
// bypass or no-output kind) is done at once with its record's AFE section written and its buffer
// released.
#include <chrono>
#include <cstdint>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/filters/AFEProc/CAFEProc.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kRecords = 8;

class AFEProcessing : public graph_test::GraphScenario {
 protected:
  void SetUp() override { Boot(); }
  uint64_t Frame(uint64_t kind, uint64_t stamp) {
    const uint64_t posted = Step("cfafefrm", kind, stamp);
    board.RunFor(1ms);
    return posted;
  }
  uint64_t State() { return Step("cfafest") & 0xFF; }
  /// Records back in their pool, the last one (kept for reading) aside.
  uint64_t Free() { return Step("cfafest") >> 8; }
};

TEST_F(AFEProcessing, WithoutASensorEachFrameIsDoneAtOnceWithoutOutput) {
  ASSERT_EQ(Step("cfafego"), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(State(), CAFEProc::kReady);
  // Frames of kind 0, and the bypass and no-output kinds 2 and 3.
  for (uint64_t n = 0; n < 3; ++n) {
    ASSERT_EQ(Frame(n == 0 ? 0 : n + 1, 1000 + 100'000 * n), 1u);
    EXPECT_EQ(Step("cfafesig"), 1u) << "frame " << n;
    const uint64_t section = Step("cfafesec");
    EXPECT_EQ(section & 0xFFFF, 0u) << "neither prepared nor set up";
    EXPECT_TRUE((section >> 16) == CAFEProc::kDestinationUnit0 ||
                (section >> 16) == CAFEProc::kDestinationUnit1);
    EXPECT_EQ(State(), CAFEProc::kReady) << "done at once";
    EXPECT_EQ(Free(), kRecords - 1) << "the frame's record went back";
  }
  ASSERT_EQ(Step("cfafestp"), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(State(), CAFEProc::kStandby);
}

}  // namespace
