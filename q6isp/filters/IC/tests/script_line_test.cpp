// Host script lines as numbers.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/ic_properties.h"

namespace q6isp {
namespace {

// Runs text lines through ParseScriptLine and checks both the fields stored and the number
// returned, then the ranges HostScriptSpan refuses. The result is not the count of fields stored:
// "10 20 30" stores three and gives 2, while "1 2 3 4" with a maximum of 2 stores two and also
// gives 2.
struct IntegerCase {
  const char* line;
  int maxCount;
  int result;
  std::initializer_list<int32_t> values;
};

TEST(ScriptLine, IntegersByLine) {
  const IntegerCase cases[] = {
      {"  #a", 20, 0, {}},
      {"/ comment 1 2", 20, 0, {}},
      {"", 20, 0, {0}},
      {"10 20 30", 20, 2, {10, 20, 30}},
      {"\t 240 0\n", 20, 1, {240, 0}},
      {"1   0x1F   -7", 20, 2, {1, 31, -7}},
      {"1 2 3 4", 2, 2, {1, 2}},  // Stops at the maximum.
      {"5 6 ", 20, 2, {5, 6, 0}},
      {"9", 0, 0, {}},
  };
  for (const IntegerCase& c : cases) {
    std::string text = c.line;
    int32_t out[20];
    // A recognisable fill, so that the check after the loop sees a store beyond the expected
    // fields.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(ParseScriptLine(text.data(), out, c.maxCount, 0), c.result) << c.line;
    size_t k = 0;
    for (int32_t v : c.values) EXPECT_EQ(out[k++], v) << c.line << " field " << k;
    EXPECT_EQ(out[k], 0x55555555) << c.line;  // Nothing written past the fields read.
  }
}

TEST(ScriptLine, FloatsAndCounting) {
  // Repeated signs are accepted, a minus among them holds, and the x ends its number.
  std::string text = "-1.25 +2 ++3.5x -+0.125";
  float out[4] = {};
  EXPECT_EQ(ParseScriptLine(text.data(), out, 4, 10), 3);
  EXPECT_EQ(out[0], -1.25f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.5f);
  EXPECT_EQ(out[3], -0.125f);

  std::string counted = "1 2 3";
  int32_t untouched[3] = {7, 7, 7};
  // A last argument of 1 returns the same 2 but stores nothing.
  EXPECT_EQ(ParseScriptLine(counted.data(), untouched, 3, 1), 2);
  EXPECT_EQ(untouched[0], 7);
}

}  // namespace
}  // namespace q6isp

namespace q6isp {
namespace {

TEST(HostScript, RefusedRanges) {
  EXPECT_FALSE(HostScriptSpan(0, 64));
  EXPECT_FALSE(HostScriptSpan(0x1000, 0));
}

}  // namespace
}  // namespace q6isp
