// Command 24's answer, whether a pre-flash focus is needed, over the cases that decide it.
#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"

namespace {

// The columns follow the order of the decision: too little phase detection answers 1 at once, and
// only with enough of it do the started flags count, the partner's only while linked.
TEST(PreFlashFocusAnswer, FollowsPhaseDetectionThenTheLinkedPartnerThenTheChannel) {
  struct Case {
    const char* when;
    uint32_t status, validTiles;
    bool linked, partner, own, pending;
    uint32_t history;
    uint8_t answer;
  };
  // The last two rows set every other input so that it would ask for a focus. Their 0 therefore
  // shows that a waiting lock and a missing history each overrule the rest.
  const Case cases[] = {
      {"no phase-detection data", 1, 100, false, false, false, false, 1, 1},
      {"phase detection off", 0, 100, false, false, false, false, 1, 1},
      {"65 % of the tiles valid", 2, 65, false, false, false, false, 1, 1},
      {"66 %, nothing started", 2, 66, false, false, false, false, 1, 0},
      {"linked partner started", 2, 90, true, true, false, false, 1, 1},
      {"linked, partner idle, own started", 2, 90, true, false, true, false, 1, 1},
      {"linked, both idle", 4, 90, true, false, false, false, 1, 0},
      {"not linked: the partner does not count", 2, 90, false, true, false, false, 1, 0},
      {"not linked, own started", 2, 90, false, false, true, false, 1, 1},
      {"focus-now waiting for its lock", 1, 0, true, true, true, true, 1, 0},
      {"no history buffers", 1, 0, true, true, true, false, 0, 0},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so `when` is printed to tell which row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(CAFVelmo::PreFlashFocusAnswer(c.status, c.validTiles, c.linked, c.partner, c.own,
                                            c.pending, c.history),
              c.answer)
        << c.when;
  }
}

}  // namespace
