// The two-channel layer's and the generation's tables, checked as they are built: which ids each
// layer answers itself with a fixed result, which it serves, which it leaves to the layer below,
// and the least record length of the rows whose records are long.
#include "q6isp/controller/target/Q4/q4_rows.h"

#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q8/q8_rows.h"

namespace {

using namespace q6isp::controller;

template <class Rows>
constexpr const auto* Find(const Rows& rows, uint16_t id) {
  for (const auto& row : rows) {
    if (row.id == id) return &row;
  }
  return static_cast<const typename Rows::value_type*>(nullptr);
}

template <class Controller, int kResult, class Rows>
constexpr bool AllFixed(const Rows& rows, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) {
    const auto* row = Find(rows, id);
    if (row == nullptr || row->handler != &FixedAnswer<Controller, kResult>) return false;
  }
  return true;
}

template <class Rows>
constexpr bool NoneOf(const Rows& rows, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) {
    if (Find(rows, id) != nullptr) return false;
  }
  return true;
}

template <class Rows>
constexpr uint16_t LeastLength(const Rows& rows, uint16_t id) {
  const auto* row = Find(rows, id);
  return row != nullptr ? row->leastLength : 0;
}

// The two-channel layer accepts four ids and rejects twenty without action.
static_assert(AllFixed<CDSControllerQ4, kDone>(kQ4Rows, {0x0129, 0xC117, 0xC501, 0xC502}));
static_assert(AllFixed<CDSControllerQ4, kFailed>(
    kQ4Rows, {0x1000, 0x1001, 0xC104, 0xC105, 0xC106, 0xC107, 0xC108, 0xC109, 0xC10A, 0xC10B,
              0xC10C, 0xC10D, 0xC110, 0xC118, 0xC119, 0xC11A, 0xC200, 0xC201, 0xC202, 0xC405}));
// Ids of no Q4 row fall through to the base layer: among them the neighbours of the fixed runs.
static_assert(NoneOf(kQ4Rows, {0x0112, 0x0A31, 0x0A32, 0x0C00, 0xC10E, 0xC10F, 0xC203}));
// The stream and general-process families.
static_assert(!NoneOf(kQ4Rows,
                      {0x0118, 0x0153, 0x0801, 0x080A, 0x0810, 0x0815, 0x0900, 0x0B01, 0x0B06,
                       0x0B12, 0x1006, 0x5009, 0x8001, 0x012D, 0x012F, 0x0130, 0x015C}));
static_assert(LeastLength(kQ4Rows, 0x012D) == 484);
static_assert(LeastLength(kQ4Rows, 0x0810) == 14);
// A YCC output record of 28 bytes is served; the compression byte is read only when present.
static_assert(LeastLength(kQ4Rows, 0x0B06) == 28);
static_assert(LeastLength(kQ4Rows, 0x0153) == 16);

// The generation's layer: the HR family and the identification enable.
static_assert(AllFixed<CDSControllerQ8, kDone>(kQ8Rows, {0x1000, 0x1001, 0x1002, 0x1003, 0x3007}));
static_assert(AllFixed<CDSControllerQ8, kFailed>(kQ8Rows, {0x1004}));
// What it hands to the two-channel layer unchanged.
static_assert(NoneOf(kQ8Rows, {0x2004, 0x2007, 0x2008, 0x3002, 0x3003, 0x3004, 0x5007, 0x5008,
                               0x5009, 0x6003, 0x6004, 0x0B01, 0x012D}));
static_assert(LeastLength(kQ8Rows, 0x0139) == 1240);
static_assert(LeastLength(kQ8Rows, 0x6001) == 1036);
static_assert(LeastLength(kQ8Rows, 0x3100) == 20);

/// The table's rows without their handlers: what the lookup reads.
template <class Rows>
constexpr Rows Ids(Rows rows) {
  for (auto& row : rows) row.handler = nullptr;
  return rows;
}
constexpr auto kQ4Ids = Ids(kQ4Rows);
constexpr auto kQ8Ids = Ids(kQ8Rows);

TEST(ChannelCommandTables, RowsAreSortedAndBounded) {
  EXPECT_TRUE(RowsSortedUnique(kQ4Ids));
  EXPECT_TRUE(RowsSortedUnique(kQ8Ids));
  // Read-only rows, 32 bytes at most each.
  EXPECT_LE(sizeof(kQ4Rows[0]), 32u);
  // The generation's table: 47 ids, counted from its rows.
  EXPECT_EQ(kQ8Rows.size(), 47u);
}

TEST(ChannelCommandTables, LookupBySortedIdAnswersAsALinearScan) {
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    ASSERT_EQ(FindRow<CDSControllerQ4>(kQ4Ids, id), Find(kQ4Ids, static_cast<uint16_t>(id)))
        << std::hex << id;
    ASSERT_EQ(FindRow<CDSControllerQ8>(kQ8Ids, id), Find(kQ8Ids, static_cast<uint16_t>(id)))
        << std::hex << id;
  }
}

}  // namespace
