// The register map's tables, and the checks that its data meets when it is built: the counts and
// fixed rows of register_map.h, every live word of the configuration block inside a hole, every
// DMA record a segment of the section that the DMA belongs to, and the compression rows and table
// ports where the engine expects them.
#include "q6isp/IspEngine/wire/register_map.h"

#include <algorithm>

#include "q6isp/IspEngine/wire/register_map_data.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"

namespace q6isp::wire {
namespace {

using namespace register_map_data;

// A hole's last is the offset of its final word, not one past it, so both comparisons include the
// ends. The first hole runs from 0x4000 to 0x403C, which makes sixteen words.
constexpr bool InHole(uint32_t offset) {
  for (const sHoleDesc& hole : kHoles) {
    if (offset >= hole.offset && offset <= hole.last) return true;
  }
  return false;
}

// Tests word by word instead of comparing range ends, so a range may run across several
// neighbouring holes and still pass. A length of zero passes without any test.
constexpr bool InHoles(uint32_t offset, uint32_t bytes) {
  for (uint32_t at = offset; at < offset + bytes; at += 4) {
    if (!InHole(at)) return false;
  }
  return true;
}

constexpr bool HolesCoverConfigBlock() {
  using namespace config_block;
  if (!InHoles(kIdentification, 4) || !InHoles(kFrontEndAxiError, 4) ||
      !InHoles(kFrontEndAxiError2, 4) || !InHoles(kBackEndAxiError, 4)) {
    return false;
  }
  if (!InHoles(kTimeCodeControl, 12)) return false;
  for (unsigned sif = 0; sif < kSensorInterfaceCount; ++sif) {
    if (!InHoles(SifTimeCodeLow(sif), 4) || !InHoles(SifTimeCodeHigh(sif), 4)) return false;
  }
  // Takes the go registers as one run of consecutive words, one per data source, starting at
  // source 0.
  if (!InHoles(Go(0), 4 * kDataSourceCount)) return false;
  // kBusyLast is the offset of the last busy word, so 4 is added to make the byte count include
  // it.
  if (!InHoles(kBusyFirst, kBusyLast + 4 - kBusyFirst)) return false;
  for (const InterruptLineRow& row : interruptLineMap) {
    for (const InterruptLineEntry& entry : row.entries) {
      // A row may be shorter than its array; kEndOfLine ends it, and entries behind that mark are
      // not looked at.
      if (entry.source == kEndOfLine) break;
      if (!InHole(entry.status)) return false;
    }
  }
  return true;
}

// Walks the table with a cursor at the end of the previous segment. Each segment must start
// exactly there, so the table is sorted, without gaps or overlaps, from offset 0 up to
// kTopRegister. A segment at 0x10 of 12 bytes has last 0x18 and moves the cursor to 0x1C.
constexpr bool SegmentsTileTheSpace() {
  unsigned skipped = 0;
  uint32_t next = 0;
  for (const sSegmentDesc& segment : kSegments) {
    if (segment.offset != next || segment.size == 0 || segment.size % 4 != 0) return false;
    if (segment.last != segment.offset + segment.size - 4 || segment.section >= kSectionCount)
      return false;
    if (segment.skip) {
      // Skipped segments may lie only in the DMA area; everything below kDmaArea has to be an
      // ordinary segment.
      if (segment.offset < kDmaArea) return false;
      ++skipped;
    }
    next = segment.last + 4;
  }
  return skipped == kSkippedSegmentCount && next == kTopRegister + 4 && next <= kBankSize;
}

constexpr bool SectionListsSegment(uint32_t section, uint32_t segment) {
  const sSectionDesc& row = kSections[section];
  for (uint32_t i = 0; i < row.segmentCount; ++i) {
    if (row.segments[i] == segment) return true;
  }
  return false;
}

// Checks both directions of the link: whatever a section lists must name that section in return,
// and the list lengths must add up to the whole segment table. A segment names just one section,
// so two sections can't both list it.
constexpr bool SectionsListTheirSegments() {
  unsigned listed = 0;
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    const sSectionDesc& row = kSections[s];
    // The counts are checked first because the loops below use them to index the row's fixed
    // arrays.
    if (row.segmentCount > kMaxSectionSegments || row.tableCount > kMaxSectionTables) return false;
    if (row.groupCount < 1 || row.groupCount > kMaxSectionGroups) return false;
    for (uint32_t i = 0; i < row.segmentCount; ++i) {
      if (kSegments[row.segments[i]].section != s) return false;
    }
    for (uint32_t i = 0; i < row.tableCount; ++i) {
      if (kTables[row.tables[i]].section != s) return false;
    }
    listed += row.segmentCount;
  }
  return listed == kSegmentCount;
}

/// Each DMA's record is a skipped segment, listed by the section that lists the DMA.
constexpr bool DmasLieInTheirSections() {
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    for (uint32_t i = 0; i < kSectionDmas[s].count; ++i) {
      const uint32_t record = kDmaRecordIndex[kSectionDmas[s].ids[i]];
      if (record >= kSegmentCount || !kSegments[record].skip) return false;
      if (kSegments[record].section != s || !SectionListsSegment(s, record)) return false;
    }
  }
  // The second pass covers ids that kSectionDmas leaves out, such as 2, the compression block
  // behind DMA 1. For these there is no expected section, so the record's own section is asked
  // whether it lists the record.
  for (uint32_t dma = 0; dma < kDmaIdCount; ++dma) {
    const uint32_t record = kDmaRecordIndex[dma];
    if (record >= kSegmentCount || !kSegments[record].skip) return false;
    if (!SectionListsSegment(kSegments[record].section, record)) return false;
  }
  return true;
}

/// A compression DMA's compression block is the next id's, right behind its own block.
constexpr bool CompressionBlocksFollow() {
  for (uint32_t dma : kCompressionDmaIds) {
    const sSegmentDesc& own = kSegments[kDmaRecordIndex[dma]];
    const sSegmentDesc& next = kSegments[kDmaRecordIndex[dma + 1]];
    // Nine words or ten, chosen by the layout of the DMA's own block, not of the block that
    // follows.
    const uint32_t expected = own.second ? 36u : 40u;
    if (next.offset != own.last + 4 || next.size != expected) return false;
  }
  return true;
}

// Compares two tables row by row, since both use the compander index as row number. The field
// names differ: status holds the control register, context the parameter register, streamId the
// DMA's own block and group the leader.
constexpr bool CompressionRowsAreTheCompanderRows() {
  for (uint32_t r = 0; r < kCompanderRowCount; ++r) {
    const CompanderRow& row = kCompanderRows[r];
    const sCmpnDmaDesc& cmpn = kCmpnDmas[r];
    if (cmpn.dma != row.dma || cmpn.status != row.control || cmpn.context != row.parameter ||
        cmpn.streamId != row.block || cmpn.group != row.leader) {
      return false;
    }
    if (kSegments[kDmaRecordIndex[row.dma]].offset != row.block) return false;
    // Rows 0 to 6 must have a partner and all later rows must have none; the two conditions being
    // equal means that the row breaks this.
    if ((r < 7) == (cmpn.partner == kNoPartner)) return false;
  }
  return true;
}

// A table port is two words, at control and control + 4. Both must lie inside the table's segment,
// where the second may be its last word, and neither may fall in a hole.
constexpr bool TablePortsLieInTheirSegments() {
  for (const sTableDesc& table : kTables) {
    const sSegmentDesc& segment = kSegments[table.segment];
    if (segment.section != table.section || table.control < segment.offset ||
        table.control + 4 > segment.last || InHole(table.control) || InHole(table.control + 4)) {
      return false;
    }
    if (table.total != table.entries * table.components || table.components == 0) return false;
  }
  return true;
}

// The first kSectionCount groups are numbered like their sections; any group after them must
// belong to section 24.
constexpr bool GroupsBelongToTheirSections() {
  for (uint32_t g = 0; g < kGroupCount; ++g) {
    const sGroupDesc& group = kGroups[g];
    if (group.section != (g < kSectionCount ? g : 24) || group.rangeCount > kMaxGroupRanges)
      return false;
    for (uint32_t r = 0; r < group.rangeCount; ++r) {
      const sRange& range = group.ranges[r];
      if (range.last != range.offset + range.size - 4) return false;
    }
  }
  return true;
}

// Works like the segment check: each listed result group must name the listing section, and the
// counts must add up to the whole table.
constexpr bool ResultsBelongToTheirSections() {
  unsigned listed = 0;
  for (uint32_t s = 0; s < kSectionCount; ++s) {
    const sSectionResults& results = kSectionResults[s];
    if (results.count > kMaxSectionResults) return false;
    for (uint32_t i = 0; i < results.count; ++i) {
      const sResultGroup& group = kResultGroups[results.groups[i]];
      if (group.section != s || group.rangeCount > kMaxResultRanges) return false;
    }
    listed += results.count;
  }
  return listed == kResultGroupCount;
}

// Sorted by control offset at compile time. Each row keeps the table's original number, so a
// search by register offset leads back to the entry in kTables.
constexpr std::array<sTableControl, kTableCount> kTablesByControl = [] {
  std::array<sTableControl, kTableCount> rows{};
  for (uint32_t t = 0; t < kTableCount; ++t) rows[t] = {kTables[t].control, t};
  std::ranges::sort(rows, {}, &sTableControl::control);
  return rows;
}();

constexpr bool TablePortsAreDistinct() {
  for (uint32_t i = 1; i < kTableCount; ++i) {
    // Comparing neighbours is enough because the rows are sorted. A port also takes the word
    // behind its control: after a port at 0x100, one at 0x104 would overlap and one at 0x108
    // passes.
    if (kTablesByControl[i].control <= kTablesByControl[i - 1].control + 4) return false;
  }
  return true;
}

static_assert(SegmentsTileTheSpace());
static_assert(SectionsListTheirSegments());
static_assert(HolesCoverConfigBlock());
static_assert(kHoles[0].offset == 0x4000 && kHoles[0].last == 0x403C);
static_assert(DmasLieInTheirSections());
static_assert(CompressionBlocksFollow());
static_assert(CompressionRowsAreTheCompanderRows());
static_assert(TablePortsLieInTheirSegments());
static_assert(TablePortsAreDistinct());
static_assert(GroupsBelongToTheirSections());
static_assert(ResultsBelongToTheirSections());
// The rows that the engine and the front end quote.
static_assert(kCmpnDmas[0].dma == 0x5B && kCmpnDmas[0].partner == 12 && kCmpnDmas[0].flags == 0xA);
static_assert(kCmpnDmas[1].dma == 0x5E && kCmpnDmas[1].partner == 17 && kCmpnDmas[1].flags == 0xA);
static_assert(kTables[12].entries == 0x484 && kTables[12].bytes == 0x11E8);
static_assert(kTables[72].entries == 0x441 && kTables[72].bytes == 0xFC4);
static_assert(kSections[0].segmentCount == 2 && kSections[18].segmentCount == 28 &&
              kSections[57].segmentCount == 0);
static_assert(mTunableTableDefault[0] == 0x8 && mTunableTableDefault[1] == 0xFF01 &&
              mTunableTableDefault[2] == 0x1);

}  // namespace

// The accessors return views of constant tables with static lifetime, so callers may keep them.
// Where the extent is part of the type, a table of another length does not compile.
std::span<const sSegmentDesc, kSegmentCount> Segments() { return kSegments; }
std::span<const sSectionDesc, kSectionCount> Sections() { return kSections; }
std::span<const sGroupDesc, kGroupCount> Groups() { return kGroups; }
std::span<const sTableDesc, kTableCount> Tables() { return kTables; }
std::span<const sTableControl, kTableCount> TablesByControl() { return kTablesByControl; }
std::span<const sHoleDesc, kHoleCount> Holes() { return kHoles; }
std::span<const sSectionResults, kSectionCount> SectionResults() { return kSectionResults; }
std::span<const sResultGroup, kResultGroupCount> ResultGroups() { return kResultGroups; }
std::span<const sCmpnDmaDesc, kCmpnDmaCount> CmpnDmas() { return kCmpnDmas; }
std::span<const uint32_t, mTunableTableDefaultSize> TunableTableDefault() {
  return mTunableTableDefault;
}
std::span<const sResetWord> ResetImage() { return kResetImage; }
uint32_t IdentificationWord() { return kIdentificationWord; }
// An id past the last one, 308, gives kSegmentCount, which is one past the end of Segments();
// callers must test for it before indexing. For valid ids the build-time checks prove the result
// to be in range.
uint32_t DmaRecordIndex(uint32_t dma) {
  return dma < kDmaIdCount ? kDmaRecordIndex[dma] : kSegmentCount;
}

}  // namespace q6isp::wire
