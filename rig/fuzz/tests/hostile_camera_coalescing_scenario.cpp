// Door-bell coalescing on board 174 with channel 0 streaming. The host's frame-coalescing cadence
// holds every door-bell the camera rings in the group of "BUF_T2H" until the next period: the
// answers on "IO" and the camera's own requests for shared memory among them. A remote-procedure
// check takes two blocks of shared memory and gives both back, four exchanges, so the command
// after it is answered only in the fifth period. A cadence of 0 rings at once again.
#include <chrono>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

/// A remote-procedure id other than 1, which only starts the check.
constexpr uint32_t kCheckedProcedure = 2;

class HostileCameraCoalescing : public rig::HostileCameraFixture {
 protected:
  Status Cadence(uint32_t microseconds) {
    return stream.client()
        .Call(CISP_CMD_FRAME_COALESCE_FREQ_SET, FrameCoalesceCommand{.cadence_us = microseconds})
        .status;
  }

  /// From the check's sending to the answer of the command after it.
  rig::Duration CheckThenConfig() {
    const rig::Time start = board.now();
    EXPECT_EQ(stream.client()
                  .Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = kCheckedProcedure})
                  .status,
              Status::kDone);
    ExpectAnswering();
    return board.now() - start;
  }
};

TEST_F(HostileCameraCoalescing, ACheckWaitsAPeriodForEachSharedMemoryExchange) {
  constexpr rig::Duration kPeriod = 100ms;
  const rig::Duration at_once = CheckThenConfig();
  EXPECT_LT(at_once, 10ms);

  ASSERT_EQ(Cadence(std::chrono::duration_cast<std::chrono::microseconds>(kPeriod).count()),
            Status::kDone);
  const rig::Duration coalesced = CheckThenConfig();
  EXPECT_GT(coalesced, 4 * kPeriod);
  EXPECT_LE(coalesced, 5 * kPeriod + 10ms);

  ASSERT_EQ(Cadence(0), Status::kDone);
  EXPECT_LT(CheckThenConfig(), 10ms);
  ASSERT_NO_FATAL_FAILURE(ExpectStreamingAndMainJob());
}

}  // namespace
