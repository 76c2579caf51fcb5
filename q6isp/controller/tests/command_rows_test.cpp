// The one dispatcher of the channel-command layers, over a table of recording rows: lookup by id,
// the least length, the channel check of rows that need the channel, the offered check, the trace
// line and the fall-through to the next layer.
#include "q6isp/controller/command_rows.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/controller/channel_info.h"
#include "vrn/os/os.h"

// The test runs on no task.
bool os::InInterrupt() { return false; }

namespace {

using namespace q6isp::controller;
using q6isp::wire::sCIspControllerCmdHdrCh;

/// A layer's controller as the dispatcher sees it, recording what reaches it.
struct Recorder {
  sDSCChannelInfo channels[2] = {};
  std::vector<std::string> calls;
  mutable std::vector<std::string> lines;
  bool offer = true;

  sDSCChannelInfo* ChannelInfoGet(size_t channel) {
    return channel < 2 ? &channels[channel] : nullptr;
  }
  const char* NameGet() const { return "MSC"; }
  int DbgLevelGet() const { return 0; }
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) const {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    lines.emplace_back(text);
  }
};

struct WordRecord {
  sCIspControllerCmdHdrCh header;
  base::Le<uint32_t> value;
};

int Plain(Recorder& self, CommandCall& call) {
  self.calls.push_back("plain ch " + std::to_string(call.info->channel) + " value " +
                       std::to_string(call.Copy<WordRecord>().value.get()));
  call.As<WordRecord>().value = 77;  // the reply, in place
  return 0;
}
int Failing(Recorder& self, CommandCall&) {
  self.calls.emplace_back("failing");
  return 5;
}
int Bus(Recorder& self, CommandCall& call) {
  self.calls.push_back("bus " + std::to_string(call.channel) + " info " +
                       (call.info == nullptr ? "none" : "some"));
  return 0;
}
int Valued(Recorder& self, CommandCall& call) {
  self.calls.emplace_back("valued");
  const int result = call.Copy<WordRecord>().value.get() == 0 ? -1 : 0;
  Line(self, call, result, call.Copy<WordRecord>().value.get());
  return result;
}
int Quiet(Recorder& self, CommandCall& call) {
  self.calls.emplace_back("quiet");
  call.Untraced();
  return -1;
}
bool Offered(Recorder& self, CommandCall&) { return self.offer; }

using TestRow = CommandRow<Recorder>;

// Two families, each in id order, joined as a layer joins them.
constexpr std::array<TestRow, 3> kFamilyB{
    Row<WordRecord, Recorder>(0x0300, &Valued, "[%s] CH = 0x%x   Valued [%u] %s\n"),
    Row<WordRecord, Recorder>(0x0301, &Quiet, "[%s] CH = 0x%x   Quiet %s\n"),
    FixedRow<Recorder, kFailed>(0xC104),
};
constexpr std::array<TestRow, 4> kFamilyA{
    Row<sCIspControllerCmdHdrCh, Recorder>(0x010B, &Bus, nullptr, RowNeeds::kRecordOnly),
    Row<WordRecord, Recorder>(0x0105, &Plain, "[%s] CH = 0x%x   Plain %s\n"),
    Row<WordRecord, Recorder>(0x0200, &Failing, "[%s] CH = 0x%x   Failing %s\n"),
    FixedRow<Recorder, kDone>(0x0112),
};
constexpr auto kRows = JoinSortedRows(kFamilyB, kFamilyA);
static_assert(RowsSortedUnique(kRows));
static_assert(!RowsSortedUnique(kFamilyA), "a family written out of order is caught");
static_assert(sizeof(TestRow) <= 32);

struct Case {
  const char* what;
  uint16_t id;
  uint32_t length;
  uint32_t word;
  uint32_t value;
  int result;
  const char* call;  ///< What the row recorded; "" for none.
  const char* line;  ///< The trace line; "" for none.
  bool next;         ///< Reached the next layer.
};

class DispatchTest : public testing::Test {
 protected:
  int Run(const Case& c) {
    WordRecord record{};
    record.header.header.id = c.id;
    record.header.header.host_word = 0xABCD;
    record.header.channel = c.word;
    record.value = c.value;
    uint32_t reply = 99;
    detail_ = 3;  // left over from an earlier command
    next_ = false;
    const ChannelCommandArgs args{&record.header.header, c.length, &reply, &detail_};
    const CommandLayer<Recorder> layer{.rows = kRows, .logSource = "test", .offered = &Offered};
    const int result = Dispatch(self_, layer, args, [&] {
      next_ = true;
      return 1234;
    });
    reply_ = reply;
    stored_ = record.value;
    return result;
  }

  Recorder self_;
  uint32_t detail_ = 0;
  uint32_t reply_ = 0;
  uint32_t stored_ = 0;
  bool next_ = false;
};

TEST_F(DispatchTest, ServesEachRowAsItsKindAsks) {
  self_.channels[0].channel = 0;
  self_.channels[1].channel = 1;
  const Case cases[] = {
      {"plain row, line without failure", 0x0105, 16, 1, 5, 0, "plain ch 1 value 5",
       "[MSC] CH = 0x1   Plain \n", false},
      {"whole word printed, low half indexes", 0x0105, 16, 0x80030001, 6, 0, "plain ch 1 value 6",
       "[MSC] CH = 0x80030001   Plain \n", false},
      {"a failing handler's result passes on", 0x0200, 16, 0, 0, 5, "failing",
       "[MSC] CH = 0x0   Failing --- FAILED!!!\n", false},
      {"values printed by the handler", 0x0300, 16, 0, 9, 0, "valued",
       "[MSC] CH = 0x0   Valued [9] \n", false},
      {"valued line on failure", 0x0300, 16, 0, 0, -1, "valued",
       "[MSC] CH = 0x0   Valued [0] --- FAILED!!!\n", false},
      {"a handler that withholds its line", 0x0301, 16, 0, 0, -1, "quiet", "", false},
      {"fixed done", 0x0112, 8, 0, 0, 0, "", "", false},
      {"fixed failed", 0xC104, 12, 0, 0, -1, "", "", false},
      {"no row: the next layer", 0x0C00, 16, 0, 0, 1234, "", "", true},
      {"short record: nothing done", 0x0105, 15, 0, 0, -1, "", "", false},
      {"shorter than the channel word", 0x0105, 10, 0, 0, -1, "", "", false},
      {"channel at the count", 0x0105, 16, 2, 0, -1, "", "", false},
      {"channel far above, masked below", 0x0105, 16, 0x0001000F, 0, -1, "", "", false},
      {"bus row: index beyond the channels", 0x010B, 12, 15, 0, 0, "bus 15 info none", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    self_.calls.clear();
    self_.lines.clear();
    EXPECT_EQ(Run(c), c.result);
    EXPECT_EQ(next_, c.next);
    EXPECT_EQ(detail_, 0u);
    EXPECT_EQ(reply_, 99u) << "the reply length is the caller's";
    if (*c.call == '\0') {
      EXPECT_TRUE(self_.calls.empty());
    } else {
      ASSERT_EQ(self_.calls.size(), 1u);
      EXPECT_EQ(self_.calls[0], c.call);
    }
    if (*c.line == '\0') {
      EXPECT_TRUE(self_.lines.empty());
    } else {
      ASSERT_EQ(self_.lines.size(), 1u);
      EXPECT_EQ(self_.lines[0], c.line);
    }
  }
}

TEST_F(DispatchTest, WritesTheReplyIntoTheRecord) {
  EXPECT_EQ(Run({"", 0x0105, 16, 0, 5, 0, "", "", false}), 0);
  EXPECT_EQ(stored_, 77u);
}

TEST_F(DispatchTest, ACommandTheChannelDoesNotOfferIsDoneUntouched) {
  self_.offer = false;
  EXPECT_EQ(Run({"", 0x0200, 16, 0, 0, 0, "", "", false}), 0);
  EXPECT_TRUE(self_.calls.empty());
  EXPECT_TRUE(self_.lines.empty());
  // The bus rows form no channel record, so nothing is asked of it.
  EXPECT_EQ(Run({"", 0x010B, 12, 3, 0, 0, "", "", false}), 0);
  EXPECT_EQ(self_.calls.size(), 1u);
}

// Three layers over the one dispatcher, as the Q8, Q4 and base layers stand: each answers its own
// rows and passes every other id down with the same record, length and words.
int Answer(Recorder& self, CommandCall& call) {
  self.calls.push_back(std::to_string(call.id));
  return 0;
}
// Each layer's table is joined and sorted as the layers' own are.
constexpr auto kOuter = JoinSortedRows(
    std::array<TestRow, 2>{FixedRow<Recorder, kFailed>(0x1004), FixedRow<Recorder, kDone>(0x1000)});
constexpr auto kMiddle = JoinSortedRows(std::array<TestRow, 4>{
    FixedRow<Recorder, kFailed>(0x1000), FixedRow<Recorder, kFailed>(0xC104),
    FixedRow<Recorder, kDone>(0xC117), Row<WordRecord, Recorder>(0x0810, &Answer, nullptr)});
constexpr auto kInner = JoinSortedRows(std::array<TestRow, 2>{
    FixedRow<Recorder, kDone>(0x0112), Row<WordRecord, Recorder>(0x0A31, &Answer, nullptr)});
static_assert(RowsSortedUnique(kOuter) && RowsSortedUnique(kMiddle) && RowsSortedUnique(kInner));

struct Layers {
  Recorder self;
  std::vector<std::string> path;
  int Run(uint16_t id, uint32_t length) {
    WordRecord record{};
    record.header.header.id = id;
    uint32_t reply = length;
    uint32_t detail = 7;
    const ChannelCommandArgs args{&record.header.header, length, &reply, &detail};
    const CommandLayer<Recorder> outer{.rows = kOuter, .logSource = "q8"};
    const CommandLayer<Recorder> middle{.rows = kMiddle, .logSource = "q4"};
    const CommandLayer<Recorder> inner{.rows = kInner, .logSource = "base"};
    return Dispatch(self, outer, args, [&] {
      path.emplace_back("q4");
      return Dispatch(self, middle, args, [&] {
        path.emplace_back("base");
        return Dispatch(self, inner, args, [&] {
          path.emplace_back("unknown");
          return kFailed;
        });
      });
    });
  }
};

TEST(ThreeLayers, AnswerAtTheFirstLayerThatHasTheRow) {
  struct Expected {
    uint16_t id;
    uint32_t length;
    int result;
    const char* path;  ///< The layers passed below the outer one.
    bool called;
  };
  const Expected cases[] = {
      {0x1004, 16, -1, "", false},        // the outer layer answers
      {0x1000, 16, 0, "", false},         // ... though the middle one would reject it
      {0xC104, 16, -1, "q4", false},      // the middle one rejects
      {0xC117, 16, 0, "q4", false},       // ... or accepts without action
      {0x0A31, 16, 0, "q4 base", true},   // the base layer serves it
      {0x0112, 16, 0, "q4 base", false},  // a fixed answer of the base
      {0x0C00, 16, -1, "q4 base unknown", false},
      {0x0810, 12, -1, "q4", false},  // too short for its row: nothing called
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.id);
    Layers layers;
    EXPECT_EQ(layers.Run(e.id, e.length), e.result);
    std::string path;
    for (const std::string& layer : layers.path) path += (path.empty() ? "" : " ") + layer;
    EXPECT_EQ(path, e.path);
    EXPECT_EQ(!layers.self.calls.empty(), e.called);
  }
}

/// The binary search finds what a scan of the table finds, for every id.
TEST(FindRow, AnswersAsALinearScan) {
  std::vector<TestRow> rows;
  for (uint32_t id = 0x0100; id < 0xD000; id += 37) rows.push_back({.id = uint16_t(id)});
  const std::span<const TestRow> table(rows);
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    const TestRow* scanned = nullptr;
    for (const TestRow& row : rows) {
      if (row.id == id) scanned = &row;
    }
    ASSERT_EQ(FindRow(table, id), scanned) << std::hex << id;
  }
  EXPECT_EQ(FindRow(std::span<const TestRow>{}, 0x0105), nullptr);
}

}  // namespace
