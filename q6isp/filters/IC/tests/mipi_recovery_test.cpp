// The MIPI recovery's frame countdown: it ends the recovery when it runs out, and a recovery
// entered with nothing to count (a frame-done timeout alone) ends at once instead of wrapping.
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"

namespace {

TEST(MipiRecovery, TheCountdownEndsTheRecoveryAndNeverGoesBelowZero) {
  struct Case {
    uint32_t before, after;
    bool ended;
  };
  for (const Case c : {Case{0, 0, true}, Case{1, 0, true}, Case{2, 1, false}, Case{3, 2, false}}) {
    uint32_t countdown = c.before;
    EXPECT_EQ(ic_fsm::MipiRecoveryCounted(countdown), c.ended) << c.before;
    EXPECT_EQ(countdown, c.after) << c.before;
  }
  // A count of 2, as the recovery sets it: the second frame start ends it.
  uint32_t countdown = 2;
  int frames = 1;
  while (!ic_fsm::MipiRecoveryCounted(countdown)) ++frames;
  EXPECT_EQ(frames, 2);
}

}  // namespace
