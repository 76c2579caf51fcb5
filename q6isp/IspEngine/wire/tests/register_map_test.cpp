// The register map's fixed values, as the engine and the front end rely on them, and the shape
// that the register shadow builds its transfers from.
#include "q6isp/IspEngine/wire/register_map.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"

namespace q6isp::wire {
namespace {

/// The section of an offset, found the way the shadow does: the low words are section 0's, the
/// rest belong to the first segment from 1 on that holds them.
std::optional<uint32_t> SectionOf(uint32_t offset) {
  if (offset <= kSectionZeroLast) return 0;
  for (uint32_t i = 1; i < kSegmentCount; ++i) {
    const sSegmentDesc& segment = Segments()[i];
    if (segment.offset <= offset && segment.last >= offset) return segment.section;
  }
  return std::nullopt;
}

TEST(RegisterMap, CompressionRowsZeroAndOne) {
  const sCmpnDmaDesc row0 = CmpnDmas()[0], row1 = CmpnDmas()[1];
  EXPECT_EQ(std::vector<uint32_t>({row0.dma, row0.partner, row0.group, row0.status, row0.context,
                                   row0.streamId, row0.flags}),
            std::vector<uint32_t>({0x5B, 12, 0, 0x94B50, 0x94B8C, 0x94B2C, 0xA}));
  EXPECT_EQ(std::vector<uint32_t>({row1.dma, row1.partner, row1.group, row1.status, row1.context,
                                   row1.streamId, row1.flags}),
            std::vector<uint32_t>({0x5E, 17, 1, 0x94B80, 0x94BA0, 0x94B5C, 0xA}));
  const uint32_t partners[] = {12, 17, 7, 8, 9, 10, 11};
  for (uint32_t r = 0; r < kCmpnDmaCount; ++r) {
    EXPECT_EQ(CmpnDmas()[r].partner, r < 7 ? partners[r] : kNoPartner) << "row " << r;
  }
}

TEST(RegisterMap, TablesWhoseBytesAreFewerThanTheirEntries) {
  struct Case {
    uint32_t table, entries, bytes;
  };
  for (const Case& c : {Case{12, 0x484, 0x11E8}, Case{72, 0x441, 0xFC4}}) {
    const sTableDesc& table = Tables()[c.table];
    EXPECT_EQ(table.entries, c.entries) << c.table;
    EXPECT_EQ(table.components, 1u) << c.table;
    EXPECT_EQ(table.total, c.entries) << c.table;
    EXPECT_EQ(table.bytes, c.bytes) << c.table;
  }
  for (uint32_t t = 0; t < kTableCount; ++t) {
    if (t == 12 || t == 72) continue;
    EXPECT_EQ(Tables()[t].bytes, Tables()[t].total * 4) << t;
  }
}

TEST(RegisterMap, TablesWithSeveralComponentsAndResults) {
  struct Case {
    uint32_t table, components, entries;
  };
  std::vector<uint32_t> several;
  for (const Case& c : {Case{65, 4, 33}, Case{86, 3, 33}, Case{88, 3, 33}, Case{87, 2, 81},
                        Case{114, 3, 4913}, Case{116, 3, 257}, Case{131, 3, 257}}) {
    EXPECT_EQ(Tables()[c.table].components, c.components) << c.table;
    EXPECT_EQ(Tables()[c.table].entries, c.entries) << c.table;
    several.push_back(c.table);
  }
  const std::vector<uint32_t> results = {2,  6,  9,  10, 16,  19,  23,  26,
                                         27, 33, 90, 91, 113, 117, 118, 130};
  for (uint32_t t = 0; t < kTableCount; ++t) {
    const bool isSeveral = std::find(several.begin(), several.end(), t) != several.end();
    const bool isResult = std::find(results.begin(), results.end(), t) != results.end();
    EXPECT_EQ(Tables()[t].components > 1, isSeveral) << t;
    EXPECT_EQ(Tables()[t].result, isResult ? 1u : 0u) << t;
  }
}

TEST(RegisterMap, SharedControlRegisters) {
  EXPECT_EQ(std::vector<uint32_t>(kSharedControlRegisters.begin(), kSharedControlRegisters.end()),
            std::vector<uint32_t>({0x78008, 0x7C008, 0x4D8, 0x4DC, 0x4E0, 0x4F4,   0x4F8, 0x4FC,
                                   0x500,   0x504,   0x508, 0x50C, 0x510, 0x8B4,   0x8B8, 0x8D8,
                                   0x8DC,   0x8E0,   0x8E4, 0x8E8, 0x8EC, 0x6C01C, 0x8F0, 0x8F4,
                                   0x8F8,   0x4E4,   0x4EC, 0x4E8, 0x4F0}));
  struct Case {
    uint32_t section;
    std::vector<uint32_t> registers;
  };
  const std::vector<Case> carried = {
      {2, {0, 0}},  {4, {0, 0}},    {6, {0, 0}},    {8, {0, 0}}, {10, {0, 0}}, {18, {25}},
      {19, {26}},   {20, {27}},     {21, {28}},     {22, {13}},  {23, {14}},   {24, {2}},
      {25, {3}},    {27, {4}},      {28, {4}},      {29, {15}},  {30, {16}},   {31, {17}},
      {33, {18}},   {34, {19, 21}}, {35, {20, 21}}, {36, {23}},  {37, {22}},   {39, {24}},
      {44, {5, 0}}, {45, {6, 1}},   {46, {7}},      {47, {8}},   {50, {11}},   {51, {12}},
  };
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    const SectionSharedRegisters& row = kSectionSharedRegisters[s];
    std::vector<uint32_t> expected;
    for (const Case& c : carried) {
      if (c.section == s) expected = c.registers;
    }
    EXPECT_EQ(std::vector<uint32_t>(row.registers, row.registers + row.count), expected) << s;
  }
}

TEST(RegisterMap, SourceDoneLine) {
  const InterruptLineRow* row = LineRow(86);
  ASSERT_NE(row, nullptr);
  const InterruptLineEntry& first = row->entries[0];
  const InterruptLineEntry& second = row->entries[1];
  EXPECT_EQ(std::vector<uint32_t>({first.source, first.status, first.enable, first.mask}),
            std::vector<uint32_t>({67, 0x094, 0x08C, 0x003FFFFF}));
  EXPECT_EQ(std::vector<uint32_t>({second.source, second.status, second.enable, second.mask}),
            std::vector<uint32_t>({68, 0x098, 0x090, 0x00003FFF}));
  EXPECT_EQ(row->entries[2].source, kEndOfLine);
  EXPECT_EQ(LineRow(31), nullptr);
  EXPECT_EQ(LineRow(95), nullptr);
}

/// Which inputs each destination block's input word takes; the fixed pairs share the statistics
/// pipes' words, and destinations that input selection does not serve accept nothing.
TEST(RegisterMap, InputSelections) {
  struct Case {
    uint32_t destination, offset;
    std::vector<unsigned> accepted, refused;
  };
  const std::vector<Case> cases = {
      {535, 0x8BC, {1, 8, 48, 59}, {0, 9, 47, 49}},
      {539, 0x8CC, {1, 8, 48, 59}, {0, 9}},
      {540, 0x4C8, {1, 8, 48, 59}, {0, 9}},
      {543, 0x4D4, {1, 8, 48, 59}, {0, 9}},
      {544, 0x8B4, {1, 8, 48, 59}, {0, 9}},
      {545, 0x8B8, {1, 8, 48, 59}, {0, 9}},
      {546, 0x4E4, {4, 12, 59}, {3, 13, 48}},
      {4, 0x4E4, {4, 12, 59}, {3, 13}},
      {547, 0x4EC, {4, 12, 59}, {3, 13}},
      {8, 0x4EC, {4, 12, 59}, {3, 13}},
      {548, 0x4E8, {4, 8, 13, 15, 39, 41, 50, 59}, {9, 12, 16, 40, 42}},
      {549, 0x4F0, {4, 8, 13, 15, 40, 42, 50, 59}, {9, 39, 41}},
      {560, 0x4D8, {}, {1, 4, 59}},
      {572, 0x8F4, {}, {26}},
  };
  for (const Case& c : cases) {
    const auto word = std::find_if(
        std::begin(config_block::kInputWords), std::end(config_block::kInputWords),
        [&c](const config_block::InputWord& w) { return w.destination == c.destination; });
    ASSERT_NE(word, std::end(config_block::kInputWords)) << c.destination;
    EXPECT_EQ(word->offset, c.offset) << c.destination;
    for (unsigned n : c.accepted) EXPECT_TRUE(word->accepted >> n & 1) << c.destination << " " << n;
    for (unsigned n : c.refused) EXPECT_FALSE(word->accepted >> n & 1) << c.destination << " " << n;
  }
}

TEST(RegisterMap, SegmentsAndTheirSections) {
  unsigned skipped = 0;
  uint32_t top = 0;
  for (const sSegmentDesc& segment : Segments()) {
    if (segment.skip) {
      ++skipped;
      EXPECT_GE(segment.offset, 0x90000u);
    }
    top = std::max(top, segment.last);
  }
  EXPECT_EQ(skipped, 309u);
  EXPECT_EQ(top, 0x9555Cu);
  EXPECT_EQ(SectionOf(0x9555C), 42u);
  EXPECT_EQ(SectionOf(0x95560), std::nullopt);
  EXPECT_EQ(SectionOf(0x8D4), 0u);
  EXPECT_EQ(SectionOf(0x94F9C), 35u);  // the colour block's frame DMA
  EXPECT_EQ(SectionOf(0x940FC), 33u);  // the noise-reduction block's input DMA
}

TEST(RegisterMap, SectionsGroupsAndTablesGiven) {
  const sSectionDesc& zero = Sections()[0];
  EXPECT_EQ(zero.segmentCount, 2u);
  EXPECT_EQ(zero.groupCount, 1u);
  EXPECT_EQ(zero.groups[0], 0u);
  EXPECT_EQ(zero.tableCount, 0u);

  const sSectionDesc& eighteen = Sections()[18];
  EXPECT_EQ(eighteen.segmentCount, 28u);
  EXPECT_EQ(std::vector<uint32_t>(eighteen.groups, eighteen.groups + eighteen.groupCount),
            std::vector<uint32_t>({18}));
  EXPECT_EQ(std::vector<uint32_t>(eighteen.tables, eighteen.tables + eighteen.tableCount),
            std::vector<uint32_t>({0, 1, 2, 3, 4}));

  const sSectionDesc& last = Sections()[57];
  EXPECT_EQ(last.segmentCount, 0u);
  EXPECT_EQ(last.tableCount, 0u);
  EXPECT_EQ(std::vector<uint32_t>(last.groups, last.groups + last.groupCount),
            std::vector<uint32_t>({57}));
  EXPECT_EQ(Groups()[57].rangeCount, 0u);

  const sSectionDesc& both = Sections()[24];
  EXPECT_EQ(std::vector<uint32_t>(both.groups, both.groups + both.groupCount),
            std::vector<uint32_t>({24, 58}));
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    if (s != 24) EXPECT_EQ(Sections()[s].groupCount, 1u) << s;
  }

  const sGroupDesc& group = Groups()[18];
  ASSERT_EQ(group.rangeCount, 6u);
  const uint32_t ranges[6][2] = {{0x20000, 0x63C}, {0x20680, 0x658}, {0x90250, 0x5C},
                                 {0x90A78, 0xEC},  {0x90C24, 4},     {0x90C64, 0x20}};
  for (unsigned r = 0; r < 6; ++r) {
    EXPECT_EQ(group.ranges[r].offset, ranges[r][0]) << r;
    EXPECT_EQ(group.ranges[r].size, ranges[r][1]) << r;
    EXPECT_EQ(group.ranges[r].last, ranges[r][0] + ranges[r][1] - 4) << r;
  }
}

TEST(RegisterMap, DmaRecordsGiven) {
  struct Case {
    uint32_t dma, section, offset, size, reads;
  };
  for (const Case& c : {Case{133, 33, 0x940FC, 36, 1}, Case{1, 1, 0x906B4, 52, 0},
                        Case{2, 1, 0x906E8, 40, 0}, Case{91, 30, 0x94B2C, 28, 1}}) {
    ASSERT_NE(DmaRecord(c.dma), nullptr) << c.dma;
    const sDmaDesc& record = *DmaRecord(c.dma);
    EXPECT_EQ(record.section, c.section) << c.dma;
    EXPECT_EQ(record.offset, c.offset) << c.dma;
    EXPECT_EQ(record.size, c.size) << c.dma;
    EXPECT_EQ(record.last, c.offset + c.size - 4) << c.dma;
    EXPECT_TRUE(IsChecked(record)) << c.dma;
    EXPECT_EQ(ReadsMemory(record), c.reads != 0) << c.dma;
  }
  for (uint32_t id : {134u, 136u}) EXPECT_EQ(DmaRecord(id)->size, 36u) << id;
  for (uint32_t id : {138u, 140u}) EXPECT_EQ(DmaRecord(id)->size, 52u) << id;
  EXPECT_EQ(DmaRecord(kDmaIdCount), nullptr);
}

TEST(RegisterMap, HolesAndTuning) {
  EXPECT_EQ(Holes()[0].offset, 0x4000u);
  EXPECT_EQ(Holes()[0].last, 0x403Cu);
  const uint32_t first[9] = {0x8,       0xFF01, 0x1,        0x2B8,    0x3FFF3FFF,
                             0x273029E, 0x2BC,  0x3FFF3FFF, 0x39A03BA};
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(TunableTableDefault()[i], first[i]) << i;
  EXPECT_TRUE(ResetImage().empty());
}

struct Span {
  uint32_t begin, end;
};

/// A section's runs: its segments joined while their ids are consecutive.
std::vector<Span> Runs(uint32_t s) {
  const sSectionDesc& section = Sections()[s];
  std::vector<Span> runs;
  for (uint32_t i = 0; i < section.segmentCount; ++i) {
    const sSegmentDesc& segment = Segments()[section.segments[i]];
    if (i == 0 || section.segments[i] != section.segments[i - 1] + 1) {
      runs.push_back({segment.offset, segment.last + 4});
    } else {
      runs.back().end = segment.last + 4;
    }
  }
  return runs;
}

/// The runs with every hole cut out, in hole order.
std::vector<Span> PioRanges(uint32_t s) {
  std::vector<Span> ranges = Runs(s);
  for (const sHoleDesc& hole : Holes()) {
    std::vector<Span> cut;
    for (const Span& range : ranges) {
      if (hole.offset >= range.end || hole.last + 4 <= range.begin) {
        cut.push_back(range);
        continue;
      }
      if (range.begin < hole.offset) cut.push_back({range.begin, hole.offset});
      if (hole.last + 4 < range.end) cut.push_back({hole.last + 4, range.end});
    }
    ranges = cut;
  }
  return ranges;
}

/// The shadow keeps at most 8 runs and 8 PIO ranges a section, section 0 (the configuration
/// block, which the holes cover) included.
TEST(RegisterMap, EverySectionFitsTheShadowsRanges) {
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    EXPECT_LE(Runs(s).size(), 8u) << "section " << s;
    EXPECT_LE(PioRanges(s).size(), 8u) << "section " << s;
  }
}

/// The tables that the block drivers reach, with the sizes they write and the ports they name,
/// in the sections of the blocks that own them. 0: the port is not given.
TEST(RegisterMap, TablesOfTheBlockDrivers) {
  struct Case {
    uint32_t table, entries, components, control, blockRegister;
  };
  std::vector<Case> cases = {
      // Colour processing: sections 0x22 and 0x23.
      {108, 257, 1, 0x68064, 0x68000},
      {112, 81, 1, 0x680F8, 0x68000},
      {113, 1024, 1, 0x68234, 0x68000},
      {114, 4913, 3, 0x6833C, 0x68000},
      {115, 65, 1, 0x68344, 0x68000},
      {116, 257, 3, 0x683D0, 0x68000},
      {117, 1024, 1, 0x68408, 0x68000},
      {119, 65, 1, 0x685D0, 0x68000},
      {121, 35, 1, 0x6C04C, 0x6C000},
      {122, 257, 1, 0x6C074, 0x6C000},
      {124, 129, 1, 0x6C1C0, 0x6C000},
      {125, 65, 1, 0x6C1CC, 0x6C000},
      {126, 65, 1, 0x6C1D8, 0x6C000},
      {130, 768, 1, 0x6C248, 0x6C000},
      // Raw processing (its defaults name the data registers, 4 past the control ones), then
      // colour and scaling.
      {0x40, 257, 1, 0x44058 - 4, 0x44000},
      {0x41, 33, 4, 0x44138 - 4, 0x44000},
      {0x42, 33, 1, 0x44458 - 4, 0x44000},
      {0x43, 65, 1, 0, 0x44000},
      {0x44, 129, 1, 0, 0x44000},
      {0x45, 129, 1, 0, 0x44000},
      {0x46, 17, 1, 0, 0x44000},
      {0x47, 325, 1, 0, 0x44000},
      {0x48, 1089, 1, 0, 0x44000},
      {0x4A, 257, 1, 0, 0x48000},
      {0x4C, 129, 1, 0x4CB7C - 4, 0x4C000},
      {0x4D, 129, 1, 0x4CB88 - 4, 0x4C000},
      {0x4E, 129, 1, 0x4CB94 - 4, 0x4C000},
      {0x4F, 32, 1, 0x4CBA0 - 4, 0x4C000},
      {0x50, 33, 1, 0x4CBEC, 0x4C000},
      {0x51, 257, 1, 0x4CC18, 0x4C000},
      {0x52, 35, 1, 0x4CC84, 0x4C000},
      {0x64, 257, 1, 0x54464, 0x54464},
      // Fusion, whose radial gains raw processing writes too.
      {0x67, 33, 1, 0, 0x5C000},
      {0x68, 257, 1, 0x6011C, 0x5C000},
      {0x69, 33, 1, 0, 0x5C000},
      {0x6A, 257, 1, 0x60178, 0x5C000},
      {0x6B, 35, 1, 0, 0x5C000},
      // The vision pipe and its key-point detector.
      {0x87, 65, 1, 0, 0x78000},
      {0x8B, 65, 1, 0, 0x80020},
  };
  // The statistics pipes: the SLin curve in the front block, the rest in the statistics block,
  // at the index registers that the pipe's own driver names (words 33, 4138, 4245, 4443, 4568).
  for (uint32_t pipe = 0; pipe < 2; ++pipe) {
    const uint32_t base = pipe == 0 ? 0x20000 : 0x30000, first = pipe == 0 ? 0 : 17;
    cases.push_back({first, 257, 1, base + 4 * 33, base});
    cases.push_back({first + 5, 257, 1, base + 4 * 4138, base + 0x4000});
    cases.push_back({first + 6, 4096, 1, base + 4 * 4245, base + 0x4000});
    cases.push_back({first + 8, 257, 1, base + 4 * 4443, base + 0x4000});
    cases.push_back({first + 9, 768, 1, base + 4 * 4568, base + 0x4000});
  }
  // The two raw-scale paths (path 0's defaults name its ports by their data registers).
  for (uint32_t path = 0; path < 2; ++path) {
    const uint32_t base = path == 0 ? 0x3C000 : 0x40000, first = path == 0 ? 34 : 49;
    cases.push_back({first, 257, 1, 0, base});
    cases.push_back({first + 4, 1156, 1, path == 0 ? 0x3C120u - 4 : 0u, base});
    const uint32_t curves[] = {0x3C42C, 0x3C434, 0x3C43C, 0x3C448, 0x3C450, 0x3C458, 0x3C460};
    for (uint32_t k = 0; k < 7; ++k)
      cases.push_back({first + 5 + k, 33, 1, path == 0 ? curves[k] - 4 : 0, base});
    cases.push_back({first + 12, 1296, 1, path == 0 ? 0x3C748u - 4 : 0u, base});
    cases.push_back({first + 13, 33, 1, path == 0 ? 0x3C754u - 4 : 0u, base});
  }
  for (const Case& c : cases) {
    const sTableDesc& table = Tables()[c.table];
    EXPECT_EQ(table.entries, c.entries) << c.table;
    EXPECT_EQ(table.components, c.components) << c.table;
    if (c.control != 0) EXPECT_EQ(table.control, c.control) << c.table;
    EXPECT_EQ(std::optional<uint32_t>(table.section), SectionOf(c.blockRegister)) << c.table;
  }
  EXPECT_EQ(SectionOf(0x20000), 0x12u);
  EXPECT_EQ(SectionOf(0x24000), 0x14u);
  EXPECT_EQ(SectionOf(0x30000), 0x13u);
  EXPECT_EQ(SectionOf(0x34000), 0x15u);
  EXPECT_EQ(SectionOf(0x68000), 0x22u);
  EXPECT_EQ(SectionOf(0x6C000), 0x23u);
  EXPECT_NE(SectionOf(0x3C000), SectionOf(0x40000));
}

/// The tables that the phase-detect, noise-reduction and multi-scale drivers fill whole: a
/// driver's count beyond the table's entries would wrap onto its first entries.
TEST(RegisterMap, TablesTheDriversFillWhole) {
  struct Case {
    uint32_t table, entries, components;
  };
  for (const Case& c :
       {Case{1, 1156, 1}, Case{18, 1156, 1}, Case{133, 1156, 1}, Case{136, 1156, 1},
        Case{86, 33, 3}, Case{87, 81, 2}, Case{88, 33, 3}, Case{90, 64, 1}, Case{92, 33, 1},
        Case{94, 289, 1}, Case{95, 289, 1}, Case{97, 65, 1}, Case{99, 33, 1}}) {
    EXPECT_EQ(Tables()[c.table].entries, c.entries) << c.table;
    EXPECT_EQ(Tables()[c.table].components, c.components) << c.table;
  }
}

/// The DMAs that colour and scaling's defaults program (0x94AC4-0x94BB0) are its section's; the
/// words that the engine reads back with sections 35, 36 and 37 are theirs.
TEST(RegisterMap, BlocksOwnTheirDmaAndResultWords) {
  for (uint32_t dma : {91u, 94u}) {
    EXPECT_EQ(std::optional<uint32_t>(DmaRecord(dma)->section), SectionOf(0x4C000)) << dma;
    EXPECT_GE(DmaRecord(dma)->offset, 0x94AC4u);
    EXPECT_LE(DmaRecord(dma)->last, 0x94BB0u);
  }
  struct Case {
    uint32_t section, words[4];
  };
  for (const Case& c : {Case{35, {0x94FF0, 0x94FF4, 0x9506C, 0x95070}},
                        Case{36, {0x94E78, 0x94E7C, 0x94ED4, 0x94ED8}},
                        Case{37, {0x95150, 0x95154, 0x951AC, 0x951B0}}}) {
    for (uint32_t word : c.words) EXPECT_EQ(SectionOf(word), c.section) << std::hex << word;
  }
}

/// The sanity check reads a companded DMA's compander words from the block of a paired id: the
/// compander control block of a linear DMA, the frame-compander block of a 2-D one.
TEST(RegisterMap, CompanderBlocksOfThePairedIds) {
  const uint32_t pairs[][2] = {{91, 93},   {94, 96},   {100, 101}, {103, 105}, {107, 108},
                               {110, 111}, {113, 114}, {116, 117}, {119, 121}, {123, 124},
                               {126, 127}, {129, 130}, {149, 151}, {195, 197}, {154, 156},
                               {159, 161}, {166, 168}, {171, 173}};
  for (const auto& [dma, paired] : pairs) {
    const auto row = std::find_if(kCompanderRows.begin(), kCompanderRows.end(),
                                  [dma](const CompanderRow& r) { return r.dma == dma; });
    ASSERT_NE(row, kCompanderRows.end()) << dma;
    EXPECT_EQ(DmaRecord(paired)->offset, row->control) << dma;
    EXPECT_EQ(DmaRecord(paired)->section, DmaRecord(dma)->section) << dma;
  }
}

/// The front end's DMA channels are register blocks of their own: an id's record starts at each,
/// with the channel's layout (source 2-D 36 bytes, destination 2-D 52, linear 28).
TEST(RegisterMap, FrontEndDmaChannels) {
  struct Case {
    uint32_t offset, size, reads;
  };
  std::vector<Case> cases;
  for (uint32_t n = 0; n < 4; ++n) {
    cases.push_back({0x900E8 + 0x48 * n, 36, 1});  // sensor interface input
    cases.push_back({0x90680 + 0xE0 * n, 52, 0});  // thumbnail
  }
  for (uint32_t offset : {0x906B4u, 0x90794u, 0x90874u, 0x90954u, 0x90A00u})
    cases.push_back({offset, 52, 0});  // sensor interface output
  for (uint32_t offset : {0x90744u, 0x90824u, 0x90904u, 0x909E4u, 0x90A5Cu})
    cases.push_back({offset, 28, 0});  // side-band output
  for (uint32_t offset : {0x90CA4u, 0x90F20u}) cases.push_back({offset, 28, 0});  // AFE output
  for (const Case& c : cases) {
    const sDmaDesc* found = nullptr;
    for (uint32_t dma = 0; dma < kDmaIdCount; ++dma) {
      if (DmaRecord(dma)->offset == c.offset) found = DmaRecord(dma);
    }
    ASSERT_NE(found, nullptr) << std::hex << c.offset;
    EXPECT_EQ(found->size, c.size) << std::hex << c.offset;
    EXPECT_EQ(ReadsMemory(*found), c.reads != 0) << std::hex << c.offset;
  }
}

}  // namespace
}  // namespace q6isp::wire
