// The ISP's register space as data: the descriptor tables that organise one register bank
// (register_banks.h) into sections, segments, groups and indexed tables, the holes that section
// transfers must leave alone, the read-back results, the compression DMA rows, the default tuning
// and the banks' contents at reset. Every field is a u32 and every table constant.
//
// The tables themselves come from the maker's map (register_map_data.h, generated); this header
// gives their form and the facts of the map that are fixed here. Segments are numbered by their
// offsets. The segments with the skip flag are the back end's DMA register blocks: they double as
// the DMA records, whose check flag is the skip flag and whose direction is the second flag, and
// `DmaRecordIndex` gives the record of each DMA id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/IspEngine/wire/register_banks.h"

namespace q6isp::wire {

inline constexpr unsigned kSegmentCount = 540;
inline constexpr unsigned kSkippedSegmentCount = 309;
inline constexpr unsigned kGroupCount = 59;
inline constexpr unsigned kTableCount = 144;
inline constexpr unsigned kHoleCount = 84;
inline constexpr unsigned kResultGroupCount = 64;
inline constexpr unsigned kCmpnDmaCount = 40;
inline constexpr unsigned mTunableTableDefaultSize = 939;
/// Every skipped segment lies at or above this offset.
inline constexpr uint32_t kDmaArea = 0x9'0000;
/// The last register that any segment covers.
inline constexpr uint32_t kTopRegister = 0x9'555C;
/// Offsets up to here belong to section 0 without a look at the segments.
inline constexpr uint32_t kSectionZeroLast = 0x8D4;

/// One contiguous run of registers of a section.
struct sSegmentDesc {
  uint32_t section;
  uint32_t offset;
  uint32_t size;    ///< Bytes.
  uint32_t last;    ///< Offset of the last word: offset + size - 4.
  uint32_t skip;    ///< Left out of section reset and compare; for a DMA record, its check flag.
  uint32_t second;  ///< Not read by the shadow; for a DMA record, 1 when it reads memory.
};
static_assert(sizeof(sSegmentDesc) == 24);

/// A DMA record is a segment row read with its DMA meaning.
using sDmaDesc = sSegmentDesc;

/// A table reached through a control register and the data port behind it.
struct sTableDesc {
  uint32_t section;
  uint32_t segment;  ///< The segment that holds both ports.
  uint32_t control;
  uint32_t entries;  ///< Per component.
  uint32_t components;
  uint32_t total;  ///< entries x components.
  uint32_t bytes;
  uint32_t result;  ///< 1: the hardware fills it; read back, never written.
};
static_assert(sizeof(sTableDesc) == 32);

/// Registers that section transfers never write: live registers that the hardware or a driver
/// keeps, and those that DMA conversion writes outside the DMA blocks.
struct sHoleDesc {
  uint32_t offset;
  uint32_t size;
  uint32_t last;
};
static_assert(sizeof(sHoleDesc) == 12);

inline constexpr unsigned kMaxSectionSegments = 31, kMaxSectionGroups = 2, kMaxSectionTables = 16;
struct sSectionDesc {
  uint32_t segmentCount;
  uint32_t groupCount;
  uint32_t tableCount;
  uint32_t segments[kMaxSectionSegments];
  uint32_t groups[kMaxSectionGroups];
  uint32_t tables[kMaxSectionTables];
};
static_assert(sizeof(sSectionDesc) == 52 * 4);

struct sRange {
  uint32_t offset;
  uint32_t size;
  uint32_t last;
};

inline constexpr unsigned kMaxGroupRanges = 10;
struct sGroupDesc {
  uint32_t section;
  uint32_t rangeCount;
  sRange ranges[kMaxGroupRanges];
};
static_assert(sizeof(sGroupDesc) == 32 * 4);

inline constexpr unsigned kMaxSectionResults = 5;
/// The result groups of one section.
struct sSectionResults {
  uint32_t count;
  uint32_t groups[kMaxSectionResults];
};
static_assert(sizeof(sSectionResults) == 6 * 4);

/// A range of registers that the hardware writes, with its place in a compact result layout.
struct sResultRange {
  uint32_t offset;
  uint32_t size;
  uint32_t last;
  uint32_t compactOffset;  ///< Bytes into the section's compact results.
  uint32_t compactWords;
};
inline constexpr unsigned kMaxResultRanges = 25;
struct sResultGroup {
  uint32_t section;
  uint32_t rangeCount;
  sResultRange ranges[kMaxResultRanges];
};
static_assert(sizeof(sResultGroup) == 127 * 4);

/// A row of the compression DMA channels (sCmpnDmaDesc).
using eCmpnDMAIdx = uint32_t;
inline constexpr uint32_t kNoPartner = 0xFFFF'FFFF;
struct sCmpnDmaDesc {
  uint32_t dma;
  uint32_t partner;  ///< The row whose context is reset with this one's, or kNoPartner.
  uint32_t group;
  uint32_t status;
  uint32_t context;
  uint32_t streamId;  ///< The register whose bits 8-15 hold the memory-cache stream.
  uint32_t flags;
};
static_assert(sizeof(sCmpnDmaDesc) == 28);

/// One word of the default tuning: (value & mask) | (current & ~mask) at offset.
struct sTunableEntry {
  uint32_t offset;
  uint32_t mask;
  uint32_t value;
};
static_assert(sizeof(sTunableEntry) == 12);

/// A register that does not read 0 after a reset.
struct sResetWord {
  uint32_t offset;
  uint32_t value;
};

/// The 29 registers outside their sections' segments that are copied with them: the pipe
/// selections.
inline constexpr unsigned kSharedControlRegisterCount = 29;
inline constexpr std::array<uint32_t, kSharedControlRegisterCount> kSharedControlRegisters = {
    0x78008, 0x7C008, 0x4D8, 0x4DC, 0x4E0, 0x4F4, 0x4F8, 0x4FC, 0x500, 0x504,
    0x508,   0x50C,   0x510, 0x8B4, 0x8B8, 0x8D8, 0x8DC, 0x8E0, 0x8E4, 0x8E8,
    0x8EC,   0x6C01C, 0x8F0, 0x8F4, 0x8F8, 0x4E4, 0x4EC, 0x4E8, 0x4F0,
};

/// The shared registers (indices into kSharedControlRegisters) that a section carries.
struct SectionSharedRegisters {
  uint32_t count;
  uint32_t registers[2];
};
inline constexpr std::array<SectionSharedRegisters, kSectionCount> kSectionSharedRegisters = [] {
  std::array<SectionSharedRegisters, kSectionCount> rows{};
  auto carry = [&rows](unsigned section, std::initializer_list<uint32_t> registers) {
    for (uint32_t index : registers) rows[section].registers[rows[section].count++] = index;
  };
  for (unsigned section : {2, 4, 6, 8, 10}) carry(section, {0, 0});
  for (unsigned k = 0; k < 4; ++k) carry(18 + k, {25 + k});
  carry(22, {13});
  carry(23, {14});
  carry(24, {2});
  carry(25, {3});
  carry(27, {4});
  carry(28, {4});
  carry(29, {15});
  carry(30, {16});
  carry(31, {17});
  carry(33, {18});
  carry(34, {19, 21});
  carry(35, {20, 21});
  carry(36, {23});
  carry(37, {22});
  carry(39, {24});
  carry(44, {5, 0});
  carry(45, {6, 1});
  carry(46, {7});
  carry(47, {8});
  carry(50, {11});
  carry(51, {12});
  return rows;
}();

/// The map's tables.
std::span<const sSegmentDesc, kSegmentCount> Segments();
std::span<const sSectionDesc, kSectionCount> Sections();
std::span<const sGroupDesc, kGroupCount> Groups();
std::span<const sTableDesc, kTableCount> Tables();
/// A table's control register offset and its index in Tables().
struct sTableControl {
  uint32_t control;
  uint32_t table;
};
/// Every table by its control register, in increasing offset: no two tables share a control
/// register, and none's data port is another's control register.
std::span<const sTableControl, kTableCount> TablesByControl();
std::span<const sHoleDesc, kHoleCount> Holes();
std::span<const sSectionResults, kSectionCount> SectionResults();
std::span<const sResultGroup, kResultGroupCount> ResultGroups();
std::span<const sCmpnDmaDesc, kCmpnDmaCount> CmpnDmas();
/// `mTunableTableDefault`: mTunableTableDefaultSize words, {offset, mask, value} triples.
std::span<const uint32_t, mTunableTableDefaultSize> TunableTableDefault();
/// The registers of a bank that are not 0 after a reset.
std::span<const sResetWord> ResetImage();
/// What the configuration block's identification register reads.
uint32_t IdentificationWord();

/// The row of Segments() that is the DMA record of a DMA id; kSegmentCount for an id of
/// kDmaIdCount or above.
uint32_t DmaRecordIndex(uint32_t dma);
/// The DMA record of a DMA id, or null for an id of kDmaIdCount or above.
inline const sDmaDesc* DmaRecord(uint32_t dma) {
  const uint32_t index = DmaRecordIndex(dma);
  return index < kSegmentCount ? &Segments()[index] : nullptr;
}

/// A DMA record's last two words: the sanity check examines the DMA only when it is checked; a
/// DMA that reads memory is a source, the others write it.
constexpr bool IsChecked(const sDmaDesc& dma) { return dma.skip != 0; }
constexpr bool ReadsMemory(const sDmaDesc& dma) { return dma.second != 0; }

}  // namespace q6isp::wire
