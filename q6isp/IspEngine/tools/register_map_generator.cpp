// Writes the ISP register map's data, synthetic around the rows and facts that the engine and the
// front end fix (dma_map.h, register_map.h):
//
//   register_map_generator q6isp/IspEngine/wire/register_map_data.h
//
// No maker's map is at hand, so the map is laid out here: the register space below the DMA area
// is cut into one region a section, placed where the block drivers put their blocks; the DMA
// area holds the DMA register blocks that are fixed, then every other DMA id, one section's ids
// after another, and plain segments of the neighbouring section fill what is left. Every word up
// to the top register thus lies in exactly one segment. Tables, groups, results and the default
// tuning are placed in their sections' regions. Any rule that cannot be met stops the program.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/IspEngine/wire/register_map.h"

namespace q6isp::wire {
namespace {

[[noreturn]] void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("register_map_generator: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

void Require(bool holds, const char* what) {
  if (!holds) Fail("%s", what);
}

constexpr uint32_t kNone = 0xFFFF'FFFF;

// Register block sizes of the DMA layouts.
constexpr uint32_t kRead2D = 36, kReadLinear = 28, kReadCompression = 36;
constexpr uint32_t kWrite2D = 52, kWriteLinear = 28, kWriteCompression = 40;

struct Dma {
  uint32_t section = kNone;
  uint32_t size = 0;
  uint32_t reads = 0;  // direction: 1 reads memory
  uint32_t offset = kNone;
};

struct Block {
  uint32_t offset;
  uint32_t size;
  uint32_t section;
  uint32_t dma;  // kNone for a plain segment
  uint32_t reads;
};

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// --- DMA ids -------------------------------------------------------------------------------

std::vector<Dma> DmaIds() {
  std::vector<Dma> dmas(kDmaIdCount);
  for (unsigned s = 0; s < kSectionCount; ++s) {
    for (unsigned i = 0; i < kSectionDmas[s].count; ++i) dmas[kSectionDmas[s].ids[i]].section = s;
  }
  // Ids that no section lists are the blocks behind a DMA: they go with it.
  for (unsigned id = 0; id < kDmaIdCount; ++id) {
    if (dmas[id].section == kNone) {
      Require(id > 0 && dmas[id - 1].section != kNone, "an unlisted id follows no DMA");
      dmas[id].section = dmas[id - 1].section;
    }
  }

  // Layouts. Plain DMAs alternate between reading and writing 2-D blocks.
  for (unsigned id = 0; id < kDmaIdCount; ++id) {
    dmas[id].reads = id % 2 == 0;
    dmas[id].size = dmas[id].reads ? kRead2D : kWrite2D;
  }
  auto layout = [&dmas](uint32_t id, uint32_t size, bool reads) {
    dmas[id].size = size;
    dmas[id].reads = reads;
  };
  const std::vector<uint32_t> writes2D = {1,   3,   6,   8,   11,  13,  16,  18, 20,
                                          138, 140, 154, 159, 179, 181, 185, 187};
  for (uint32_t id : writes2D) layout(id, kWrite2D, false);
  for (uint32_t id : {0u, 5u, 10u, 15u, 23u, 25u, 27u, 29u, 31u, 133u, 134u, 136u, 166u, 171u})
    layout(id, kRead2D, true);
  for (const LengthShift& shift : kCheckShifts) {
    const uint32_t id = shift.dma;
    const bool reads = id >= 91;  // the companded inputs and the later blocks' linear reads
    layout(id, reads ? kReadLinear : kWriteLinear, reads);
  }
  for (uint32_t id : kCompressionDmaIds) {
    layout(id + 1, dmas[id].reads ? kReadCompression : kWriteCompression, dmas[id].reads);
  }
  for (const CompanderRow& row : kCompanderRows) {
    const bool frame = IsFrameCompanderRow(row);
    if (frame) {
      const bool reads = row.control - row.block == kRead2D ||
                         row.control - row.block == kRead2D + kReadCompression;
      layout(row.dma, reads ? kRead2D : kWrite2D, reads);
    }
    Require(frame || dmas[row.dma].size == kReadLinear, "a compander row of a 2-D DMA");
  }
  return dmas;
}

// The register blocks behind the compander rows' DMAs: pre words, control and parameter words,
// frame-compander words; each is an id of its own, with its DMA's direction.
void CompanderBlocks(std::vector<Dma>& dmas) {
  for (const CompanderRow& row : kCompanderRows) {
    Dma& dma = dmas[row.dma];
    dma.offset = row.block;
    uint32_t next = row.dma + 1;
    if (IsFrameCompanderRow(row)) {
      if (Contains({kCompressionDmaIds.begin(), kCompressionDmaIds.end()}, row.dma)) {
        dmas[next].offset = row.block + dma.size;
        ++next;
      }
      const uint32_t words = (row.cmpnCaps & cmpn_caps::kFrameExtension) ? 8 : 6;
      dmas[next] = {dma.section, 4 * words, dma.reads, row.control};
      Require(row.parameter == row.control + 4 * words - 8, "frame-compander parameters");
      continue;
    }
    uint32_t at = row.block + kReadLinear;
    if (row.cmpnCaps & cmpn_caps::kPre) {
      dmas[next++] = {dma.section, 4, dma.reads, at};
      at += 4;
    }
    if (row.cmpnCaps & cmpn_caps::kPre2) {
      dmas[next++] = {dma.section, 8, dma.reads, at};
      at += 8;
    }
    Require(at == row.control, "a compander row's control register");
    // Three control words; the five parameters follow them, but for the first two rows, whose
    // parameters lie further on.
    const bool apart = row.parameter != row.control + 12;
    dmas[next] = {dma.section, apart ? 12u : 32u, dma.reads, row.control};
  }
}

void FixedDmas(std::vector<Dma>& dmas) {
  auto at = [&dmas](uint32_t id, uint32_t offset) { dmas[id].offset = offset; };
  // The sensor interfaces: input DMA n at 0x900E8 + 0x48 n; behind each front-end processor's
  // thumbnail DMA, the output DMA with its compression block; the side-band output DMA.
  for (unsigned n = 0; n < 4; ++n) {
    const uint32_t first = 5 * n;
    at(first, 0x900E8 + 0x48 * n);
    at(first + 3, 0x90680 + 0xE0 * n);
    at(first + 1, 0x906B4 + 0xE0 * n);
    at(first + 2, 0x906E8 + 0xE0 * n);
    at(first + 4, 0x90744 + 0xE0 * n);
  }
  at(20, 0x90A00);
  at(21, 0x90A34);
  at(22, 0x90A5C);
  at(133, 0x940FC);
  // The AFE units' output DMAs, linear writes.
  at(52, 0x90CA4);
  at(59, 0x90F20);
  // Sections 36 and 37: two compression write DMAs each, whose compression blocks' words 8 and 9
  // the engine reads back from 0x94E78, 0x94ED4, 0x95150 and 0x951AC.
  for (const auto [id, offset] :
       {std::pair{179u, 0x94E24u}, {181u, 0x94E80u}, {185u, 0x950FCu}, {187u, 0x95158u}}) {
    at(id, offset);
    at(id + 1, offset + kWrite2D);
  }
  at(kPatchDmaId, kPatchControl - kRead2D);
  for (const CompanderRow& row : kCompanderRows) {
    if (row.dma >= 265) {  // a read 2-D block follows each of these rows' compander words
      const uint32_t id = row.dma + 2;
      dmas[id].offset = row.control + 24;
      dmas[id].size = kRead2D;
      dmas[id].reads = 1;
    }
  }
}

// --- Regions below the DMA area ------------------------------------------------------------

struct Region {
  uint32_t offset;
  uint32_t section;
};

// Where each section's plain registers lie; a region runs to the next one's offset.
const std::vector<Region>& Regions() {
  static const std::vector<Region> regions = [] {
    std::vector<Region> list = {
        {0x00000, 0},  {0x04000, 22}, {0x08000, 52}, {0x0C000, 1},  {0x0C088, 3},  {0x0C110, 5},
        {0x0C198, 7},  {0x0C220, 9},  {0x10000, 1},  {0x14000, 3},  {0x18000, 5},  {0x1C000, 7},
        {0x1C140, 2},  {0x1C1E4, 4},  {0x1C288, 6},  {0x1C32C, 8},  {0x1C3D0, 10}, {0x1C474, 11},
        {0x1D000, 12}, {0x1D800, 13}, {0x1E000, 14}, {0x1E800, 15}, {0x1F000, 16}, {0x1F800, 17},
        {0x20000, 18}, {0x24000, 20}, {0x30000, 19}, {0x34000, 21}, {0x3C000, 22}, {0x40000, 23},
        {0x44000, 29}, {0x4C000, 30}, {0x54000, 24}, {0x5C000, 26}, {0x62000, 28}, {0x64000, 36},
        {0x68000, 34}, {0x6C000, 35}, {0x70000, 37}, {0x74000, 38}, {0x78000, 44}, {0x7C000, 45},
        {0x80000, 46}, {0x84000, 47}, {0x88000, 48}, {0x8A000, 49},
    };
    uint32_t at = 0x8C000;
    for (unsigned section : {25, 27, 31, 32, 33, 39, 40, 41, 42, 43, 50, 51, 53, 54, 55, 56}) {
      list.push_back({at, section});
      at += 0x400;
    }
    Require(at == kDmaArea, "the regions fill the space below the DMA area");
    return list;
  }();
  return regions;
}

// The colour-processing block's sub-blocks, each a segment of its own.
const std::vector<std::pair<uint32_t, uint32_t>>& ColourSegments() {
  static const std::vector<std::pair<uint32_t, uint32_t>> segments = {
      {0x68000, 0x68034}, {0x68038, 0x6823C}, {0x68240, 0x682A0}, {0x682A4, 0x6831C},
      {0x68320, 0x68364}, {0x68368, 0x683C8}, {0x683CC, 0x683D8}, {0x683DC, 0x6841C},
      {0x684E0, 0x68558}, {0x6855C, 0x685E8}, {0x6C000, 0x6C034}, {0x6C038, 0x6C0B8},
      {0x6C0BC, 0x6C1F4}, {0x6C1F8, 0x6C220}, {0x6C224, 0x6C250}, {0x6C254, 0x6C274},
      {0x6C278, 0x6C2F0}, {0x6C408, 0x6C41C},
  };
  return segments;
}

// --- Layout ----------------------------------------------------------------------------------

struct Map {
  std::vector<sSegmentDesc> segments;
  std::vector<uint32_t> dmaIndex;
  std::vector<sSectionDesc> sections;
  std::vector<sGroupDesc> groups;
  std::vector<sTableDesc> tables;
  std::vector<sHoleDesc> holes;
  std::vector<sSectionResults> sectionResults;
  std::vector<sResultGroup> resultGroups;
  std::vector<sCmpnDmaDesc> cmpnDmas;
  std::vector<uint32_t> tuning;
};

// Places the DMA ids that no rule fixed, section by section, into the free space of the DMA area.
void PlaceFreeDmas(std::vector<Dma>& dmas, const std::vector<Block>& reserved) {
  std::vector<std::pair<uint32_t, uint32_t>> taken;  // [begin, end)
  for (const Dma& dma : dmas) {
    if (dma.offset != kNone) taken.push_back({dma.offset, dma.offset + dma.size});
  }
  for (const Block& block : reserved) taken.push_back({block.offset, block.offset + block.size});
  std::sort(taken.begin(), taken.end());
  for (size_t i = 1; i < taken.size(); ++i) {
    if (taken[i].first < taken[i - 1].second) {
      Fail("fixed register blocks overlap at 0x%x", taken[i].first);
    }
  }
  uint32_t cursor = kDmaArea;
  auto fits = [&taken](uint32_t begin, uint32_t end) -> std::optional<uint32_t> {
    for (const auto& [b, e] : taken) {
      if (begin < e && b < end) return e;
    }
    return std::nullopt;
  };
  for (unsigned s = 0; s < kSectionCount; ++s) {
    for (unsigned id = 0; id < kDmaIdCount; ++id) {
      Dma& dma = dmas[id];
      if (dma.section != s || dma.offset != kNone) continue;
      // A compression DMA keeps its compression block right behind it.
      uint32_t span = dma.size;
      if (Contains({kCompressionDmaIds.begin(), kCompressionDmaIds.end()}, id)) {
        span += dmas[id + 1].size;
      }
      while (auto after = fits(cursor, cursor + span)) cursor = *after;
      Require(cursor + span <= 0x94000, "the free DMA ids fit below the compander blocks");
      dma.offset = cursor;
      taken.push_back({cursor, cursor + dma.size});
      cursor += dma.size;
    }
  }
}

std::vector<Block> LayBlocks(const std::vector<Dma>& dmas, const std::vector<Block>& reserved,
                             unsigned plainBudget, unsigned section18Total) {
  std::vector<Block> blocks = reserved;
  for (unsigned id = 0; id < kDmaIdCount; ++id) {
    blocks.push_back({dmas[id].offset, dmas[id].size, dmas[id].section, id, dmas[id].reads});
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.offset < b.offset; });
  // Fill the gaps of the DMA area with plain segments of the block before.
  std::vector<Block> filled;
  uint32_t at = kDmaArea;
  for (const Block& block : blocks) {
    if (block.offset > at) {
      const uint32_t section = filled.empty() ? block.section : filled.back().section;
      filled.push_back({at, block.offset - at, section, kNone, 0});
    }
    filled.push_back(block);
    at = block.offset + block.size;
  }
  Require(at == kTopRegister + 4, "the DMA area ends at the top register");

  // Below it: each region, the colour block's sub-blocks and section 0's two segments.
  std::vector<Block> lower;
  const auto& regions = Regions();
  for (size_t i = 0; i < regions.size(); ++i) {
    const uint32_t begin = regions[i].offset;
    const uint32_t end = i + 1 < regions.size() ? regions[i + 1].offset : kDmaArea;
    const uint32_t section = regions[i].section;
    if (section == 0) {
      lower.push_back({0, kSectionZeroLast + 4, 0, kNone, 0});
      lower.push_back({kSectionZeroLast + 4, end - kSectionZeroLast - 4, 0, kNone, 0});
      continue;
    }
    if (section == 34 || section == 35) {
      uint32_t cursor = begin;
      for (const auto& [first, last] : ColourSegments()) {
        if (first < begin || first >= end) continue;
        if (first > cursor) lower.push_back({cursor, first - cursor, section, kNone, 0});
        lower.push_back({first, last + 4 - first, section, kNone, 0});
        cursor = last + 4;
      }
      lower.push_back({cursor, end - cursor, section, kNone, 0});
      continue;
    }
    lower.push_back({begin, end - begin, section, kNone, 0});
  }

  // Split the largest plain regions until the segment count is the map's.
  std::map<uint32_t, unsigned> perSection;
  for (const Block& block : filled) ++perSection[block.section];
  for (const Block& block : lower) ++perSection[block.section];
  auto split = [&lower, &perSection](size_t i) {
    Block& block = lower[i];
    const uint32_t half = (block.size / 2) & ~0xFFu;
    Require(half > 0, "a region too small to split");
    Block second{block.offset + half, block.size - half, block.section, kNone, 0};
    block.size = half;
    lower.insert(lower.begin() + static_cast<long>(i) + 1, second);
    ++perSection[second.section];
  };
  while (perSection[18] < section18Total) {
    size_t largest = lower.size();
    for (size_t i = 0; i < lower.size(); ++i) {
      if (lower[i].section == 18 &&
          (largest == lower.size() || lower[i].size > lower[largest].size))
        largest = i;
    }
    split(largest);
  }
  unsigned plain = 0;
  for (const Block& block : filled) plain += block.dma == kNone;
  plain += static_cast<unsigned>(lower.size());
  if (plain > plainBudget) Fail("%u plain segments, more than the map's %u", plain, plainBudget);
  while (plain < plainBudget) {
    size_t largest = lower.size();
    for (size_t i = 0; i < lower.size(); ++i) {
      const unsigned s = lower[i].section;
      if (s == 0 || s == 18 || perSection[s] >= 24) continue;
      if (largest == lower.size() || lower[i].size > lower[largest].size) largest = i;
    }
    Require(largest < lower.size(), "no region left to split");
    split(largest);
    ++plain;
  }
  lower.insert(lower.end(), filled.begin(), filled.end());
  return lower;
}

// --- Tables --------------------------------------------------------------------------------

struct TableFact {
  uint32_t id;
  uint32_t section;
  uint32_t control;  // 0: placed in the section's region
  uint32_t entries;
  uint32_t components;
};

std::vector<TableFact> TableFacts() {
  std::vector<TableFact> facts(kTableCount);
  // Sections by table id; entries cycle through common sizes unless given below. The raw-scale
  // paths' tables are their sections' (22 at 0x3C000, 23 at 0x40000), raw processing's its
  // section at 0x44000 (29), colour and scaling's the section at 0x4C000 (30), whose block
  // holds the DMAs 91 and 94; the fusion block's lie in its section at 0x5C000 (26), the vision
  // pipe's in that of 0x78000 (44) and its detector's in that of 0x80000 (46).
  const std::vector<std::pair<uint32_t, uint32_t>> firstOfSection = {
      {0, 18},   {5, 20},   {17, 19},  {22, 21},  {30, 1},   {32, 3},   {34, 22},
      {48, 23},  {63, 26},  {64, 29},  {75, 30},  {83, 29},  {86, 30},  {89, 31},
      {92, 32},  {95, 24},  {103, 26}, {108, 34}, {120, 35}, {132, 36}, {135, 44},
      {136, 37}, {137, 38}, {138, 46}, {141, 44}, {142, 45}, {143, 33},
  };
  const uint32_t sizes[] = {33, 65, 129, 257, 17};
  for (uint32_t id = 0; id < kTableCount; ++id) {
    uint32_t section = 0;
    for (const auto& [first, s] : firstOfSection) {
      if (id >= first) section = s;
    }
    facts[id] = {id, section, 0, sizes[id % 5], 1};
  }
  auto fact = [&facts](uint32_t id, uint32_t control, uint32_t entries, uint32_t components = 1) {
    facts[id].control = control;
    facts[id].entries = entries;
    facts[id].components = components;
  };
  // The statistics pipes' tables, pipe 1's 17 after pipe 0's and its ports 0x10000 further on:
  // the SLin curve in the front block (sections 18 and 19); the statistics CSC gamma curve, the
  // colour and component histogram results and the AF look-up table in the statistics block (20
  // and 21). Each port is where the pipe's driver finds it: an index register, then the data.
  for (const uint32_t first : {0u, 17u}) {
    const uint32_t pipe = first == 0 ? 0x20000 : 0x30000;
    fact(first, pipe + 0x84, 257);
    fact(first + 5, pipe + 0x40A8, 257);
    fact(first + 6, pipe + 0x4254, 4096);
    fact(first + 8, pipe + 0x456C, 257);
    fact(first + 9, pipe + 0x4760, 768);
  }
  // Colour processing.
  fact(108, 0x68064, 257);
  fact(109, 0x680A4, 257);
  fact(112, 0x680F8, 81);
  fact(113, 0x68234, 1024);
  fact(114, 0x6833C, 4913, 3);
  fact(115, 0x68344, 65);
  fact(116, 0x683D0, 257, 3);
  fact(117, 0x68408, 1024);
  fact(119, 0x685D0, 65);
  fact(121, 0x6C04C, 35);
  fact(122, 0x6C074, 257);
  fact(124, 0x6C1C0, 129);
  fact(125, 0x6C1CC, 65);
  fact(126, 0x6C1D8, 65);
  fact(130, 0x6C248, 768);
  fact(131, 0, 257, 3);
  // The raw-scale paths: path 1's ports lie where path 0's do, 0x4000 further on. Tables 35, 36
  // and their path-1 twins take the two ports that the raw-scale defaults load besides these.
  for (uint32_t path = 0; path < 2; ++path) {
    const uint32_t base = path == 0 ? 0x3C000 : 0x40000, first = path == 0 ? 34 : 49;
    fact(first, 0, 257);  // SLIN curve
    fact(first + 1, base + 0xD8, 129);
    fact(first + 2, base + 0xE0, 65);
    fact(first + 4, base + 0x11C, 1156);  // PDP table
    const uint32_t curves[] = {0x428, 0x430, 0x438, 0x444, 0x44C, 0x454, 0x45C};
    for (uint32_t k = 0; k < 7; ++k) fact(first + 5 + k, base + curves[k], 33);  // DPC curves
    fact(first + 12, base + 0x744, 1296);                                        // PDC table A
    fact(first + 13, base + 0x750, 33);                                          // PDC table B
  }
  // Raw processing, its colour and scaling block, and the later blocks' radial gains. The ports
  // that the block's defaults load are given by their data registers: the control one is before.
  const std::pair<uint32_t, uint32_t> raw[] = {
      {64, 257}, {65, 33},   {66, 33},  {67, 65},   {68, 129},  {69, 129},  {70, 17},
      {71, 325}, {72, 1089}, {74, 257}, {76, 129},  {77, 129},  {78, 129},  {79, 32},
      {80, 33},  {81, 257},  {82, 35},  {100, 257}, {104, 257}, {106, 257},
  };
  for (const auto& [id, entries] : raw) facts[id].entries = entries;
  facts[65].components = 4;
  facts[64].control = 0x44054;
  facts[65].control = 0x44134;
  facts[66].control = 0x44454;
  fact(75, 0x4C0CC, 257);
  facts[76].control = 0x4CB78;
  facts[77].control = 0x4CB84;
  facts[78].control = 0x4CB90;
  facts[79].control = 0x4CB9C;
  facts[80].control = 0x4CBEC;
  facts[81].control = 0x4CC18;
  facts[82].control = 0x4CC84;
  facts[100].control = 0x54464;
  facts[104].control = 0x6011C;
  facts[106].control = 0x60178;
  // The multi-scale block's inverse standard deviations.
  facts[99].entries = 33;
  // Fusion: inverse standard deviations, radial gains and the SBS unit's normalisation.
  for (const auto& [id, entries] : {std::pair{103u, 33u}, {105u, 33u}, {107u, 35u}})
    facts[id].entries = entries;
  // The vision pipe's and its key-point detector's global look-up tables.
  facts[135].entries = 65;
  facts[139].entries = 65;
  // The phase-detect pixel tables of the two statistics pipes and the two vision pipes.
  for (uint32_t id : {1u, 18u, 133u, 136u}) facts[id].entries = 1156;
  // Noise reduction: the temporal filter's statistics, the luma standard deviations, the 17 x 17
  // chroma tables and the vertical filter; multi-scale processing's inverse standard deviations.
  const std::pair<uint32_t, uint32_t> noise[] = {{90, 64},  {92, 33}, {94, 289},
                                                 {95, 289}, {97, 65}, {99, 33}};
  for (const auto& [id, entries] : noise) facts[id].entries = entries;
  fact(12, 0, 0x484);
  fact(86, 0, 33, 3);
  fact(87, 0, 81, 2);
  fact(88, 0, 33, 3);
  return facts;
}

constexpr uint32_t kResultTables[] = {2,  6,  9,  10, 16,  19,  23,  26,
                                      27, 33, 90, 91, 113, 117, 118, 130};

uint32_t TableBytes(const TableFact& fact) {
  if (fact.id == 12) return 0x11E8;
  if (fact.id == 72) return 0xFC4;
  return fact.entries * fact.components * 4;
}

// --- Output --------------------------------------------------------------------------------

void Row(FILE* out, std::initializer_list<uint32_t> words) {
  std::fputs("    {", out);
  bool first = true;
  for (uint32_t word : words) {
    std::fprintf(out, first ? "0x%X" : ", 0x%X", word);
    first = false;
  }
  std::fputs("},\n", out);
}

void Words(FILE* out, const uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::fprintf(out, i == 0 ? "0x%X" : ", 0x%X", words[i]);
  }
}

// --- The rest of the map ---------------------------------------------------------------------

constexpr uint32_t Last(uint32_t offset, uint32_t size) { return offset + size - 4; }

// Below a section's table ports at the top of its home segment lie its results.
constexpr uint32_t kResultRoom = 0x280;

std::vector<Block> Reserved() {
  return {
      {0x90208, 0x48, 9, kNone, 0},      // sensor interface 4's input DMA, which has no id
      {0x90250, 0x5C, 18, kNone, 0},     // statistics pipe 0's first DMA block
      {0x90320, 0x5C, 19, kNone, 0},     // pipe 1's
      {0x90A78, 0x20C, 18, kNone, 0},    // statistics pipe 0's second DMA block
      {0x90CF4, 0x20C, 19, kNone, 0},    // pipe 1's
      {kPatchControl, 8, 46, kNone, 0},  // the patch DMA's two registers
  };
}

// The configuration block belongs to its driver, which writes it directly: two holes cover it up
// to its last live word (identification, interrupt status, AXI errors and time codes in the
// first; destinations, go words, input selections, busy and unit status words in the second), so
// that section 0 keeps a single PIO range.
constexpr uint32_t kConfigBlockSplit = 0x124, kConfigBlockEnd = 0x7F8;

// The critical path first; then the configuration block, the patch DMA's two registers, and for
// each compression DMA channel its status words and its context words, each a hole of its own
// (they abut, so a section's PIO ranges are cut once for the pair).
std::vector<sHoleDesc> MakeHoles() {
  std::vector<std::pair<uint32_t, uint32_t>> ranges = {
      {0, kConfigBlockSplit},
      {kConfigBlockSplit, kConfigBlockEnd - kConfigBlockSplit},
      {kPatchControl, 8},
  };
  for (const CompanderRow& row : kCompanderRows) {
    const bool frame = IsFrameCompanderRow(row);
    const uint32_t status = frame ? ((row.cmpnCaps & cmpn_caps::kFrameExtension) ? 24 : 16) : 12;
    ranges.push_back({row.control, status});
    ranges.push_back({row.parameter, frame ? 8 : 20});
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<sHoleDesc> holes = {{0x4000, 0x40, Last(0x4000, 0x40)}};  // the critical path
  for (const auto& [offset, size] : ranges) {
    Require(holes.size() == 1 || holes.back().last < offset, "holes overlap");
    holes.push_back({offset, size, Last(offset, size)});
  }
  if (holes.size() != kHoleCount) Fail("%zu holes, not %u", holes.size(), kHoleCount);
  return holes;
}

bool InHole(const std::vector<sHoleDesc>& holes, uint32_t offset) {
  for (const sHoleDesc& hole : holes) {
    if (offset >= hole.offset && offset <= hole.last) return true;
  }
  return false;
}

bool IsShared(uint32_t offset) {
  return std::find(kSharedControlRegisters.begin(), kSharedControlRegisters.end(), offset) !=
         kSharedControlRegisters.end();
}

// The largest plain segment of a section below the DMA area.
uint32_t HomeSegment(const std::vector<sSegmentDesc>& segments, uint32_t section) {
  uint32_t best = kNone;
  for (uint32_t i = 0; i < segments.size(); ++i) {
    const sSegmentDesc& segment = segments[i];
    if (segment.section != section || segment.skip || segment.offset >= kDmaArea) continue;
    if (best == kNone || segment.size > segments[best].size) best = i;
  }
  Require(best != kNone, "a section without a plain segment");
  return best;
}

uint32_t SegmentOf(const std::vector<sSegmentDesc>& segments, uint32_t offset) {
  for (uint32_t i = 0; i < segments.size(); ++i) {
    if (offset >= segments[i].offset && offset <= segments[i].last) return i;
  }
  Fail("no segment holds 0x%x", offset);
}

Map Generate() {
  std::vector<Dma> dmas = DmaIds();
  CompanderBlocks(dmas);
  FixedDmas(dmas);
  const std::vector<Block> reserved = Reserved();
  PlaceFreeDmas(dmas, reserved);
  std::vector<Block> blocks = LayBlocks(dmas, reserved, kSegmentCount - kSkippedSegmentCount, 28);
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.offset < b.offset; });
  Require(blocks.size() == kSegmentCount, "the segment count");

  Map map;
  map.dmaIndex.assign(kDmaIdCount, kNone);
  for (uint32_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    const bool dma = block.dma != kNone;
    map.segments.push_back({block.section, block.offset, block.size, Last(block.offset, block.size),
                            dma ? 1u : 0u, block.reads});
    if (dma) map.dmaIndex[block.dma] = i;
    if (i > 0) Require(block.offset == map.segments[i - 1].last + 4, "segments tile the space");
  }

  map.holes = MakeHoles();

  // Tables.
  const std::vector<TableFact> facts = TableFacts();
  std::map<uint32_t, uint32_t> nextPort;  // per section: the next control register from the top
  for (const TableFact& fact : facts) {
    uint32_t control = fact.control;
    if (control == 0) {
      const sSegmentDesc& home = map.segments[HomeSegment(map.segments, fact.section)];
      const auto it = nextPort.try_emplace(fact.section, home.last - 4).first;
      control = it->second;
      it->second -= 8;
    }
    Require(!InHole(map.holes, control) && !InHole(map.holes, control + 4),
            "a table port in a hole");
    Require(!IsShared(control) && !IsShared(control + 4), "a table port on a shared register");
    const uint32_t segment = SegmentOf(map.segments, control);
    Require(map.segments[segment].section == fact.section, "a table port outside its section");
    Require(control + 4 <= map.segments[segment].last, "a table's data port outside its segment");
    const bool result = std::find(std::begin(kResultTables), std::end(kResultTables), fact.id) !=
                        std::end(kResultTables);
    map.tables.push_back({fact.section, segment, control, fact.entries, fact.components,
                          fact.entries * fact.components, TableBytes(fact), result ? 1u : 0u});
  }

  // The lowest table port of each section's home segment, and every port word.
  auto PortsBottom = [&map, &nextPort](uint32_t section) {
    const auto it = nextPort.find(section);
    return it != nextPort.end() ? it->second + 8
                                : map.segments[HomeSegment(map.segments, section)].last + 4;
  };
  std::set<uint32_t> ports;
  for (const sTableDesc& table : map.tables) ports.insert({table.control, table.control + 4});

  // Sections and groups.
  map.sections.assign(kSectionCount, sSectionDesc{});
  for (uint32_t i = 0; i < kSegmentCount; ++i) {
    sSectionDesc& section = map.sections[map.segments[i].section];
    if (section.segmentCount == kMaxSectionSegments) {
      Fail("section %u has more than %u segments", map.segments[i].section, kMaxSectionSegments);
    }
    section.segments[section.segmentCount++] = i;
  }
  for (uint32_t t = 0; t < kTableCount; ++t) {
    sSectionDesc& section = map.sections[map.tables[t].section];
    Require(section.tableCount < kMaxSectionTables, "too many tables in a section");
    section.tables[section.tableCount++] = t;
  }
  for (uint32_t g = 0; g < kGroupCount; ++g) {
    const uint32_t owner = g < kSectionCount ? g : 24;
    sGroupDesc group{owner, 0, {}};
    auto add = [&group](uint32_t offset, uint32_t size) {
      if (group.rangeCount < kMaxGroupRanges) {
        group.ranges[group.rangeCount++] = {offset, size, Last(offset, size)};
      }
    };
    if (g == 18) {
      for (auto [offset, size] : {std::pair{0x20000u, 0x63Cu},
                                  {0x20680u, 0x658u},
                                  {0x90250u, 0x5Cu},
                                  {0x90A78u, 0xECu},
                                  {0x90C24u, 4u},
                                  {0x90C64u, 0x20u}})
        add(offset, size);
    } else {
      // A section's plain registers; section 24's second copy of its block is group 58.
      for (const sSegmentDesc& segment : map.segments) {
        if (segment.section != owner || segment.skip) continue;
        if (owner == 24 && (segment.offset >= 0x58000 && segment.offset < 0x5C000) != (g == 58))
          continue;
        add(segment.offset, segment.size);
      }
    }
    map.groups.push_back(group);
    sSectionDesc& section = map.sections[owner];
    section.groups[section.groupCount++] = g;
  }

  // Results: four groups of one to three ranges each in sixteen sections, in the top of each
  // section's home segment, below the room of its table ports.
  map.sectionResults.assign(kSectionCount, sSectionResults{});
  const uint32_t resultSections[] = {1, 3, 5, 9, 24, 18, 19, 20, 21, 22, 23, 31, 33, 34, 35, 36};
  for (uint32_t s : resultSections) {
    const sSegmentDesc& home = map.segments[HomeSegment(map.segments, s)];
    uint32_t compact = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      sResultGroup group{s, 1 + k % 3, {}};
      for (uint32_t r = 0; r < group.rangeCount; ++r) {
        const uint32_t offset = PortsBottom(s) - kResultRoom + 0x40 * (3 * k + r);
        const uint32_t size = 0x40;
        Require(offset >= home.offset, "a result range in its segment");
        for (uint32_t at = offset; at < offset + size; at += 4) {
          Require(!ports.count(at) && !InHole(map.holes, at), "a result range on a port or hole");
        }
        group.ranges[r] = {offset, size, Last(offset, size), compact, size / 4};
        compact += size;
      }
      sSectionResults& results = map.sectionResults[s];
      results.groups[results.count++] = static_cast<uint32_t>(map.resultGroups.size());
      map.resultGroups.push_back(group);
    }
  }
  Require(map.resultGroups.size() == kResultGroupCount, "the result group count");

  // Compression DMA rows: the compander rows; the first seven reset a partner's context with
  // their own. The flags word has no given meaning: rows 0 and 1 hold 0xA, their `cmpnCaps`
  // shifted by one, and every row takes its own so.
  const uint32_t partners[] = {12, 17, 7, 8, 9, 10, 11};
  for (uint32_t r = 0; r < kCompanderRowCount; ++r) {
    const CompanderRow& row = kCompanderRows[r];
    map.cmpnDmas.push_back({row.dma, r < 7 ? partners[r] : kNoPartner, row.leader, row.control,
                            row.parameter, row.block, uint32_t{row.cmpnCaps} << 1});
  }

  // Default tuning: the three first triples, then words from the start of the sections' home
  // segments, below their results and table ports.
  map.tuning = {0x8, 0xFF01, 0x1, 0x2B8, 0x3FFF3FFF, 0x273029E, 0x2BC, 0x3FFF3FFF, 0x39A03BA};
  const uint32_t masks[] = {0xFFFFFFFF, 0xFFFF, 0x00FF00FF, 0x1, 0x3FFF3FFF, 0x7, 0x1FFF1FFF};
  uint32_t seed = 0x2545F491;
  for (uint32_t i = 0; map.tuning.size() < mTunableTableDefaultSize; ++i) {
    const uint32_t section = 1 + i % 56;
    const sSegmentDesc& home = map.segments[HomeSegment(map.segments, section)];
    const uint32_t offset = home.offset + 4 * (1 + 3 * (i / 56));
    const bool results = map.sectionResults[section].count != 0;
    const uint32_t limit = PortsBottom(section) - (results ? kResultRoom : 0);
    if (offset + 4 > limit || ports.count(offset) || InHole(map.holes, offset) ||
        IsShared(offset)) {
      Fail("no room for tuning word %u in section %u", i, section);
    }
    seed = seed * 1664525u + 1013904223u;
    const uint32_t mask = masks[i % 7];
    map.tuning.insert(map.tuning.end(), {offset, mask, seed & mask});
  }
  return map;
}

void Write(FILE* out, const Map& map) {
  std::fputs(
      "// The ISP register map's data. SYNTHETIC: laid out by register_map_generator around the\n"
      "// rows and facts that the engine fixes, with no maker's map at hand. A maker's map "
      "replaces\n"
      "// this file as it stands; nothing else changes. register_map.cpp checks it when it is "
      "built.\n"
      "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
      "#include \"q6isp/IspEngine/wire/register_map.h\"\n\n"
      "namespace q6isp::wire::register_map_data {\n\n"
      "inline constexpr uint32_t kIdentificationWord = 0x000A0000;\n\n"
      "/// Zeroed: every register of a bank reads 0 after a reset.\n"
      "inline constexpr std::array<sResetWord, 0> kResetImage = {};\n\n",
      out);
  std::fprintf(out, "inline constexpr std::array<sSegmentDesc, %u> kSegments = {{\n",
               kSegmentCount);
  for (const sSegmentDesc& s : map.segments)
    Row(out, {s.section, s.offset, s.size, s.last, s.skip, s.second});
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<uint32_t, %u> kDmaRecordIndex = {\n    ",
               kDmaIdCount);
  Words(out, map.dmaIndex.data(), map.dmaIndex.size());
  std::fputs(",\n};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sSectionDesc, %u> kSections = {{\n",
               kSectionCount);
  for (const sSectionDesc& s : map.sections) {
    std::fprintf(out, "    {%u, %u, %u, {", s.segmentCount, s.groupCount, s.tableCount);
    Words(out, s.segments, s.segmentCount);
    std::fputs("}, {", out);
    Words(out, s.groups, s.groupCount);
    std::fputs("}, {", out);
    Words(out, s.tables, s.tableCount);
    std::fputs("}},\n", out);
  }
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sGroupDesc, %u> kGroups = {{\n", kGroupCount);
  for (const sGroupDesc& g : map.groups) {
    std::fprintf(out, "    {%u, %u, {", g.section, g.rangeCount);
    for (uint32_t r = 0; r < g.rangeCount; ++r) {
      std::fprintf(out, "%s{0x%X, 0x%X, 0x%X}", r ? ", " : "", g.ranges[r].offset, g.ranges[r].size,
                   g.ranges[r].last);
    }
    std::fputs("}},\n", out);
  }
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sTableDesc, %u> kTables = {{\n", kTableCount);
  for (const sTableDesc& t : map.tables)
    Row(out,
        {t.section, t.segment, t.control, t.entries, t.components, t.total, t.bytes, t.result});
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sHoleDesc, %u> kHoles = {{\n", kHoleCount);
  for (const sHoleDesc& h : map.holes) Row(out, {h.offset, h.size, h.last});
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sSectionResults, %u> kSectionResults = {{\n",
               kSectionCount);
  for (const sSectionResults& r : map.sectionResults) {
    std::fprintf(out, "    {%u, {", r.count);
    Words(out, r.groups, r.count);
    std::fputs("}},\n", out);
  }
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sResultGroup, %u> kResultGroups = {{\n",
               kResultGroupCount);
  for (const sResultGroup& g : map.resultGroups) {
    std::fprintf(out, "    {%u, %u, {", g.section, g.rangeCount);
    for (uint32_t r = 0; r < g.rangeCount; ++r) {
      const sResultRange& range = g.ranges[r];
      std::fprintf(out, "%s{0x%X, 0x%X, 0x%X, 0x%X, %u}", r ? ", " : "", range.offset, range.size,
                   range.last, range.compactOffset, range.compactWords);
    }
    std::fputs("}},\n", out);
  }
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<sCmpnDmaDesc, %u> kCmpnDmas = {{\n",
               kCmpnDmaCount);
  for (const sCmpnDmaDesc& c : map.cmpnDmas)
    Row(out, {c.dma, c.partner, c.group, c.status, c.context, c.streamId, c.flags});
  std::fputs("}};\n\n", out);
  std::fprintf(out, "inline constexpr std::array<uint32_t, %u> mTunableTableDefault = {\n",
               mTunableTableDefaultSize);
  for (size_t i = 0; i < map.tuning.size(); i += 3) {
    std::fprintf(out, "    0x%X, 0x%X, 0x%X,\n", map.tuning[i], map.tuning[i + 1],
                 map.tuning[i + 2]);
  }
  std::fputs("};\n\n}  // namespace q6isp::wire::register_map_data\n", out);
}

}  // namespace
}  // namespace q6isp::wire

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: register_map_generator <register_map_data.h>\n");
    return 2;
  }
  const q6isp::wire::Map map = q6isp::wire::Generate();
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  q6isp::wire::Write(out, map);
  return std::fclose(out) == 0 ? 0 : 1;
}
