// The IMX403, IMX503 and IMX372 register sets and mode tables against the chips' own numbers:
// the set sizes, the values each list is known to carry (the mode records' timing, the given
// IMX403 mode 0 and common values, the split phase-detection line lengths), and the mode records
// as the chips' tables give them.
#include <cstdint>
#include <map>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"
#include "q6isp/drivers/SENSOR/IMX372/imx372_tables.h"
#include "q6isp/drivers/SENSOR/IMX403/imx403_tables.h"
#include "q6isp/drivers/SENSOR/IMX503/imx503_tables.h"

namespace {

using Registers = std::map<uint16_t, uint8_t>;

Registers Parse(const sSensorRegCfgSet& set) {
  Registers out;
  for (uint64_t i = 0; i < set.count; ++i) {
    out[set.pairs[2 * i]] = static_cast<uint8_t>(set.pairs[2 * i + 1]);
  }
  return out;
}

uint32_t Word(const Registers& r, uint16_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | r.at(static_cast<uint16_t>(reg + i));
  return value;
}

struct SetSizes {
  const char* name;
  const sSensorRegCfgSet* set;
  size_t modes, common;
  uint64_t modeCount, lastCount, commonCount;
};

TEST(Imx4x3Tables, SetsHaveTheSizesOfTheChipsTools) {
  const SetSizes cases[] = {
      {"IMX403 first silicon", _sSensorRegCfgIMX403_Ptrs, 9, 9, 49, 51, 475},
      {"IMX403 UW", _sSensorRegCfgIMX403_ES2_UW_Ptrs, 9, 9, 53, 55, 231},
      {"IMX403 YB", _sSensorRegCfgIMX403_ES2_YB_Ptrs, 9, 9, 44, 46, 240},
      {"IMX503 YB", _sSensorRegCfgIMX503_YB_Ptrs, 21, 21, 126, 127, 453},
      {"IMX503 UW", _sSensorRegCfgIMX503_UW_Ptrs, 21, 21, 122, 123, 457},
      {"IMX372 QPGY", _sSensorRegCfgIMX372QPGY_Ptrs, 11, 11, 275, 275, 423},
      {"IMX372 QPLN_198", _sSensorRegCfgIMX372QPLN_198_Ptrs, 11, 11, 275, 275, 423},
  };
  for (const SetSizes& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t m = 0; m + 1 < c.modes; ++m) EXPECT_EQ(c.set[m].count, c.modeCount) << m;
    EXPECT_EQ(c.set[c.modes - 1].count, c.lastCount);
    EXPECT_EQ(c.set[c.common].count, c.commonCount);
  }
  EXPECT_EQ(imx403::kPreamble.count, 466u);
  EXPECT_EQ(imx503::kPreambleA.count, 34u);
  EXPECT_EQ(imx503::kPreambleB.count, 454u);
  // Modes 1 and 7 of the IMX403 share one list, as mode 13 of the IMX503 uses mode 1's.
  EXPECT_EQ(_sSensorRegCfgIMX403_ES2_UW_Ptrs[1].pairs, _sSensorRegCfgIMX403_ES2_UW_Ptrs[7].pairs);
  EXPECT_EQ(imx503::IMX503_Configs[13].settingsIndex, 1u);
}

TEST(Imx4x3Tables, TheImx403ListsCarryTheGivenValues) {
  for (const sSensorRegCfgSet* set : {_sSensorRegCfgIMX403_Ptrs, _sSensorRegCfgIMX403_ES2_UW_Ptrs,
                                      _sSensorRegCfgIMX403_ES2_YB_Ptrs}) {
    const Registers mode0 = Parse(set[0]);
    EXPECT_EQ(Word(mode0, 0x0156, 2), 0x1A3Cu);
    EXPECT_EQ(Word(mode0, 0x0178, 2), 0x1080u);
    EXPECT_EQ(Word(mode0, 0x017A, 2), 0x0C68u);
    EXPECT_EQ(Word(mode0, 0x0528, 2), 0x9A4Cu);
    EXPECT_EQ(Word(mode0, 0x015A, 2), 2u * 2532) << "half pixel clocks";
    EXPECT_EQ(set[0].pairs[2 * (set[0].count - 1)], 0x0304) << "clocking last";
    EXPECT_EQ(set[0].pairs[2 * (set[0].count - 1) + 1], 0x02);
    const Registers common = Parse(set[imx403::kCommonEntry]);
    EXPECT_EQ(set[imx403::kCommonEntry].pairs[0], imx343::kAccessSequence[0].reg);
    EXPECT_EQ(common.at(0x0511), 0x83);
    EXPECT_EQ(common.at(0x0514), 0x03);
    EXPECT_EQ(common.at(0x0550), 0x01);
    EXPECT_EQ(Word(Parse(set[7]), 0x018D, 3), 6714u) << "the SIFR frame";
  }
}

TEST(Imx4x3Tables, ModeListsProgramTheirRecordsTiming) {
  struct Case {
    const sSensorRegCfgSet* set;
    const sCImageSensorConfig* modes;
    size_t count;
  };
  for (const Case& c : {Case{_sSensorRegCfgIMX403_ES2_YB_Ptrs, imx403::IMX403_Configs, 9},
                        Case{_sSensorRegCfgIMX503_UW_Ptrs, imx503::IMX503_Configs, 21},
                        Case{_sSensorRegCfgIMX372QPGN_198_Ptrs, imx372::kConfigB, 11}}) {
    for (size_t m = 0; m < c.count; ++m) {
      const sCImageSensorConfig& record = c.modes[m];
      const Registers list = Parse(c.set[record.settingsIndex]);
      SCOPED_TRACE(m);
      EXPECT_EQ(Word(list, 0x015A, 2), 2 * record.lineLength);
      EXPECT_EQ(Word(list, 0x0178, 2), record.width);
      // PLL: 24 MHz / pre × multiplier / post.
      EXPECT_EQ(24'000'000ULL / list.at(0x0305) * Word(list, 0x0306, 2) / list.at(0x0301),
                record.pixelClock);
    }
  }
  EXPECT_EQ(Word(Parse(_sSensorRegCfgIMX503_YB_Ptrs[0]), 0x015A, 2), 0x1130u);
  EXPECT_EQ(Word(Parse(_sSensorRegCfgIMX372QPGN_198_Ptrs[10]), 0x018D, 3), 5288u);
}

TEST(Imx4x3Tables, SplitPDListsCarryTheLineLengthOfTheirMode) {
  // Half pixel clocks: 3328 in the wide modes, 3616 in the binned ones.
  const struct {
    unsigned mode;
    uint32_t on, off;
  } cases[] = {{0, 0x1A00, 0x1130}, {2, 0x1A00, 0x1130}, {7, 0x1C40, 0x1280},
               {8, 0x1C40, 0x1130}, {9, 0x1A00, 0x1F10}, {16, 0x1C40, 0x1280},
               {19, 0, 0x1130},     {20, 0x1A00, 0x1130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const Registers on = Parse(_sSplitPDEnableCfgIMX503_Ptrs[c.mode]);
    const Registers off = Parse(_sSplitPDDisableCfgIMX503_Ptrs[c.mode]);
    if (c.on != 0) EXPECT_EQ(Word(on, 0x015A, 2), c.on);
    EXPECT_EQ(Word(off, 0x015A, 2), c.off);
  }
  for (unsigned mode : {3U, 4U, 6U, 10U}) {
    EXPECT_EQ(_sSplitPDEnableCfgIMX503_Ptrs[mode].count, 0u);
    EXPECT_EQ(_sSplitPDDisableCfgIMX503_Ptrs[mode].count, 0u);
  }
  EXPECT_EQ(_sSplitPDEnableCfgIMX503_Ptrs[17].count, 11u) << "the longest list";
}

TEST(Imx4x3Tables, ModeRecordsFollowTheChipsTables) {
  EXPECT_EQ(imx403::IMX403_Configs[3].lineLength, 5936u);
  EXPECT_EQ(imx403::IMX403_Configs[3].minFrameRate, 512u);
  EXPECT_EQ(imx403::IMX403_Configs[8].readoutX, 96u);
  EXPECT_EQ(imx503::IMX503_Configs[19].lineLength, 13104u);
  EXPECT_EQ(imx503::IMX503_Configs[9].pixelFormat, kFEPixelFormatRaw12);
  EXPECT_EQ(imx503::kReadoutWindows[15].yStart, 384u);
  EXPECT_EQ(imx372::kConfigA[9].settingsIndex, 10u);
  EXPECT_EQ(imx372::kConfigB[9].settingsIndex, 9u);
  EXPECT_EQ(imx372::kConfigB[9].maxFrameRate, 15344u);
  EXPECT_EQ(imx372::kReadoutWindows[3].alignment, 16u);
  EXPECT_EQ(imx372::kReadoutWindows[8].alignment, 4u);
}

}  // namespace
