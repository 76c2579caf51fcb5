// The ISP's tunable register tables that only the hardware's maker could give: the static table
// (391 entries, applied at both pipes' bases), the Halvex table (144, at both Halvex bases) and the
// five mode tables (535 each: default, M2M, QVN, M2MStats0, M2MStats1), each entry {offset, mask,
// value} with the value inside its mask.
//
// Offsets are word-aligned registers of the back end's sections (0x40000 up to the DMA blocks):
// words of the register map's segments that no hole, table segment, result range or shared
// control register covers. The Halvex table's second base lies 0x40000 into its bank, so each of
// its offsets is such a word both as it stands and 0x40000 higher. So the configuration block (the
// identification register at 0, the word at 0x8, the time code) and the front end's statistics
// pipes are never touched. The static and Halvex tables take words of their own; the mode tables
// share one set of words and tell themselves apart by their values. Every mode table holds at least
// two DMA channel configurations (mask 0x0F0000F0).
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

namespace map = q6isp::wire;

constexpr uint32_t kBackEnd = 0x4'0000;
/// The Halvex table's second base, from its first.
constexpr uint32_t kHalvexSecondBase = 0x4'0000;
constexpr unsigned kStaticEntries = 391;
constexpr unsigned kHalvexEntries = 144;
constexpr unsigned kModeEntries = 535;
constexpr uint32_t kDmaConfigMask = 0x0F00'00F0;
/// Every 61st mode entry is a DMA channel configuration.
constexpr unsigned kDmaConfigEvery = 61;
constexpr uint32_t kMasks[] = {0xFFFF'FFFF, 0xFFFF, 0x00FF'00FF, 0x1,
                               0x3FFF'3FFF, 0x7,    0x1FFF'1FFF};

bool Covered(uint32_t offset) {
  for (const map::sHoleDesc& hole : map::Holes()) {
    if (offset >= hole.offset && offset <= hole.last) return true;
  }
  for (const map::sResultGroup& group : map::ResultGroups()) {
    for (uint32_t r = 0; r < group.rangeCount; ++r) {
      if (offset >= group.ranges[r].offset && offset <= group.ranges[r].last) return true;
    }
  }
  for (const uint32_t shared : map::kSharedControlRegisters) {
    if (offset == shared) return true;
  }
  return false;
}

/// The writable words of the back end's plain segments, in increasing offset.
std::vector<uint32_t> FreeWords() {
  std::set<uint32_t> tableSegments;
  for (const map::sTableDesc& table : map::Tables()) tableSegments.insert(table.segment);
  std::vector<uint32_t> words;
  const auto segments = map::Segments();
  for (uint32_t s = 0; s < segments.size(); ++s) {
    const map::sSegmentDesc& segment = segments[s];
    if (segment.skip != 0 || tableSegments.count(s) != 0) continue;
    if (segment.offset < kBackEnd || segment.last >= map::kDmaArea) continue;
    for (uint32_t offset = segment.offset; offset <= segment.last; offset += 4) {
      if (!Covered(offset)) words.push_back(offset);
    }
  }
  return words;
}

/// `count` words spread evenly over `pool`, each used once.
std::vector<uint32_t> Spread(std::vector<uint32_t>& pool, unsigned count) {
  Require(pool.size() >= count, "not enough free registers for a tunable table");
  std::vector<uint32_t> chosen;
  std::vector<uint32_t> rest;
  const double step = static_cast<double>(pool.size()) / count;
  size_t next = 0;
  for (size_t i = 0; i < pool.size(); ++i) {
    if (chosen.size() < count && i == static_cast<size_t>(next * step)) {
      chosen.push_back(pool[i]);
      ++next;
    } else {
      rest.push_back(pool[i]);
    }
  }
  Require(chosen.size() == count, "spread lost a word");
  pool = rest;
  return chosen;
}

std::vector<uint32_t> Entries(const std::vector<uint32_t>& offsets, uint32_t seed,
                              bool dmaConfigs) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i < offsets.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const bool dma = dmaConfigs && i % kDmaConfigEvery == 0;
    const uint32_t mask = dma ? kDmaConfigMask : kMasks[i % 7];
    // A DMA configuration is written enabled (bit 4) or not by the seed.
    const uint32_t value = seed & mask;
    words.insert(words.end(), {offsets[i], mask, value});
  }
  return words;
}

void Generate(DataWriter& w) {
  std::vector<uint32_t> others = FreeWords();
  const std::set<uint32_t> free(others.begin(), others.end());
  std::vector<uint32_t> halvexPool;
  for (const uint32_t offset : others) {
    if (free.count(offset + kHalvexSecondBase) != 0) halvexPool.push_back(offset);
  }
  const std::vector<uint32_t> halvex = Spread(halvexPool, kHalvexEntries);
  // The Halvex words and those 0x40000 above them are the Halvex table's alone.
  std::set<uint32_t> taken;
  for (const uint32_t offset : halvex) taken.insert({offset, offset + kHalvexSecondBase});
  std::erase_if(others, [&](uint32_t offset) { return taken.count(offset) != 0; });
  const std::vector<uint32_t> statics = Spread(others, kStaticEntries);
  const std::vector<uint32_t> modes = Spread(others, kModeEntries);

  w.Uint32s("kStatic", Entries(statics, 0x5741'7449, false),
            "mTunableTableStatic: {offset, mask, value}, at both pipes' bases.");
  w.Uint32s("kHalvex", Entries(halvex, 0x4841'4C56, false),
            "mTunableTableHalvex, at both Halvex bases.");
  const struct {
    const char* name;
    uint32_t seed;
  } kModes[] = {{"kDefault", 0x4445'4641},
                {"kM2M", 0x4D32'4D00},
                {"kQVN", 0x5156'4E00},
                {"kM2MStats0", 0x4D53'3000},
                {"kM2MStats1", 0x4D53'3100}};
  for (const auto& mode : kModes) {
    const std::vector<uint32_t> table = Entries(modes, mode.seed, true);
    unsigned dmaConfigs = 0;
    for (size_t i = 1; i < table.size(); i += 3) dmaConfigs += table[i] == kDmaConfigMask;
    Require(dmaConfigs >= 2, "a mode table needs two DMA configurations");
    w.Uint32s(mode.name, table, "A mode table, at the pipe's base.");
  }
}

const Registration kRegistration{
    "tunable_tables",
    "SYNTHETIC tunable register tables of the ISP: the static, Halvex and five mode tables, on\n"
    "registers of the back end's sections.",
    Generate};

}  // namespace
}  // namespace synthetic
