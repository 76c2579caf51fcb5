/*
 * Checks where records land in a ring of 512 words and when unread words count as lost. A record
 * of n arguments takes n + 1 words, so the tests reach a chosen write position by counting
 * records, and discard brings read up to write.
 */
#include <gtest/gtest.h>

#include "zizov/motion/events/TZLogRing.h"

namespace tz::log {
namespace {

constexpr uint32_t kPad = 0x42, kName = 0x123;

// The arguments are written even when the level is filtered, so begin must return writable words
// in that case too.
void Put(TZLogRing& ring, size_t count, int level = 1) {
  uint32_t* words = ring.begin(count, level, kPad);
  for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint32_t>(i);
  (void)ring.commit(kName);
}

TEST(LogRing, ARecordIsItsArgumentsThenItsHeader) {
  TZLogRing ring;
  Put(ring, 2);
  EXPECT_EQ(ring.write(), 3u);
  EXPECT_EQ(ring.word(0), 0u);
  EXPECT_EQ(ring.word(1), 1u);
  EXPECT_EQ(ring.word(2), (2u << 24) | kName);
}

TEST(LogRing, ARecordThatDoesNotFitStartsAtZeroAfterPadWords) {
  TZLogRing ring;
  // Four words are left and the record needs four, yet it wraps: ending exactly at 512 counts as
  // not fitting.
  for (int i = 0; i < 127; ++i) Put(ring, 3);  // 508 words.
  ring.discard();
  Put(ring, 3);
  EXPECT_EQ(ring.write(), 4u);
  for (uint32_t i = 508; i < 512; ++i) EXPECT_EQ(ring.word(i), kPad);
  EXPECT_FALSE(ring.overflowed());  // read was 508: nothing unread was lost
}

TEST(LogRing, AWrapWithReadAtZeroOverflows) {
  TZLogRing ring;
  // 127 records reach 508; the last wraps onto words 0 to 3, which are still unread.
  for (int i = 0; i < 128; ++i) Put(ring, 3);
  EXPECT_TRUE(ring.overflowed());
}

TEST(LogRing, OverrunningUnreadWordsMovesReadPastTheRecord) {
  TZLogRing ring;
  for (int i = 0; i < 100; ++i) Put(ring, 3);  // write 400
  ring.discard();                              // read 400
  for (int i = 0; i < 28; ++i) Put(ring, 3);   // wraps at 508 to 4
  EXPECT_FALSE(ring.overflowed());
  for (int i = 0; i < 98; ++i) Put(ring, 3);  // write 396
  EXPECT_FALSE(ring.overflowed());
  // Fills 396 to 399 and leaves write equal to read, which is also how a ring stands after
  // discard.
  Put(ring, 3);  // ends on the unread word at 400
  EXPECT_TRUE(ring.overflowed());
  EXPECT_EQ(ring.read(), 400u);
}

TEST(LogRing, AFilteredLevelLeavesTheRingAndClearsOnCommit) {
  TZLogRing ring;
  Put(ring, 1, 3);
  EXPECT_EQ(ring.write(), 0u);
  EXPECT_EQ(ring.word(0), 0xFFFFFFFFu);
  ring.setThreshold(2);
  Put(ring, 1, 2);
  EXPECT_EQ(ring.write(), 2u);
}

TEST(LogRing, UnreadWordsComeInRingOrder) {
  TZLogRing ring;
  for (int i = 0; i < 120; ++i) Put(ring, 3);
  ring.discard();
  for (int i = 0; i < 8; ++i) Put(ring, 3);  // seven fit before 508, the eighth wraps
  const auto pieces = ring.unread();
  // Words 480 to 511: 28 of records and four of padding.
  EXPECT_EQ(pieces[0].size(), 32u);
  EXPECT_EQ(pieces[0].back(), kPad);
  EXPECT_EQ(pieces[1].size(), 4u);
}

}  // namespace
}  // namespace tz::log
