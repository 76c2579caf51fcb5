// The deferred commands' records and paths: a record is free, current or queued; a full pool or a
// full ready queue gives every record back; a trigger moves the pending records in order.
#include "q6isp/filters/IC/command_queue.h"

#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/command_paths.h"

namespace {

using q6isp::capture::CaptureCommandQueue;

// Plain globals, because the handler is a bare function pointer. The codes are not cleared between
// tests, so check the run count before reading them.
std::array<int, 16> ran{};
size_t runs = 0;

// The index wraps at 16 while the count keeps growing, so extra runs overwrite old codes but still
// show in the count.
void Record(void*, int code, size_t, const void*) { ran[runs++ % ran.size()] = code; }

class CommandQueueTest : public testing::Test {
 protected:
  CommandQueueTest() {
    runs = 0;
    // EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(queue.Create(this));
  }

  // Takes a record with 24 zero bytes of arguments, so that the code alone tells the records
  // apart. Null once the pool is empty.
  sEntry* Take(int code) {
    const std::array<std::byte, 24> arguments{};
    return queue.Take(code, arguments.size(), arguments.data(), &Record);
  }

  size_t Free() const { return queue.Pool()->AvailableGet(); }

  CaptureCommandQueue queue;
};

TEST_F(CommandQueueTest, TakenRecordCarriesTheCommandAndBecomesCurrent) {
  std::array<std::byte, 40> arguments{};
  arguments[8] = std::byte{1};  // The apply-now flag.
  arguments[16] = std::byte{0x64};
  sEntry* record = queue.Take(18, arguments.size(), arguments.data(), &Record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(queue.Current(), record);
  EXPECT_EQ(record->type, eCListMsgCmdType::kCommand);
  EXPECT_EQ(record->command.kind, 18);
  EXPECT_EQ(record->command.length, 40U);
  EXPECT_EQ(record->command.arguments[8], std::byte{1});
  EXPECT_EQ(record->command.arguments[16], std::byte{0x64});
  // One byte past the 40 that were copied: the rest of the argument room reads zero.
  EXPECT_EQ(record->command.arguments[40], std::byte{0});
  queue.Return(record);
  EXPECT_EQ(queue.Current(), nullptr);
  EXPECT_EQ(Free(), 12U);
}

TEST_F(CommandQueueTest, TwelveRecordsThenNone) {
  // No record is returned here, so the thirteenth take finds the pool empty.
  for (int n = 0; n < CaptureCommandQueue::kRecordCount; ++n) ASSERT_NE(Take(18), nullptr) << n;
  EXPECT_EQ(Take(18), nullptr);
}

TEST_F(CommandQueueTest, TriggerMovesPendingInOrderAndRunsThem) {
  for (const int code : {18, 21, 24}) ASSERT_EQ(queue.Pending()->Put(Take(code)), 0);
  EXPECT_EQ(queue.MovePendingToReady(), 0);
  EXPECT_EQ(queue.Pending()->CountGet(), 0U);
  // One call runs all three commands and gives their records back to the pool, which is why 12 are
  // free below.
  queue.Ready()->ProcessCmd();
  ASSERT_EQ(runs, 3U);
  EXPECT_EQ(ran[0], 18);
  EXPECT_EQ(ran[1], 21);
  EXPECT_EQ(ran[2], 24);
  EXPECT_EQ(Free(), 12U);
}

TEST_F(CommandQueueTest, MoveIntoAFullReadyQueueReturnsTheRecordThatDidNotFit) {
  // Fills the ready queue to its depth of 8; with the two pending records below, 10 of the 12 are
  // taken.
  for (size_t n = 0; n < CaptureCommandQueue::kQueueDepth; ++n) {
    ASSERT_EQ(queue.Ready()->Put(Take(21)), 0);
  }
  ASSERT_EQ(queue.Pending()->Put(Take(16)), 0);
  ASSERT_EQ(queue.Pending()->Put(Take(24)), 0);
  // The dropped record is reported before it is free, so a held poster can be released.
  struct Dropped {
    // Stays −1 if the callback is never called.
    int code = -1;
    size_t freeThen = 0;
    CPool* pool = nullptr;
  } dropped{.pool = queue.Pool()};
  // The move stops at the first record that does not fit: 16 is dropped and 24 stays pending.
  EXPECT_EQ(queue.MovePendingToReady(
                [](void* context, const sEntry& record) {
                  auto& d = *static_cast<Dropped*>(context);
                  d.code = record.command.kind;
                  d.freeThen = d.pool->AvailableGet();
                },
                &dropped),
            -1);
  EXPECT_EQ(dropped.code, 16);
  // Still 2 free inside the callback. Had the record gone back first, this would be 3, the count
  // after the move.
  EXPECT_EQ(dropped.freeThen, 12U - 10U);
  // Eight ready, one still pending; the one that met the full queue is free again.
  EXPECT_EQ(queue.Ready()->CountGet(), 8U);
  EXPECT_EQ(queue.Pending()->CountGet(), 1U);
  EXPECT_EQ(Free(), 12U - 9U);
}

TEST(CommandPathsTest, DeferredAndDirectCodes) {
  struct Case {
    int code;
    bool deferred;
  };
  constexpr Case kCases[] = {
      {0, true},    {1, true},    {2, false},   {3, false},   {4, true},   {9, false},
      {16, true},   {17, false},  {18, true},   {28, false},  {96, true},  {99, false},
      {166, true},  {178, true},  {183, false}, {195, false}, {196, true}, {208, true},
      {213, false}, {214, false}, {215, true},  {-1, true},
  };
  for (const Case& c : kCases) EXPECT_EQ(q6isp::capture::IsDeferred(c.code), c.deferred) << c.code;
  // Being deferred is not enough to hold the acknowledgement: 16, 166 and 18 are all deferred, yet
  // 18 does not hold it. Code 16 is also the one dropped in the full-queue test, where the
  // callback has to see it.
  EXPECT_TRUE(q6isp::capture::HoldsAcknowledgement(16));
  EXPECT_TRUE(q6isp::capture::HoldsAcknowledgement(166));
  EXPECT_FALSE(q6isp::capture::HoldsAcknowledgement(18));
}

}  // namespace
