// The time converter against clocks whose relation the test knows: a chip clock at 38.4 MHz that
// runs fast by a set drift, against microseconds.
#include <cstdarg>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zizov/ranging/supervisor/ZerithTimeConverter.h"

namespace zerith {
namespace {

std::vector<std::string> lines;

void Record(uint32_t /*level*/, const char* /*file*/, int /*line*/, const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  lines.emplace_back(line);
}

/// The chip's ticks at `micros` of the hub's time, with the chip's clock `ppm` fast.
uint64_t ChipTicks(double micros, double ppm) {
  return static_cast<uint64_t>(micros * 38.4 * (1 + ppm * 1e-6) + 1'000'000);
}

class TimeConverterTest : public testing::Test {
 protected:
  void SetUp() override {
    lines.clear();
    converter.setLog(Record, false);
  }
  void Pair(double micros) { converter.addPair(ChipTicks(micros, kPpm), uint64_t(micros) + kBase); }

  static constexpr double kPpm = 50;
  static constexpr uint64_t kBase = 7'000'000;
  AOPZerithTimeConverter converter{"RH", AOPZerithTimeConverter::kChipToHub};
};

TEST_F(TimeConverterTest, ConvertsBetweenAndBeyondThePairsBothWays) {
  Pair(0);
  Pair(1'000'000);
  for (const double micros : {250'000.0, 1'000'000.0, 3'900'000.0}) {
    const std::optional<uint64_t> ticks = converter.bToA(uint64_t(micros) + kBase);
    ASSERT_TRUE(ticks.has_value()) << micros;
    EXPECT_NEAR(double(*ticks), double(ChipTicks(micros, kPpm)), 1.0) << micros;
    const std::optional<uint64_t> back = converter.aToB(ChipTicks(micros, kPpm));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(double(*back), micros + kBase, 1.0);
  }
}

TEST_F(TimeConverterTest, ExtrapolatesUpToItsLimitAndNoFurther) {
  Pair(0);
  Pair(1'000'000);
  EXPECT_TRUE(converter.bToA(kBase + 1'000'000 + 3'000'000).has_value());
  EXPECT_FALSE(converter.bToA(kBase + 1'000'000 + 3'000'001).has_value());
  EXPECT_FALSE(converter.bToA(kBase - 3'000'001).has_value()) << "before the older pair too";
  ASSERT_EQ(lines.size(), 1u) << "a failure is logged once until the next pair";
  EXPECT_THAT(lines[0], testing::HasSubstr("t_target"));
  EXPECT_FALSE(converter.bToA(kBase + 9'000'000).has_value());
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(TimeConverterTest, APairThatGoesBackOrJumpsStartsThePairsAfresh) {
  EXPECT_FALSE(converter.aToB(0).has_value()) << "no pairs";
  Pair(1'000'000);
  Pair(2'000'000);
  ASSERT_EQ(converter.pairs(), 2u);
  Pair(1'500'000);
  EXPECT_EQ(converter.pairs(), 1u) << "older than the newest";
  EXPECT_FALSE(converter.bToA(kBase + 1'500'000).has_value());
  EXPECT_THAT(lines.back(), testing::HasSubstr("numTimeSyncEvents_ (1) < 2"));
  Pair(1'600'000);
  EXPECT_EQ(converter.pairs(), 2u);
  Pair(1'600'000 + 10'000'001);
  EXPECT_EQ(converter.pairs(), 1u) << "beyond the jump limit of 10 s";
}

TEST_F(TimeConverterTest, PairsThatDoNotAdvanceInBothClocksConvertNothing) {
  converter.addPair(100, 10);
  converter.addPair(100, 20);  // the same chip time: no slope
  EXPECT_FALSE(converter.aToB(100).has_value());
  EXPECT_FALSE(converter.bToA(15).has_value());
  EXPECT_THAT(lines,
              testing::ElementsAre("RH t2 (100) <= t1 (100) || ...", "... RH s2 (20) <= s1 (10)"));
}

TEST_F(TimeConverterTest, TheDebugFlagLogsEachPairWithTheTwoItFollows) {
  converter.setLog(Record, true);
  converter.addPair(100, 10);
  converter.addPair(200, 20);
  converter.addPair(300, 30);
  EXPECT_THAT(
      lines,
      testing::ElementsAre(
          "addTimeSyncEvent: RH t_a 100 t_b 10", "addTimeSyncEvent: RH num 0",
          "addTimeSyncEvent: RH mrt_a 0 mrt_t 0", "addTimeSyncEvent: RH prt_a 0 prt_t 0",
          "addTimeSyncEvent: RH t_a 200 t_b 20", "addTimeSyncEvent: RH num 1",
          "addTimeSyncEvent: RH mrt_a 100 mrt_t 10", "addTimeSyncEvent: RH prt_a 0 prt_t 0",
          "addTimeSyncEvent: RH t_a 300 t_b 30", "addTimeSyncEvent: RH num 2",
          "addTimeSyncEvent: RH mrt_a 200 mrt_t 20", "addTimeSyncEvent: RH prt_a 100 prt_t 10"));
}

TEST(ChipTimeHelpers, RoundHalvesAwayFromZero) {
  EXPECT_EQ(MicrosToChipTicks(10), 384u);
  EXPECT_EQ(MicrosToChipTicks(1), 38u);   // 38.4
  EXPECT_EQ(MicrosToChipTicks(5), 192u);  // 192.0
  EXPECT_EQ(MicrosToChipTicks(125), 4800u);
  EXPECT_EQ(BluetoothClockToMicros(0x10000001, 0), 313u) << "312.5, the top bits masked";
  EXPECT_EQ(BluetoothClockToMicros(2, 100), 725u);
}

}  // namespace
}  // namespace zerith
