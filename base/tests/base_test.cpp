#include <cmath>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "base/crc.h"
#include "base/fourcc.h"
#include "base/intrusive_list.h"
#include "base/ring.h"
#include "base/wire.h"

namespace base {
namespace {

// Constant evaluation rejects undefined behaviour, so these also show that there is none.
static_assert(DivideOrZero(7, 0) == 0 && Remainder(7, 0) == 7 && Remainder(-7, 2) == -1);
static_assert(DivideOrZero(INT32_MIN, -1) == INT32_MIN && Remainder(INT32_MIN, -1) == 0);
static_assert(DivideRoundingUp(UINT32_MAX, 2u) == 0x8000'0000);
static_assert(SaturateCast<int32_t>(3e9f) == INT32_MAX && SaturateCast<uint8_t>(-0.5) == 0);
static_assert(SaturateCast<int64_t>(-INFINITY) == INT64_MIN && SaturateCast<int>(NAN) == 0);
static_assert(SaturateCast<int>(-2.9) == -2 && SaturateCast<uint16_t>(-1) == 0);
static_assert(ShiftLeft(1u, 32) == 0 && CeilLog2(1u) == 0 && CeilLog2(5u) == 3);
static_assert(Field{0, 64}.in(UINT64_MAX) == UINT64_MAX && Field{4, 4}.signed_in(0xE0) == -2);
static_assert(Field{4, 4}.with(0xFFFu, 0x12) == 0xF2F);
static_assert(FourCc("STKG") == 0x53544B47 && FourCcText(0x53544B47)[0] == 'S');

TEST(Wire, RecordsArePackedOrderedAndBounded) {
  struct Record {
    uint8_t kind;
    Le<uint32_t> little;
    Be<uint16_t> big;
  };
  std::array<uint8_t, 8> raw{};
  const std::span bytes = std::as_writable_bytes(std::span(raw));

  ASSERT_TRUE(Store(bytes, Record{9, 0x01020304, 0x0506}, 1));
  EXPECT_EQ(raw, (std::array<uint8_t, 8>{0, 9, 4, 3, 2, 1, 5, 6}));
  EXPECT_EQ(Load<Record>(bytes, 1)->big, 0x0506);
  EXPECT_FALSE(Load<Record>(bytes, 2));
  EXPECT_FALSE(Store(bytes, Record{}, UINT64_MAX));
  EXPECT_FALSE(Slice(bytes, 4, UINT64_MAX - 2));
}

TEST(Crc, GivesThePublishedCheckValues) {
  const auto digits = std::as_bytes(std::span(std::string_view("123456789")));
  EXPECT_EQ(Crc8(digits), 0xF4);
  EXPECT_EQ(Crc16(digits, kCrc16ArcStart), 0xBB3D);
  EXPECT_EQ(Crc16(digits.subspan(4), Crc16(digits.first(4), kCrc16ModbusStart)), 0x4B37);
}

TEST(IntrusiveList, SortsStablyAndAllowsRemovalWhileWalking) {
  struct Item {
    int key;
    char name;
    ListLink<Item> link;
  };
  Item items[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {3, 'd'}};
  IntrusiveList<Item, &Item::link> list;
  for (Item& item : items) list.InsertSorted(item, [](auto& a, auto& b) { return a.key < b.key; });

  std::string order;
  for (Item& item : list) {
    order += item.name;
    if (item.key != 2) list.Remove(item);
  }
  EXPECT_EQ(order, "bacd");
  EXPECT_EQ(list.front(), &items[0]);
  EXPECT_EQ(list.back(), &items[2]);
  EXPECT_FALSE(list.Contains(items[3]));
}

TEST(Ring, RefusesOrOverwritesWhenFull) {
  Ring<int, 3> ring;
  for (int i = 1; i <= 5; ++i) ring.PushOverwriting(i);
  EXPECT_FALSE(ring.Push(6));
  std::vector<int> taken;
  while (const auto item = ring.Pop()) taken.push_back(*item);
  EXPECT_EQ(taken, (std::vector{3, 4, 5}));
}

}  // namespace
}  // namespace base
