// The two-channel layer's and the generation's tables, checked as they are built: which ids each
// layer answers itself with a fixed result, which it serves, which it leaves to the layer below,
// and the least record length of the rows whose records are long.
#include "q6isp/controller/target/Q4/q4_rows.h"

#include <cstddef>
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

// Every id the generation's layer serves itself (47), in id order.
constexpr uint16_t kQ8LayerIds[] = {
    0x012C, 0x0139, 0x0245, 0x0D0E, 0x0D0F, 0x0D10, 0x0D11, 0x0D12, 0x1000, 0x1001, 0x1002, 0x1003,
    0x1004, 0x1005, 0x2002, 0x2003, 0x2005, 0x2006, 0x2009, 0x200A, 0x200B, 0x3000, 0x3001, 0x3005,
    0x3006, 0x3007, 0x3008, 0x3009, 0x3100, 0x3101, 0x3102, 0x3103, 0x3104, 0x3105, 0x3106, 0x3107,
    0x5003, 0x5004, 0x5005, 0x5006, 0x500A, 0x500B, 0x500C, 0x500D, 0x6001, 0x6002, 0x6005,
};

// Every id of the two-channel layer (234): its fixed answers, the stream, output, crop and zoom
// commands, general processing, brackets, statistics windows, projector and processing blocks.
constexpr uint16_t kQ4LayerIds[] = {
    0x0118, 0x0129, 0x012D, 0x012F, 0x0130, 0x013B, 0x013E, 0x013F, 0x0140, 0x0148, 0x014B, 0x0153,
    0x0158, 0x0159, 0x015C, 0x0222, 0x0233, 0x0235, 0x023D, 0x0242, 0x0246, 0x0247, 0x0248, 0x0249,
    0x024A, 0x024B, 0x024C, 0x024D, 0x024E, 0x024F, 0x0250, 0x0251, 0x0252, 0x0259, 0x025A, 0x025B,
    0x025C, 0x025D, 0x0609, 0x060D, 0x060E, 0x061B, 0x061C, 0x061D, 0x061E, 0x061F, 0x0620, 0x0621,
    0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0801, 0x080A, 0x080C, 0x080D, 0x080E,
    0x080F, 0x0810, 0x0811, 0x0812, 0x0813, 0x0814, 0x0815, 0x0816, 0x0900, 0x0901, 0x0902, 0x0903,
    0x0A05, 0x0A06, 0x0A07, 0x0A08, 0x0A09, 0x0A0A, 0x0A0B, 0x0A0C, 0x0A13, 0x0A14, 0x0A15, 0x0A16,
    0x0A17, 0x0A18, 0x0A1C, 0x0A1D, 0x0A1E, 0x0A20, 0x0A23, 0x0A24, 0x0A25, 0x0A2D, 0x0A2E, 0x0A2F,
    0x0A30, 0x0A33, 0x0A34, 0x0A35, 0x0A36, 0x0A37, 0x0A38, 0x0A40, 0x0A41, 0x0A42, 0x0A43, 0x0A44,
    0x0A45, 0x0A46, 0x0A47, 0x0B01, 0x0B06, 0x0B07, 0x0B09, 0x0B0A, 0x0B0E, 0x0B10, 0x0B11, 0x0B12,
    0x0B15, 0x1000, 0x1001, 0x1006, 0x2002, 0x2003, 0x3002, 0x3003, 0x3004, 0x4700, 0x4701, 0x5000,
    0x5001, 0x5002, 0x5007, 0x5008, 0x5009, 0x6004, 0x6900, 0x6901, 0x8001, 0x8100, 0x8101, 0x8200,
    0x8204, 0x8302, 0x8303, 0x8400, 0x8401, 0x8403, 0x8404, 0x8412, 0x8415, 0x8416, 0x8417, 0x8418,
    0x8419, 0x841A, 0xC000, 0xC001, 0xC003, 0xC005, 0xC006, 0xC007, 0xC008, 0xC009, 0xC00A, 0xC00B,
    0xC00C, 0xC00E, 0xC00F, 0xC010, 0xC011, 0xC012, 0xC013, 0xC014, 0xC015, 0xC016, 0xC017, 0xC018,
    0xC019, 0xC01A, 0xC01B, 0xC100, 0xC101, 0xC102, 0xC103, 0xC104, 0xC105, 0xC106, 0xC107, 0xC108,
    0xC109, 0xC10A, 0xC10B, 0xC10C, 0xC10D, 0xC110, 0xC111, 0xC112, 0xC113, 0xC114, 0xC115, 0xC117,
    0xC118, 0xC119, 0xC11A, 0xC11B, 0xC200, 0xC201, 0xC202, 0xC400, 0xC401, 0xC402, 0xC403, 0xC404,
    0xC405, 0xC500, 0xC501, 0xC502, 0xC503, 0xC504, 0xC505, 0xC506, 0xC507, 0xC508, 0xC509, 0xC50A,
    0xC50B, 0xC50C, 0xC50D, 0xC50E, 0xC600, 0xC601,
};

/// The table holds exactly these ids, in this order.
template <class Rows, size_t N>
constexpr bool HoldsExactly(const Rows& rows, const uint16_t (&ids)[N]) {
  if (rows.size() != N) return false;
  for (size_t n = 0; n < N; ++n) {
    if (rows[n].id != ids[n]) return false;
  }
  return true;
}
static_assert(HoldsExactly(kQ8Rows, kQ8LayerIds));
static_assert(HoldsExactly(kQ4Rows, kQ4LayerIds));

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
