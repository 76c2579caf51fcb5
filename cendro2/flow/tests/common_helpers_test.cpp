// The codec controllers' shared helpers that read the encoding parameters.
#include <gtest/gtest.h>

#include "cendro2/flow/CCENDROCommonController.h"

namespace cendro {
namespace {

TEST(CalcAccumCPB0CntNMbs, CountsThePairsOfEachModeWithinTheColumnMask) {
  sCommonParams parameters{};
  parameters.pic_height_in_mbs = 2;
  parameters.static_area.words_per_row = {2, 2, 2};
  // Row 0: counters 1, 2, 3 and 0; row 1, second word: three counters of 3.
  parameters.static_area.counts[0] = 0b00'11'10'01;
  // With two words to a row, row 1 begins at counts[2], so counts[3] is its second word and falls
  // under column_mask[1].
  parameters.static_area.counts[3] = 0b11'11'11;
  parameters.static_area.column_mask = {~uint64_t{0}, ~uint64_t{0}};
  // Modes 1 to 3 count the counters that hold at least the mode's value: 3 + 3 at mode 1, 2 + 3 at
  // mode 2, 1 + 3 at mode 3. Modes 0 and 4 count nothing.
  const uint32_t expected[] = {0, 6, 5, 4, 0};
  for (uint32_t mode = 0; mode <= 4; ++mode) {
    parameters.cbp0_count_mode = mode;
    EXPECT_EQ(CCENDROCommonController::CalcAccumCPB0CntNMbs(parameters), expected[mode])
        << "mode " << mode;
  }
  parameters.cbp0_count_mode = 1;
  // Row 1's three counters drop out, and row 0's three, under mask word 0, remain.
  parameters.static_area.column_mask[1] = 0;  // The second column is not counted.
  EXPECT_EQ(CCENDROCommonController::CalcAccumCPB0CntNMbs(parameters), 3u);
  parameters.static_area.column_mask[1] = ~uint64_t{0};
  parameters.field_pictures = true;  // One row of a field: (2 + 1) / 2.
  EXPECT_EQ(CCENDROCommonController::CalcAccumCPB0CntNMbs(parameters), 3u);
}

TEST(IsPerMbStatsLumaVarEnForCurFrame, FollowsTheContextsModeUnderEitherSwitch) {
  sCommonParams parameters{};
  parameters.pipe_context_id = 1;
  // The argument is enough by itself: context 1 still has mode 0 and both switches are off.
  EXPECT_TRUE(CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(parameters, true));
  parameters.luma_variance_mode[1] = 2;
  EXPECT_FALSE(CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(parameters, false));
  parameters.per_mb_luma_variance_second = true;
  EXPECT_TRUE(CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(parameters, false));
  // The exclusion cancels the second switch only; the first, set below, overrides it.
  parameters.luma_variance_excluded[1] = true;
  EXPECT_FALSE(CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(parameters, false));
  parameters.per_mb_luma_variance_first = true;
  EXPECT_TRUE(CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(parameters, false));
  // Both switches are on by now, so the mode alone makes these answers false.
  for (const uint8_t mode : {0, 3}) {
    parameters.luma_variance_mode[1] = mode;
    EXPECT_FALSE(CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(parameters, false));
  }
}

}  // namespace
}  // namespace cendro
