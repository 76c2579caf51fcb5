// The image-sensor base through the driver test image's test sensor at 0x1A: its register lists
// against a register chip and the I2C master's model, and its base behaviour worked out by hand.
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
namespace smb = q6isp::wire::i2c_master;

constexpr uint8_t kSensor = 0x1A;
// The shift binds before the OR, so this is 0x134: the 7-bit address moved up with the write
// direction in bit 0, and bit 8 set as on no other entry of a burst.
constexpr uint32_t kAddressEntry = 0x100 | kSensor << 1;

// Each test boots its own image and creates its sensor with "snsnew" before any other sensor step,
// because the steps share one global sensor pointer. Results come back packed into one 64-bit
// word, with the fields laid out in sensor_steps.cpp.
class Sensor : public drv_test::DriverScenario {
 protected:
  void SetUp() override {
    camera.i2c_bus(0).Attach(kSensor, chip);
    Boot();
  }
  /// The entry of a data byte, the stop on the last one.
  static uint32_t Byte(uint32_t value, bool last = false) { return value | (last ? 0x200 : 0); }
  /// The float that Info prints after `label`.
  static double After(const std::string& text, const std::string& label) {
    // Takes the first occurrence, so a label has to be unique in the text. Some callers include
    // the field before it for that reason.
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    // EXPECT_NE does not leave the function. Without this guard, npos plus the label's length
    // would wrap to a small offset and stod would read unrelated text.
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + label.size()));
  }
  /// The two transactions of a 70-pair list at 0x0300: 59 bytes, then 11, values 3i.
  void ExpectSeventyPairBursts(size_t before) {
    // `before` is the log's length ahead of the list, so earlier traffic does not count. A failed
    // ASSERT here leaves this helper only; the calling test goes on.
    const auto& transactions = camera.i2c(0).log();
    ASSERT_EQ(transactions.size(), before + 2);
    const size_t counts[] = {59, 11};
    uint32_t value = 0;
    for (size_t t = 0; t < 2; ++t) {
      const auto& entries = transactions[before + t].entries;
      ASSERT_EQ(entries.size(), 1 + 2 + counts[t]) << t;
      // The second burst starts at 0x0300 + 59 = 0x033B, sent as 03 3B.
      const uint32_t reg = 0x0300 + (t == 0 ? 0 : 59);
      EXPECT_EQ(entries[0], kAddressEntry);
      EXPECT_EQ(entries[1], reg >> 8);
      EXPECT_EQ(entries[2], reg & 0xFF);
      // `value` runs on across the bursts: the second one opens with 3 * 59 = 177 = 0xB1. From i =
      // 86 the values wrap, 258 becoming 0x02.
      for (size_t i = 0; i < counts[t]; ++i, ++value) {
        EXPECT_EQ(entries[3 + i], Byte((3 * value) & 0xFF, i + 1 == counts[t])) << t << " " << i;
      }
      EXPECT_TRUE(smb::kTransferComplete.in(transactions[before + t].status)) << t;
    }
    // One start, 62 bytes of nine clocks and one stop, at 1 MHz.
    EXPECT_EQ(transactions[before].ended - transactions[before].started, 560us);
    // BurstStep puts 0x55 in the high byte of each value, so equality here also shows that only
    // the low byte reaches the chip.
    for (uint32_t i = 0; i < 70; ++i) EXPECT_EQ(chip[0x0300 + i], (3 * i) & 0xFF) << i;
  }

  rig::I2cRegisterChip chip{2};
};

TEST_F(Sensor, ARegisterListGoesOutInBurstsOfAtMost59Bytes) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  const uint64_t errors = Step("errors", 0);
  const size_t before = camera.i2c(0).log().size();
  // The direct form returns no result and no list head, which leaves the pool count in bits 8 and
  // up as the only field.
  EXPECT_EQ(Step("snsburst", 70, 0x0300, 0), 32u << 8) << "every record back in the pool";
  ExpectSeventyPairBursts(before);
  EXPECT_EQ(Step("errors", 0), errors);
  // Each burst is logged with its register's bytes as sent and its first two values.
  Step("events", 0);
  // The log reads byte pairs as little-endian halfwords: register bytes 03 00 print as 0x03, and
  // the values 00 03 as 0x300 = 768. In the second burst B1 B4 becomes 0xb4b1.
  EXPECT_THAT(log(), HasSubstr("TestSensor -00: [I2C_Write] \t-> reg: 0x03, value: 768, 0x300\n"));
  EXPECT_THAT(log(),
              HasSubstr("TestSensor -01: [I2C_Write] \t-> reg: 0x3b03, value: 46257, 0xb4b1\n"));
}

TEST_F(Sensor, AQueuedListIsBuiltInPlaceAndSentByOneTrigger) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  const uint64_t errors = Step("errors", 0);
  const size_t before = camera.i2c(0).log().size();
  // The last argument's bit 0 selects the queued form. It overwrites the list, which BurstStep
  // fills afresh on each call.
  const uint64_t result = Step("snsburst", 70, 0x0300, 1);
  EXPECT_EQ(result & 0xFF, 0u) << "the trigger's result";
  EXPECT_EQ(result >> 8 & 0xFF, 32u);
  // The first entry now holds the address high byte first, then the values packed.
  EXPECT_EQ(result >> 32, 0x0300'0003u) << "bytes 03 00 00 03";
  ExpectSeventyPairBursts(before);
  EXPECT_EQ(Step("errors", 0), errors);
  Step("events", 0);
  EXPECT_THAT(log(), HasSubstr("TestSensor -01: [I2C_Write] \t-> reg: 0x3b03, value: 177, 0xb1\n"))
      << "the queued form logs the first value only";
}

TEST_F(Sensor, AGapInTheAddressesStartsANewWrite) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  const size_t before = camera.i2c(0).log().size();
  // Bit 1 of the last argument adds 0xFD from the fourth pair on: registers 0x0100 to 0x0102, then
  // 0x0100 + 3 + 0xFD = 0x0200, with values 0, 3, 6 and 9.
  Step("snsburst", 4, 0x0100, 2);
  const auto& transactions = camera.i2c(0).log();
  ASSERT_EQ(transactions.size(), before + 2);
  EXPECT_THAT(transactions[before].entries,
              testing::ElementsAre(kAddressEntry, 0x01, 0x00, 0, 3, Byte(6, true)));
  EXPECT_THAT(transactions[before + 1].entries,
              testing::ElementsAre(kAddressEntry, 0x02, 0x00, Byte(9, true)));
  Step("events", 0);
  EXPECT_THAT(log(), HasSubstr("-00: [I2C_Write] \t-> reg: 0x01, value: 768, 0x300\n"));
  EXPECT_THAT(log(), HasSubstr("-01: [I2C_Write] \t-> reg: 0x02, value: 9, 0x09\n"))
      << "a one-byte burst has nothing in bits 8-15";
}

TEST_F(Sensor, OverridesAreWrittenOneByteEachAndKeptToSixtyFour) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("custom", 3), 3u);
  // Override i writes i to 0x0500 + i. The checks start at 0x0501, since the 0 written to 0x0500
  // looks the same as an untouched register.
  EXPECT_EQ(chip[0x0501], 1);
  EXPECT_EQ(chip[0x0502], 2);
  EXPECT_THAT(log(),
              HasSubstr("TestSensor: sensor setting overwritten! address=0x502, value=0x2.\n"));
  EXPECT_EQ(Step("custom", 70), 64u) << "the first 64 are kept";
  EXPECT_EQ(chip[0x053F], 63);
  // Had the 65th override been kept, this register would hold 64.
  EXPECT_EQ(chip[0x0540], 0) << "the 65th";
  // A new set replaces the old one, so a count of 0 clears the 64 kept above.
  EXPECT_EQ(Step("custom", 0), 0u);
}

TEST_F(Sensor, TheEventRingKeepsTheLast256) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("events", 0), 0u);
  EXPECT_THAT(log(), HasSubstr("  Sensor Name = \033[35mTestSensor\033[0m, evtCounter 0\n"
                               "    No events issued so far.\n"));
  // The counter runs on past the ring's size. The oldest event left is 300 - 256 = 44, and event i
  // sits at index i mod 256.
  EXPECT_EQ(Step("events", 300), 300u);
  const std::string& text = log();
  // The log still holds the earlier empty dump, so the search runs from the end for the header of
  // this one.
  const size_t dump = text.rfind("evtCounter 300\n");
  ASSERT_NE(dump, std::string::npos);
  // Event 44 (a misc signal) opens the dump at ring index 44; event 299 (SourceGo) ends it at 43.
  const std::string first = text.substr(text.find('\n', dump) + 1, 100);
  // Event i has type i mod 8 and time 0x1000 + i. Here 4140 ticks print as 0.000690 s, which is 6
  // ticks to the microsecond.
  EXPECT_EQ(first.substr(0, first.find('\n')),
            "TestSensor -44:     [Misc_Signal] \t->         ts: [0.000690] fc= 44");
  EXPECT_THAT(text.substr(dump), HasSubstr("TestSensor -45: [I2C_Write] \t-> reg: 0x102d, value: "
                                           "45, 0x2d\n"));
  EXPECT_THAT(text.substr(dump), HasSubstr("TestSensor -\033[32m48:     [RVSync] \t->         "
                                           "ts: [0.000691] fc= 48\033[0m\n"));
  // Event 299 is at 4395 ticks, or 0.0007325 s. That is a tie at six decimals, so the last digit
  // is left out and the frame count is checked on its own.
  EXPECT_THAT(text.substr(dump), HasSubstr("TestSensor -43:     [SourceGo] \t->         ts: "
                                           "[0.00073"));
  EXPECT_THAT(text.substr(dump), HasSubstr("] fc= 299\n"));
  // 256 records, of which the 32 of type 7 are not printed.
  const std::regex record("\nTestSensor -");
  // The iterators point into this string, so it needs a name that outlives the count. It starts at
  // the header, whose newline lets the pattern match the first record too.
  const std::string rest = text.substr(dump);
  EXPECT_EQ(
      std::distance(std::sregex_iterator(rest.begin(), rest.end(), record), std::sregex_iterator()),
      256 - 32);
}

TEST_F(Sensor, TimingHelpersFollowTheCurrentMode) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("snsmode", 0), 0u);
  struct {
    // Mode 0 has a line length of 1000. The answers are whole multiples of it: 2500 drops to 2000,
    // while 500 and 0 rise to one line.
    uint64_t shutter, expected;
  } kShutters[] = {{500, 1000}, {2500, 2000}, {3000, 3000}, {0, 1000}};
  for (const auto& [shutter, expected] : kShutters) {
    EXPECT_EQ(Step("shutter", shutter), expected) << shutter;
  }
  // 256,000,000 / 7680 (30 frames a second); a rate of 0 gives 0. The u16 after the maximum
  // rate; 2^bits - 1 of the raw format.
  EXPECT_EQ(Step("snslimit", 0), 33'333ull << 32 | 256 << 16 | 1023);
  EXPECT_EQ(Step("snslimit", 1), 0ull << 32 | 512 << 16 | 4095);
  EXPECT_EQ(Step("snslimit", 2) & 0xFFFF, 0u) << "not a raw format";
  // ConfigGet returns null for a mode past the table's three, and all three limits then answer 0.
  EXPECT_EQ(Step("snslimit", 7), 0u) << "no such mode";
  const std::string info = debug.Info("TestSensor");
  EXPECT_THAT(info, HasSubstr("  Main Clock: 96000000\n"));
  EXPECT_THAT(info, HasSubstr("  TotalH: 1000, microsecondPerHLine (us) "));
  EXPECT_NEAR(After(info, "microsecondPerHLine (us) "), 1000.0 / 96, 1e-5);
  EXPECT_NEAR(After(info, "TotalV: 3100, OneFrameTime (us) "), 3100 * 1000.0 / 96, 0.01);
  EXPECT_NEAR(After(info, "ReadOutTime (us): "), 3024 * 1000.0 / 96, 0.01);
  // The blanking is the frame length less the mode's height: 3100 - 3024 = 76 lines.
  EXPECT_NEAR(After(info, "VBlank (us) "), 76 * 1000.0 / 96, 0.01);
  // This rate comes from the clock and the totals, about 30.97, and not from the mode table's
  // maximum of 30.
  EXPECT_NEAR(After(info, "Frame rate "), 96e6 / (1000.0 * 3100), 1e-5);
  EXPECT_THAT(info,
              HasSubstr(", Sensor Temperature -1\n  NVM data size: 0\n  numTestPatterns 0\n"));
  // The lens line appears only once a valid serial-number section has been stored, as
  // ValidSectionsFillTheModuleRecord shows.
  EXPECT_THAT(info, Not(HasSubstr("Lens Id")));
}

TEST_F(Sensor, InfoGivesAFrameRateOfZeroBeforeAnyMode) {
  // No "snsmode" follows, because ConfigSet is what gives the test sensor its line length, frame
  // length and clock.
  EXPECT_EQ(Step("snsnew", 0), 0u);
  const std::string info = debug.Info("TestSensor");
  EXPECT_THAT(info, HasSubstr("  Frame rate 0.000000, Sensor Temperature -1\n"));
  EXPECT_THAT(info, HasSubstr("  ReadOutTime (us): 0.000000, VBlank (us) 0.000000 \n"));
}

TEST_F(Sensor, ExposureTimeIsConvertedIn64Bits) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("exptime", 10'000, 24'000'000), 240'000u);
  // 24 MHz × 10 s = 2.4e14: in 32 bits the product would wrap.
  EXPECT_EQ(Step("exptime", 10'000'000, 24'000'000), 240'000'000u);
  // 4000 s at 96 MHz is 3.84e11 clocks, far above the 32-bit maximum of about 4.29e9.
  EXPECT_EQ(Step("exptime", 4'000'000'000, 96'000'000), 0xFFFF'FFFFu) << "saturated";
}

TEST_F(Sensor, ExposureAndGainsGoOutInOrderUntilOneFails) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("snsae", 0x0100, 5000, 0x0200), 0x0100ull << 32 | 5000 << 16 | 0x0200);
  // The test sensor stores the gain 0xBAD and then returns 7. AeStep clears its fields first, so
  // the zero exposure and digital gain show that neither update was called.
  EXPECT_EQ(Step("snsae", 0x0BAD, 5000, 0x0200), 7ull << 48 | 0x0BADull << 32)
      << "stops at the analog gain's failure";
}

TEST_F(Sensor, TheHdrRatioIsLimitedByTheRawBitsOfAnHdrMode) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("snsmode", 0), 0u);
  // 256 stands for a ratio of 1.0. Outside an HDR mode both the requested and the active ratio
  // answer it, whatever was passed.
  EXPECT_EQ(Step("snshdr", 300, 700), 256u << 16 | 256) << "not an HDR mode";
  EXPECT_EQ(Step("snsmode", 1), 0u);
  EXPECT_EQ(Step("snshdr", 8192, 700), 1024u << 16 | 700) << "12 bits: 2^(12 - 10 + 8)";
  EXPECT_EQ(Step("snshdr", 500, 700), 500u << 16 | 700);
  // HdrInfoStep fills the record with 9s beforehand, so the kind of 0 in the top byte was really
  // written.
  EXPECT_EQ(Step("hdrinfo", 1), 256ull << 40 | 256ull << 24 | 4095);
  EXPECT_EQ(Step("snsmode", 2), 0u);
  // The 500 was requested under mode 1 and survives the mode change. The active ratio has no such
  // limit and takes the 9.
  EXPECT_EQ(Step("snshdr", 8192, 9), 500u << 16 | 9) << "no raw bits: left as it was";
}

TEST_F(Sensor, ShadingGridsSpanTheirRangeAndASingleColumnLiesAtItsStart) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  const auto bits = [](float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return uint64_t{word};
  };
  // The step returns the last point of each axis: x[4] = 0.25 + 4 * 0.125 and y[2] = 0.125 + 2 *
  // 0.25. These are exact binary fractions, so comparing bits is sound.
  EXPECT_EQ(Step("lscgrid", 5, 3), bits(0.75F) << 32 | bits(0.625F));
  EXPECT_EQ(Step("lscgrid", 1, 1), bits(0.25F) << 32 | bits(0.125F)) << "no division by zero";
}

TEST_F(Sensor, NvmReadsStopAtTheEndOfTheData) {
  EXPECT_EQ(Step("snsnew", 0, 0, 120), 0u);
  // 20 bytes from 100, loaded from the sensor first.
  EXPECT_EQ(Step("snsnvm", 100, 50), 20ull << 32 | 1 << 24 | 100 << 16 | 20);
  EXPECT_EQ(Step("snsnvm", 120, 5) >> 32, 0u);
  // A new sensor starts with its load count at 0, so the next line's 0 also means that no load was
  // tried.
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("snsnvm", 0, 5), 0u) << "no buffer";
  EXPECT_EQ(Step("snsnew", 0, 2), 2u) << "module data: the external NVM counts as loaded";
}

TEST_F(Sensor, RegisterSearchTakesTheFirstMatchOrTheDefault) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  const struct {
    // Found registers give the low byte of their table word, 0x1B6 becoming 0xB6. Register 0x0300
    // is not in the table, so byte 1 is its default 0x22 or the untouched 0xEE.
    uint64_t defaults, empty, expected;
  } kCases[] = {{1, 0, 0xB6A5'22B6}, {0, 0, 0xB6A5'EEB6}, {1, 1, 0x4433'2211}, {0, 1, 0xEEEE'EEEE}};
  for (const auto& [defaults, empty, expected] : kCases) {
    EXPECT_EQ(Step("regsrch", defaults, empty), expected) << defaults << empty;
  }
}

TEST_F(Sensor, ValidSectionsFillTheModuleRecord) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  // RecordStep reads four bytes little-endian, so 0xFF in bits 8 to 15 is the byte at 133.
  EXPECT_EQ(Step("modrec", 132), 0xFFu << 8) << "byte 133 at creation";
  EXPECT_EQ(Step("storage", 0xF, 1, 3), 0u);
  // The lower offset is the low half of each word. The colour ratios are 0x101 << 3 = 0x808 and
  // 0x103 << 3 = 0x818.
  const struct {
    uint64_t offset, word;
  } kWords[] = {
      {0, 2016 | 33 << 16},                // year, week
      {4, 4 | 0x11 << 16},                 // day, configuration byte 1
      {12, 1 | 0x2 << 16},                 // lens present, configuration byte 2
      {16, 0 | 0x4 << 16},                 // configuration byte 4 as the IR-filter id
      {28, 0},                             // mode 0's ratios untouched
      {36, 0x808},                         // mode 1: R/G under A << 3; B/G under A was 0
      {40, 0x818},                         // R/G under D50 << 3; B/G under D50 was 0
      {44, 1},                             // mode
      {64, 0x16 | 'F' << 16 | '5' << 24},  // configuration byte 6, the serial number
      {80, 'B' | 'C' << 8 | 'D' << 16},    // 17 characters, then the terminator
      {92, 0x2468},
      {96, 3},
      {100, 0x10},
  };
  for (const auto& [offset, word] : kWords) EXPECT_EQ(Step("modrec", offset), word) << offset;
  EXPECT_THAT(debug.Info("TestSensor"), HasSubstr("  Lens Id: 2\n"));
}

TEST_F(Sensor, SectionsThatDoNotValidateOrModesOutOfRangeAreSkipped) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  // Ratios take eight bytes a mode from offset 28, so a mode 2 would land on 44, the mode word
  // itself. Hence the zero checked there.
  EXPECT_EQ(Step("storage", 0x2, 2, 3), 0u) << "serial number invalid, colour mode 2";
  for (uint64_t offset : {0, 12, 28, 36, 44, 92}) EXPECT_EQ(Step("modrec", offset), 0u) << offset;
  EXPECT_EQ(Step("storage", 0x2, 0, 2), 0u);
  // This word is the proof that the section was accepted, as the mode word reads 0 either way.
  EXPECT_EQ(Step("modrec", 28), 0x808u) << "mode 0, the section's own scale 3";
  EXPECT_EQ(Step("modrec", 44), 0u);
}

TEST_F(Sensor, FrequencySelectionsRefuseIndicesBeyondTheirCount) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  EXPECT_EQ(Step("freqsel", 0), 0u);
  // The order of these calls matters, since the low byte is the agile index chosen before. With
  // one pixel and three agile settings, index 2 is refused by the first two selections and taken
  // by the third.
  EXPECT_EQ(Step("freqsel", 2), 1u << 24 | 1 << 16);
  EXPECT_EQ(Step("freqsel", 1), 1u << 24 | 1 << 16 | 2) << "the previous agile setting kept";
  // Index 3 is refused by all three, and a refused agile index leaves the previous one at 2.
  EXPECT_EQ(Step("freqsel", 3), 1u << 24 | 1 << 16 | 1 << 8 | 2);
}

TEST_F(Sensor, LinkTrainingTakesTheFastFormOnlyWhenAsked) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  // The low byte counts full trainings and the next holds the result: one full run with result 0
  // here, then result 1 and no full run for the fast form.
  EXPECT_EQ(Step("lpdp", 0), 0x001u);
  EXPECT_EQ(Step("lpdp", 1), 0x100u);
  EXPECT_THAT(log(), HasSubstr("Fast Link Training not supported.\n"));
}

TEST_F(Sensor, ASimulatedSensorForwardsToItsCore) {
  EXPECT_EQ(Step("snsnew", 0, 1) & 1, 1u);
  // The three semaphore values differ, so a swapped pair would clear the lowest byte.
  EXPECT_EQ(Step("simcore", 11, 12, 13), 0x01'0101u);
  EXPECT_EQ(Step("snsnew", 0, 0) & 1, 0u);
  EXPECT_EQ(Step("simcore", 11, 12, 13), 0u) << "no core: nothing done";
}

TEST_F(Sensor, EveryOtherOperationAnswersTheBasesNeutralValue) {
  EXPECT_EQ(Step("snsnew", 0), 0u);
  // The readout-offset check expects 96 and 8, which are mode 0's values, so that mode has to be
  // current.
  EXPECT_EQ(Step("snsmode", 0), 0u);
  const uint64_t bits = Step("neutral");
  const uint64_t checks = bits >> 40;
  EXPECT_EQ(checks, 26u);
  // Bit n belongs to the nth check in NeutralStep, counted from 0, so a clear bit tells which
  // answer changed. The count above catches a check added or dropped.
  EXPECT_EQ(bits & ((1ull << 40) - 1), (1ull << checks) - 1);
  EXPECT_THAT(log(), HasSubstr("TestSensor: context switch not implemented|"));
  EXPECT_THAT(log(), HasSubstr("TestSensor: Custom sensor configuration not supported!\n"));
}

}  // namespace
