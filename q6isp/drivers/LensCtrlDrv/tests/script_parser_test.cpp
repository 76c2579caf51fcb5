// One line of a lens test script, as the parser reads it.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"

namespace {

// `last` counts the fields that were ended by a space rather than the numbers read: "5" gives 0,
// "5 " gives 1 and "1 0 0 10" gives 3.
struct Parsed {
  int last;
  float value[8];
};

Parsed Parse(const char* text, int maxFields = 8, int base = 10) {
  // The parser takes a mutable buffer, so the literal is copied first. Zeroing `parsed` lets a
  // test tell that a field was not stored.
  std::string line(text);
  Parsed parsed{};
  parsed.last = CLensCtrlDrv::ParseScriptCmd(line.data(), parsed.value, maxFields, base);
  return parsed;
}

TEST(ScriptParser, NumbersAndWhatFollowsThem) {
  struct Case {
    const char* text;
    float value;
  };
  // The trailing " 0" ends the first number, which is why each line yields 1.
  for (const Case& c : {Case{"-5 0", -5}, Case{"+-5 0", 5}, Case{"1.5.2 0", 1.5F},
                        Case{"12abc 0", 12}, Case{"\t  7 0", 7}, Case{"0.25 0", 0.25F}}) {
    const Parsed p = Parse(c.text);
    EXPECT_EQ(p.last, 1) << c.text;
    EXPECT_FLOAT_EQ(p.value[0], c.value) << c.text;
  }
}

TEST(ScriptParser, WhichLinesYieldACommand) {
  EXPECT_EQ(Parse("# 1 2 3").last, 0) << "a comment";
  EXPECT_EQ(Parse("  / 1 2").last, 0) << "a comment after blanks";
  EXPECT_EQ(Parse("").last, 0);
  EXPECT_EQ(Parse("5").last, 0) << "one number alone is no command";
  EXPECT_EQ(Parse("5 ").last, 1) << "one number and a space is";
  EXPECT_EQ(Parse("1 0   0 10").last, 3) << "more than one space between numbers";
  const Parsed p = Parse("1 0 0 10");
  EXPECT_FLOAT_EQ(p.value[3], 10);
}

TEST(ScriptParser, StopsAtTheFieldLimit) {
  // `last` can equal the limit, so it is not always a valid index into `value`.
  EXPECT_EQ(Parse("1 2 3 4 5 6 7 8 9", 8).last, 8) << "eight read and a space follows";
  EXPECT_EQ(Parse("1 2 3 4 5 6 7 8", 8).last, 7);
  EXPECT_EQ(Parse("1 2 3", 2).last, 2);
}

TEST(ScriptParser, BasesOtherThanTen) {
  const Parsed integer = Parse("-12 7 ", 8, 0);
  EXPECT_EQ(integer.last, 2);
  int32_t first = 0;
  // Base 0 leaves an integer's bit pattern in the float slot, so it is copied out bytewise; a cast
  // would convert the float's value instead.
  std::memcpy(&first, &integer.value[0], sizeof first);
  EXPECT_EQ(first, -12) << "base 0 keeps the integer's bits";
  const Parsed none = Parse("3 4", 8, 16);
  EXPECT_EQ(none.last, 1) << "other bases count the fields";
  EXPECT_EQ(none.value[0], 0) << "and store nothing";
}

}  // namespace
