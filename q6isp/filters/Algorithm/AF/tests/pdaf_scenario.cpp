// The phase-detection filter in the focus test image, driven as the channel controller drives it:
// its properties and their log lines, the channels its setters accept, a channel's configuration
// and the result it posts at once, and the user's AF windows.
#include <string>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

using PDAFFilter = focus_test::FocusScenario;

// The steps widen the filter's int result with its sign, so a setter's -1 arrives as all ones.
// They answer the same when there is no filter, which Start() rules out.
constexpr uint64_t kFailed = ~uint64_t{0};
// ResultStep sets this bit on a result it has read and answers 0 when none waits. Check it before
// the fields: a status of 0 at position 0 would otherwise look like an empty pipe.
constexpr uint64_t kPosted = uint64_t{1} << 63;

// These three undo ResultStep's packing: status in bits 0-7, position in 8-23, goal in 24-39. The
// blank output, status 0 with 9999 in both others, is 9999 << 8 | 9999 << 24 under the posted bit.
uint64_t Status(uint64_t result) { return result & 0xFF; }
uint64_t Position(uint64_t result) { return result >> 8 & 0xFFFF; }
uint64_t Goal(uint64_t result) { return result >> 24 & 0xFFFF; }

size_t Count(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    ++count;
  }
  return count;
}

class PDAFFilterTest : public PDAFFilter {
 protected:
  // Goes first in each test, since the steps need the filter that mkfocus makes. A failed ASSERT
  // here leaves only Start(), not the test that called it.
  void Start() {
    Boot();
    ASSERT_NE(Step("mkfocus", 1) & focus_test::made::kPDAF, 0u);
  }
  // The cast sends a negative value as its 32-bit two's complement: -1 becomes 0xFFFFFFFF.
  uint64_t Property(uint32_t id, int64_t value, uint64_t channel = 0) {
    return Step("pdafprop", id, static_cast<uint32_t>(value), channel);
  }
};

TEST_F(PDAFFilterTest, PropertiesLogTheirEffectAndIgnoreValuesOutsideTheirSet) {
  Start();
  struct Case {
    uint32_t id;
    int64_t value;
    const char* line;
  };
  // For 0x790 the value holds the category above the low byte and the state in it: 2 << 8 | 0xFF
  // is category 2 with state 0xFF, forced off. With 0xFF as the category the line names none.
  const Case cases[] = {
      {0x780, 0, "PDAF: protocol(LOCAL)\n"},
      {0x780, 5, "PDAF: protocol(value=0x00000005) ignored\n"},
      {0x782, 1, "PDAF: engineImpl(NEON64)\n"},
      {0x782, 2, "PDAF: engineImpl(value=0x00000002) ignored\n"},
      {0x784, -1, "PDAF: multiCamBehavior(UNSET)\n"},
      {0x784, 6, "PDAF.multiCamBehavior(WIDE_MASTER)\n"},
      {0x784, 7, "PDAF: multiCamBehavior(value=0x00000007) ignored\n"},
      {0x783, 0x10, "PDAF: logging(0x00000010)\n"},
      {0x788, 4, "PDAF: histoIIRoverride(4)\n"},
      {0x790, 2 << 8 | 0xFF, "PDAF: enableObjectCategory(cat=2, state=FORCED_OFF)\n"},
      {0x790, 0xFF << 8 | 1, "PDAF: enableObjectCategory(state=FORCED_ON)\n"},
      {0x791, 3, "PDAF: setIntent(auto)\n"},
      {0x791, 1, "PDAF: setIntent(VIDEO)\n"},
      {0x78f, 9, "PDAF: setTest(value=9)\n"},
      {0x789, 1, "PDAF: traces(ch=0, 0x00000001)\n"},
  };
  for (const Case& c : cases) {
    // An ignored value also answers 0, so only the log line tells it from an accepted one.
    EXPECT_EQ(Property(c.id, c.value), 0u) << c.line;
    host.AwaitLog(c.line);
  }
  // An identifier outside the set says nothing; a category of 4 or more changes no override.
  EXPECT_EQ(Property(0x7FF, 1), 0u);
  EXPECT_EQ(Property(0x790, 4 << 8 | 1), 0u);
  EXPECT_EQ(Property(0x78f, 10), 0u);
  // Written after the silent properties, this line marks the point from which the log can be
  // searched for what they must not have written.
  host.AwaitLog("PDAF: setTest(value=10)\n");
  EXPECT_EQ(log().find("0x7ff"), std::string::npos);
  EXPECT_EQ(log().find("cat=4"), std::string::npos);
}

TEST_F(PDAFFilterTest, SettersRefuseChannelsBeyondTheFiltersTablesAndPostNothing) {
  Start();
  // Channels run from 0 to 5, so 6 is the first one refused. Here the channel is the last
  // argument; the other steps take it first.
  EXPECT_EQ(Property(0x785, 5, 6), kFailed);
  EXPECT_EQ(Step("pdafcfg", 6, 0, 1), kFailed);
  EXPECT_EQ(Step("pdafroi", 6, 1, 1), kFailed);
  EXPECT_EQ(Step("pdafdbg", 6, 1, 1), kFailed);
  EXPECT_EQ(Step("pdafhint", 6), kFailed);
  EXPECT_EQ(Property(0x785, 5, 5), 0u);
  host.AwaitLog("PDAF: setMaxWorkload(ch=5, workload=5)\n");
  EXPECT_EQ(log().find("ch=6"), std::string::npos);
}

TEST_F(PDAFFilterTest, AConfiguredChannelPostsItsOutputAtOnce) {
  Start();
  // The pipe has to be bound before the configuration, because the result is posted during that
  // call and read without waiting.
  ASSERT_EQ(Step("pdafbind", 0), 0u);
  EXPECT_EQ(Step("pdafres", 0), 0u) << "nothing before the configuration";
  EXPECT_EQ(Step("pdafcfg", 0, 0, 1), 1u) << "descriptor 0 has phase detection";
  const uint64_t configured = Step("pdafres", 0);
  ASSERT_NE(configured & kPosted, 0u);
  EXPECT_EQ(Status(configured), 1u) << "NO_DATA until a measurement";
  EXPECT_EQ(Position(configured), 0u);
  EXPECT_EQ(Goal(configured), 0u);
  EXPECT_EQ(Step("pdafres", 0), 0u) << "one result a configuration";

  // A sensor without a descriptor: the channel is disabled and reports the blank output.
  EXPECT_EQ(Property(0x783, 2), 0u);
  // The call itself succeeds; the 0 is isEnabled() afterwards, not an error, which would be
  // kFailed.
  EXPECT_EQ(Step("pdafcfg", 0, 99, 1), 0u);
  host.AwaitLog("PDAF:CH0 SENSOR     Not found!\n");
  const uint64_t blank = Step("pdafres", 0);
  ASSERT_NE(blank & kPosted, 0u);
  EXPECT_EQ(Status(blank), 0u) << "N/A";
  EXPECT_EQ(Position(blank), 9999u);
  EXPECT_EQ(Goal(blank), 9999u);
}

TEST_F(PDAFFilterTest, OneOrAllWeightedWindowsAreATapAndOthersTheDefaultWindow) {
  Start();
  EXPECT_EQ(Property(0x783, 1 << 3), 0u);
  ASSERT_EQ(Step("pdafcfg", 0, 0, 1), 1u);
  // Of the 16 windows the first 1, 3, 16 and then 0 carry weight 1. One and sixteen give TAP,
  // three and none give DEFAULT, hence two of each below.
  for (const uint64_t weighted : {1u, 3u, 16u, 0u}) {
    EXPECT_EQ(Step("pdafroi", 0, weighted, 1), 0u);
  }
  host.AwaitLog("PDAF:CH0 AFWIN00    [  100 x  100 @ (   +0,    +0) ] WEIGHT = 1\n");
  // Window k sits at (50 * k, 50 * k), so window 15 is at 750.
  host.AwaitLog("PDAF:CH0 AFWIN15    [  100 x  100 @ ( +750,  +750) ] WEIGHT = 0\n");
  const std::string& text = log();
  EXPECT_EQ(Count(text, "] TYPE = TAP\n"), 2u) << text;
  EXPECT_EQ(Count(text, "] TYPE = DEFAULT\n"), 2u) << text;
  // No weighted window: the zero rectangle.
  EXPECT_NE(text.find("AFRECT     [    0 x    0 @ (   +0,    +0) ] TYPE = DEFAULT\n"),
            std::string::npos)
      << text;
}

}  // namespace
