// The ring of fixed-size records: one record of its storage stays free, a full ring refuses or
// drops its oldest, and a run of the oldest records ends at the end of the storage.
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "zizov/SPU/service/CircularBuffer.h"

namespace {

struct Record {
  uint32_t value;
  uint32_t spare;
};

class CircularBufferTest : public testing::Test {
 protected:
  /// Four records, and three bytes that make no fifth.
  std::array<std::byte, 4 * sizeof(Record) + 3> storage{};
  CircularBuffer ring{storage, sizeof(Record)};

  std::byte* Write(uint32_t value, bool overwrite) {
    const Record record{.value = value};
    return ring.write(&record, overwrite);
  }
  uint32_t Read() {
    Record record{};
    ring.read(&record);
    return record.value;
  }
};

TEST_F(CircularBufferTest, HoldsOneRecordLessThanItsStorage) {
  EXPECT_EQ(ring.capacityBytes(), 4 * sizeof(Record));
  for (uint32_t value = 1; value <= 3; ++value) ASSERT_NE(Write(value, false), nullptr);
  EXPECT_EQ(ring.fill(), 3u);
  EXPECT_EQ(Write(4, false), nullptr);
  EXPECT_EQ(ring.fill(), 3u);
  EXPECT_EQ(Read(), 1u);
}

TEST_F(CircularBufferTest, AFullRingDropsItsOldestWhenAllowed) {
  for (uint32_t value = 1; value <= 3; ++value) Write(value, false);
  ASSERT_NE(Write(4, true), nullptr);
  EXPECT_EQ(ring.fill(), 3u);
  EXPECT_EQ(Read(), 2u);
  EXPECT_EQ(Read(), 3u);
  EXPECT_EQ(Read(), 4u);
  EXPECT_TRUE(ring.empty());
}

TEST_F(CircularBufferTest, TheOldestRunStopsAtTheEndOfTheStorage) {
  for (uint32_t value = 1; value <= 3; ++value) Write(value, false);
  ring.skip(2);
  Write(4, false);  // The last slot.
  Write(5, false);  // Wraps to the first.
  EXPECT_EQ(ring.fill(), 3u);
  EXPECT_EQ(ring.oldestRun().size(), 2 * sizeof(Record));
  ring.skip(2);
  EXPECT_EQ(ring.oldestRun().size(), sizeof(Record));
  EXPECT_EQ(Read(), 5u);
  // Skipping more than it holds empties it and no more.
  Write(6, false);
  ring.skip(10);
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(ring.fill(), 0u);
}

TEST(CircularBuffer, WithRecordsOfNoSizeItHoldsNothing) {
  std::array<std::byte, 16> storage{};
  CircularBuffer ring{storage, 0};
  const std::byte record{};
  EXPECT_EQ(ring.write(&record, true), nullptr);
  EXPECT_EQ(ring.fill(), 0u);
}

}  // namespace
