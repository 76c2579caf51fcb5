// The core capture filter's common command processor: parked commands wait for the trigger and
// then run in posting order; a full queue or an empty pool drops a command and gives its entry
// back; an unknown code takes no entry; a command that keeps its sender is acknowledged by its
// handler, or at once when it is dropped.
#include "q6isp/filters/IC/core_common_queue.h"

#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using q6isp::core_cmd::CommonCommandQueue;
using Result = CommonCommandQueue::eResult;

/// The framework's tokens, numbered as the fake hands them out.
struct TokenBits {
  uint8_t slot;
  uint32_t generation;
};
static_assert(sizeof(TokenBits) == sizeof(vrn::CmdToken));

class FakeAcknowledger final : public q6isp::core_cmd::CommandAcknowledger {
 public:
  vrn::CmdToken Defer() override { return std::bit_cast<vrn::CmdToken>(TokenBits{1, ++issued}); }
  void Acknowledge(vrn::CmdToken token) override {
    acknowledged.push_back(std::bit_cast<TokenBits>(token).generation);
  }
  uint32_t issued = 0;
  std::vector<uint32_t> acknowledged;
};

/// What the handlers saw: each command's code and its argument word, in the order they ran.
struct Log {
  std::vector<int> codes;
  std::vector<uint32_t> words;
  CommonCommandQueue* queue = nullptr;
  FakeAcknowledger* acknowledger = nullptr;
  int nested = 0;                     ///< Apply-now commands the nesting handler still submits.
  std::vector<Result> nestedResults;  ///< Innermost first.
};
Log* gLog = nullptr;

void Record(void*, int code, size_t, const void* payload) {
  uint32_t word = 0;
  std::memcpy(&word, static_cast<const std::byte*>(payload) + 16, sizeof(word));
  gLog->codes.push_back(code);
  gLog->words.push_back(word);
}
/// Acknowledges its held sender, as StreamingModeSet's handler does.
void RecordAndAcknowledge(void* owner, int code, size_t length, const void* payload) {
  Record(owner, code, length, payload);
  CommonCommandQueue::Acknowledge(payload, *gLog->acknowledger);
}
void Nothing(void*, int, size_t, const void*) {}

struct Command {
  std::byte area[q6isp::core_cmd::kPayloadRoom] = {};
  Command(bool applyNow, uint32_t word) {
    area[q6isp::core_cmd::kApplyNowOffset] = std::byte{applyNow ? uint8_t{1} : uint8_t{0}};
    std::memcpy(area + 16, &word, sizeof(word));
  }
};

/// While it runs it holds its entry and submits the next apply-now command.
void Nesting(void* owner, int code, size_t length, const void* payload) {
  Record(owner, code, length, payload);
  if (gLog->nested-- <= 0) return;
  const Command next(true, gLog->nested);
  gLog->nestedResults.push_back(
      gLog->queue->Submit(18, sizeof(next.area), next.area, &Nesting, *gLog->acknowledger));
}

class CoreCommonQueue : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queues_.Create(nullptr));
    log_.queue = &queue_;
    log_.acknowledger = &acknowledger_;
    gLog = &log_;
  }
  void TearDown() override { gLog = nullptr; }

  Result Submit(int code, bool applyNow, uint32_t word,
                q6isp::core_cmd::CommonHandler handler = &Record) {
    const Command command(applyNow, word);
    return queue_.Submit(code, sizeof(command.area), command.area, handler, acknowledger_);
  }

  q6isp::capture::CaptureCommandQueue queues_;
  CommonCommandQueue queue_{queues_, nullptr};
  FakeAcknowledger acknowledger_;
  Log log_;
};

TEST_F(CoreCommonQueue, ParkedCommandsRunInOrderAtTheTrigger) {
  EXPECT_EQ(Submit(18, false, 10'000), Result::kTaken);
  EXPECT_EQ(Submit(21, false, 512), Result::kTaken);
  EXPECT_EQ(Submit(23, true, 256), Result::kTaken);  // Apply-now: at once.
  EXPECT_EQ(log_.codes, (std::vector<int>{23}));
  EXPECT_EQ(queue_.Parked(), 2u);
  EXPECT_EQ(Submit(0, false, 0, &Nothing), Result::kTaken);
  EXPECT_EQ(log_.codes, (std::vector<int>{23, 18, 21}));
  EXPECT_EQ(log_.words, (std::vector<uint32_t>{256, 10'000, 512}));
  EXPECT_EQ(queue_.Parked(), 0u);
  EXPECT_EQ(queue_.FreeEntries(), 12u);
}

TEST_F(CoreCommonQueue, TheNinthParkedIsDroppedAndItsEntryReturns) {
  for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(Submit(18, false, n), Result::kTaken);
  EXPECT_EQ(Submit(18, false, 8), Result::kDropped);
  EXPECT_EQ(queue_.FreeEntries(), 4u);
  EXPECT_EQ(Submit(0, false, 0, &Nothing), Result::kTaken);
  EXPECT_EQ(log_.words, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(queue_.FreeEntries(), 12u);
}

TEST_F(CoreCommonQueue, AnEmptyPoolDropsWithoutHandingAnEntryOutTwice) {
  // Eight parked, then an apply-now chain whose handlers each hold their entry while the next is
  // submitted: the fifth of the chain finds the pool empty.
  for (uint32_t n = 0; n < 8; ++n) ASSERT_EQ(Submit(18, false, n), Result::kTaken);
  log_.nested = 4;
  EXPECT_EQ(Submit(18, true, 100, &Nesting), Result::kTaken);
  EXPECT_EQ(log_.nestedResults, (std::vector<Result>{Result::kNoEntry, Result::kTaken,
                                                     Result::kTaken, Result::kTaken}));
  EXPECT_EQ(log_.codes.size(), 4u);  // 100, then 3, 2, 1: the one with 0 was never taken.
  EXPECT_EQ(queue_.FreeEntries(), 4u);
  EXPECT_EQ(queue_.Parked(), 8u);
}

TEST_F(CoreCommonQueue, AnUnknownCodeTakesNoEntry) {
  EXPECT_EQ(Submit(44, true, 1, nullptr), Result::kUnknown);
  EXPECT_TRUE(log_.codes.empty());
  EXPECT_EQ(queue_.FreeEntries(), 12u);
}

TEST_F(CoreCommonQueue, AHeldSenderIsReleasedByItsHandlerOrWhenDropped) {
  // Parked StreamingModeSet: deferred now, acknowledged when the trigger runs it.
  EXPECT_EQ(Submit(16, false, 4, &RecordAndAcknowledge), Result::kTaken);
  EXPECT_EQ(acknowledger_.issued, 1u);
  EXPECT_TRUE(acknowledger_.acknowledged.empty());
  EXPECT_EQ(Submit(0, false, 0, &Nothing), Result::kTaken);
  EXPECT_EQ(acknowledger_.acknowledged, (std::vector<uint32_t>{1}));
  // A CapturePrepare that finds the parked queue full is acknowledged at once.
  for (uint32_t n = 0; n < 8; ++n) ASSERT_EQ(Submit(18, false, n), Result::kTaken);
  EXPECT_EQ(Submit(166, false, 0, &RecordAndAcknowledge), Result::kDropped);
  EXPECT_EQ(acknowledger_.acknowledged, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(queue_.FreeEntries(), 4u);
}

}  // namespace
