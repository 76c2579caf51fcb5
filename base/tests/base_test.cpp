#include <bit>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "base/crc.h"
#include "base/float_math.h"
#include "base/fourcc.h"
#include "base/intrusive_list.h"
#include "base/lanes.h"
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
static_assert(DivideOrZero(1.0f, 0.0f) == 0 && DivideOrZero(-1.0, -0.0) == 0);
static_assert(DivideOrZero(3.0f, 2.0) == 1.5 && DivideOrZero(INFINITY, 2.0f) == INFINITY);
// Nine days of a 24 MHz count in microseconds: the plain product would have wrapped after 8.9.
static_assert(MultiplyDivide(9ull * 86'400 * 24'000'000 + 23, 1'000'000, 24'000'000) ==
              9ull * 86'400'000'000);
static_assert(MultiplyDivide(UINT64_MAX, 1, 1) == UINT64_MAX && MultiplyDivide(5, 7, 0) == 0);
static_assert(MultiplyDivide(7, 1'000, 3) == 2333);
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

TEST(Rounding, EachRuleRoundsAndSaturatesAsNamed) {
  // The sum of the second rule is rounded as the floating-point expression is: just below a half
  // gives 1.
  struct Case {
    double value;
    int away, plus_half, clamped;  // The last clamped to [-10, 10].
  };
  constexpr Case kCases[] = {
      {2.5, 3, 3, 3},
      {-2.5, -3, -2, -3},
      {2.4999, 2, 2, 2},
      {-2.7, -3, -2, -3},
      {0.49999999999999994, 0, 1, 0},
      {-0.5, -1, 0, -1},
      {12.5, 13, 13, 10},
      {-1e300, INT32_MIN, INT32_MIN, -10},
      {NAN, 0, 0, 0},
      {4503599627370497.0, INT32_MAX, INT32_MAX, 10},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RoundHalfAwayFromZero<int32_t>(c.value), c.away) << c.value;
    EXPECT_EQ(RoundPlusHalf<int32_t>(c.value), c.plus_half) << c.value;
    EXPECT_EQ((RoundNearestClamped<int32_t>(c.value, -10.0, 10.0)), c.clamped) << c.value;
  }
  // Whole floats beyond 2^23, where adding a half would round to the next even value.
  EXPECT_EQ(RoundHalfAwayFromZero<int32_t>(8388609.0f), 8388609);
  EXPECT_EQ(RoundHalfAwayFromZero<int64_t>(-8388609.0f), -8388609);
  EXPECT_EQ(RoundHalfAwayFromZero<uint8_t>(255.5f), 255);
  EXPECT_EQ((RoundNearestClamped<int16_t>(70000.0f, 0.0f, 65535.0f)), INT16_MAX);
}

// Against the host's double functions rounded once to float, over every 997th float of either sign
// (the angles below 2^20 pi/2, where the reduction is exact). Two cosines that the two ports' C
// libraries gave one ulp apart, from a lens controller's design, are among the fixed cases.
TEST(FloatMath, EachFunctionRoundsTheDoubleResultOnce) {
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  const auto of = [](uint32_t b) { return std::bit_cast<float>(b); };
  EXPECT_EQ(bits(CosFloat(of(0x3ef06f65))), 0x3f6449b1u);
  EXPECT_EQ(bits(CosFloat(of(0x3f006d96))), 0x3f6074a2u);
  EXPECT_EQ(bits(SinFloat(of(0x3f006d96))), 0x3ef63785u);
  EXPECT_EQ(bits(SinFloat(-0.0f)), 0x80000000u);
  EXPECT_EQ(bits(TanFloat(-0.0f)), 0x80000000u);
  EXPECT_EQ(ExpFloat(0.0f), 1.0f);
  EXPECT_EQ(ExpFloat(89.0f), INFINITY);
  EXPECT_EQ(ExpFloat(-104.5f), 0.0f);
  EXPECT_EQ(ExpFloat(-INFINITY), 0.0f);
  EXPECT_GT(ExpFloat(-100.0f), 0.0f);  // a subnormal
  for (const float v : {NAN, INFINITY, -INFINITY}) {
    EXPECT_TRUE(std::isnan(SinFloat(v)) && std::isnan(CosFloat(v)) && std::isnan(TanFloat(v)));
  }
  EXPECT_TRUE(std::isnan(ExpFloat(NAN)));
  unsigned wrong = 0;
  for (uint32_t b = 0; b < 0x7f800000u; b += 997) {
    for (const float x : {of(b), -of(b)}) {
      const double t = std::tan(double{x});
      if (const double e = std::exp(double{x}); e <= FLT_MAX || std::isinf(e)) {
        wrong += bits(ExpFloat(x)) != bits(static_cast<float>(e));
      }
      if (std::abs(x) > 1.6e6f) continue;
      wrong += bits(SinFloat(x)) != bits(static_cast<float>(std::sin(double{x})));
      wrong += bits(CosFloat(x)) != bits(static_cast<float>(std::cos(double{x})));
      if (std::abs(t) < 3e38) wrong += bits(TanFloat(x)) != bits(static_cast<float>(t));
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(Lanes, IntegerOperationsSaturateOrWrapAsTheInstructionsDo) {
  using namespace lanes;
  const I16x8 a{{INT16_MIN, INT16_MIN, 16384, -16384, 3, INT16_MAX, -1, 0}};
  const I16x8 b{{INT16_MIN, INT16_MAX, 16384, 16384, -7, INT16_MAX, -1, 5}};
  EXPECT_EQ(SaturatingDoublingHighHalf(a, b),
            (I16x8{{INT16_MAX, -32767, 8192, -8192, -1, 32766, 0, 0}}));
  EXPECT_EQ(SaturatingShiftLeft<4>(a),
            (I16x8{{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MIN, 48, INT16_MAX, -16, 0}}));
  EXPECT_EQ(SaturatingShiftLeft<4>(U16x8{{4095, 4096, 1, 0, 65535, 100, 2048, 4097}}),
            (U16x8{{65520, 65535, 16, 0, 65535, 1600, 32768, 65535}}));
  EXPECT_EQ(Add(a, b), (I16x8{{0, -1, INT16_MIN, 0, -4, -2, -2, 5}}));
  EXPECT_EQ(Abs(a), (I16x8{{INT16_MIN, INT16_MIN, 16384, 16384, 3, INT16_MAX, 1, 0}}));
  EXPECT_EQ(ShiftRight<2>(a), (I16x8{{-8192, -8192, 4096, -4096, 0, 8191, -1, 0}}));
  EXPECT_EQ(Select(Greater(a, b), a, b), Max(a, b));
  EXPECT_EQ(Sum(U16x8::Splat(40000)), static_cast<uint16_t>(320000 % 65536));
  EXPECT_EQ(MultiplyWide(a, b)[0], 1 << 30);
  EXPECT_EQ(MultiplyWide(U16x8::Splat(65535), U16x8::Splat(65535))[7], 65535u * 65535u);
  std::array<uint16_t, 24> words;
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i);
  const auto [first, second, third] = LoadInterleaved<3>(words.data());
  EXPECT_EQ(first, (U16x8{{0, 3, 6, 9, 12, 15, 18, 21}}));
  EXPECT_EQ(third, (U16x8{{2, 5, 8, 11, 14, 17, 20, 23}}));
  EXPECT_EQ(BitXor(second, U16x8::Splat(1)), (U16x8{{0, 5, 6, 11, 12, 17, 18, 23}}));
}

/// The architecture's definition of the estimate's table, step by step: for a scaled operand a in
/// [128, 512) the 9-bit estimate, and the 8 bits of it that the result keeps.
uint32_t DefinedEstimate(uint32_t a) {
  a = a < 256 ? a * 2 + 1 : ((a >> 1) << 1) * 2 + 2;
  uint32_t b = 512;
  while (uint64_t{a} * (b + 1) * (b + 1) < (uint64_t{1} << 28)) ++b;
  return ((b + 1) / 2) & 0xFF;
}

TEST(Lanes, ReciprocalSquareRootEstimateFollowsTheDefinitionForEveryOperand) {
  // Every scaled operand is reached from 1 <= x < 4: an even exponent gives 256 + the top eight
  // fraction bits, an odd one 128 + the top seven.
  for (uint32_t a = 128; a < 512; ++a) {
    const uint32_t exponent = a >= 256 ? 128 : 127;
    const uint32_t fraction = a >= 256 ? (a - 256) << 15 : (a - 128) << 16;
    const auto x = std::bit_cast<float>(exponent << 23 | fraction | 0x1234);
    const uint32_t bits = std::bit_cast<uint32_t>(lanes::portable::RecipSqrtEstimate(x));
    EXPECT_EQ((bits >> 15) & 0xFF, DefinedEstimate(a)) << a;
  }
}

TEST(Lanes, ReciprocalSquareRootEstimateIsTheArchitecturesTable) {
  using lanes::portable::RecipSqrtEstimate;
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(RecipSqrtEstimate(x)); };
  EXPECT_EQ(bits(1.0f), 0x3F7F8000u);  // 0.998046875
  EXPECT_EQ(bits(4.0f), 0x3EFF8000u);  // 0.4990234375
  EXPECT_EQ(RecipSqrtEstimate(2.0f), 0.705078125f);
  EXPECT_EQ(bits(0.0f), 0x7F800000u);
  EXPECT_EQ(bits(-0.0f), 0xFF800000u);
  EXPECT_EQ(RecipSqrtEstimate(INFINITY), 0.0f);
  EXPECT_TRUE(std::isnan(RecipSqrtEstimate(-1.0f)) && std::isnan(RecipSqrtEstimate(NAN)));
  // A negative operand gives the default NaN; a NaN operand comes back itself, made quiet, sign
  // and payload kept.
  EXPECT_EQ(bits(-1.0f), 0x7FC00000u);
  EXPECT_EQ(bits(std::bit_cast<float>(0xFF800001u)), 0xFFC00001u);
  EXPECT_EQ(bits(std::bit_cast<float>(0x7FC01234u)), 0x7FC01234u);
  // A subnormal is normalised first: 2^-140 has the estimate of 2^-140, about 2^70.
  EXPECT_NEAR(RecipSqrtEstimate(std::ldexp(1.0f, -140)), std::ldexp(1.0f, 70), 0.003 * 0x1p70);
  // One refinement step comes within 0.5 % of the root over a span of magnitudes.
  for (float x = 1e-3f; x < 1e9f; x *= 1.7f) {
    const float e = RecipSqrtEstimate(x);
    const float refined = e * lanes::portable::RecipSqrtStep(x * e, e);
    EXPECT_NEAR(x * refined, std::sqrt(x), 1e-4 * std::sqrt(x)) << x;
  }
}

}  // namespace
}  // namespace base
