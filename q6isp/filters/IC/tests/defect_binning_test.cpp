// Binning a defect table: halved coordinates, pixels that fall together kept once, sorted by row.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/ic_defect_binning.h"

namespace q6isp {
namespace {

constexpr uint32_t Entry(uint32_t column, uint32_t row, uint32_t attribute = 0) {
  return column | row << 13 | attribute << 24;
}

TEST(DefectBinning, NeighboursFallTogetherAndAttributesGo) {
  const std::array<uint32_t, 2> entries = {Entry(10, 6, 0x7F), Entry(11, 7, 0x01)};
  std::array<uint32_t, 2> scratch{};
  ASSERT_EQ(DefectEntriesBin(entries, scratch), 1u);
  EXPECT_EQ(scratch[0], Entry(5, 3));
}

TEST(DefectBinning, SortedByRowThenColumn) {
  const std::vector<uint32_t> entries = {Entry(8000, 2), Entry(100, 2000), Entry(4, 2), Entry(5, 3),
                                         Entry(4094, 0)};
  std::vector<uint32_t> scratch(entries.size());
  ASSERT_EQ(DefectEntriesBin(entries, scratch), 4u);  // (4, 2) and (5, 3) are both (2, 1).
  EXPECT_EQ(scratch[0], Entry(2047, 0));
  EXPECT_EQ(scratch[1], Entry(2, 1));
  EXPECT_EQ(scratch[2], Entry(4000, 1));
  EXPECT_EQ(scratch[3], Entry(50, 1000));
}

TEST(DefectBinning, EmptyTable) {
  std::array<uint32_t, 1> scratch{0xFFFFFFFF};
  EXPECT_EQ(DefectEntriesBin({}, scratch), 0u);
}

}  // namespace
}  // namespace q6isp
