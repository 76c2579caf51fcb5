// The conversion rules on records made field by field.
#include "q6isp/filters/IC/replay/replay_conversion.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace q6isp::replay;

// Checks the conversion rules against records built in memory. Record owns zero-filled bytes and a
// HostRecord that views them, so a field left unset reads 0 and a test sets only what it checks.
// Facts supplies a 10-bit configuration for the replay's cases, while the reprocessing case passes
// an empty one. The last test needs two records at once, one replayed and one outgoing.
struct Record {
  explicit Record(std::initializer_list<std::pair<uint32_t, uint32_t>> sections,
                  uint16_t version = kCurrentVersion, size_t bytes = 30000)
      : data(bytes), record(data) {
    std::memcpy(data.data(), &version, 2);
    const uint32_t count = kSections;
    std::memcpy(data.data() + 16, &count, 4);
    for (const auto& [k, offset] : sections) record.SectionOffsetSet(k, offset);
  }
  // Declared before `record`, which takes its span from these bytes.
  std::vector<std::byte> data;
  HostRecord record;
};

ConfigurationFacts Facts() {
  ConfigurationFacts facts;
  facts.present = true;
  // 801.6 ticks a µs, so the 10,000 µs exposure below comes to exactly 8,016,000.
  facts.timingValue = 801'600'000;
  facts.blackLevel = 64;
  facts.pixelBits = 10;
  facts.frameLength = 1000;
  facts.lineTimeUs = 10.0F;
  return facts;
}

TEST(ReplayConversion, ReplayedRecordGivesTheFrameItsFields) {
  Record r({{0, 300}, {2, 2000}, {7, 6000}});
  r.record.SetU8(0, 68, 0x23);
  r.record.SetU16(0, 70, 0x15);
  r.record.SetU8(0, 660, 1);
  r.record.SetU8(0, 757, 4);
  r.record.SetU32(0, 48, 30 * 256);
  // This level feeds only blackLevel16; blackScale uses the 64 in Facts.
  r.record.SetU32(0, 376, 64);
  r.record.SetU32(2, 0, 10'000);  // µs
  r.record.SetU32(7, 4 * 78, 500);
  // Stored as its two's complement word and read back as -100, inside the limits.
  r.record.SetU32(7, 4 * 91, static_cast<uint32_t>(-100));
  r.record.SetU32(7, 4 * 87, 129);
  sReplayControl control{};
  const ConvertedFrame out = ReplayHostMetaDataConvert(r.record, Facts(), control);
  EXPECT_EQ(out.rawFormat >> 16 & 0xFF, 0x23U);
  EXPECT_EQ(control.packingCode, 0x15U);
  EXPECT_EQ(control.compressed, 1);
  EXPECT_EQ(control.compressionMode, 4U);
  EXPECT_EQ(out.exposure, 8'016'000U);
  // 262,144 / 960 = 273 in whole numbers.
  EXPECT_EQ(out.blackScale, 1024U * 256 / (1024 - 64));
  EXPECT_EQ(out.blackLevel16, 64U << 6);
  EXPECT_EQ(out.frameRate, 30U * 256);
  // ceil(33,333.3 µs / 10 µs) = 3,334 lines, above the configuration's 1,000.
  EXPECT_EQ(out.frameLength, 3334U);
  EXPECT_EQ(out.wbBase[0], 500);
  EXPECT_EQ(out.wb91[0], -100);
  EXPECT_EQ(out.wb87[0], 500);  // 129 is outside -128..128: the base value
}

TEST(ReplayConversion, SifrFramePropertyFromTheLists) {
  struct Case {
    uint8_t number;
    uint8_t count;
    bool taken;
    uint8_t countAfter;
  };
  // In turn: a number below the count, one equal to it, which resets the count, one above it, and
  // one that equals the count but lies past the 12 list entries.
  const Case cases[] = {{3, 5, true, 5}, {5, 5, true, 0}, {6, 5, false, 5}, {12, 12, false, 12}};
  for (const Case& c : cases) {
    Record r({{0, 300}, {2, 2000}});
    r.record.SetU8(2, 12, 1);
    r.record.SetU8(2, 13, c.number);
    sReplayControl control{};
    control.frameCountN = c.count;
    for (uint8_t i = 0; i < 12; ++i) {
      control.frameProperties[i] = static_cast<uint8_t>(10 + i);
      // Each value names its entry: number 3 must give 1003.
      control.frameValues[i] = static_cast<uint16_t>(1000 + i);
    }
    const ConvertedFrame out = ReplayHostMetaDataConvert(r.record, Facts(), control);
    EXPECT_EQ(out.hasFrameProperty, c.taken) << int(c.number);
    if (c.taken) EXPECT_EQ(out.frameValue, 1000 + c.number);
    EXPECT_EQ(control.frameCountN, c.countAfter) << int(c.number);
  }
}

TEST(ReplayConversion, ReprocessingTakesTheModeTable) {
  Record r({{0, 300}, {7, 6000}});
  // Mode 4 picks the table's fifth entry, 15.
  r.record.SetU16(0, 400, 4);
  // Only the low four bits reach the raw format word, so 7 is expected.
  r.record.SetU16(0, 70, 0x37);
  r.record.SetU16(7, 216, 0xBEEF);
  // Default facts have `present` false, so the exposure stays 0 whatever the record holds.
  const ConvertedFrame out = HostMetaDataConvert(r.record, ConfigurationFacts{});
  EXPECT_EQ(out.rawFormat >> 16 & 0xFF, 15U);
  EXPECT_EQ(out.rawFormat >> 32 & 0xF, 7U);
  EXPECT_NE(out.rawFormat & (uint64_t{1} << 40), 0U);
  EXPECT_EQ(out.word216, 0xBEEF);
  EXPECT_EQ(out.exposure, 0U);  // no configuration record
}

TEST(ReplayOutgoingMetadata, ReplacedFieldsAndTheSameHeadRule) {
  Record replayed({{0, 300}, {2, 2000}, {28, 9000}, {40, 12000}});
  // The sections lie at other offsets than in the replayed record, so the copy passes only if each
  // side's directory is used.
  Record outgoing({{0, 400}, {2, 2400}, {28, 9400}, {40, 13000}});
  // Values 1 to 116 are all non-zero, so a byte that was not copied differs from the outgoing
  // zeros.
  for (size_t i = 0; i < 116; ++i) replayed.data[9000 + i] = std::byte(i + 1);
  replayed.record.SetU32(0, 4 * 126, 0x11223344);
  replayed.record.SetU32(2, 4 * 766, 77);
  replayed.record.SetU16(40, 0, 1);  // heads differ: section 40 stays
  // Inside section 40's replaced range; it would arrive as 9 if the heads were not compared.
  replayed.data[12000 + 764] = std::byte{9};
  ReplayHostMetaDataConvert(replayed.record, outgoing.record);
  EXPECT_EQ(std::memcmp(outgoing.data.data() + 9400, replayed.data.data() + 9000, 116), 0);
  EXPECT_EQ(outgoing.record.U32(0, 4 * 126), 0x11223344U);
  EXPECT_EQ(outgoing.record.U32(2, 4 * 766), 0U);  // byte 42 of the replayed input is 0
  EXPECT_EQ(outgoing.data[13000 + 764], std::byte{0});
  // The same records again with the flag set: now the 77 must come across.
  replayed.record.SetU8(0, 42, 1);
  ReplayHostMetaDataConvert(replayed.record, outgoing.record);
  EXPECT_EQ(outgoing.record.U32(2, 4 * 766), 77U);
}

}  // namespace
