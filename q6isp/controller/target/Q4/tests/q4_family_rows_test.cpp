// The Q4 layer's rows of the bracketing, window, projector and block families: exactly the ids
// the layer serves for them, sorted with none twice, and each row's least length the record its
// handler reads, so that a shorter record is refused before anything is done.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/q4_rows_blocks.h"
#include "q6isp/controller/target/Q4/q4_rows_bracket.h"
#include "q6isp/controller/target/Q4/q4_rows_projector.h"
#include "q6isp/controller/target/Q4/q4_rows_projector_brackets.h"
#include "q6isp/controller/target/Q4/q4_rows_stat_config.h"
#include "q6isp/controller/target/Q4/q4_rows_stats.h"

namespace q6isp::controller {
namespace {

constexpr auto kRows = JoinSortedRows<CDSControllerQ4>(
    q4::kQ4BracketRows, q4::kQ4ProjectorBracketRows, q4::kQ4StatsRows, q4::kQ4StatConfigRows,
    q4::kQ4ProjectorRows, q4::kQ4BlockRows);
static_assert(RowsSortedUnique(kRows), "a family id has two rows");

struct IdLength {
  uint16_t id;
  uint16_t leastLength;
};

/// The rows' ids and least lengths alone, taken at compile time.
constexpr auto kIdLengths = [] {
  std::array<IdLength, kRows.size()> out{};
  for (size_t i = 0; i < kRows.size(); ++i) out[i] = {kRows[i].id, kRows[i].leastLength};
  return out;
}();

/// The layer's ids for these families, as its command list gives them: single ids and ranges.
std::vector<uint16_t> ExpectedIds() {
  struct Range {
    uint16_t first, last;
  };
  const Range ranges[] = {
      // Bracketing and manual exposure with the projector.
      {0x0222, 0x0222},
      {0x0233, 0x0233},
      {0x0235, 0x0235},
      {0x023D, 0x023D},
      {0x0242, 0x0242},
      {0x0246, 0x0252},
      {0x0259, 0x025D},
      {0x3002, 0x3004},
      // Statistics windows and focus.
      {0x8200, 0x8200},
      {0x8204, 0x8204},
      {0x8302, 0x8303},
      {0x8400, 0x8401},
      {0x8403, 0x8404},
      {0x8412, 0x8412},
      {0x8415, 0x841A},
      {0xC000, 0xC001},
      {0xC005, 0xC00C},
      {0xC00E, 0xC01A},
      // Projector, LED and module validation.
      {0x0148, 0x0148},
      {0x0609, 0x0609},
      {0x060D, 0x060E},
      {0x061B, 0x0628},
      {0x6004, 0x6004},
      // Processing blocks; 0x0A31 and 0x0A32 are the base layer's.
      {0x0A05, 0x0A0C},
      {0x0A13, 0x0A18},
      {0x0A1C, 0x0A1E},
      {0x0A20, 0x0A20},
      {0x0A23, 0x0A25},
      {0x0A2D, 0x0A30},
      {0x0A33, 0x0A38},
      {0x0A40, 0x0A47},
      {0x2002, 0x2003},
      {0x4700, 0x4701},
      {0x6900, 0x6901},
      {0x8100, 0x8101},
      {0xC003, 0xC003},
      {0xC01B, 0xC01B},
      {0xC100, 0xC103},
      {0xC111, 0xC115},
      {0xC11B, 0xC11B},
      {0xC400, 0xC404},
      {0xC500, 0xC500},
      {0xC503, 0xC50E},
      {0xC600, 0xC601},
  };
  std::vector<uint16_t> ids;
  for (const Range& r : ranges) {
    for (uint32_t id = r.first; id <= r.last; ++id) ids.push_back(static_cast<uint16_t>(id));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(Q4FamilyRows, ServeExactlyTheLayersIds) {
  std::vector<uint16_t> ids;
  for (const IdLength& row : kIdLengths) ids.push_back(row.id);
  EXPECT_EQ(ids, ExpectedIds());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0A31), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0A32), 0);
}

TEST(Q4FamilyRows, LeastLengthsAreTheRecordsTheHandlersRead) {
  struct Case {
    uint16_t id, length;
  };
  // The host record sizes: the projector bracket's 1,152 bytes, the colour histogram's capture
  // area behind its 12-byte head, the manual projector exposure, the brackets.
  const Case cases[] = {
      {0x0251, 1152}, {0xC00C, 12 + 16384}, {0x0252, 100}, {0x0222, 316},  {0x0233, 336},
      {0x0246, 408},  {0x025B, 356},        {0x025C, 468}, {0x025D, 1284}, {0x3002, 184},
      {0x3003, 68},   {0x3004, 20},         {0x024A, 64},  {0x0259, 38},   {0x8200, 24},
      {0xC00B, 526},  {0x0624, 268},        {0x0623, 140}, {0x061B, 84},   {0x0A15, 44},
      {0x025A, 12},   {0x0A05, 12},         {0x0249, 13},  {0x0235, 14},   {0x0A46, 84},
  };
  for (const Case& c : cases) {
    const auto* row = std::find_if(kIdLengths.begin(), kIdLengths.end(),
                                   [&](const IdLength& r) { return r.id == c.id; });
    ASSERT_NE(row, kIdLengths.end()) << std::hex << c.id;
    EXPECT_EQ(row->leastLength, c.length) << std::hex << c.id;
  }
}

}  // namespace
}  // namespace q6isp::controller
