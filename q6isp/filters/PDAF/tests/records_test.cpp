// The shared records' own operations: the focus-now print and the mini-map's set and clear.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/tests/host_log.h"

namespace {

using PDAF::MiniMap;
using PDAF::PDAFCommandFocusNow;

// The whole text is compared, so spacing and line order are part of what is fixed here. The log is
// cleared before each print because it would otherwise still hold the previous one.
TEST(PdafRecords, FocusNowPrintsItsMode) {
  PDAFCommandFocusNow lock{};
  lock.commandTag = 7;
  lock.focusingMode = PDAFCommandFocusNow::LOCK_WHEN_DONE;
  lock.focusMethods[0] = 1;
  lock.focusMethods[1] = 2;
  lock.lensMotionSpeedHint = 9;
  lock.lockWhenDoneMode = {
      .timeLimit = 500, .minScanCoverage = 100, .minOnTargetDurationToBeStable = 66};
  pdaf_test::ClearLog();
  lock.print();
  EXPECT_EQ(pdaf_test::Log(),
            "PDAFCommandFocusNow:\n"
            "  commandTag = 7\n"
            "  focusingBehavior =\n"
            "    focusingMode            = LOCK_WHEN_DONE\n"
            "    focusMethods =\n"
            "      [0] = PDAF\n"
            "      [1] = CBAF_ONESHOT\n"
            "    lensMotionSpeedHint     = 9\n"
            "    lockWhenDoneMode =\n"
            "      timeLimit                     = 500\n"
            "      minScanCoverage               = 100\n"
            "      minOnTargetDurationToBeStable = 66\n");

  PDAFCommandFocusNow continuous{};
  // The tag is printed as a signed number, so a value with the top bit set comes out negative.
  continuous.commandTag = 0xDEADBEEF;
  continuous.focusMethods[0] = 7;  // No name: no line.
  continuous.continuousMode.minOnTargetDurationToBeStable = 33;
  pdaf_test::ClearLog();
  continuous.print();
  EXPECT_EQ(pdaf_test::Log(),
            "PDAFCommandFocusNow:\n"
            "  commandTag = -559038737\n"
            "  focusingBehavior =\n"
            "    focusingMode            = CONTINUOUS\n"
            "    focusMethods =\n"
            "      [1] = NONE\n"
            "    lensMotionSpeedHint     = 0\n"
            "    continuousMode =\n"
            "      minOnTargetDurationToBeStable = 33\n");

  continuous.focusingMode = 2;
  pdaf_test::ClearLog();
  continuous.print();
  EXPECT_EQ(pdaf_test::LinesWith("focusingMode"), 0);
  // The pattern matches the headings of the two settings blocks but not the focusingMode line,
  // which has padding before its equals sign.
  EXPECT_EQ(pdaf_test::LinesWith("Mode ="), 0) << "neither mode's settings";
}

TEST(PdafRecords, AMiniMapKeepsTheRowsThatFit) {
  static MiniMap map;
  // Filled with a non-zero pattern first, so a byte that set fails to write would show.
  std::memset(&map, 0x77, sizeof map);
  const std::vector<uint8_t> rows(64 * 200, 5);
  // The map holds 6,144 bytes. Rows that do not fit are dropped whole, and the rectangle is
  // shortened in proportion so that it still describes the rows kept.
  map.set(3, 9, {64, 200}, 64, {0, 0, 640, 2000}, 1, 200, rows.data());
  EXPECT_EQ(map.sourceCamera, 3u);
  EXPECT_EQ(map.sourceFrame, 9u);
  EXPECT_EQ(map.size.y, 96) << "6,144 / 64 rows";
  EXPECT_EQ(map.rect.h, 960) << "2000 · 96 / 200";
  EXPECT_EQ(map.data[6143], 5);

  const std::vector<uint8_t> small(7 * 1000, 9);
  map.set(0, 0, {1000, 7}, 1000, {0, 0, 100, 100}, 0, 255, small.data());
  EXPECT_EQ(map.size.y, 6);
  EXPECT_EQ(map.rect.h, 86) << "100 · 6 / 7 to the nearest";
  EXPECT_EQ(map.data[5999], 9);
  EXPECT_EQ(map.data[6000], 0) << "the rest zeroed";

  // Rows are copied at their full stride, so 3 x 16 = 48 bytes are taken although only 10 columns
  // count. Everything after them is zeroed, including what the larger map left behind.
  map.set(0, 0, {10, 3}, 16, {0, 0, 10, 3}, 0, 1, small.data());
  EXPECT_EQ(map.rect.h, 3);
  EXPECT_EQ(map.data[47], 9);
  EXPECT_EQ(map.data[48], 0);

  // Clearing without the data resets the size and the maximum, which already marks the map as
  // empty.
  map.clear(false);
  EXPECT_EQ(map.size.x, 0);
  EXPECT_EQ(map.maximum, 0);
  EXPECT_EQ(map.data[0], 9) << "data kept";
  map.clear(true);
  EXPECT_EQ(map.data[0], 0);
}

}  // namespace
